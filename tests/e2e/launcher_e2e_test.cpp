// VkOrvelleRun against the real host: a test installation whose program starts the built
// host headless is registered in a private key store and the launcher runs from a copy of
// the program folder without a host; or the launcher runs from copies of the whole folder.
// It runs headless with a short pause and the test watches the key store, the host's output,
// its processes and what they mapped.
#include "tests/e2e/private_folders.h"

#include "platform/host/dnMainWnd.h"
#include "platform/win/windows.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kUser = "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN";
// The last start-up command, UserGuide, shows the welcome screen (unanswered headless).
const char* const kWelcomeShown = "Dialog \"Tessarion - 欢迎\"";

bool Ended(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Polls until done() holds; false when it did not within the bound.
bool WaitFor(const std::function<bool()>& done, int seconds = 120) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool UserString(const std::string& key, const char* name, std::string& out) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    char data[2048] = {};
    DWORD type = 0, size = sizeof data - 1;
    LSTATUS st = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    out = data;
    return st == ERROR_SUCCESS;
}

std::string UserString(const std::string& key, const char* name) {
    std::string out;
    return UserString(key, name, out) ? out : "<missing>";
}

bool UserKeyExists(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

void SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const void* data,
              DWORD size) {
    HKEY h = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(h);
}

void SetUserString(const std::string& key, const char* name, const std::string& text) {
    SetValue(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

bool SendText(pid_t host, const std::string& text) {
    HWND window = reinterpret_cast<HWND>(intptr_t(host));
    COPYDATASTRUCT data{1, DWORD(text.size() + 1), const_cast<char*>(text.c_str())};
    return SendMessage(window, WM_COPYDATA, WPARAM(intptr_t(host)), LPARAM(&data)) == 1;
}

// Links (copies, across file systems) a file or a folder's tree.
void LinkOrCopy(const fs::path& from, const fs::path& to) {
    if (fs::is_directory(from)) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from))
            LinkOrCopy(entry.path(), to / entry.path().filename());
        return;
    }
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to);
}

// The programs, libraries, plug-ins, menu file and data folders of the built program folder,
// in a folder of that name; without the host when asked.
fs::path CopyProgramFolder(const fs::path& to, bool withHost) {
    const fs::path bin = fs::path(ORV_LAUNCHER_PROGRAM).parent_path();
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        const bool shipped = entry.is_directory() || name == "VkOrvelleRun" ||
                             (name == "drafteon" && withHost) || name.ends_with(".drx") ||
                             name.ends_with(".txt") ||
                             (name.starts_with("lib") && name.ends_with(".so"));
        if (shipped)
            LinkOrCopy(entry.path(), to / name);
    }
    return to;
}

// The files a process mapped: its program and every library and module, as it opened them.
std::string MappedFiles(pid_t pid) {
    return ReadFile("/proc/" + std::to_string(pid) + "/maps");
}

std::string MachineLocation(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<missing>";
    char location[2048] = {};
    DWORD size = sizeof location - 1;
    RegQueryValueEx(h, "Location", nullptr, nullptr, reinterpret_cast<BYTE*>(location), &size);
    RegCloseKey(h);
    return location;
}

// The boxes a run showed: the launcher's, its host's and the plug-in's, one line each.
size_t MessageCount(const std::string& output) {
    size_t n = 0;
    for (size_t at = output.find("Message \""); at != std::string::npos;
         at = output.find("Message \"", at + 1))
        ++n;
    return n;
}

size_t After(const std::string& output, const std::string& text, size_t from) {
    return from == std::string::npos ? from : output.find(text, from);
}

