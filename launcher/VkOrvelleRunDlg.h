#pragma once
// The launch controller: finds the installed hosts, chooses one, prepares the host's profile
// and the plug-in's auto-load entry in the key store, starts the host and waits for the
// plug-in's handshake. It shows no window; every message is a modal box.
#include "core/OptionsInitCadPathSetting.h"
#include "launcher/ExeInfo.h"
#include "launcher/HostCommandLine.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the controller reaches the host process; tests replace single members.
struct HostProcessOps {
    // Starts program with arguments (no shell); the process id, 0 on failure.
    std::function<int64_t(const QString& program, const QStringList& arguments)> start;
    // Number of modified drawings the host holds; -1 when it cannot be asked.
    std::function<int(int64_t pid)> modifiedDrawings;
    // Ends the process and waits until it has ended.
    std::function<void(int64_t pid)> end;
    // True once the process started has ended, with how it ended in the teacher's words.
    std::function<bool(int64_t pid, QString* how)> exited;
    // The first window below the main window with that title (letter case ignored); 0 none.
    std::function<intptr_t(intptr_t mainWindow, const std::string& title)> findChildWindow;
    // Sends one command text as WM_COPYDATA to the host main window; true when taken.
    std::function<bool(intptr_t mainWindow, const std::string& text)> sendCommand;
    std::function<void(std::chrono::milliseconds)> sleep;
};
HostProcessOps DefaultHostProcessOps();

// Where a wait for the host ended: the host came up as asked, it answered that it did not
// load the plug-in (and told the teacher why in its window), it ended, or the time ran out.
enum class HostWait { kWaiting, kUp, kLoadFailed, kExited, kTimedOut };

class CVkOrvelleRunDlg {
public:
    CVkOrvelleRunDlg();

    // --- discovery and choice ---
    void enumHostInstalls();
    std::string getDefaultHostName();
    const std::vector<ExeInfo>& hostEntries() const { return mHosts; }
    int hostCount() const { return static_cast<int>(mHosts.size()); }
    const ExeInfo* findDefaultHostEntry(const std::string& version) const;
    // The whole start-up after discovery: choose and launch, or say that none qualifies.
    void launchChosenHost();
    // The launcher's whole pass: refused while another launcher runs; discovery; then the
    // host lying beside the launcher when there is one, else the choice; and the launch.
    void startUp();
    // The launcher's folder, when the host program lies in it.
    static bool hostBesideLauncher(std::string& folder);
    // The first installation found whose "Location" is that folder; null when none is.
    const ExeInfo* installationAt(const std::string& folder) const;
    // Launches the host of that folder: its installation when one is registered, else the
    // folder recorded as installation 2014 / zh-CN in place of whatever that entry named.
    void launchHostBesideLauncher(const std::string& folder);

    // --- launch ---
    bool buildCommandLineAndLaunch(const ExeInfo& host);
    bool launchHostAndWait(const HostCommandLine& commandLine, bool unicode, const ExeInfo& host);
    void resetHandshakeValues();
    intptr_t readHostMainWindow();
    bool writeAutoLoadEntry(bool unicode, const ExeInfo& host);
    void removeAutoLoadEntry(const ExeInfo& host);
    bool configureProfile(bool unicode, const ExeInfo& host);
    void restoreProfile(const ExeInfo& host);
    bool isSampleLibraryStale();
    void installMenuFile();
    // The failure the host answered for the plug-in it did not load, when the host of that
    // process id answered one; empty otherwise.
    std::string readLoadFailure(int64_t pid);
    HostWait waitForCommandLineWindow(intptr_t mainWindow);
    void sendStartupCommands(intptr_t mainWindow);
    void saveDefaultHost(bool clear);

    // --- key store (HKEY_CURRENT_USER when currentUser, else HKEY_LOCAL_MACHINE) ---
    // A value that is missing, not text, or longer than maxBytes - 1 bytes is not read.
    static bool readRegString(bool currentUser, const std::string& key, const char* valueName,
                              std::string& out, int maxBytes);
    static bool readRegDword(bool currentUser, const std::string& key, const char* valueName,
                             uint32_t& out);
    // Writes under HKEY_CURRENT_USER, creating the key when missing. byteCount -1: the text
    // and its terminator; else exactly byteCount bytes (zero-padded).
    static bool writeRegString(const std::string& key, const char* valueName,
                               const std::string& text, int byteCount = -1);
    static bool writeRegDword(const std::string& key, const char* valueName, uint32_t value);
    static bool enumRegSubKeys(bool currentUser, const std::string& key,
                               std::vector<std::string>& names);
    static bool deleteRegKey(const std::string& key);

    // --- folders (with their trailing "/") ---
    static bool getLauncherFolder(std::string& folder);
    static bool getDataFolder(std::string& folder);
    static bool createFolderLongPath(const std::string& folder);

    // --- parameters ---
    void setPause(std::chrono::milliseconds pause) { mPause = pause; }
    void setProfileName(const std::string& name) { mProfileName = name; }
    void setProcessOps(HostProcessOps ops) { mOps = std::move(ops); }
    HostProcessOps& processOps() { return mOps; }
    const std::string& previousProfile() const { return mPreviousProfile; }

    // Key-store paths of an installation's per-user settings.
    std::string userKey(const ExeInfo& host) const;
    std::string autoLoadKey(const ExeInfo& host) const;
    std::string profilesKey(const ExeInfo& host) const;

private:
    // Polls, then pauses and polls again, up to the limit; the host's end stops the wait.
    HostWait waitForHost(int64_t pid, const std::function<HostWait()>& poll);
    // Clean-up after the host was started but did not come up: every key-store value put
    // back, and the host ended only when it has no window the teacher may be working in.
    void giveUp(const ExeInfo& host, int64_t pid, const QString& message);
    // Clean-up after the host answered or ended: what the launch wrote is put back.
    void handBack(const ExeInfo& host);

    std::vector<ExeInfo> mHosts;
    OptionsInitCadPathSetting mSettings;
    std::string mProfileName{"Orvelle"};
    std::string mPreviousProfile{"Default"};
    std::string mLocaleFolder{"zh-CN"};
    bool mProfileMadeCurrent = false;
    // The teacher was told why the launch failed, in one box (the launcher's or the host's):
    // the version box does not follow.
    bool mCauseTold = false;
    QString mExitedHow;
    std::chrono::milliseconds mPause{1000};
    HostProcessOps mOps;
};

// Caption of the launch's messages; the start-up's own messages carry the program's name.
constexpr const char* kLauncherCaption = "HalvekTessarion";
constexpr const char* kProgramCaption = "VkOrvelleRun";
void ShowLauncherMessage(const QString& text, const char* caption = kLauncherCaption);
