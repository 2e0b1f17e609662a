/*
 * Binds each host command to the function that does its work. At compile time every row of the
 * binding table is turned into its own argument-free entry function, and those functions are
 * joined with the command identities from core into the table that is registered with the host and
 * later removed. A command started by the host and a body run by name meet in RunBody, which
 * rechecks the context's path slots before the body starts. Rows are matched to identities by
 * position, so the order of the table matters.
 */
#include "app/HostCommandTable.h"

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
#include <string_view>
#include <utility>

namespace {

// How a command's entry point starts its body (a body run by name starts plainly).
enum class Entry {
    Plain,
    // Records in the key store that the main window was asked for, first.
    RecordsShowRequest,
};

// Joins a command's name to its body. A row that gives no third value gets Entry::Plain, so only
// commands with a special start need to say so.
struct CommandBinding {
    CommandName name;
    CommandBody body;
    Entry entry = Entry::Plain;
};

// One row per host command, in the order of its identity; each names its body,
// declared in its group's header.
constexpr CommandBinding kBindings[] = {
    {"AppendUnvisiableScoreRule", &AppendUnvisiableScoreRule},
    {"ShowScore", &ShowScore, Entry::RecordsShowRequest},
    {"HideScore", &HideScore},
    {"HighlightScoreRule", &HighlightScoreRule},
    {"ScoreExamToWork", &ScoreExamToWork},
    {"AutoSwitch", &AutoSwitch},
    {"ReexamScoreRule", &ReexamScoreRule},
    {"OpenExamPaper", &OpenExamPaper},
    {"XrefSamplePaper", &XrefSamplePaper},
    {"CreateVisibleRuleObject", &CreateVisibleRuleObject},
    {"OpenSamplePaper", &OpenSamplePaper},
    {"CreateCurDocSample", &CreateCurDocSample},
    {"GetAllExamPaper", &GetAllExamPaper},
    {"CloseSamplePaper", &CloseSamplePaper},
    {"CloseCurExamPaper", &CloseCurExamPaper},
    {"AjustExamSamplePaper", &AjustExamSamplePaper},
    {"InvisibleScoreConfig", &InvisibleScoreConfig},
    {"InvisibleScoreRule", &InvisibleScoreRule},
    {"SwitchCurScoreRule", &SwitchCurScoreRule},
    {"OnlyUpdateUI", &OnlyUpdateUI},
    {"SubmitRule", &SubmitRule},
    {"SubmitRunExam", &SubmitRunExam},
    {"SubmitAnsExam", &SubmitAnsExam},
    {"AddSamplePaper", &AddSamplePaper},
    {"SetCurSample", &SetCurSample},
    {"ModifiedScore", &ModifiedScore},
    {"RemoveFrom", &RemoveFrom},
    {"CreateSubjectiveScoreRule", &CreateSubjectiveScoreRule},
    {"AutoScoreExamToWork", &AutoScoreExamToWork},
    {"CreateSysVarScoreRule", &CreateSysVarScoreRule},
    {"RenameRuleName", &RenameRuleName},
    {"AppendIncludedObjectRule", &AppendIncludedObjectRule},
    {"AppendMiddleLineRule", &AppendMiddleLineRule},
    {"CreateNewrEmptyRuleFile", &CreateNewrEmptyRuleFile},
    {"CopyRuleFileToCreateCurrentRuleFile", &CopyRuleFileToCreateCurrentRuleFile},
    {"SetCurrentRuleFile", &SetCurrentRuleFile},
    {"ClearCurrentRuleFile", &ClearCurrentRuleFile},
    {"RemoveRuleFile", &RemoveRuleFile},
    {"RemoveAllRuleFile", &RemoveAllRuleFile},
    {"SaveRuleFile", &SaveRuleFile},
    {"RenameRuleFile", &RenameRuleFile},
    {"RuleFileSetting", &RuleFileSetting},
    {"ExamPaperSetting", &ExamPaperSetting},
    {"EditScoreRule", &EditScoreRule},
    {"ExitScoreRuleFileSet", &ExitScoreRuleFileSet},
    {"EditTopoBetweenRules", &EditTopoBetweenRules},
    {"ExitExamSet", &ExitExamSet},
    {"RemoveAllExamPaper", &RemoveAllExamPaper},
    {"RemoveRuleTopo", &RemoveRuleTopo},
    {"RemoveAllRuleTopos", &RemoveAllRuleTopos},
    {"ExitEditScoreRule", &ExitEditScoreRule},
    {"EditScoreResult", &EditScoreResult},
    {"MatchSampleObjectShow", &MatchSampleObjectShow},
    {"MatchExamObjectShow", &MatchExamObjectShow},
    {"MatchExamObjectSelect", &MatchExamObjectSelect},
    {"MatchExamObjectClear", &MatchExamObjectClear},
    {"ModifyUIStyle", &ModifyUIStyle},
    {"ModifiedDefSubCmpScore", &ModifiedDefSubCmpScore},
    {"ModifiedCmpSubCmpScore", &ModifiedCmpSubCmpScore},
    {"ModifiedObjCmpScore", &ModifiedObjCmpScore},
    {"ModifiedRuleCmpScore", &ModifiedRuleCmpScore},
    {"ReloadSampleLib", &ReloadSampleLib},
    {"DebugView", &DebugView},
    {"QuitScoreWork", &QuitScoreWork},
    {"ModifyAndRenameScoreRule", &ModifyAndRenameScoreRule},
    {"HighlightAllScoreRule", &HighlightAllScoreRule},
    {"ExportCurRuleFile", &ExportCurRuleFile},
    {"ExportAllRuleFile", &ExportAllRuleFile},
    {"RedefineObjRule", &RedefineObjRule},
    {"OpenExamCheckPaper", &OpenExamCheckPaper},
    {"AppendArcitechtureRule", &AppendArcitechtureRule},
    {"AppendMechanichalRule", &AppendMechanichalRule},
    {"AppendCommonMulLayerRule", &AppendCommonMulLayerRule},
    {"AddandOpenSamplePaper", &AddandOpenSamplePaper},
    {"NextStepAction", &NextStepAction},
    {"ScoreStringSet", &ScoreStringSet},
    {"ScoreColorSet", &ScoreColorSet},
    {"ScoreSymbolTableSet", &ScoreSymbolTableSet},
    {"ScoreGraphicSet", &ScoreGraphicSet},
    {"SysVarSet", &SysVarSet},
    {"ScoreGuideSet", &ScoreGuideSet},
    {"SaveCurrentRuleFile", &SaveCurrentRuleFile},
    {"OpenExamCheckPaperFromMenu", &OpenExamCheckPaperFromMenu},
    {"UserGuide", &UserGuide},
    {"RuleFileListDoubleClick", &RuleFileListDoubleClick},
    {"EditRule", &EditRule},
    {"OpenSampleDirectory", &OpenSampleDirectory},
    {"OpenHelpChm", &OpenHelpChm},
    {"ScoreAbout", &ScoreAbout},
};
// BuildTable pairs identity i with the entry made from row i, so a missing or extra row would
// shift or cut the pairing. The build stops here instead.
static_assert(std::size(kBindings) == kHostCommandCount);
// Checks the order as well as the count. If the rows of ShowScore and HideScore were swapped, the
// counts would still agree, but the host would run HideScore for the name ShowScore. The names are
// compared by their characters, not by address. To add a command, put its row at the same position
// as its identity in core.
static_assert([] {
    for (int i = 0; i < kHostCommandCount; ++i)
        if (std::string_view(kBindings[i].name.text()) != kCommandIdentities[i].name)
            return false;
    return true;
}());

// Slots that name rule nodes gone since they were filled are dropped before any
// command can read them.
void RecheckSlots() {
    // Without a context there are no slots to check, and the body is still run. Bodies therefore
    // can't take a context for granted because they were reached through here.
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->recheckPathSlots();
}

// Both ways of starting a command pass through here, so a body that another part runs by name gets
// the same slot check as one started by the host.
void RunBody(const CommandBinding& binding) {
    RecheckSlots();
    binding.body();
}

// One entry point per command, all alike: each runs the body of its row.
template <std::size_t Row> void CommandEntry() {
    // Row is a template argument because the host calls a bare function pointer and passes nothing
    // that tells which command was meant. For ShowScore, at index 1, "True" is written first, then
    // the slots are rechecked, then the body runs.
    if (kBindings[Row].entry == Entry::RecordsShowRequest)
        WriteHandshakeValue(kHandshakeCommand, "True");
    RunBody(kBindings[Row]);
}

// Expands the index sequence 0, 1, 2 and so on into &CommandEntry<0>, &CommandEntry<1>,
// &CommandEntry<2>, which makes one distinct function for each row without listing them by hand.
template <std::size_t... Rows>
constexpr std::array<DnRxFunctionPtr, sizeof...(Rows)> MakeEntries(std::index_sequence<Rows...>) {
    return {&CommandEntry<Rows>...};
}

constexpr std::array<DnRxFunctionPtr, kHostCommandCount> kEntries =
    MakeEntries(std::make_index_sequence<kHostCommandCount>());

std::array<HostCommandEntry, kHostCommandCount> BuildTable() {
    std::array<HostCommandEntry, kHostCommandCount> table{};
    for (int i = 0; i < kHostCommandCount; ++i) {
        const CommandIdentity& row = kCommandIdentities[i];
        // The local name is the same as the global one, so no translated name is looked up: there
        // is no UI context, and -1 stands in the place of a resource id.
        table[i] = {kCommandGroup, row.name, row.name, row.flags, kEntries[i], nullptr, -1};
    }
    return table;
}

// BuildTable is not constexpr, so this may be filled only while the module's static objects are
// being initialized. Static initializers in other source files must not read the table.
const std::array<HostCommandEntry, kHostCommandCount> kTable = BuildTable();

} // namespace