class LauncherE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = MakePrivateFolders("orv_run");
        ASSERT_FALSE(mRoot.empty());
        // A launcher with no host beside it chooses among the registered installations.
        mLauncher = CopyProgramFolder(mRoot / "no-host", false) / "VkOrvelleRun";
    }
    void TearDown() override {
        // Every host of this test was started inside its private runtime folder.
        for (pid_t pid : hosts())
            if (!Ended(pid))
                ::kill(pid, SIGKILL);
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // Registers an installation whose program starts the built host headless; with a gate,
    // only once a file exists there.
    fs::path install(const std::string& version, const fs::path& gate = {}) {
        fs::path folder = mRoot / "hosts" / ("Host " + version);
        fs::create_directories(folder);
        std::string location = folder.string() + "/";
        std::ofstream script(folder / "drafteon");
        script << "#!/bin/sh\n";
        // The process the launcher started, as a test finds it to end it.
        script << "echo $$ > '" << (folder / "started").string() << "'\n";
        if (!gate.empty())
            script << "while [ ! -e '" << gate.string() << "' ]; do sleep 0.1; done\n";
        script << "exec '" << ORV_HOST_PROGRAM << "' --headless --installation '" << location
               << "' \"$@\"\n";
        script.close();
        fs::permissions(folder / "drafteon", fs::perms::owner_all);
        SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALVEK\\DRAFTEON\\" + version + "\\zh-CN",
                 "Location", REG_SZ, location.c_str(), DWORD(location.size() + 1));
        return folder;
    }

    // Runs a launcher to its end; it always ends with status 0.
    void runLauncher(const fs::path& output) {
        QProcess launcher;
        startLauncher(launcher, output);
        ASSERT_TRUE(launcher.waitForFinished(180000));
        EXPECT_EQ(launcher.exitCode(), 0);
    }
    void runLauncher(const fs::path& output, const fs::path& program) {
        QProcess launcher;
        startLauncher(launcher, output, program);
        ASSERT_TRUE(launcher.waitForFinished(180000));
        EXPECT_EQ(launcher.exitCode(), 0);
    }

    // A pause of 100 ms keeps the runs that wait to the end short; 1000 (the real pause) lets a
    // run show that it ended without waiting the four minutes out.
    void startLauncher(QProcess& launcher, const fs::path& output, fs::path program = {},
                       const char* pause = "100") {
        launcher.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        launcher.setStandardOutputFile(QString::fromStdString(output.string()));
        launcher.setStandardErrorFile(QString::fromStdString(output.string()), QIODevice::Append);
        if (program.empty())
            program = mLauncher;
        launcher.start(QString::fromStdString(program.string()), {"--headless", "--pause", pause});
        ASSERT_TRUE(launcher.waitForStarted());
    }

    // The hosts that opened their socket in this test's runtime folder.
    std::vector<pid_t> hosts() {
        std::vector<pid_t> out;
        fs::path folder = mRoot / "XDG_RUNTIME_DIR" / ("drafteon-" + std::to_string(getuid()));
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            out.push_back(pid_t(std::atoi(entry.path().filename().c_str())));
        return out;
    }

    std::vector<pid_t> runningHosts() {
        std::vector<pid_t> out;
        for (pid_t pid : hosts())
            if (!Ended(pid))
                out.push_back(pid);
        return out;
    }

    void expectHandedOver(const std::string& profile) {
        EXPECT_FALSE(UserKeyExists(kUser + "\\Applications\\VkOrvelle"));
        EXPECT_EQ(UserString("Software\\Orvelle", "CADMAINWND"), "0");
        EXPECT_EQ(UserString("Software\\Orvelle", "COMMAND"), "False");
        EXPECT_EQ(UserString(kUser + "\\Profiles", nullptr), profile);
    }

    void quit(pid_t host) {
        EXPECT_TRUE(SendText(host, "QUIT\n"));
        EXPECT_TRUE(WaitFor([&] { return Ended(host); }));
    }

    fs::path mRoot;
    fs::path mLauncher;
};

