#pragma once
// The bodies of the host commands, one per command and named as the command,
// plus the few helpers the entry handler and the reactors call. Each body takes
// no arguments, returns nothing and sets up the plug-in's resource module itself.
//
// Every body has a weak definition in core/: either a small working body (the
// ones that only touch the application context) or a placeholder that prints
// one line naming the command and changes nothing. The command code replaces a
// body by defining the function of the same name anywhere in the plug-in.
#include "core/HostCommandList.h"

#define ORV_DECLARE_BODY(name, flags) void name();
ORV_HOST_COMMANDS(ORV_DECLARE_BODY)
#undef ORV_DECLARE_BODY

// Disables the main panel while busy (only once the main window was shown).
void SetMainPaletteBusy(bool busy);
// Shows the guide hint that fits the work state and the current sample.
void ShowRuleGuideHint();
// Makes every drawing of the current sample library folder a sample.
void LoadSampleLibrary();

// The line a placeholder body prints for a command that is not available yet.
void ReportCommandUnavailable(const char* name);
