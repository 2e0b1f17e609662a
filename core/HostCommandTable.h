#pragma once
// The host command table: every command the plug-in offers, registered with the
// host at load and removed at unload.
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
constexpr int kHostCommandCount = 89;

const HostCommandEntry* HostCommandTable();

// Registers every entry (results ignored); a session command gets no resource
// module. Removes every entry by group and global name.
void RegisterHostCommands(DnEdCommandStack* stack, void* resourceModule);
void RemoveHostCommands(DnEdCommandStack* stack);

// The entry point of ShowScore: records in the key store that the main window
// was asked for, then runs the body.
void ShowScoreEntry();