TEST_F(LauncherE2eTest, StartsTheHostWithThePluginThenASecondLaunchEndsAtOnceEndingNoHost) {
    install("2014");
    SetUserString(kUser + "\\Profiles", nullptr, "Mine");

    fs::path out1 = mRoot / "first.txt";
    runLauncher(out1);
    expectHandedOver("Mine");
    std::string profile = kUser + "\\Profiles\\Orvelle";
    std::string data = (mRoot / "XDG_DATA_HOME" / "Orvelle").string() + "/";
    EXPECT_EQ(UserString(profile + "\\CommonSettings", "MenuFile"), data + "配置/VKTessarionMenu");
    EXPECT_EQ(UserString(profile + "\\UserInterfaceSettings\\OpenSampleDialog", "InitialDirectory"),
              data + "样卷库/");
    EXPECT_TRUE(fs::is_regular_file(data + "配置/VKTessarionMenu.mnu"));

    std::vector<pid_t> running = hosts();
    ASSERT_EQ(running.size(), 1u);
    pid_t host1 = running[0];
    EXPECT_FALSE(Ended(host1));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(out1).find(kWelcomeShown) != std::string::npos; }))
        << ReadFile(out1);
    std::string output = ReadFile(out1);
    size_t at = After(output, "VkOrvelle.drx\" loaded.", 0);
    for (const char* command : {"commandlinehide", "propertiesclose", "drawingrecoveryhide",
                                "ToolPalettesClose", "adcclose", "UserGuide"})
        at = After(output, std::string("命令: ") + command + "\n", at);
    EXPECT_NE(at, std::string::npos) << output;

    // The first-start values are written once: a changed one stays changed.
    DWORD ribbon = 1;
    SetValue(HKEY_CURRENT_USER, profile + "\\Config", "Ribbon", REG_DWORD, &ribbon, 4);

    // A second launch while that host runs: its own host's plug-in refuses to load with its box,
    // the first host's handshake (it loads a drawing meanwhile) is not taken, and the launcher
    // ends on its host's answer, ending no host.
    QProcess second;
    fs::path out2 = mRoot / "second.txt";
    startLauncher(second, out2);
    ASSERT_TRUE(WaitFor([&] { return UserKeyExists(kUser + "\\Applications\\VkOrvelle"); }));
    fs::path drawing = mRoot / "exam.dxf";
    fs::copy_file(ORV_EXAM_DRAWING, drawing);
    ASSERT_TRUE(SendText(host1, "OPEN " + drawing.string() + "\n"));
    EXPECT_TRUE(WaitFor(
        [&] { return UserString("Software\\Orvelle", "CADMAINWND") == std::to_string(host1); }));
    ASSERT_TRUE(second.waitForFinished(180000));
    output = ReadFile(out2);
    // The plug-in's own box is the one box; its host answered the launcher in its stead.
    EXPECT_NE(output.find("Message \"Warnning\": HalvekTessarion已经加载，请先卸载！"),
              std::string::npos)
        << output;
    EXPECT_EQ(MessageCount(output), 1u) << output;
    expectHandedOver("Mine");
    DWORD kept = 0;
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (profile + "\\Config").c_str(), 0, KEY_READ, &h),
              ERROR_SUCCESS);
    DWORD size = 4;
    RegQueryValueEx(h, "Ribbon", nullptr, nullptr, reinterpret_cast<BYTE*>(&kept), &size);
    RegCloseKey(h);
    EXPECT_EQ(kept, 1u);

    // Neither host is ended: the second's window stays with its box until the teacher closes it.
    running = hosts();
    ASSERT_EQ(running.size(), 2u);
    for (pid_t pid : running)
        EXPECT_FALSE(Ended(pid)) << pid;
    for (pid_t pid : running)
        if (pid != host1)
            quit(pid);
    quit(host1);
    EXPECT_EQ(UserString("Software\\Orvelle", "CADMAINWND"), "0");
}

