/*
 * Keeps the module handle and wraps the host calls that need a null check, a cast or a result
 * test. SetPluginModuleHandle must run before a ModuleResourceGuard is made, since the guard
 * pushes whatever handle is stored then.
 */
#include "core/HostInterface.h"

#include "core/HostUtils.h"
#include "core/HrString.h"
#include "platform/host/dned.h"

namespace {
void* gModuleHandle = nullptr;
} // namespace

void* PluginModuleHandle() {
    return gModuleHandle;
}
void SetPluginModuleHandle(void* module) {
    gModuleHandle = module;
}

ModuleResourceGuard::ModuleResourceGuard() {
    if (DnApDocManager* manager = dnDocManagerPtr())
        mPushed = manager->pushResourceHandle(gModuleHandle);
}

ModuleResourceGuard::~ModuleResourceGuard() {
    // Pops only what the constructor pushed, so a failed push does not remove someone else's
    // handle.
    if (!mPushed)
        return;
    if (DnApDocManager* manager = dnDocManagerPtr())
        manager->popResourceHandle();
}

namespace {
// The cast is unchecked: Service must be the type registered under that name.
template <class Service> Service* LookUp(const char* name) {
    DnRxServiceRegistry* registry = dnrxSysRegistry();
    return registry ? static_cast<Service*>(registry->at(name)) : nullptr;
}
} // namespace

DnEditor* HostEditor() {
    return LookUp<DnEditor>(DNED_EDITOR_OBJ);
}
DnEdCommandStack* HostCommandStack() {
    return LookUp<DnEdCommandStack>(DNED_COMMAND_STACK);
}
DnRxDynamicLinker* HostDynamicLinker() {
    return LookUp<DnRxDynamicLinker>(DNRX_DYNAMIC_LINKER);
}

bool OpenDrawingAsDocument(const HrString& path) {
    DnApDocManager* manager = dnDocManagerPtr();
    if (!manager || path.isEmpty())
        return false;
    return manager->appContextOpenDocument(path.text());
}

bool ReadSaveTime(int& value) {
    DnResBuf result;
    if (dnedGetVar("SAVETIME", &result) != kDnRtNorm)
        return false;
    // The integer member counts only for this type; for others value stays untouched, and the
    // buffer is released either way.
    bool isShort = result.restype == kDnRtShort;
    if (isShort)
        value = result.resval.rint;
    dnResBufRelease(result);
    return isShort;
}

bool WriteSaveTime(int value, bool quietly) {
    DnResBuf buffer;
    buffer.restype = kDnRtShort;
    buffer.resval.rint = static_cast<int16_t>(value);
    // If the quiet way fails, the plain call below still tries.
    if (quietly && SetSysVarQuietly("SAVETIME", &buffer))
        return true;
    return dnedSetVar("SAVETIME", &buffer) == kDnRtNorm;
}

void NoteCommandFailed() {
    dnedFailCommand();
}
