#include "commands/PanelCommands.h"

#include "commands/CommandFrame.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"

void ShowScore() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("显示主界面", 1);
    context->setUiReady(true);
    OnlyUpdateUI();
}

void HideScore() {
    ModuleResourceGuard guard;
    WriteLog("隐藏主界面", 1);
}

void ModifyUIStyle() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("改变UI风格", 1);
    if (context->uiStyle() == 0 || context->uiStyle() == 1)
        context->setUiStyle(1 - context->uiStyle());
    OnlyUpdateUI();
}

void AutoSwitch() {
    SetStateAndRefresh(nullptr, -1);
}

void ReexamScoreRule() {
    SetStateAndRefresh(nullptr, -1);
}

void AjustExamSamplePaper() {}
