/*
 * Receives the host's application messages and carries the plug-in through its life. Loading
 * refuses a second copy, registers the commands, fills the composition slots, creates the context,
 * switches the automatic save off and adds the reactors; unloading takes these down again and puts
 * the save interval back. A named mutex marks the plug-in as loaded, and two registry values tell
 * outside readers about the main window and the show request. The load steps depend on their
 * order, and an exception in them leads through entryPoint into the unload handler.
 */
#include "app/OrvelleApp.h"

#include "app/ComposePlugin.h"
#include "app/HostCommandTable.h"
#include "app/ScoreReactors.h"
#include "commands/SampleCommands.h"
#include "core/ContextReactors.h"
#include "core/HostInterface.h"
#include "core/MemoryPools.h"
#include "core/RegistryHandshake.h"
#include "core/ScoreAppContext.h"
#include "core/StepAlone.h"
#include "platform/host/dnMainWnd.h"
#include "platform/host/dnrxEntry.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kMutexName = "OrvelleDrxModule";

} // namespace

COrvelleApp& OrvelleApp() {
    // The pools are made first so that they outlive the application object,
    // whose teardown still frees strings.
    MemoryPools::instance();
    static COrvelleApp app;
    return app;
}

COrvelleApp::~COrvelleApp() {
    // A refused copy never had a context of its own.
    if (!mAlreadyLoaded)
        StepAlone([] { ScoreAppContext::destroy(); });
    // The unload handler closes the mutex and sets it to null, so after a normal unload nothing is
    // left to do here and the handle isn't closed twice.
    if (mMutex) {
        CloseHandle(mMutex);
        mMutex = nullptr;
    }
}

int COrvelleApp::entryPoint(int message, void* packet) noexcept {
    try {
        return dispatch(message, packet);
    } catch (...) {
        // Only a load gets here (the unload finishes on its own): it is refused, and leaves
        // nothing of it behind in the host.
        if (message == DnRx::kInitAppMsg)
            OnUnloadApp(packet);
        return DnRx::kRetError;
    }
}

int COrvelleApp::dispatch(int message, void* packet) {
    switch (message) {
    case DnRx::kInitAppMsg:
        return OnInitApp(packet);
    case DnRx::kUnloadAppMsg:
        return OnUnloadApp(packet);
    case DnRx::kLoadDwgMsg:
        return OnLoadDrawing(packet);
    case DnRx::kUnloadDwgMsg:
        return OnUnloadDrawing(packet);
    case DnRx::kInvkSubrMsg:
        return OnInvokeSubroutine(packet);
    default:
        return 0;
    }
}

void COrvelleApp::registerApplication(void* module) {
    mModule = module;
    SetPluginModuleHandle(module);
    // Without a dynamic linker only these two calls are skipped; the commands are still registered
    // below.
    if (DnRxDynamicLinker* linker = HostDynamicLinker()) {
        linker->unlockApplication(module);
        linker->registerAppMDIAware(module);
    }
    RegisterHostCommands(HostCommandStack(), module);
}

int COrvelleApp::OnInitApp(void* packet) {
    // The name can be opened only while some copy still holds a handle to it. The handle opened
    // for this test is closed at once, so that it doesn't keep the name alive by itself.
    if (HANDLE existing = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kMutexName)) {
        // Set before the refusal so that the unload handler and the destructor leave everything
        // alone. Commands are removed by group and name, so a cleanup here could take away those
        // of the copy that is running.
        mAlreadyLoaded = true;
        CloseHandle(existing);
        DqModal::messageBox(nullptr, QString::fromUtf8("HalvekTessarion已经加载，请先卸载！"),
                            QStringLiteral("Warnning"), DqModal::kOkOnly);
        return DnRx::kRetError;
    }

    registerApplication(packet);
    // Held until the unload or a failed load. isLoaded() reads this handle as its answer.
    mMutex = CreateMutex(nullptr, FALSE, kMutexName);

    ModuleResourceGuard guard;
    ComposePlugin();
    if (!ScoreAppContext::create()) {
        // Nothing can run without a context: refuse the load and leave no command behind.
        RemoveHostCommands(HostCommandStack());
        if (mMutex) {
            CloseHandle(mMutex);
            mMutex = nullptr;
        }
        return DnRx::kRetError;
    }
    ScoreAppContext* context = ScoreAppContext::get();

    // The interval has to be remembered before 0 is written over it. If the host has 10, then 10
    // is kept, 0 switches the automatic save off, and the unload writes 10 back. When the read
    // fails, nothing is written here either.
    int saveTime = 0;
    bool read = ReadSaveTime(saveTime);
    mSaveTime.remember(read, saveTime);
    if (read)
        WriteSaveTime(0);

    AddContextReactors(context);
    // If this throws, entryPoint calls the unload handler, which can already restore the interval
    // because mSaveTime was filled above.
    LoadSampleLibrary();
    return DnRx::kRetOK;
}

