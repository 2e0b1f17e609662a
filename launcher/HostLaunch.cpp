// Launch of the chosen host: handshake reset, auto-load entry, profile, start, the waits for
// the plug-in's handshake and the command-line window, the start-up commands and the
// clean-up on every path.
#include "core/RegistryHandshake.h"
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/win/windows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUserRoot = "Software\\HALVEK\\DRAFTEON\\";
constexpr const char* kProgramVersion = "1.0.0.31";
constexpr int kMaxPauses = 240;
// The host's answer holds the plug-in's path, as long as a path may be.
constexpr int kLoadFailureBytes = 8192;
constexpr const char* kStartupCommands[] = {
    "commandlinehide ",   "propertiesclose ", "drawingrecoveryhide ",
    "ToolPalettesClose ", "adcclose ",        "UserGuide "};
constexpr const char* kMenuName = "VKTessarionMenu";
constexpr const char* kMenuCaches[] = {".menuc", ".menur", ".mns"};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Both regular files with the same bytes (a menu file is small).
bool sameContent(const std::string& a, const std::string& b) {
    auto read = [](const std::string& path, std::string& out) {
        std::ifstream in(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
        return in.good() || in.eof();
    };
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) ||
        !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    std::string x, y;
    return read(a, x) && read(b, y) && x == y;
}

} // namespace

std::string CVkOrvelleRunDlg::userKey(const ExeInfo& host) const {
    return kUserRoot + host.version + "\\" + mLocaleFolder;
}

std::string CVkOrvelleRunDlg::autoLoadKey(const ExeInfo& host) const {
    return userKey(host) + "\\Applications\\VkOrvelle";
}

std::string CVkOrvelleRunDlg::profilesKey(const ExeInfo& host) const {
    return userKey(host) + "\\Profiles";
}

bool CVkOrvelleRunDlg::buildCommandLineAndLaunch(const ExeInfo& host) {
    HostCommandLine line = BuildHostCommandLine(host, mProfileName);
    if (line.empty())
        return false;
    const QString failed = text("不支持的平台版本，启动失败！");
    // A line the host's buffer cannot hold is refused before anything is written.
    if (HrString::codePageLength(line.text.data(), line.text.size()) > kMaxCommandLine) {
        ShowLauncherMessage(failed);
        return false;
    }
    bool unicode = strcasecmp(host.version.c_str(), "2015") == 0;
    mCauseTold = false;
    if (!launchHostAndWait(line, unicode, host)) {
        if (!mCauseTold)
            ShowLauncherMessage(failed);
        return false;
    }
    return true;
}

bool CVkOrvelleRunDlg::launchHostAndWait(const HostCommandLine& line, bool unicode,
                                         const ExeInfo& host) {
    resetHandshakeValues();
    if (!writeAutoLoadEntry(unicode, host)) {
        removeAutoLoadEntry(host);
        saveDefaultHost(true);
        ShowLauncherMessage(text("无法正确的添加自动加载!"));
        return false;
    }
    if (!configureProfile(unicode, host)) {
        removeAutoLoadEntry(host);
        // The user's next plain start of the host must not come up in our profile.
        if (mProfileMadeCurrent)
            restoreProfile(host);
        return false;
    }
    int64_t pid = mOps.start ? mOps.start(line.program, line.arguments) : 0;
    if (pid <= 0) {
        restoreProfile(host);
        removeAutoLoadEntry(host);
        saveDefaultHost(true);
        ShowLauncherMessage(text("启动CAD平台失败!"));
        return false;
    }
    // Only the host started here counts: its main-window handle is its process id.
    // A host that did not load the plug-in writes its answer before its handle: the answer is
    // looked for again once the handle is seen, and on its own, as another host may have
    // written its handle over this one's meanwhile.
    HostWait wait = waitForHost(pid, [&] {
        if (!readLoadFailure(pid).empty())
            return HostWait::kLoadFailed;
        if (readHostMainWindow() != pid)
            return HostWait::kWaiting;
        return readLoadFailure(pid).empty() ? HostWait::kUp : HostWait::kLoadFailed;
    });
    const char* timedOut = "没有正确的获取CAD平台的主窗口!";
    if (wait == HostWait::kUp) {
        timedOut = "没有正确的获取CAD平台的命令窗口!";
        wait = waitForCommandLineWindow(pid);
    }
    switch (wait) {
    case HostWait::kUp:
        break;
    case HostWait::kLoadFailed:
        // The host told the teacher why in its window, which stays open.
        handBack(host);
        mCauseTold = true;
        return false;
    case HostWait::kExited:
        handBack(host);
        saveDefaultHost(true);
        ShowLauncherMessage(
            text("CAD平台在评分插件加载完成之前就结束了（%1）。\n请再运行一次评分软件；"
                 "如果仍然如此，请重新安装评分软件的整个文件夹。")
                .arg(mExitedHow));
        mCauseTold = true;
        return false;
    case HostWait::kWaiting:
    case HostWait::kTimedOut:
        giveUp(host, pid, text(timedOut));
        return false;
    }
    restoreProfile(host);
    sendStartupCommands(pid);
    saveDefaultHost(false);
    removeAutoLoadEntry(host);
    resetHandshakeValues();
    return true;
}

