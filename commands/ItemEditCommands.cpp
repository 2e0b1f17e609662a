#include "commands/ItemEditCommands.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "core/ScoreAppContext.h"

// Leaves editing without saving: unsaved edits stay in memory. The highlight goes
// before the log line says so.
void ExitEditScoreRule() {
    ClearRuleHighlight();
    SetStateAndRefresh("退出编辑评分规则", WorkStateIdle);
}
