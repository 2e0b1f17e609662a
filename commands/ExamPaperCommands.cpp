#include "commands/ExamPaperCommands.h"

#include "commands/CommandFrame.h"
#include "commands/PanelCommands.h"
#include "core/ArgumentPaths.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"

void ExitExamSet() {
    SetStateAndRefresh("退出试卷设置", WorkStateIdle);
}

void RemoveAllExamPaper() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("移除所有试卷", 1);
    FreePathChain(context->examPaperPath());
    context->clearExamPapers();
    OnlyUpdateUI();
}
