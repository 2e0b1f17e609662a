#pragma once
// How the plug-in reaches its host: the resource-module guard, the services
// looked up in the host's registry, and the command-line output.
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEditor.h"
#include "platform/host/DnRxServices.h"

class HrString;

// The module handle the host passed with the load message; null before.
void* PluginModuleHandle();
void SetPluginModuleHandle(void* module);

// Makes the plug-in's module the current resource module for its lifetime.
class ModuleResourceGuard {
public:
    ModuleResourceGuard();
    ~ModuleResourceGuard();
    ModuleResourceGuard(const ModuleResourceGuard&) = delete;
    ModuleResourceGuard& operator=(const ModuleResourceGuard&) = delete;

private:
    bool mPushed = false;
};

// Services of the host registry; null when the host does not offer them.
DnEditor* HostEditor();
DnEdCommandStack* HostCommandStack();
DnRxDynamicLinker* HostDynamicLinker();

// Asks the host document manager to open a drawing as a document.
bool OpenDrawingAsDocument(const HrString& path);

// Reads "SAVETIME"; true with its value when the host answered 5100 with a
// 16-bit integer.
bool ReadSaveTime(int& value);
// Writes "SAVETIME" as a 16-bit integer; true on 5100. Quietly: without the
// command reactor handling the change.
bool WriteSaveTime(int value, bool quietly = false);

// The running command could not write a file it had to (results, a marked copy): the host
// counts the command as failed, so a script run ends with a non-zero status. The caller
// still shows its own message. Any thread.
void NoteCommandFailed();
