// Weak bodies for the commands whose work belongs to the rule, result, dialog,
// palette and command code; each is replaced when its real body is linked in.
#include "core/CommandBodies.h"
#include "core/ScoreAppContext.h"

// clang-format off
#define ORV_PLACEHOLDER_COMMANDS(X)                                                              \
    X(HighlightScoreRule) X(ScoreExamToWork) X(OpenExamPaper) X(XrefSamplePaper)                 \
    X(CreateVisibleRuleObject) X(OpenSamplePaper) X(CreateCurDocSample) X(GetAllExamPaper)       \
    X(CloseSamplePaper) X(CloseCurExamPaper) X(InvisibleScoreConfig) X(InvisibleScoreRule)       \
    X(SwitchCurScoreRule) X(SubmitRule) X(AddSamplePaper) X(SetCurSample)        \
    X(ModifiedScore) X(RemoveFrom) X(CreateSubjectiveScoreRule) X(AutoScoreExamToWork)           \
    X(CreateSysVarScoreRule) X(RenameRuleName) X(AppendIncludedObjectRule)                       \
    X(AppendMiddleLineRule) X(CreateNewrEmptyRuleFile) X(CopyRuleFileToCreateCurrentRuleFile)    \
    X(SetCurrentRuleFile) X(ClearCurrentRuleFile) X(RemoveRuleFile) X(RemoveAllRuleFile)         \
    X(SaveRuleFile) X(RenameRuleFile) X(RuleFileSetting) X(ExamPaperSetting) X(EditScoreRule) X(ExitScoreRuleFileSet)                   \
    X(EditTopoBetweenRules) X(RemoveRuleTopo) X(RemoveAllRuleTopos) X(EditScoreResult)           \
    X(MatchSampleObjectShow) X(MatchExamObjectShow) X(MatchExamObjectSelect)                     \
    X(MatchExamObjectClear) X(ModifiedDefSubCmpScore) X(ModifiedCmpSubCmpScore)                  \
    X(ModifiedObjCmpScore) X(ModifiedRuleCmpScore) X(ReloadSampleLib) X(DebugView)               \
    X(QuitScoreWork) X(ModifyAndRenameScoreRule) X(HighlightAllScoreRule) X(ExportCurRuleFile)   \
    X(ExportAllRuleFile) X(RedefineObjRule) X(OpenExamCheckPaper) X(AppendArcitechtureRule)      \
    X(AppendMechanichalRule) X(AppendCommonMulLayerRule) X(AddandOpenSamplePaper)                \
    X(NextStepAction) X(ScoreStringSet) X(ScoreColorSet) X(ScoreSymbolTableSet)                  \
    X(ScoreGraphicSet) X(SysVarSet) X(ScoreGuideSet) X(SaveCurrentRuleFile)                      \
    X(OpenExamCheckPaperFromMenu) X(UserGuide) X(RuleFileListDoubleClick) X(EditRule)            \
    X(OpenSampleDirectory) X(OpenHelpChm) X(ScoreAbout)
// clang-format on

// clang-format off
#define ORV_PLACEHOLDER_BODY(name) \
    __attribute__((weak)) void name() { ReportCommandUnavailable(#name); }
// clang-format on
ORV_PLACEHOLDER_COMMANDS(ORV_PLACEHOLDER_BODY)

// The main window belongs to the palette code; before it was asked for
// (ShowScore) there is nothing to refresh.
__attribute__((weak)) void OnlyUpdateUI() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (context && context->isUiReady())
        ReportCommandUnavailable("OnlyUpdateUI");
}

// Helpers of the palette code: quiet until that code lands.
__attribute__((weak)) void SetMainPaletteBusy(bool) {}
__attribute__((weak)) void ShowRuleGuideHint() {}
