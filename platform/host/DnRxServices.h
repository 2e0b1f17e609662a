#pragma once

// The host's registry of services, and the services a plug-in looks up in it:
//   "DnEditor"                  -> DnEditor (editor reactors)
//   "DFTN_REGISTERED_COMMANDS"  -> DnEdCommandStack (registered commands)
//   "DynamicLinker"             -> DnRxDynamicLinker (application unlock, document awareness)

#include "platform/db/DnRxObject.h"

#define DNED_EDITOR_OBJ "DnEditor"
#define DNED_COMMAND_STACK "DFTN_REGISTERED_COMMANDS"
#define DNRX_DYNAMIC_LINKER "DynamicLinker"

class DnRxServiceRegistry {
public:
    // The service of that name, or null (also when the host is not running).
    virtual DnRxObject* at(const char* name) const = 0;

protected:
    virtual ~DnRxServiceRegistry() = default;
};

// Null when the host is not initialised.
DnRxServiceRegistry* dnrxSysRegistry();

// Command function of a registered command: no arguments, no result.
typedef void (*DnRxFunctionPtr)();

// Command flags. Only kCmdSession changes what the host does: such a command runs in the
// application context and may open, switch and close documents while it runs; any other
// command runs in the current document, which the host locks for it. Other bits are kept.
enum DnEdCmdFlags : int {
    kDnCmdModal = 0x000000,
    kDnCmdSession = 0x200000,
    kDnCmdPlugin = 0x400000,
};

class DnEdCommandStack : public DnRxObject {
public:
    // Registers a command. Names are matched without regard to letter case; a global name
    // already registered in another group is refused. The resource module (may be null) is
    // pushed on the document manager while the command runs. uiContext and localNameId are
    // kept and not used. True when registered.
    virtual bool addCommand(const char* groupName, const char* globalName, const char* localName,
                            int flags, DnRxFunctionPtr function, void* uiContext = nullptr,
                            int localNameId = -1, void* resourceModule = nullptr) = 0;
    // True when the command of that group and global name was registered and is removed.
    virtual bool removeCmd(const char* groupName, const char* globalName) = 0;
    // Removes every command of the group; true when there was one.
    virtual bool removeGroup(const char* groupName) = 0;
    // True when a command of that global or local name is registered (any group).
    virtual bool hasCommand(const char* name) const = 0;
};

class DnRxDynamicLinker : public DnRxObject {
public:
    // appId is the module handle the host passed with the load message.
    virtual bool unlockApplication(void* appId) = 0;
    virtual bool registerAppMDIAware(void* appId) = 0;
    virtual bool isApplicationLocked(void* appId) const = 0;
};