TEST_F(LauncherE2eTest, A2015InstallationLoadsTheModuleUnderItsOtherName) {
    install("2015");
    fs::path out = mRoot / "out.txt";
    runLauncher(out);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(out).find(kWelcomeShown) != std::string::npos; }))
        << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("VkOrvelleU.drx\" loaded."), std::string::npos) << ReadFile(out);
    std::vector<pid_t> running = hosts();
    ASSERT_EQ(running.size(), 1u);
    quit(running[0]);
}

// Two copies of the program folder, as when an update is unpacked beside the old one, on an
// empty key store: each launcher starts the host of its own folder with its own plug-in, and
// the installation's entry follows the folder last started from.
TEST_F(LauncherE2eTest, EachCopyOfTheProgramFolderStartsItsOwnHost) {
    // The host runs with a window (offscreen): with the welcome screen off nothing waits.
    fs::path config = mRoot / "XDG_DATA_HOME" / "Orvelle" / "配置";
    fs::create_directories(config);
    std::ofstream(config / "Orvelle.ini") << "[向导设置]\n启动时是否显示=否\n";
    SetUserString(kUser + "\\Profiles", nullptr, "Mine");
    const fs::path binA = CopyProgramFolder(mRoot / "binA", true);
    const fs::path binB = CopyProgramFolder(mRoot / "binB", true);

    int run = 0;
    for (const fs::path& bin : {binA, binB, binA}) {
        SCOPED_TRACE(bin.string() + " run " + std::to_string(++run));
        const fs::path& other = bin == binA ? binB : binA;
        fs::path out = mRoot / ("out" + std::to_string(run) + ".txt");
        runLauncher(out, bin / "VkOrvelleRun");
        expectHandedOver("Mine");
        EXPECT_EQ(MachineLocation("SOFTWARE\\HALVEK\\DRAFTEON\\2014\\zh-CN"), bin.string() + "/");

        std::vector<pid_t> running = runningHosts();
        ASSERT_EQ(running.size(), 1u);
        const pid_t host = running[0];
        ASSERT_TRUE(WaitFor([&] {
            return ReadFile(out).find("命令: UserGuide\n") != std::string::npos;
        })) << ReadFile(out);
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(host) + "/exe"), bin / "drafteon");
        const std::string mapped = MappedFiles(host);
        for (const char* file : {"drafteon", "libdrafteon.so", "VkOrvelle.drx"})
            EXPECT_NE(mapped.find((bin / file).string() + "\n"), std::string::npos) << file;
        EXPECT_EQ(mapped.find(other.string() + "/"), std::string::npos) << mapped;
        quit(host);
        // The window's place is kept in the profile the host started in, where the next start
        // from a launcher reads it, not in the user's own made current again meanwhile.
        EXPECT_TRUE(UserKeyExists(kUser + "\\Profiles\\Orvelle\\UserInterfaceSettings\\MainFrame"));
        EXPECT_FALSE(UserKeyExists(kUser + "\\Profiles\\Mine\\UserInterfaceSettings\\MainFrame"));
    }
}

