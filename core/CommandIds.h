#pragma once
// Every command's identity, named once: its name, its host flags and its
// identifier (the number menus, buttons and stored settings know it by). Callers
// name a command; an unknown name does not compile. The bodies are bound to these
// rows by the command table.
#include "platform/host/DnRxServices.h"

#include <cstdint>
#include <iterator>
#include <string_view>

using CommandId = int32_t;

inline constexpr CommandId kNoCommandId = -1;

inline constexpr int32_t kPluginCommand = kDnCmdPlugin;
// Opens drawings as documents (itself or through the guide): runs in the host's
// application context.
inline constexpr int32_t kSessionCommand = kDnCmdPlugin | kDnCmdSession;
// An identifier that names no host command; nothing runs it.
inline constexpr int32_t kIdentifierOnly = 0;

struct CommandIdentity {
    const char* name;
    int32_t flags; // kIdentifierOnly: not registered with the host
    CommandId id;  // kNoCommandId: no identifier
};

// The host commands in registration order, then the identifier-only rows.
inline constexpr CommandIdentity kCommandIdentities[] = {
    {"AppendUnvisiableScoreRule", kPluginCommand, 10},
    {"ShowScore", kPluginCommand, 210},
    {"HideScore", kPluginCommand, 211},
    {"HighlightScoreRule", kPluginCommand, 11},
    {"ScoreExamToWork", kPluginCommand, 201},
    {"AutoSwitch", kPluginCommand, 202},
    {"ReexamScoreRule", kPluginCommand, 203},
    {"OpenExamPaper", kSessionCommand, 103},
    {"XrefSamplePaper", kPluginCommand, 151},
    {"CreateVisibleRuleObject", kPluginCommand, 12},
    {"OpenSamplePaper", kSessionCommand, 152},
    {"CreateCurDocSample", kPluginCommand, 153},
    {"GetAllExamPaper", kPluginCommand, 104},
    {"CloseSamplePaper", kPluginCommand, 154},
    {"CloseCurExamPaper", kPluginCommand, 105},
    {"AjustExamSamplePaper", kPluginCommand, 204},
    {"InvisibleScoreConfig", kPluginCommand, 13},
    {"InvisibleScoreRule", kPluginCommand, 14},
    {"SwitchCurScoreRule", kPluginCommand, 50},
    {"OnlyUpdateUI", kPluginCommand, 212},
    {"SubmitRule", kPluginCommand, 207},
    {"SubmitRunExam", kPluginCommand, 208},
    {"SubmitAnsExam", kPluginCommand, 209},
    {"AddSamplePaper", kPluginCommand, 155},
    {"SetCurSample", kPluginCommand, 156},
    {"ModifiedScore", kPluginCommand, 53},
    {"RemoveFrom", kPluginCommand, 502},
    {"CreateSubjectiveScoreRule", kPluginCommand, 51},
    {"AutoScoreExamToWork", kPluginCommand, 205},
    {"CreateSysVarScoreRule", kPluginCommand, 52},
    {"RenameRuleName", kPluginCommand, 70},
    {"AppendIncludedObjectRule", kPluginCommand, 71},
    {"AppendMiddleLineRule", kPluginCommand, 72},
    {"CreateNewrEmptyRuleFile", kPluginCommand, 77},
    {"CopyRuleFileToCreateCurrentRuleFile", kPluginCommand, 78},
    {"SetCurrentRuleFile", kPluginCommand, 79},
    {"ClearCurrentRuleFile", kPluginCommand, 80},
    {"RemoveRuleFile", kPluginCommand, 81},
    {"RemoveAllRuleFile", kPluginCommand, 82},
    {"SaveRuleFile", kPluginCommand, 83},
    {"RenameRuleFile", kPluginCommand, 84},
    {"RuleFileSetting", kPluginCommand, 85},
    {"ExamPaperSetting", kPluginCommand, 100},
    {"EditScoreRule", kPluginCommand, 101},
    {"ExitScoreRuleFileSet", kPluginCommand, 102},
    {"EditTopoBetweenRules", kPluginCommand, 54},
    {"ExitExamSet", kPluginCommand, 106},
    {"RemoveAllExamPaper", kPluginCommand, 150},
    {"RemoveRuleTopo", kPluginCommand, 55},
    {"RemoveAllRuleTopos", kPluginCommand, 56},
    {"ExitEditScoreRule", kPluginCommand, 57},
    {"EditScoreResult", kPluginCommand, 157},
    {"MatchSampleObjectShow", kPluginCommand, kNoCommandId},
    {"MatchExamObjectShow", kPluginCommand, kNoCommandId},
    {"MatchExamObjectSelect", kPluginCommand, 216},
    {"MatchExamObjectClear", kPluginCommand, 500},
    {"ModifyUIStyle", kPluginCommand, 213},
    {"ModifiedDefSubCmpScore", kPluginCommand, 73},
    {"ModifiedCmpSubCmpScore", kPluginCommand, 74},
    {"ModifiedObjCmpScore", kPluginCommand, 75},
    {"ModifiedRuleCmpScore", kPluginCommand, 76},
    {"ReloadSampleLib", kPluginCommand, 200},
    {"DebugView", kSessionCommand, 501},
    {"QuitScoreWork", kPluginCommand, 206},
    {"ModifyAndRenameScoreRule", kPluginCommand, 503},
    {"HighlightAllScoreRule", kPluginCommand, 504},
    {"ExportCurRuleFile", kPluginCommand, 505},
    {"ExportAllRuleFile", kPluginCommand, 506},
    {"RedefineObjRule", kPluginCommand, 507},
    {"OpenExamCheckPaper", kSessionCommand, 508},
    {"AppendArcitechtureRule", kPluginCommand, 509},
    {"AppendMechanichalRule", kPluginCommand, 510},
    {"AppendCommonMulLayerRule", kPluginCommand, 511},
    {"AddandOpenSamplePaper", kSessionCommand, 512},
    {"NextStepAction", kSessionCommand, 513},
    {"ScoreStringSet", kPluginCommand, 514},
    {"ScoreColorSet", kPluginCommand, 515},
    {"ScoreSymbolTableSet", kPluginCommand, 516},
    {"ScoreGraphicSet", kPluginCommand, 517},
    {"SysVarSet", kPluginCommand, 518},
    {"ScoreGuideSet", kPluginCommand, 525},
    {"SaveCurrentRuleFile", kPluginCommand, 519},
    {"OpenExamCheckPaperFromMenu", kSessionCommand, 520},
    {"UserGuide", kSessionCommand, 521},
    {"RuleFileListDoubleClick", kPluginCommand, 522},
    {"EditRule", kPluginCommand, 523},
    {"OpenSampleDirectory", kPluginCommand, 524},
    {"OpenHelpChm", kPluginCommand, 527},
    {"ScoreAbout", kPluginCommand, kNoCommandId},
    {"MatchSampleObjectHighShow", kIdentifierOnly, 214},
    {"MatchExamObjectHighShow", kIdentifierOnly, 215},
    {"", kIdentifierOnly, 526},
};

