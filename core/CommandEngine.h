#pragma once
// Runs host commands by number: the engine keeps, for every identifier, the
// command's name followed by one blank and sends that text to the host main
// window as typed input (WM_COPYDATA), so the host runs the registered command
// in its own command loop.
#include "core/CommandIds.h"
#include "core/HrString.h"

#include <cstdint>
#include <map>
#include <mutex>

class CommandStringNameEngine {
public:
    static constexpr int kTextCount = 1000;

    CommandStringNameEngine();
    virtual ~CommandStringNameEngine();
    CommandStringNameEngine(const CommandStringNameEngine&) = delete;
    CommandStringNameEngine& operator=(const CommandStringNameEngine&) = delete;

    // The text entry of an identifier; null outside 0..999.
    HrString* entry(int id);

private:
    HrString mTexts[kTextCount];
};

class CommandFuncEngine {
public:
    using PostCallback = int (*)();

    CommandFuncEngine();
    virtual ~CommandFuncEngine();
    CommandFuncEngine(const CommandFuncEngine&) = delete;
    CommandFuncEngine& operator=(const CommandFuncEngine&) = delete;

    void buildEntryIdMap();
    void buildCommandMap();

    HrString* commandText(int id);
    bool lookupId(const HrString* entry, int& id);
    void dispatch(const HrString* entry);

    // Number of identifiers that have a posting callback.
    int callbackCount();
    PostCallback callbackOf(int id);

private:
    std::map<int, PostCallback> mDispatchMap;
    std::map<const HrString*, int> mEntryIds;
    CommandStringNameEngine mTexts;
    // Re-entrant: a command started by a dispatch may dispatch again on the same
    // thread while the first send is still running.
    std::recursive_mutex mLock;
};

// Identifier of a text entry handed out by the context's engine.
bool GetCommandIdByName(const HrString* entry, int& id);

// Runs the command of an identifier; nothing without a context or a command.
// Main thread only.
void InvokeCommandById(CommandId id);

// Number of identifiers in use and the identifier at an index (for tables and tests).
int CommandIdCount();
CommandId CommandIdAt(int index);
const char* CommandNameOfId(CommandId id);