HostWait CVkOrvelleRunDlg::waitForHost(int64_t pid, const std::function<HostWait()>& poll) {
    for (int pauses = 0;; ++pauses) {
        HostWait now = poll();
        if (now != HostWait::kWaiting)
            return now;
        if (mOps.exited && mOps.exited(pid, &mExitedHow))
            return HostWait::kExited;
        // Gives up when a 241st pause would be needed.
        if (pauses == kMaxPauses)
            return HostWait::kTimedOut;
        if (mOps.sleep)
            mOps.sleep(mPause);
    }
}

void CVkOrvelleRunDlg::handBack(const ExeInfo& host) {
    restoreProfile(host);
    removeAutoLoadEntry(host);
    resetHandshakeValues();
}

void CVkOrvelleRunDlg::giveUp(const ExeInfo& host, int64_t pid, const QString& message) {
    // A host whose window answers may be in use by the teacher (a box of its own waiting, a
    // drawing opened meanwhile): it keeps running. Only one that cannot be asked is ended.
    int modified = mOps.modifiedDrawings ? mOps.modifiedDrawings(pid) : -1;
    bool keep = modified >= 0;
    if (!keep && mOps.end)
        mOps.end(pid);
    handBack(host);
    saveDefaultHost(true);
    QString shown = message;
    if (modified > 0)
        shown += text("\nCAD平台中有尚未保存的图纸，因此没有关闭它。");
    else if (keep)
        shown += text("\nCAD平台的窗口可能正在使用，因此没有关闭它。");
    ShowLauncherMessage(shown);
}

void CVkOrvelleRunDlg::resetHandshakeValues() {
    writeRegString(kHandshakeKey, kHandshakeMainWindow, "0", kHandshakeByteCount);
    writeRegString(kHandshakeKey, kHandshakeCommand, "False", kHandshakeByteCount);
    writeRegString(kHandshakeKey, kHandshakeLoadFailure, "");
}

std::string CVkOrvelleRunDlg::readLoadFailure(int64_t pid) {
    std::string value;
    const std::string mine = std::to_string(pid) + " ";
    if (!readRegString(true, kHandshakeKey, kHandshakeLoadFailure, value, kLoadFailureBytes) ||
        value.compare(0, mine.size(), mine) != 0)
        return {};
    return value.substr(mine.size());
}

intptr_t CVkOrvelleRunDlg::readHostMainWindow() {
    std::string value;
    if (!readRegString(true, kHandshakeKey, kHandshakeMainWindow, value, kHandshakeByteCount))
        return 0;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(value.c_str(), &end, 10);
    if (errno != 0 || end == value.c_str())
        return 0;
    return static_cast<intptr_t>(n);
}

bool CVkOrvelleRunDlg::writeAutoLoadEntry(bool unicode, const ExeInfo& host) {
    std::string key = autoLoadKey(host);
    if (!writeRegString(key, "DESCRIPTION", "Orvelle"))
        return false;
    if (!writeRegDword(key, "LOADCTRLS", 2))
        return false;
    std::string folder;
    if (!getLauncherFolder(folder))
        return false;
    std::string module = folder + (unicode ? "VkOrvelleU.drx" : "VkOrvelle.drx");
    return writeRegString(key, "LOADER", module, 1024);
}