inline constexpr int kHostCommandCount = 89;
inline constexpr int kCommandIdentityCount = static_cast<int>(std::size(kCommandIdentities));
static_assert([] {
    for (int i = 0; i < kCommandIdentityCount; ++i)
        if ((kCommandIdentities[i].flags != kIdentifierOnly) != (i < kHostCommandCount))
            return false;
    return true;
}());

// The row of a named command; -1 for an unknown name.
consteval int FindCommandIdentity(std::string_view name) {
    for (int i = 0; i < kCommandIdentityCount; ++i)
        if (!name.empty() && name == kCommandIdentities[i].name)
            return i;
    return -1;
}

// Reached only while compiling a call with a name no row has: the call then fails
// to compile (the function is not constexpr and has no definition).
void UnknownCommandName();

// The identifier of a named command.
consteval CommandId commandId(std::string_view name) {
    const int row = FindCommandIdentity(name);
    if (row < 0 || kCommandIdentities[row].id == kNoCommandId)
        UnknownCommandName();
    return row < 0 ? kNoCommandId : kCommandIdentities[row].id;
}

// A command name checked while compiling, with its identifier (kNoCommandId: none):
// rows and callers that run a command's body by name hold one.
class CommandName {
public:
    consteval CommandName(const char* name) : mText(name) { // NOLINT: implicit by design
        const int row = FindCommandIdentity(name);
        if (row < 0)
            UnknownCommandName();
        mId = row < 0 ? kNoCommandId : kCommandIdentities[row].id;
    }
    constexpr const char* text() const { return mText; }
    constexpr CommandId id() const { return mId; }

private:
    const char* mText;
    CommandId mId = kNoCommandId;
};

using CommandBody = void (*)();

// Runs the body of the named command on this thread, as its entry point does
// (the command table in the composition binds the bodies).
void RunCommandBody(CommandName name);
