#include "commands/ItemEditCommands.h"

#include "commands/CommandFrame.h"
#include "core/ScoreAppContext.h"

// Leaves editing without saving: unsaved edits stay in memory.
void ExitEditScoreRule() {
    SetStateAndRefresh(nullptr, WorkStateIdle);
}
