/*
 * Turns one constant list of rows into the commands the host can start, and lets the program run
 * the same bodies by name. At compile time each leading row gets its own argument-free function,
 * and BuildTable joins these with names and flags for registration and removal. The generated
 * functions and RunCommandBody meet in RunRow, which has the path slots rechecked, notes the row
 * in a thread-local pointer and calls the body. ShowScore is registered with an entry of its own
 * that writes a handshake value first. Rows with a body must precede those without, because rows,
 * functions and table entries share one index.
 */
#include "core/HostCommandTable.h"

#include "commands/DiagnosticCommands.h"
#include "commands/ExamPaperCommands.h"
#include "commands/GuideCommands.h"
#include "commands/ItemCommands.h"
#include "commands/ItemEditCommands.h"
#include "commands/MatchCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "commands/SampleCommands.h"
#include "commands/ScoringCommands.h"
#include "commands/SettingsCommands.h"
#include "commands/SubmitCommands.h"
#include "core/HostInterface.h"
#include "core/RegistryHandshake.h"
#include "core/ScoreAppContext.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kPlugin = kDnCmdPlugin;
// Opens drawings as documents (itself or through the guide): runs in the host's
// application context.
constexpr int32_t kSession = kDnCmdPlugin | kDnCmdSession;
// Registration does not look at the identifier, so a row such as ScoreAbout, which has none, is
// still a host command.
constexpr int32_t kNoId = -1;
// The null body marks a row that cannot run: RunCommandBody passes over it. CommandEntry makes no
// such test, so a row like this must not stand among the first kHostCommandCount.
constexpr CommandBody kIdOnly = nullptr;