// Searches by text and stops at the first match; an unknown name does nothing and isn't reported.
// The row's Entry value is not looked at, so running ShowScore this way leaves the key store
// untouched.
void RunBoundCommandBody(CommandName name) {
    for (const CommandBinding& binding : kBindings) {
        if (std::strcmp(binding.name.text(), name.text()) == 0) {
            RunBody(binding);
            return;
        }
    }
}

const HostCommandEntry* HostCommandTable() {
    return kTable.data();
}

// A null stack means there is nowhere to register, and the call does nothing. The stack gets
// pointers into kTable's entries, along with each entry function.
void RegisterHostCommands(DnEdCommandStack* stack, void* resourceModule) {
    if (!stack)
        return;
    for (const HostCommandEntry& entry : kTable) {
        void* module = (entry.flags & kDnCmdSession) ? nullptr : resourceModule;
        stack->addCommand(entry.groupName, entry.globalName, entry.localName, entry.flags,
                          entry.function, entry.uiContext, entry.localNameId, module);
    }
}

// Also runs after a load that threw partway, when some entries may not have been added. The result
// of each removal is ignored, so the loop still goes through the whole table.
void RemoveHostCommands(DnEdCommandStack* stack) {
    if (!stack)
        return;
    for (const HostCommandEntry& entry : kTable)
        stack->removeCmd(entry.groupName, entry.globalName);
}
