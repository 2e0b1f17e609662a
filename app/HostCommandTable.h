#pragma once
// The plug-in's one command table: every host command of core/CommandIds.h bound
// to the body it runs, registered with the host at load and removed at unload.
#include "core/CommandIds.h"
#include "platform/host/DnRxServices.h"

#include <cstdint>

struct HostCommandEntry {
    const char* groupName;
    const char* globalName;
    const char* localName;
    int32_t flags;
    DnRxFunctionPtr function; // the command's entry point
    void* uiContext;
    int32_t localNameId;
};

constexpr const char* kCommandGroup = "OrvelleCmds_";

const HostCommandEntry* HostCommandTable();

// Runs the body bound to the command on this thread, as its entry point does.
void RunBoundCommandBody(CommandName name);

// Registers every entry (results ignored); a session command gets no resource
// module. Removes every entry by group and global name.
void RegisterHostCommands(DnEdCommandStack* stack, void* resourceModule);
void RemoveHostCommands(DnEdCommandStack* stack);
