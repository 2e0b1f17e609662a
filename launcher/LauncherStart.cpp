// The launcher's one pass: one launcher at a time, then the host lying beside the launcher,
// or, when none lies there, the choice among the registered installations, and the launch.
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/host/DnHost.h"
#include "platform/win/windows.h"

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held from the start of a launch until the host has been handed over: a second launcher
// would read the profile "Orvelle" the first one made current as the user's own.
constexpr const char* kLauncherMutex = "VkOrvelleRun";

// One row per reason the lock folder cannot be used, as the teacher reads it.
struct LockFolderReason {
    MutexFolderProblem problem;
    const char* text;
};
constexpr LockFolderReason kLockFolderReasons[] = {
    {MutexFolderProblem::CannotMake, "无法创建该文件夹"},
    {MutexFolderProblem::NotAFolder, "该名称已被一个文件占用，它不是文件夹"},
    {MutexFolderProblem::NotOwn, "该文件夹属于其他用户"},
    {MutexFolderProblem::OthersMayWrite, "其他用户可以写入该文件夹"},
};

// Why the launchers' lock could not be had: its folder and what is wrong with it.
QString lockUnusableMessage() {
    const MutexFolderState state = CheckMutexFolder();
    QString reason = QString::fromUtf8("无法在该文件夹中建立锁文件");
    for (const LockFolderReason& row : kLockFolderReasons)
        if (row.problem == state.problem)
            reason = QString::fromUtf8(row.text);
    return QString::fromUtf8("评分软件无法使用它的锁文件夹：\n%1\n原因：%2。\n"
                             "请删除该文件夹或改正它的权限（只允许本人写入）后再运行评分软件！")
        .arg(QString::fromStdString(state.folder), reason);
}

class LauncherLock {
public:
    LauncherLock() : mHandle(CreateMutex(nullptr, FALSE, kLauncherMutex)) {
        mOurs = mHandle && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    // False when the lock could not be had at all (its folder is unusable).
    bool usable() const { return mHandle != nullptr; }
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

bool CVkOrvelleRunDlg::hostBesideLauncher(std::string& folder) {
    return getLauncherFolder(folder) && isProgram(folder + kHostProgramName);
}

const ExeInfo* CVkOrvelleRunDlg::installationAt(const std::string& folder) const {
    const QString wanted = QDir::cleanPath(QString::fromStdString(folder));
    for (const ExeInfo& host : mHosts)
        if (QDir::cleanPath(QString::fromStdString(host.installPath)) == wanted)
            return &host;
    return nullptr;
}

void CVkOrvelleRunDlg::launchHostBesideLauncher(const std::string& folder) {
    const ExeInfo* host = installationAt(folder);
    // The entry follows the folder last started from, so an update unpacked beside the old
    // folder becomes the installation the host and the plug-in's settings see.
    if (!host && DnHost::registerInstallation(folder, true)) {
        enumHostInstalls();
        host = installationAt(folder);
    }
    const ExeInfo unregistered{folder, DisplayNameOfLocation(folder), "2014", "zh-CN"};
    buildCommandLineAndLaunch(host ? *host : unregistered);
}

void CVkOrvelleRunDlg::startUp() {
    LauncherLock lock;
    if (!lock.usable()) {
        ShowLauncherMessage(lockUnusableMessage(), kProgramCaption);
        return;
    }
    if (!lock.ours()) {
        ShowLauncherMessage(QString::fromUtf8("评分软件正在启动CAD平台，请等它完成后再运行！"),
                            kProgramCaption);
        return;
    }
    enumHostInstalls();
    // The host shipped beside the launcher is of the plug-in's own build; a host of another
    // folder (an earlier copy of the program) would run this plug-in against its own library.
    std::string own;
    if (hostBesideLauncher(own)) {
        launchHostBesideLauncher(own);
        return;
    }
    launchChosenHost();
}