// Each row names its body, declared in its group's header.
constexpr CommandRow kRows[] = {
    {"AppendUnvisiableScoreRule", kPlugin, 10, &AppendUnvisiableScoreRule},
    {"ShowScore", kPlugin, 210, &ShowScore},
    {"HideScore", kPlugin, 211, &HideScore},
    {"HighlightScoreRule", kPlugin, 11, &HighlightScoreRule},
    {"ScoreExamToWork", kPlugin, 201, &ScoreExamToWork},
    {"AutoSwitch", kPlugin, 202, &AutoSwitch},
    {"ReexamScoreRule", kPlugin, 203, &ReexamScoreRule},
    {"OpenExamPaper", kSession, 103, &OpenExamPaper},
    {"XrefSamplePaper", kPlugin, 151, &XrefSamplePaper},
    {"CreateVisibleRuleObject", kPlugin, 12, &CreateVisibleRuleObject},
    {"OpenSamplePaper", kSession, 152, &OpenSamplePaper},
    {"CreateCurDocSample", kPlugin, 153, &CreateCurDocSample},
    {"GetAllExamPaper", kPlugin, 104, &GetAllExamPaper},
    {"CloseSamplePaper", kPlugin, 154, &CloseSamplePaper},
    {"CloseCurExamPaper", kPlugin, 105, &CloseCurExamPaper},
    {"AjustExamSamplePaper", kPlugin, 204, &AjustExamSamplePaper},
    {"InvisibleScoreConfig", kPlugin, 13, &InvisibleScoreConfig},
    {"InvisibleScoreRule", kPlugin, 14, &InvisibleScoreRule},
    {"SwitchCurScoreRule", kPlugin, 50, &SwitchCurScoreRule},
    {"OnlyUpdateUI", kPlugin, 212, &OnlyUpdateUI},
    {"SubmitRule", kPlugin, 207, &SubmitRule},
    {"SubmitRunExam", kPlugin, 208, &SubmitRunExam},
    {"SubmitAnsExam", kPlugin, 209, &SubmitAnsExam},
    {"AddSamplePaper", kPlugin, 155, &AddSamplePaper},
    {"SetCurSample", kPlugin, 156, &SetCurSample},
    {"ModifiedScore", kPlugin, 53, &ModifiedScore},
    {"RemoveFrom", kPlugin, 502, &RemoveFrom},
    {"CreateSubjectiveScoreRule", kPlugin, 51, &CreateSubjectiveScoreRule},
    {"AutoScoreExamToWork", kPlugin, 205, &AutoScoreExamToWork},
    {"CreateSysVarScoreRule", kPlugin, 52, &CreateSysVarScoreRule},
    {"RenameRuleName", kPlugin, 70, &RenameRuleName},
    {"AppendIncludedObjectRule", kPlugin, 71, &AppendIncludedObjectRule},
    {"AppendMiddleLineRule", kPlugin, 72, &AppendMiddleLineRule},
    {"CreateNewrEmptyRuleFile", kPlugin, 77, &CreateNewrEmptyRuleFile},
    {"CopyRuleFileToCreateCurrentRuleFile", kPlugin, 78, &CopyRuleFileToCreateCurrentRuleFile},
    {"SetCurrentRuleFile", kPlugin, 79, &SetCurrentRuleFile},
    {"ClearCurrentRuleFile", kPlugin, 80, &ClearCurrentRuleFile},
    {"RemoveRuleFile", kPlugin, 81, &RemoveRuleFile},
    {"RemoveAllRuleFile", kPlugin, 82, &RemoveAllRuleFile},
    {"SaveRuleFile", kPlugin, 83, &SaveRuleFile},
    {"RenameRuleFile", kPlugin, 84, &RenameRuleFile},
    {"RuleFileSetting", kPlugin, 85, &RuleFileSetting},
    {"ExamPaperSetting", kPlugin, 100, &ExamPaperSetting},
    {"EditScoreRule", kPlugin, 101, &EditScoreRule},
    {"ExitScoreRuleFileSet", kPlugin, 102, &ExitScoreRuleFileSet},
    {"EditTopoBetweenRules", kPlugin, 54, &EditTopoBetweenRules},
    {"ExitExamSet", kPlugin, 106, &ExitExamSet},
    {"RemoveAllExamPaper", kPlugin, 150, &RemoveAllExamPaper},
    {"RemoveRuleTopo", kPlugin, 55, &RemoveRuleTopo},
    {"RemoveAllRuleTopos", kPlugin, 56, &RemoveAllRuleTopos},
    {"ExitEditScoreRule", kPlugin, 57, &ExitEditScoreRule},
    {"EditScoreResult", kPlugin, 157, &EditScoreResult},
    {"MatchSampleObjectShow", kPlugin, kNoId, &MatchSampleObjectShow},
    {"MatchExamObjectShow", kPlugin, kNoId, &MatchExamObjectShow},
    {"MatchExamObjectSelect", kPlugin, 216, &MatchExamObjectSelect},
    {"MatchExamObjectClear", kPlugin, 500, &MatchExamObjectClear},
    {"ModifyUIStyle", kPlugin, 213, &ModifyUIStyle},
    {"ModifiedDefSubCmpScore", kPlugin, 73, &ModifiedDefSubCmpScore},
    {"ModifiedCmpSubCmpScore", kPlugin, 74, &ModifiedCmpSubCmpScore},
    {"ModifiedObjCmpScore", kPlugin, 75, &ModifiedObjCmpScore},
    {"ModifiedRuleCmpScore", kPlugin, 76, &ModifiedRuleCmpScore},
    {"ReloadSampleLib", kPlugin, 200, &ReloadSampleLib},
    {"DebugView", kSession, 501, &DebugView},
    {"QuitScoreWork", kPlugin, 206, &QuitScoreWork},
    {"ModifyAndRenameScoreRule", kPlugin, 503, &ModifyAndRenameScoreRule},
    {"HighlightAllScoreRule", kPlugin, 504, &HighlightAllScoreRule},
    {"ExportCurRuleFile", kPlugin, 505, &ExportCurRuleFile},
    {"ExportAllRuleFile", kPlugin, 506, &ExportAllRuleFile},
    {"RedefineObjRule", kPlugin, 507, &RedefineObjRule},
    {"OpenExamCheckPaper", kSession, 508, &OpenExamCheckPaper},
    {"AppendArcitechtureRule", kPlugin, 509, &AppendArcitechtureRule},
    {"AppendMechanichalRule", kPlugin, 510, &AppendMechanichalRule},
    {"AppendCommonMulLayerRule", kPlugin, 511, &AppendCommonMulLayerRule},
    {"AddandOpenSamplePaper", kSession, 512, &AddandOpenSamplePaper},
    {"NextStepAction", kSession, 513, &NextStepAction},
    {"ScoreStringSet", kPlugin, 514, &ScoreStringSet},
    {"ScoreColorSet", kPlugin, 515, &ScoreColorSet},
    {"ScoreSymbolTableSet", kPlugin, 516, &ScoreSymbolTableSet},
    {"ScoreGraphicSet", kPlugin, 517, &ScoreGraphicSet},
    {"SysVarSet", kPlugin, 518, &SysVarSet},
    {"ScoreGuideSet", kPlugin, 525, &ScoreGuideSet},
    {"SaveCurrentRuleFile", kPlugin, 519, &SaveCurrentRuleFile},
    {"OpenExamCheckPaperFromMenu", kSession, 520, &OpenExamCheckPaperFromMenu},
    {"UserGuide", kSession, 521, &UserGuide},
    {"RuleFileListDoubleClick", kPlugin, 522, &RuleFileListDoubleClick},
    {"EditRule", kPlugin, 523, &EditRule},
    {"OpenSampleDirectory", kPlugin, 524, &OpenSampleDirectory},
    {"OpenHelpChm", kPlugin, 527, &OpenHelpChm},
    {"ScoreAbout", kPlugin, kNoId, &ScoreAbout},
    // Identifiers that name no host command; nothing runs them.
    {"MatchSampleObjectHighShow", 0, 214, kIdOnly},
    {"MatchExamObjectHighShow", 0, 215, kIdOnly},
    {"", 0, 526, kIdOnly},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
// 89 commands and 3 identifier-only rows make 92. A new command needs kHostCommandCount raised as
// well, and a new identifier-only row needs the 3 raised, or the build stops. Only the total is
// checked here, not the order of the rows.
static_assert(kRowCount == kHostCommandCount + 3);

// The row whose entry point runs on this thread; a command may run another
// inside (commands started by identifier run synchronously).
thread_local const CommandRow* tRunning = nullptr;

// Keeps tRunning right for nested commands: while row A runs row B the pointer names B, and when B
// ends it names A again. The destructor does this on an exception too. A copy would restore the
// pointer a second time, so copying is deleted.
class RunningRow {
public:
    explicit RunningRow(const CommandRow* row) : mPrevious(tRunning) { tRunning = row; }
    ~RunningRow() { tRunning = mPrevious; }
    RunningRow(const RunningRow&) = delete;
    RunningRow& operator=(const RunningRow&) = delete;

private:
    const CommandRow* mPrevious;
};

// Slots that name rule nodes gone since they were filled are dropped before any
// command can read them.
void RecheckSlots() {
    // Without a context there are no slots to recheck, and the command still runs.
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->recheckPathSlots();
}

// The row is held by address in tRunning while the body runs, so it must outlive the call; the
// callers here pass elements of the constant kRows.
void RunRow(const CommandRow& row) {
    RecheckSlots();
    // Set after the recheck, so during the recheck RunningCommandName still gives the outer
    // command, or an empty text.
    RunningRow running(&row);
    row.body();
}

// One entry point per command, all alike: each runs the body of its row.
template <std::size_t Row> void CommandEntry() {
    // The host calls a function without arguments, so the row number has to be part of the
    // function itself. CommandEntry<0> runs the first row, CommandEntry<2> the third.
    RunRow(kRows[Row]);
}

// Expands the index sequence into one function address per number: 0, 1, 2 would give the entries
// for the first three rows, in that order.
template <std::size_t... Rows>
constexpr std::array<DnRxFunctionPtr, sizeof...(Rows)> MakeEntries(std::index_sequence<Rows...>) {
    return {&CommandEntry<Rows>...};
}

// Covers indexes 0 to 88, so the identifier-only rows at 89 to 91 get no entry point.
constexpr std::array<DnRxFunctionPtr, kHostCommandCount> kEntries =
    MakeEntries(std::make_index_sequence<kHostCommandCount>());

std::array<HostCommandEntry, kHostCommandCount> BuildTable() {
    std::array<HostCommandEntry, kHostCommandCount> table{};
    for (int i = 0; i < kHostCommandCount; ++i) {
        // The same i picks the row here and its function in kEntries below; sorting or filtering
        // one of them alone would tie names to the wrong bodies.
        const CommandRow& row = kRows[i];
        // The row's name serves as both global and local name. ShowScore is recognised by the
        // address of its body, not by its position, and gets ShowScoreEntry in place of the
        // generated function. The row's own identifier is not handed over: localNameId is -1 for
        // every entry.
        table[i] = {kCommandGroup,
                    row.name,
                    row.name,
                    row.flags,
                    row.body == &ShowScore ? &ShowScoreEntry : kEntries[i],
                    nullptr,
                    -1};
    }
    return table;
}

// Filled by a function call during static initialization, so static initializers in other source
// files must not count on it being ready.
const std::array<HostCommandEntry, kHostCommandCount> kTable = BuildTable();

} // namespace