// After an update, a launcher of the earlier folder (one that starts the registered host, as an
// old shortcut may) names its own plug-in in the auto-load entry. The registered host refuses
// that plug-in with its one box and answers the waiting launcher in the plug-in's stead: the
// earlier launcher hands over at once without a box of its own and leaves the host running,
// and the new folder's launcher then starts its host with its plug-in straight away.
TEST_F(LauncherE2eTest, AHostThatRefusesAnEarlierFoldersPluginLetsItsLauncherEndAtOnce) {
    const struct {
        const char* name;
        const char* plugin;
        const char* build; // as the host's box names it
    } kCases[] = {
        {"a plug-in of another build", ORV_OTHER_BUILD_PLUGIN, "2000-01-01 0123456789ab"},
        {"a plug-in of an earlier build that names none", ORV_UNSTAMPED_PLUGIN,
         "未标明（较早的版本）"},
    };
    // The new folder's host runs with a window (offscreen): with the welcome screen off
    // nothing waits.
    fs::path config = mRoot / "XDG_DATA_HOME" / "Orvelle" / "配置";
    fs::create_directories(config);
    std::ofstream(config / "Orvelle.ini") << "[向导设置]\n启动时是否显示=否\n";
    SetUserString(kUser + "\\Profiles", nullptr, "Mine");
    const fs::path updated = CopyProgramFolder(mRoot / "updated", true);
    int run = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ++run;
        // The registered installation is a host of the new build (headless: its box takes its
        // answer at once).
        install("2014");
        const fs::path earlier =
            CopyProgramFolder(mRoot / ("earlier" + std::to_string(run)), false);
        for (const char* module : {"VkOrvelle.drx", "VkOrvelleU.drx"}) {
            fs::remove(earlier / module);
            fs::copy_file(c.plugin, earlier / module);
        }

        const fs::path out1 = mRoot / ("earlier" + std::to_string(run) + ".txt");
        runLauncher(out1, earlier / "VkOrvelleRun");
        std::string output = ReadFile(out1);
        const std::string refused = "Message \"插件与平台不是同一构建\": 没有加载插件“" +
                                    (earlier / "VkOrvelle.drx").string() +
                                    "”：它与平台不是同一次构建的。\n插件的构建：" + c.build;
        EXPECT_NE(output.find(refused), std::string::npos) << output;
        // The launcher's own boxes name its caption; it showed none.
        EXPECT_EQ(output.find("Message \"HalvekTessarion\""), std::string::npos) << output;
        expectHandedOver("Mine");
        std::vector<pid_t> running = runningHosts();
        ASSERT_EQ(running.size(), 1u);
        const pid_t refusing = running[0];

        const fs::path out2 = mRoot / ("updated" + std::to_string(run) + ".txt");
        runLauncher(out2, updated / "VkOrvelleRun");
        expectHandedOver("Mine");
        ASSERT_TRUE(WaitFor([&] {
            return ReadFile(out2).find("命令: UserGuide\n") != std::string::npos;
        })) << ReadFile(out2);
        output = ReadFile(out2);
        EXPECT_NE(output.find((updated / "VkOrvelle.drx").string() + "\" loaded."),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("评分软件正在启动CAD平台"), std::string::npos) << output;
        // The refusing host runs on beside the new one until the teacher closes it.
        running = runningHosts();
        EXPECT_EQ(running.size(), 2u);
        EXPECT_FALSE(Ended(refusing));
        for (pid_t pid : running)
            quit(pid);
    }
}

