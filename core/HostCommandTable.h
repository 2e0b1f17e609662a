#pragma once
// The plug-in's one command table: every host command with its flags, its
// command identifier and the body it runs, registered with the host at load and
// removed at unload. Command identifiers that name no host command are rows too
// (no flags, no body), so that every name lives here once.
#include "platform/host/DnRxServices.h"

#include <cstdint>

using CommandBody = void (*)();

struct CommandRow {
    const char* name;
    int32_t flags; // 0: an identifier only, not registered with the host
    int32_t id;    // -1: no command identifier
    CommandBody body;
};

// The rows in registration order, then the identifier-only rows.
int CommandRowCount();
const CommandRow& CommandRowAt(int index);

// Runs the body of the named command on this thread, as its entry point does;
// nothing for an unknown name.
void RunCommandBody(const char* name);
// The name of the command whose entry point runs on this thread; empty outside one.
const char* RunningCommandName();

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