// The steps are wrapped one by one, so that a step that fails doesn't keep the later ones from
// running.
int COrvelleApp::OnUnloadApp(void*) noexcept {
    if (mAlreadyLoaded)
        return DnRx::kRetOK;
    StepAlone([] { RemoveHostCommands(HostCommandStack()); });
    {
        // Declared outside the step that fills it because it must last through the next three
        // steps. It is released at the end of the block, after the context is gone; if it can't be
        // made, the pointer stays null and the steps go on.
        std::unique_ptr<ModuleResourceGuard> guard;
        StepAlone([&guard] { guard = std::make_unique<ModuleResourceGuard>(); });
        // An interval that could not be read at load is left as the host has it.
        // Written past the command reactor, which would put 0 back at once.
        StepAlone([this] {
            int saveTime = 0;
            if (mSaveTime.valueToRestore(saveTime))
                WriteSaveTime(saveTime, true);
        });
        // The context holds the reactors, so they are taken off while it still exists.
        StepAlone([] { RemoveContextReactors(ScoreAppContext::get()); });
        StepAlone([] { ScoreAppContext::destroy(); });
    }
    if (mMutex) {
        CloseHandle(mMutex);
        mMutex = nullptr;
    }
    // Puts back the values that ShowScore and the drawing-load handler changed, so no reader takes
    // the plug-in for still running.
    StepAlone([] { WriteHandshakeValue(kHandshakeCommand, "False"); });
    StepAlone([] { WriteHandshakeValue(kHandshakeMainWindow, "0"); });
    return DnRx::kRetOK;
}

int COrvelleApp::OnLoadDrawing(void*) {
    char text[kHandshakeByteCount + 1] = {};
    // The window handle is written as a signed 32-bit decimal number, so a handle of 0x90000000
    // appears as -1879048192.
    std::snprintf(text, sizeof text, "%d",
                  static_cast<int>(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd())));
    WriteHandshakeValue(kHandshakeMainWindow, text);
    return DnRx::kRetOK;
}

int COrvelleApp::OnUnloadDrawing(void*) {
    return DnRx::kRetOK;
}

int COrvelleApp::OnInvokeSubroutine(void*) {
    return DnRx::kRetOK;
}

// Creates the key only when it is reported missing, then opens it again the same way as an
// existing one. Other open errors end the call with false. Exactly byteCount bytes are stored, so
// data must be at least that long and hold its own terminator.
bool WriteRegistryString(bool currentUser, const char* key, const char* valueName,
                         const unsigned char* data, int byteCount) {
    HKEY root = currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY handle = nullptr;
    LONG opened = RegOpenKeyEx(root, key, 0, KEY_ALL_ACCESS, &handle);
    if (opened == ERROR_FILE_NOT_FOUND) {
        HKEY created = nullptr;
        if (RegCreateKeyEx(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &created, nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(created);
        opened = RegOpenKeyEx(root, key, 0, KEY_ALL_ACCESS, &handle);
    }
    if (opened != ERROR_SUCCESS)
        return false;
    LONG set = RegSetValueEx(handle, valueName, 0, REG_SZ, data, static_cast<DWORD>(byteCount));
    RegCloseKey(handle);
    return set == ERROR_SUCCESS;
}

bool WriteHandshakeValue(const char* valueName, const char* text) {
    // The value has a fixed size whatever the text. "True" is stored as four characters followed
    // by zeros to the end, and a text that is too long is cut to kHandshakeByteCount - 1
    // characters so that a terminator remains.
    unsigned char buffer[kHandshakeByteCount] = {};
    std::snprintf(reinterpret_cast<char*>(buffer), sizeof buffer, "%s", text);
    return WriteRegistryString(true, kHandshakeKey, valueName, buffer, kHandshakeByteCount);
}