// A start that fails ends the launcher within seconds, not after its four minutes, with one box
// naming the cause, and no host dies of a signal: a plug-in cut short by an interrupted copy, or
// empty, is refused by the host with its box (the host answers the waiting launcher, which shows
// none), and a host that ends while the launcher waits is named in the launcher's one box. The
// second start of a running host is the test above.
TEST_F(LauncherE2eTest, AFailedStartEndsTheLauncherWithinSecondsWithOneBoxNamingTheCause) {
    const struct {
        const char* name;
        int keepPercent; // of the plug-in's file; -1: left whole
        bool killHost;   // the host the launcher started ends while it waits
        std::string box; // the start of the one box
    } kCases[] = {
        {"a plug-in cut at 12%", 12, false, "Message \"插件没有加载\": 插件“"},
        {"a plug-in cut at 50%", 50, false, "Message \"插件没有加载\": 插件“"},
        {"an empty plug-in", 0, false, "Message \"插件没有加载\": 插件“"},
        {"the host killed", -1, true,
         "Message \"HalvekTessarion\": CAD平台在评分插件加载完成之前就结束了（被强行结束，信号 "
         "9）。"},
    };
    SetUserString(kUser + "\\Profiles", nullptr, "Mine");
    int run = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ++run;
        const fs::path gate = mRoot / ("never" + std::to_string(run));
        const fs::path hostFolder = install("2014", c.killHost ? gate : fs::path());
        fs::remove(hostFolder / "started");
        const fs::path folder = CopyProgramFolder(mRoot / ("run" + std::to_string(run)), false);
        const fs::path plugin = folder / "VkOrvelle.drx";
        if (c.keepPercent >= 0) {
            // The copy is a link to the built module: the cut one is a file of its own.
            const uintmax_t size = fs::file_size(plugin);
            fs::remove(plugin);
            fs::copy_file(fs::path(ORV_LAUNCHER_PROGRAM).parent_path() / "VkOrvelle.drx", plugin);
            fs::resize_file(plugin, size * uintmax_t(c.keepPercent) / 100);
        }
        const auto started = std::chrono::steady_clock::now();
        QProcess launcher;
        const fs::path out = mRoot / ("failed" + std::to_string(run) + ".txt");
        startLauncher(launcher, out, folder / "VkOrvelleRun", "1000");
        if (c.killHost) {
            ASSERT_TRUE(WaitFor([&] { return fs::exists(hostFolder / "started"); }));
            const pid_t host = pid_t(std::stoi(ReadFile(hostFolder / "started")));
            ASSERT_EQ(::kill(host, SIGKILL), 0);
        }
        ASSERT_TRUE(launcher.waitForFinished(180000));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(launcher.exitCode(), 0);
        // Generous for a loaded machine, and far from the four minutes of 240 pauses.
        EXPECT_LT(took, std::chrono::seconds(90));
        const std::string output = ReadFile(out);
        EXPECT_EQ(MessageCount(output), 1u) << output;
        EXPECT_NE(output.find(c.box), std::string::npos) << output;
        if (c.keepPercent >= 0) {
            EXPECT_NE(output.find(plugin.string() + "”不完整或已损坏，没有加载。\n"
                                                    "请重新安装评分软件的整个文件夹。"),
                      std::string::npos)
                << output;
        }
        EXPECT_EQ(output.find("命令: UserGuide"), std::string::npos) << output;
        expectHandedOver("Mine");
        // The refusing host runs on, its window open, until the teacher closes it.
        std::vector<pid_t> running = runningHosts();
        EXPECT_EQ(running.size(), c.killHost ? 0u : 1u);
        for (pid_t pid : running)
            quit(pid);
    }
}

// A launcher started while another one prepares its host ends with its message and leaves the
// key store alone; the user's profile is current once the first has handed over.
TEST_F(LauncherE2eTest, ASecondLauncherWhileTheFirstPreparesItsHostEnds) {
    const fs::path gate = mRoot / "gate";
    install("2014", gate);
    SetUserString(kUser + "\\Profiles", nullptr, "Mine");
    QProcess first, second;
    fs::path out1 = mRoot / "first.txt", out2 = mRoot / "second.txt";
    startLauncher(first, out1);
    // The first has made its profile current: it is past the point where it takes the lock.
    ASSERT_TRUE(WaitFor([&] { return UserString(kUser + "\\Profiles", nullptr) == "Orvelle"; }));
    startLauncher(second, out2);
    ASSERT_TRUE(second.waitForFinished(180000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(ReadFile(out2).find(
                  "Message \"VkOrvelleRun\": 评分软件正在启动CAD平台，请等它完成后再运行！"),
              std::string::npos)
        << ReadFile(out2);
    EXPECT_EQ(UserString(kUser + "\\Profiles", nullptr), "Orvelle");
    EXPECT_TRUE(UserKeyExists(kUser + "\\Applications\\VkOrvelle"));

    std::ofstream(gate) << "go";
    ASSERT_TRUE(first.waitForFinished(180000));
    expectHandedOver("Mine");
    std::vector<pid_t> running = hosts();
    ASSERT_EQ(running.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(out1).find(kWelcomeShown) != std::string::npos; }))
        << ReadFile(out1);
    quit(running[0]);
}

} // namespace