// Counts the identifier-only rows too, so it is 3 more than the number of entries in
// HostCommandTable.
int CommandRowCount() {
    return kRowCount;
}

// The index is not checked: it must lie between 0 and CommandRowCount() - 1.
const CommandRow& CommandRowAt(int index) {
    return kRows[index];
}

void RunCommandBody(const char* name) {
    for (const CommandRow& row : kRows) {
        // The comparison is exact, including case, and the name must not be null. The body test
        // comes first, so identifier-only names, the empty one among them, match nothing.
        if (row.body && std::strcmp(row.name, name) == 0) {
            // Calls the row's body, not the registered function, so running ShowScore by name does
            // not write the handshake value that ShowScoreEntry writes.
            RunRow(row);
            return;
        }
    }
}

const char* RunningCommandName() {
    // Gives an empty text rather than null, so callers can compare the result directly.
    return tRunning ? tRunning->name : "";
}

// The array has no end marker: readers must stop after kHostCommandCount entries. It has static
// storage and is not to be freed.
const HostCommandEntry* HostCommandTable() {
    return kTable.data();
}

void ShowScoreEntry() {
    // Written before the body starts, so the request is on record however ShowScore ends.
    WriteHandshakeValue(kHandshakeCommand, "True");
    RecheckSlots();
    ShowScore();
}

void RegisterHostCommands(DnEdCommandStack* stack, void* resourceModule) {
    // With no command stack nothing is registered, and the caller gets no sign of it.
    if (!stack)
        return;
    for (const HostCommandEntry& entry : kTable) {
        void* module = (entry.flags & kDnCmdSession) ? nullptr : resourceModule;
        stack->addCommand(entry.groupName, entry.globalName, entry.localName, entry.flags,
                          entry.function, entry.uiContext, entry.localNameId, module);
    }
}

void RemoveHostCommands(DnEdCommandStack* stack) {
    if (!stack)
        return;
    // Walks the same constant table as the registration, so the group and global names match those
    // that were added.
    for (const HostCommandEntry& entry : kTable)
        stack->removeCmd(entry.groupName, entry.globalName);
}
