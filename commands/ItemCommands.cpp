#include "commands/ItemCommands.h"

#include "core/HostInterface.h"

// A typed command only: it does nothing but enter and leave the plug-in's resources.
void AppendUnvisiableScoreRule() {
    ModuleResourceGuard guard;
}
