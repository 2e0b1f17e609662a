#include "commands/CommandFrame.h"

#include "commands/PanelCommands.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"

void SetStateAndRefresh(const char* logText, int state) {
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
