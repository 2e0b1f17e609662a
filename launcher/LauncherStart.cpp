// The launcher's one pass: one launcher at a time, a host lying beside the launcher taken as
// the installation on a machine where none is registered, then the choice and the launch.
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/host/DnHost.h"
#include "platform/win/windows.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held from the start of a launch until the host has been handed over: a second launcher
// would read the profile "Orvelle" the first one made current as the user's own.
constexpr const char* kLauncherMutex = "VkOrvelleRun";

class LauncherLock {
public:
    LauncherLock() : mHandle(CreateMutex(nullptr, FALSE, kLauncherMutex)) {
        mOurs = mHandle && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    ~LauncherLock() {
        if (mHandle)
            CloseHandle(mHandle);
    }
    LauncherLock(const LauncherLock&) = delete;
    LauncherLock& operator=(const LauncherLock&) = delete;
    bool ours() const { return mOurs; }

private:
    HANDLE mHandle;
    bool mOurs = false;
};

bool isProgram(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool CVkOrvelleRunDlg::registerHostBesideLauncher() {
    std::string folder;
    if (!getLauncherFolder(folder) || !isProgram(folder + kHostProgramName))
        return false;
    // The same entry the host writes for itself when it starts.
    return DnHost::registerInstallation(folder);
}

void CVkOrvelleRunDlg::startUp() {
    LauncherLock lock;
    if (!lock.ours()) {
        ShowLauncherMessage(QString::fromUtf8("评分软件正在启动CAD平台，请等它完成后再运行！"),
                            kProgramCaption);
        return;
    }
    enumHostInstalls();
    // No installer registers the host here: one shipped beside the launcher stands in.
    if (hostCount() == 0 && registerHostBesideLauncher())
        enumHostInstalls();
    launchChosenHost();
}
