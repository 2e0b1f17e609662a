// Bodies of the commands that only change the application context. They are
// weak so that the command code can take them over with fuller versions.
#include "core/CommandBodies.h"
#include "core/ArgumentPaths.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"

#define ORV_WEAK __attribute__((weak))

namespace {

// Sets the work state (when given) and refreshes the main window.
void SetStateAndRefresh(const char* logText, int state)
{
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    if (logText)
        WriteLog(logText, 1);
    if (state >= 0)
        context->setWorkState(state);
    OnlyUpdateUI();
}

// Starts a setting step of the current sample; nothing without one.
void StartSampleStep(int state)
{
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->currentSample())
        return;
    context->setWorkState(state);
    OnlyUpdateUI();
}

} // namespace

ORV_WEAK void AppendUnvisiableScoreRule() {}
ORV_WEAK void AjustExamSamplePaper() {}

ORV_WEAK void ShowScore()
{
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("显示主界面", 1);
    context->setUiReady(true);
    OnlyUpdateUI();
}

ORV_WEAK void HideScore()
{
    ModuleResourceGuard guard;
    WriteLog("隐藏主界面", 1);
}

ORV_WEAK void AutoSwitch() { SetStateAndRefresh(nullptr, -1); }
ORV_WEAK void ReexamScoreRule() { SetStateAndRefresh(nullptr, -1); }
ORV_WEAK void SubmitRunExam() { SetStateAndRefresh("提交评判试卷", WorkStateIdle); }
ORV_WEAK void SubmitAnsExam() { SetStateAndRefresh("提交答卷", WorkStateIdle); }
ORV_WEAK void ExitExamSet() { SetStateAndRefresh(nullptr, WorkStateIdle); }

ORV_WEAK void ExitEditScoreRule()
{
    ModuleResourceGuard guard;
    if (ScoreAppContext* context = ScoreAppContext::instance())
        context->setWorkState(WorkStateIdle);
}

ORV_WEAK void RuleFileSetting() { StartSampleStep(WorkStateRuleFileSetting); }
ORV_WEAK void ExamPaperSetting() { StartSampleStep(WorkStateExamPaperSetting); }

ORV_WEAK void ModifyUIStyle()
{
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    context->setUiStyle(context->uiStyle() == 0 ? 1 : 0);
    OnlyUpdateUI();
}

ORV_WEAK void RemoveAllExamPaper()
{
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    context->clearExamPapers();
    FreePathChain(context->examPaperPath());
    OnlyUpdateUI();
}