void CVkOrvelleRunDlg::removeAutoLoadEntry(const ExeInfo& host) {
    deleteRegKey(autoLoadKey(host));
}

bool CVkOrvelleRunDlg::configureProfile(bool unicode, const ExeInfo& host) {
    mProfileMadeCurrent = false;
    std::string profiles = profilesKey(host);
    std::string previous;
    // Our own profile is never the user's: one left current by a launch that did not end
    // would otherwise stay current for good.
    if (readRegString(true, profiles, nullptr, previous, 1024) &&
        strcasecmp(previous.c_str(), mProfileName.c_str()) != 0)
        mPreviousProfile = previous;
    if (!writeRegString(profiles, nullptr, mProfileName))
        return false;
    mProfileMadeCurrent = true;
    installMenuFile();
    if (!isSampleLibraryStale())
        return true;
    std::string orvelle = profiles + "\\" + mProfileName;
    if (!writeRegDword(orvelle + "\\Config", "Ribbon", 0))
        return false;
    std::string launcherFolder;
    if (!getLauncherFolder(launcherFolder))
        return false;
    std::string common = orvelle + "\\CommonSettings";
    if (!writeRegString(common, "CustomResFile",
                        launcherFolder + (unicode ? "CustomResFileU.dll" : "CustomResFile.dll")))
        return false;
    std::string data;
    if (!getDataFolder(data))
        return false;
    if (!writeRegString(common, "MenuFile", data + "配置/" + kMenuName))
        return false;
    for (const char* profile : {mProfileName.c_str(), "Default"}) {
        std::string dialogs = profiles + "\\" + profile + "\\UserInterfaceSettings\\";
        writeRegString(dialogs + "OpenSampleDialog", "InitialDirectory", data + "样卷库/");
    }
    for (const char* profile : {mProfileName.c_str(), "Default"}) {
        std::string dialogs = profiles + "\\" + profile + "\\UserInterfaceSettings\\";
        writeRegString(dialogs + "OpenExamDialog", "InitialDirectory", data + "考生试卷/");
    }
    return true;
}

void CVkOrvelleRunDlg::restoreProfile(const ExeInfo& host) {
    writeRegString(profilesKey(host), nullptr, mPreviousProfile);
}

bool CVkOrvelleRunDlg::isSampleLibraryStale() {
    std::string data;
    if (!getDataFolder(data))
        return false;
    FILE* f = std::fopen((data + "样卷库/BLINFO").c_str(), "rb");
    if (!f)
        return true;
    char buffer[512] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    std::string marker = n >= 1 && n < sizeof buffer ? std::string(buffer, n) : std::string();
    return strcasecmp(marker.c_str(), kProgramVersion) != 0;
}

void CVkOrvelleRunDlg::installMenuFile() {
    std::string data;
    if (!getDataFolder(data))
        return;
    createFolderLongPath(data + "配置");
    std::string launcherFolder;
    if (!getLauncherFolder(launcherFolder))
        return;
    std::string source = launcherFolder + "配置/" + kMenuName + ".mnu";
    if (!exists(source))
        return;
    std::string target = data + "配置/" + kMenuName;
    // The deployed menu follows the shipped one on every start, so a newer build's menus
    // replace an earlier build's; an unchanged file keeps the host's compiled copies.
    if (sameContent(source, target + ".mnu"))
        return;
    if (!CopyFile(source.c_str(), (target + ".mnu").c_str(), FALSE))
        return;
    for (const char* cache : kMenuCaches)
        if (exists(target + cache))
            DeleteFile((target + cache).c_str());
}

HostWait CVkOrvelleRunDlg::waitForCommandLineWindow(intptr_t mainWindow) {
    return waitForHost(mainWindow, [&] {
        return mOps.findChildWindow && mOps.findChildWindow(mainWindow, "CmdLineWindow") != 0
                   ? HostWait::kUp
                   : HostWait::kWaiting;
    });
}

void CVkOrvelleRunDlg::sendStartupCommands(intptr_t mainWindow) {
    if (!mainWindow || !mOps.sendCommand)
        return;
    for (const char* command : kStartupCommands)
        mOps.sendCommand(mainWindow, command);
}

void CVkOrvelleRunDlg::saveDefaultHost(bool clear) {
    if (!clear)
        return;
    mSettings.setCadVersion(HrString(""));
    mSettings.save();
}
