// The launch controller over key-store and folder fixtures: discovery, the choice of the
// host, the command line, the version marker, the menu file and every launch outcome. The
// host process is faked through the controller's process operations.
#include "core/RegistryHandshake.h"
#include "launcher/VkOrvelleRunApp.h"
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The per-user key of the 2014 zh-CN host, written without its root because userString and
// writeRegString take paths relative to HKEY_CURRENT_USER. The two paths below extend it, so they
// fit tests whose host is version 2014 with locale key zh-CN; tests with other versions ask
// autoLoadKey and profilesKey instead.
const std::string kUser = "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN";
const std::string kAutoLoad = kUser + "\\Applications\\VkOrvelle";
const std::string kProfiles = kUser + "\\Profiles";

// Qt allows one application object per process, so it is made on the first call and shared by the
// tests. QApplication keeps references to argc and argv, which must therefore live as long as it
// does; hence the statics.
QApplication* App() {
    static int argc = 1;
    static char name[] = "launcher_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Gives each test its own folder tree for the key store, the user's data and the runtime folder,
// and records the text and caption of each message box. Tests that loop over cases call TearDown
// and SetUp themselves to get a fresh tree per case, so both must work when repeated on the same
// object.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // mkdtemp replaces the six X characters in place and creates the folder, so the pattern
        // must be a writable string and mRoot may take it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "orv_launcher_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        fs::create_directories(mRoot / "registry");
        fs::create_directories(mRoot / "appdata");
        fs::create_directories(mRoot / "run");
        fs::permissions(mRoot / "run", fs::perms::owner_all);
        // The last argument 1 overwrites an existing value. TearDown does not unset these
        // variables, so each SetUp must set them again or the launcher would work in the folder of
        // the previous test.
        setenv("DRAFTEON_REGISTRY_DIR", (mRoot / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot / "appdata").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mRoot / "run").c_str(), 1); // the launchers' lock
        mData = mRoot / "appdata" / "Orvelle";
        mMessages.clear();
        mCaptions.clear();
        // Headless boxes return without waiting for a user and report one line to the transcript,
        // so the messages can be compared without a click.
        DqModal::setHeadless(true);
        // For the line Message "VkOrvelleRun": abc -> OK, the text is what follows the first ": "
        // up to the first " -> ", here abc, and the caption is what stands between the first two
        // quotes. A message text that itself contained " -> " would be recorded cut short.
        DqModal::setTranscript([this](const QString& line) {
            // Message "CAPTION": TEXT -> ANSWER
            QString text = line.section(": ", 1).section(" -> ", 0, 0);
            mMessages.push_back(text.toStdString());
            mCaptions.push_back(line.section('"', 1, 1).toStdString());
            EXPECT_TRUE(line.startsWith("Message \"")) << line.toStdString();
        });
    }
    void TearDown() override {
        // The transcript's lambda holds a pointer to this fixture, which is destroyed after its
        // test, so it must be unhooked here.
        DqModal::setTranscript(nullptr);
        // With an error code remove_all reports failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // An installation in HKEY_LOCAL_MACHINE; its folder gets the host's program when asked.
    fs::path install(const std::string& version, const std::string& localeKey,
                     const std::string& folderName, bool withProgram = true,
                     bool trailingSlash = true) {
        // The folder is made even when the program is left out, so a rejected installation without
        // a program is rejected for that reason and not for a missing folder.
        fs::path folder = mRoot / "hosts" / folderName;
        fs::create_directories(folder);
        if (withProgram)
            std::ofstream(folder / "drafteon") << "#!/bin/sh\n";
        // The launcher expects "Location" to end with a slash; passing false for trailingSlash
        // registers the form it must ignore. The returned path has no slash in either case, so
        // callers that build an ExeInfo from it append one.
        std::string location = folder.string() + (trailingSlash ? "/" : "");
        HKEY key = nullptr;
        std::string path = "SOFTWARE\\HALVEK\\DRAFTEON\\" + version + "\\" + localeKey;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value counts its terminating null, hence the + 1.
        RegSetValueEx(key, "Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                      DWORD(location.size() + 1));
        RegCloseKey(key);
        return folder;
    }

    // Replaces the whole settings file with one section and one value. The name is matched against
    // a host's display name, which is its installation folder's name.
    void storeDefaultHost(const std::string& name) {
        fs::create_directories(mData / "配置");
        std::ofstream(mData / "配置" / "Orvelle.ini") << "[CAD启动版本]\nCAD版本=" << name << "\n";
    }
    // Returns an empty string both when the file or the line is missing and when the value is
    // empty, so a cleared default host compares equal to "". If the line occurs more than once,
    // the last one counts.
    std::string storedDefaultHost() {
        std::ifstream in(mData / "配置" / "Orvelle.ini");
        std::string line, value;
        while (std::getline(in, line))
            if (line.rfind("CAD版本=", 0) == 0)
                value = line.substr(std::string("CAD版本=").size());
        return value;
    }

    // Reads from HKEY_CURRENT_USER, which the first argument true selects; false reads
    // HKEY_LOCAL_MACHINE. A value that cannot be read gives nullopt, which differs from one that
    // is present but empty, and several tests depend on that difference. A null name reads the
    // key's default value.
    static std::optional<std::string> userString(const std::string& key, const char* name) {
        std::string out;
        if (!CVkOrvelleRunDlg::readRegString(true, key, name, out, 4096))
            return std::nullopt;
        return out;
    }
    // Looks at the key itself and not at its values, so a launcher that emptied the auto-load
    // entry but left its key behind would still be noticed.
    static bool userKeyExists(const std::string& key) {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }
    // The state a launch must leave behind whatever its outcome: no window handle and no pending
    // command. A handle left over from one launch could otherwise be read by the next one as its
    // host's answer.
    void expectIdleHandshake() {
        EXPECT_EQ(userString(kHandshakeKey, kHandshakeMainWindow), "0");
        EXPECT_EQ(userString(kHandshakeKey, kHandshakeCommand), "False");
    }

    fs::path mRoot, mData;
    std::vector<std::string> mMessages;
    std::vector<std::string> mCaptions;
};

// The folder must end with a slash, since the program's name is appended to it directly.
ExeInfo Host2014(const std::string& folder) {
    return ExeInfo{folder, "Host", "2014", "zh-CN"};
}

// --- discovery ---------------------------------------------------------------------------

TEST_F(LauncherTest, DiscoveryTakesOnlyExactVersionsLocaleKeysAndFolderLocations) {
    // Each entry differs from a valid one in a single respect, and each has its own folder name,
    // so a wrong result shows which rule failed. A prefix before the locale is allowed, as D and G
    // show that the key needs only to contain zh-CN; the x: entry is therefore dropped for its
    // 200-character folder name alone. C shows that discovery compares letter case, although
    // BuildHostCommandLine accepts ZH-cn.
    install("2014a", "zh-CN", "A");
    install("2014 ", "zh-CN", "B");
    install("2014", "zh-cn", "C");
    install("2012", "DRAFTEONA:zh-CN", "D");
    install("2015", "zh-CN", "E", true, false);        // Location without "/"
    install("2015", "drafteonm:zh-CN", "F", false);    // no program there
    install("2015", "zh-CN-x", "G");                   // contains zh-CN: taken
    install("2014", "x:zh-CN", std::string(200, 'L')); // folder name longer than its field
    CVkOrvelleRunDlg run;
    run.enumHostInstalls();
    std::vector<std::string> found;
    for (const ExeInfo& host : run.hostEntries())
        found.push_back(host.version + "/" + host.localeKey + "/" + host.displayName);
    EXPECT_EQ(found, (std::vector<std::string>{"2012/DRAFTEONA:zh-CN/D", "2015/zh-CN-x/G"}));
    EXPECT_EQ(run.hostEntries()[0].installPath, (mRoot / "hosts" / "D").string() + "/");
}

TEST_F(LauncherTest, DiscoveryKeepsTenInstallations) {
    // Twelve entries named H10 to H21 are registered. Two-digit numbers make the order of the
    // names equal to the order of the numbers, so a last entry of H19 means that the first ten
    // were kept and H20 and H21 were left out.
    for (int i = 0; i < 12; ++i) {
        const std::string number = std::to_string(10 + i);
        install("2014", "k" + number + ":zh-CN", "H" + number);
    }
    CVkOrvelleRunDlg run;
    run.enumHostInstalls();
    ASSERT_EQ(run.hostCount(), 10);
    EXPECT_EQ(run.hostEntries().back().displayName, "H19");
}

TEST_F(LauncherTest, DisplayNameIsTheInstallationFolder) {
    EXPECT_EQ(DisplayNameOfLocation("/opt/Host 2014/"), "Host 2014");
    // The name is the part between the last two slashes. Without a closing slash, "Host 2014"
    // counts as a file name after the last slash and the result is the folder above it.
    EXPECT_EQ(DisplayNameOfLocation("/opt/Host 2014"), "opt");
    EXPECT_EQ(DisplayNameOfLocation("Host/"), "Host");
}

// --- the choice --------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> installs; // version, folder
    const char* stored;                                        // null: no settings file
    const char* started;                                       // null: none started
};

// The rules in order of strength: a single 2012 installation starts whatever name is stored, then
// an exact, case-sensitive match with the stored name decides, then a 2014 installation. If none
// applies, as with 2012 and 2015 side by side and nothing stored, a message asks for the host to
// be installed.
TEST_F(LauncherTest, ChoiceOfTheHost) {
    const ChoiceCase cases[] = {
        {"one 2012 wins over the stored name", {{"2012", "Solo"}}, "Other", "Solo"},
        {"stored name picks the second",
         {{"2014", "First"}, {"2015", "Second"}},
         "Second",
         "Second"},
        {"2012 and 2015, nothing stored", {{"2012", "Old"}, {"2015", "New"}}, nullptr, nullptr},
        {"letter case differs: falls to 2014",
         {{"2015", "Host"}, {"2014", "Plain"}},
         "host",
         "Plain"},
        {"nothing installed", {}, "Host", nullptr},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const auto& [version, folder] : c.installs)
            install(version, "zh-CN", folder);
        if (c.stored)
            storeDefaultHost(c.stored);
        CVkOrvelleRunDlg run;
        std::string started;
        // Returning 0 reports that the process did not start, so the launch ends here without
        // waiting for a handshake. The failure also shows messages, which is why the cases that
        // expect a host check the started path and not mMessages.
        run.processOps().start = [&](const QString& program, const QStringList&) {
            started = program.toStdString();
            return int64_t(0);
        };
        // Calls the two steps directly and not through startUp, because startUp prefers the host
        // lying beside the launcher and would hide the choice among the installed ones.
        run.enumHostInstalls();
        run.launchChosenHost();
        if (c.started) {
            EXPECT_EQ(started, (mRoot / "hosts" / c.started / "drafteon").string());
        } else {
            EXPECT_EQ(started, "");
            EXPECT_EQ(mMessages,
                      std::vector<std::string>{"请先安装DRAFTEON+2014, 然后再运行评分软件！"});
            // The start-up's own message carries the program's name.
            EXPECT_EQ(mCaptions, std::vector<std::string>{"VkOrvelleRun"});
        }
    }
}

// --- the command line --------------------------------------------------------------------

TEST_F(LauncherTest, CommandLineTable) {
    const std::string p = "/opt/H/";
    // The two leading spaces and the quotes belong to the expected text. The argument list for the
    // process carries zh-CN without quotes, since no shell takes them off.
    const std::string lang = "  /product DRAFTEON /language \"zh-CN\"";
    struct Case {
        const char* locale;
        const char* version;
        std::string text;
        QStringList arguments;
    } cases[] = {
        {"zh-CN", "2012", p + "drafteon", {}},
        {"ZH-cn", "2014", p + "drafteon" + lang, {"/product", "DRAFTEON", "/language", "zh-CN"}},
        {"zh-CN", "2015", p + "drafteon" + lang, {"/product", "DRAFTEON", "/language", "zh-CN"}},
        {"DRAFTEONA:zh-CN",
         "2012",
         p + "drafteon" + lang + " /p Orvelle",
         {"/product", "DRAFTEON", "/language", "zh-CN", "/p", "Orvelle"}},
        {"drafteonm:zh-CN",
         "2015",
         p + "drafteon" + lang + " /p Orvelle",
         {"/product", "DRAFTEON", "/language", "zh-CN", "/p", "Orvelle"}},
        {"zh-CNx", "2014", "", {}},
        {"zh-CN", "2016", "", {}},
    };
    // A plain zh-CN key gets no options for 2012 and the language options for 2014 and 2015; the
    // prefixed keys get the options and /p with the profile's name in 2012 too. An unknown locale
    // such as zh-CNx or a version such as 2016 gives an empty text, which callers must read as
    // "cannot be started".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.version);
        HostCommandLine line =
            BuildHostCommandLine(ExeInfo{p, "H", c.version, c.locale}, "Orvelle");
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.arguments, c.arguments);
        if (!c.text.empty()) {
            EXPECT_EQ(line.program.toStdString(), p + "drafteon");
        }
    }
}

TEST_F(LauncherTest, NoCommandLineOrOneTooLongWritesNothing) {
    struct Case {
        ExeInfo host;
        std::vector<std::string> messages;
    };
    // The slash and 479 letters make 480 characters, "drafteon" brings them to 488 and the 37
    // characters of options to 525, past the limit of 511. The path alone would still fit, so the
    // case fails for the options.
    const std::string longName(479, 'p');
    const Case cases[] = {
        {ExeInfo{"/opt/H/", "H", "2014", "zh-CNx"}, {}},
        // 480 units of path: the options push the line past 511
        {ExeInfo{"/" + longName, "H", "2014", "zh-CN"}, {"不支持的平台版本，启动失败！"}},
    };
    for (const Case& c : cases) {
        mMessages.clear();
        CVkOrvelleRunDlg run;
        bool started = false;
        run.processOps().start = [&](const QString&, const QStringList&) {
            started = true;
            return int64_t(0);
        };
        // An unsupported locale is refused silently, while a line that is too long shows a
        // message. In both cases the refusal must come before the profile or the auto-load entry
        // is written, or there would be something to undo.
        EXPECT_FALSE(run.buildCommandLineAndLaunch(c.host));
        EXPECT_FALSE(started);
        EXPECT_EQ(mMessages, c.messages);
        EXPECT_TRUE(fs::is_empty(mRoot / "registry")) << "the key store was written";
    }
}

// --- version marker ----------------------------------------------------------------------

TEST_F(LauncherTest, VersionMarkerDecidesTheFirstStart) {
    // The library counts as current only if the marker's bytes equal the version exactly. A
    // trailing line break is enough to make it stale, so whatever writes the marker must not end
    // it with one.
    struct Case {
        const char* name;
        std::optional<std::string> marker; // nullopt: no file
        bool stale;
    } cases[] = {
        {"same version", std::string("1.0.0.31"), false},
        {"with a line break", std::string("1.0.0.31\n"), true},
        {"512 bytes", std::string(512, '1'), true},
        {"older version", std::string("1.0.0.30"), true},
        {"missing file", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, or the missing-file case would find the marker of
        // the one before it.
        fs::remove_all(mData);
        fs::create_directories(mData / "样卷库");
        if (c.marker)
            std::ofstream(mData / "样卷库" / "BLINFO", std::ios::binary) << *c.marker;
        EXPECT_EQ(CVkOrvelleRunDlg().isSampleLibraryStale(), c.stale);
    }
    // A data home that cannot hold folders gives way to the user's private fallback folder,
    // whose library is not deployed yet: that is a first start too.
    std::ofstream(mRoot / "file") << "x";
    // The variable now names a regular file, so creating a folder under it fails for the superuser
    // as well, which a mere permission change would not ensure.
    setenv("XDG_DATA_HOME", (mRoot / "file").c_str(), 1);
    fs::path fallback = fs::temp_directory_path() / ("Orvelle-" + std::to_string(::getuid()));
    // The fallback folder lies outside mRoot and is shared by the user's processes, so TearDown
    // does not reach it. It is removed below only if it was absent before this test.
    bool hadFallback = fs::exists(fallback);
    EXPECT_TRUE(CVkOrvelleRunDlg().isSampleLibraryStale());
    if (!hadFallback)
        fs::remove_all(fallback);
}

// --- menu file ---------------------------------------------------------------------------

TEST_F(LauncherTest, MenuFileReplacesTheCachesOnlyAfterAGoodCopy) {
    // The three cache files are compiled from the menu file and share its base name. If the copy
    // fails they must stay, since the user would otherwise be left with neither the new menu nor
    // the old compiled one.
    for (bool copyFails : {false, true}) {
        SCOPED_TRACE(copyFails ? "copy fails" : "copy succeeds");
        fs::remove_all(mData);
        fs::create_directories(mData / "配置");
        fs::path target = mData / "配置" / "VKTessarionMenu";
        for (const char* cache : {".menuc", ".menur", ".mns"})
            std::ofstream(target.string() + cache) << "cache";
        // A folder with the file's name makes the copy fail for the superuser too.
        if (copyFails)
            fs::create_directories(target.string() + ".mnu"); // a folder where the file goes
        CVkOrvelleRunDlg().installMenuFile();
        for (const char* cache : {".menuc", ".menur", ".mns"})
            EXPECT_EQ(fs::exists(target.string() + cache), copyFails) << cache;
        EXPECT_EQ(fs::is_regular_file(target.string() + ".mnu"), !copyFails);
    }
}

// A launcher of a newer build replaces the menu file an earlier build deployed, though the
// version marker says the library is current; an unchanged one keeps the host's compiled copies.
TEST_F(LauncherTest, TheMenuFileFollowsTheBuildsOwn) {
    // The expected content comes from the folder of the running test program, so the menu file has
    // to lie beside it just as it does beside the launcher. getLauncherFolder returns its path
    // with a closing slash.
    std::string launcher;
    ASSERT_TRUE(CVkOrvelleRunDlg::getLauncherFolder(launcher));
    std::ifstream in(launcher + "配置/VKTessarionMenu.mnu", std::ios::binary);
    const std::string shipped(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(shipped.empty());
    struct Case {
        const char* name;
        std::optional<std::string> deployed; // nullopt: none yet
        // True only when the deployed file has the same content as the shipped one. Half of the
        // shipped file takes the part of an earlier menu: it is sure to differ, whatever the menu
        // contains.
        bool cachesKept;
    } cases[] = {
        {"an earlier build's menu", shipped.substr(0, shipped.size() / 2), false},
        {"the same menu", shipped, true},
        {"none deployed", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mData);
        fs::create_directories(mData / "样卷库");
        // A current marker rules out the first-start path, so a replaced menu can be due only to
        // the comparison of the two files.
        std::ofstream(mData / "样卷库" / "BLINFO", std::ios::binary) << "1.0.0.31";
        fs::create_directories(mData / "配置");
        const fs::path target = mData / "配置" / "VKTessarionMenu";
        if (c.deployed)
            std::ofstream(target.string() + ".mnu", std::ios::binary) << *c.deployed;
        for (const char* cache : {".menuc", ".menur", ".mns"})
            std::ofstream(target.string() + cache) << "cache";
        CVkOrvelleRunDlg run;
        ASSERT_FALSE(run.isSampleLibraryStale());
        ASSERT_TRUE(run.configureProfile(false, Host2014(mRoot.string() + "/")));
        std::ifstream now(target.string() + ".mnu", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), shipped);
        for (const char* cache : {".menuc", ".menur", ".mns"})
            EXPECT_EQ(fs::exists(target.string() + cache), c.cachesKept) << cache;
    }
}

// --- the launch --------------------------------------------------------------------------

struct FakeHost {
    // Doubles as the main window's handle: a host that answers writes its own pid to the
    // handshake, and the launch accepts only a handle that belongs to the process it started.
    int64_t pid = 4242;
    bool starts = true;
    bool handshakes = true;          // writes its own handle once started
    const char* otherHost = nullptr; // a handle another host wrote meanwhile
    bool hasCommandLine = true;
    int modified = 0; // -1: its window cannot be asked
    // The host answers that it did not load the plug-in; with a handle, another host's answer.
    const char* loadFailure = nullptr;
    const char* failedHost = nullptr;
    // Negative means the host keeps running. With 3, the exited operation says no until three
    // pauses have been counted, then reports the end and its cause.
    int exitsAfterPauses = -1; // the host ends after that many pauses, killed
    // observed
    std::vector<int64_t> ended{};
    std::vector<std::string> sent{};
    int pauses = 0;

    // Puts this object behind the controller's process operations. The lambdas keep its address,
    // so attach it where it will stay and keep it alive while the controller launches; a copy made
    // afterwards would not receive the records.
    void attach(CVkOrvelleRunDlg& run) {
        HostProcessOps& ops = run.processOps();
        // The answer is written before the call returns, so the launch finds it at its first look
        // and a successful case needs no pause. An otherHost handle goes before the host's own;
        // with neither, "0" stays as if the host were still loading.
        ops.start = [this](const QString&, const QStringList&) -> int64_t {
            if (!starts)
                return 0;
            std::string handle = otherHost ? otherHost : handshakes ? std::to_string(pid) : "0";
            // The answer has the form "4242 reason", the host's id first, and the handle is set to
            // the same id. With failedHost the id is another one, such as 777, and the launch must
            // ignore the answer and go on waiting.
            if (loadFailure) {
                std::string answered = failedHost ? failedHost : std::to_string(pid);
                CVkOrvelleRunDlg::writeRegString(kHandshakeKey, kHandshakeLoadFailure,
                                                 answered + " " + loadFailure);
                handle = answered;
            }
            CVkOrvelleRunDlg::writeRegString(kHandshakeKey, kHandshakeMainWindow, handle, 50);
            return pid;
        };
        ops.exited = [this](int64_t p, QString* how) {
            EXPECT_EQ(p, pid);
            if (exitsAfterPauses < 0 || pauses < exitsAfterPauses)
                return false;
            *how = QString::fromUtf8("被强行结束，信号 9");
            return true;
        };
        ops.modifiedDrawings = [this](int64_t) { return modified; };
        // Records the request and nothing else; no real process is touched.
        ops.end = [this](int64_t p) { ended.push_back(p); };
        // A nonzero result means the window was found. Without a command line the search gives 0
        // and the launch keeps waiting, even though the handshake has arrived.
        ops.findChildWindow = [this](intptr_t, const std::string& title) -> intptr_t {
            return hasCommandLine && title == "CmdLineWindow" ? 7 : 0;
        };
        // The commands go to the main window taken from the handshake, not to the command-line
        // window found above, so the handle must equal the pid.
        ops.sendCommand = [this](intptr_t window, const std::string& text) {
            EXPECT_EQ(window, pid);
            sent.push_back(text);
            return true;
        };
        // Counts the pause and returns at once, so a launch that gives up after 240 pauses is
        // tested without the real delay.
        ops.sleep = [this](std::chrono::milliseconds) { ++pauses; };
    }
};

// One launch with its expected result. An empty message list does not mean success by itself: a
// host that reported a plug-in failure has told the user already, and the launcher stays silent.
struct LaunchCase {
    const char* name;
    FakeHost host;
    std::vector<std::string> messages;
    bool defaultCleared;
    bool hostEnded;
    int pauses; // the pauses the launch waited
};

// Runs each outcome from the same start: one registered host, stored as the default, and the
// user's profile "Mine". Whatever happens, the auto-load entry must be gone, the handshake idle
// and the profile back.
TEST_F(LauncherTest, LaunchOutcomesLeaveTheKeyStoreAsPromised) {
    const std::string failed = "不支持的平台版本，启动失败！";
    const std::string noMain = "没有正确的获取CAD平台的主窗口!";
    const std::string kept = "\nCAD平台的窗口可能正在使用，因此没有关闭它。";
    const std::string exited =
        "CAD平台在评分插件加载完成之前就结束了（被强行结束，信号 9）。\n"
        "请再运行一次评分软件；如果仍然如此，请重新安装评分软件的整个文件夹。";
    // After a timeout the answer about unsaved drawings decides what happens to the host. With 0
    // its window is kept as possibly in use, with 1 it is kept for its drawings, and with -1, when
    // it cannot be asked, it is ended. The stored default is cleared in the cases that show a
    // failure message and stays after a success or a plug-in failure the host reported itself.
    LaunchCase cases[] = {
        {"success", FakeHost{}, {}, false, false, 0},
        {"not started", FakeHost{.starts = false}, {"启动CAD平台失败!", failed}, true, false, 0},
        {"no handshake, the host's window kept",
         FakeHost{.handshakes = false},
         {noMain + kept, failed},
         true,
         false,
         240},
        {"no handshake, a host that cannot be asked ended",
         FakeHost{.handshakes = false, .modified = -1},
         {noMain, failed},
         true,
         true,
         240},
        {"another host's handshake",
         FakeHost{.otherHost = "777", .modified = -1},
         {noMain, failed},
         true,
         true,
         240},
        {"no command-line window",
         FakeHost{.hasCommandLine = false, .modified = -1},
         {"没有正确的获取CAD平台的命令窗口!", failed},
         true,
         true,
         240},
        {"no handshake, modified drawings kept",
         FakeHost{.handshakes = false, .modified = 1},
         {noMain + "\nCAD平台中有尚未保存的图纸，因此没有关闭它。", failed},
         true,
         false,
         240},
        // The host told the teacher in its window: no box here, and its window stays.
        {"the plug-in not loaded",
         FakeHost{.loadFailure = "The plug-in \"/p/VkOrvelle.drx\" refused to load."},
         {},
         false,
         false,
         0},
        {"another host's answer",
         FakeHost{
             .handshakes = false, .modified = -1, .loadFailure = "refused", .failedHost = "777"},
         {noMain, failed},
         true,
         true,
         240},
        {"the host ended while waited for",
         FakeHost{.handshakes = false, .exitsAfterPauses = 3},
         {exited},
         true,
         false,
         3},
    };
    // The reference is not const and must not become a copy: attach stores the address of c.host,
    // and the checks below read the records from that same object.
    for (LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fs::path folder = install("2014", "zh-CN", "Host");
        storeDefaultHost("Host");
        // A null value name writes the key's default value, which holds the name of the current
        // profile.
        CVkOrvelleRunDlg::writeRegString(kProfiles, nullptr, "Mine");
        CVkOrvelleRunDlg run;
        c.host.attach(run);
        bool ok = run.buildCommandLineAndLaunch(Host2014(folder.string() + "/"));
        // A plug-in failure shows no message and still returns false, so an empty message list
        // alone is not enough to expect true.
        EXPECT_EQ(ok, c.messages.empty() && !c.host.loadFailure);
        EXPECT_EQ(mMessages, c.messages);
        // Boxes of the launch carry another caption than those of the start-up, which
        // ChoiceOfTheHost checks as "VkOrvelleRun".
        for (const std::string& caption : mCaptions)
            EXPECT_EQ(caption, "HalvekTessarion");
        EXPECT_FALSE(userKeyExists(kAutoLoad));
        expectIdleHandshake();
        // The value must exist and be empty. A missing value would give nullopt and fail here, so
        // the launch has to reset it in the successful case as well.
        EXPECT_EQ(userString(kHandshakeKey, kHandshakeLoadFailure), "");
        EXPECT_EQ(userString(kProfiles, nullptr), "Mine");
        EXPECT_EQ(storedDefaultHost(), c.defaultCleared ? "" : "Host");
        EXPECT_EQ(c.host.ended, c.hostEnded ? std::vector<int64_t>{4242} : std::vector<int64_t>{});
        EXPECT_EQ(c.host.pauses, c.pauses); // gave up when a 241st pause was needed
        // The comparison covers the order and the closing space of each command. After a failure
        // not one of them may have been sent.
        if (ok)
            EXPECT_EQ(c.host.sent,
                      (std::vector<std::string>{"commandlinehide ", "propertiesclose ",
                                                "drawingrecoveryhide ", "ToolPalettesClose ",
                                                "adcclose ", "UserGuide "}));
        else
            EXPECT_TRUE(c.host.sent.empty());
    }
}

// Calls the two preparing steps without a launch, because a finished launch removes the auto-load
// entry and puts the profile back, leaving nothing to inspect.
TEST_F(LauncherTest, FirstStartFillsTheProfileAndTheAutoLoadEntryNamesTheModule) {
    for (const char* version : {"2014", "2015"}) {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        fs::path folder = install(version, "zh-CN", "Host");
        ExeInfo host{folder.string() + "/", "Host", version, "zh-CN"};
        // The 2015 host loads the modules whose names end in U. The flag and the host's version
        // are separate arguments, so callers must keep them in agreement.
        bool unicode = std::string(version) == "2015";
        CVkOrvelleRunDlg run;
        ASSERT_TRUE(run.writeAutoLoadEntry(unicode, host));
        std::string launcher;
        ASSERT_TRUE(CVkOrvelleRunDlg::getLauncherFolder(launcher));
        std::string loader = run.autoLoadKey(host);
        EXPECT_EQ(userString(loader, "LOADER"),
                  launcher + (unicode ? "VkOrvelleU.drx" : "VkOrvelle.drx"));
        EXPECT_EQ(userString(loader, "DESCRIPTION"), "Orvelle");
        // Starts at a value other than the expected 2, as ribbon below starts at 1 for an expected
        // 0, so a read that left the variable alone would be noticed.
        uint32_t ctrls = 0;
        EXPECT_TRUE(CVkOrvelleRunDlg::readRegDword(true, loader, "LOADCTRLS", ctrls));
        EXPECT_EQ(ctrls, 2u);

        ASSERT_TRUE(run.configureProfile(unicode, host));
        std::string profiles = run.profilesKey(host);
        std::string data = mData.string() + "/";
        EXPECT_EQ(userString(profiles, nullptr), "Orvelle");
        // No current profile was stored in the fresh key store, so "Default" is taken as the one
        // to return to.
        EXPECT_EQ(run.previousProfile(), "Default");
        uint32_t ribbon = 1;
        EXPECT_TRUE(
            CVkOrvelleRunDlg::readRegDword(true, profiles + "\\Orvelle\\Config", "Ribbon", ribbon));
        EXPECT_EQ(ribbon, 0u);
        std::string common = profiles + "\\Orvelle\\CommonSettings";
        EXPECT_EQ(userString(common, "CustomResFile"),
                  launcher + (unicode ? "CustomResFileU.dll" : "CustomResFile.dll"));
        // The path has no extension: the same base name serves the .mnu file and the copies
        // compiled from it.
        EXPECT_EQ(userString(common, "MenuFile"), data + "配置/VKTessarionMenu");
        // The sample and exam folders are written to the profile in use before as well as to the
        // launcher's own, so the dialogs open there after the user's profile has been put back.
        for (const char* profile : {"Orvelle", "Default"}) {
            std::string dialogs = profiles + "\\" + profile + "\\UserInterfaceSettings\\";
            EXPECT_EQ(userString(dialogs + "OpenSampleDialog", "InitialDirectory"),
                      data + "样卷库/");
            EXPECT_EQ(userString(dialogs + "OpenExamDialog", "InitialDirectory"),
                      data + "考生试卷/");
        }
        EXPECT_TRUE(fs::is_regular_file(mData / "配置" / "VKTessarionMenu.mnu"));
    }
}

// Calls launchHostAndWait directly with a host that the earlier checks would have refused, to
// reach write failures in the middle of the preparation. Each failure has to take back the steps
// done before it.
TEST_F(LauncherTest, FailuresBeforeTheStartUndoWhatWasWritten) {
    // The key store refuses a key part this long: the first write of each step fails.
    const std::string tooLong(300, 'v');
    struct Case {
        const char* name;
        bool badVersion; // else the profile's own keys fail after it was made current
        std::vector<std::string> messages;
        bool defaultCleared;
    } cases[] = {
        {"auto-load entry not written", true, {"无法正确的添加自动加载!"}, true},
        {"profile not prepared", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fs::create_directories(mData / "样卷库"); // no marker: a first start
        storeDefaultHost("Host");
        ExeInfo host{"/opt/H/", "H", c.badVersion ? tooLong : "2014", "zh-CN"};
        CVkOrvelleRunDlg run;
        // Only the second case can have a profile beforehand: in the first the version itself is
        // the part that is too long, so the key could not be made and reading it later gives
        // nullopt.
        if (!c.badVersion)
            CVkOrvelleRunDlg::writeRegString(run.profilesKey(host), nullptr, "Mine");
        // The long name can be stored as the current profile's value but not used as a key. The
        // failure thus comes after the switch, and "Mine" must be put back.
        if (!c.badVersion)
            run.setProfileName(tooLong);
        FakeHost fake;
        fake.attach(run);
        // The line is built for an ordinary 2014 host, since a 300-letter version would give an
        // empty one.
        HostCommandLine line =
            BuildHostCommandLine(ExeInfo{"/opt/H/", "H", "2014", "zh-CN"}, "Orvelle");
        EXPECT_FALSE(run.launchHostAndWait(line, false, host));
        EXPECT_EQ(mMessages, c.messages);
        EXPECT_FALSE(userKeyExists(run.autoLoadKey(host)));
        expectIdleHandshake();
        EXPECT_EQ(userString(run.profilesKey(host), nullptr),
                  c.badVersion ? std::nullopt : std::optional<std::string>("Mine"));
        EXPECT_EQ(storedDefaultHost(), c.defaultCleared ? "" : "Host");
        EXPECT_TRUE(fake.sent.empty());
    }
}

// --- start-up: a fresh machine, one launcher at a time ------------------------------------

// The host lying beside the launcher is of the plug-in's build: it starts whatever else is
// registered or stored, and its folder becomes the 2014 entry unless it has one already.
TEST_F(LauncherTest, TheHostBesideTheLauncherStartsAndIsRegistered) {
    // The test program lies beside the built host, as the launcher does.
    std::string beside;
    ASSERT_TRUE(CVkOrvelleRunDlg::getLauncherFolder(beside));
    ASSERT_TRUE(fs::is_regular_file(beside + "drafteon"));
    const std::string key2014 = "SOFTWARE\\HALVEK\\DRAFTEON\\2014\\zh-CN";
    const std::string key2015 = "SOFTWARE\\HALVEK\\DRAFTEON\\2015\\zh-CN";
    // What the key store holds before the start: nothing, a 2012 host in another folder, a 2014
    // entry for another folder, or the launcher's own folder registered under 2015.
    enum Before { kNothing, kOther2012, kEarlierCopy2014, kBesideAs2015 };
    struct Case {
        const char* name;
        Before before;
        const char* stored;   // the stored default host, or null
        // The checks distinguish null from a name: null means that no 2014 entry may have been
        // added, and otherwise the entry must point to the launcher's folder.
        const char* location; // the 2014 entry after: "beside", a folder under hosts/, or null
        bool unicode;         // started as a 2015 host (the module under its other name)
    } cases[] = {
        {"empty key store", kNothing, nullptr, "beside", false},
        {"a 2012 installation elsewhere", kOther2012, nullptr, "beside", false},
        {"an earlier copy holds the 2014 entry and is stored", kEarlierCopy2014, "Earlier",
         "beside", false},
        {"its folder is registered as 2015", kBesideAs2015, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.before == kOther2012)
            install("2012", "zh-CN", "Old");
        if (c.before == kEarlierCopy2014)
            install("2014", "zh-CN", "Earlier");
        if (c.before == kBesideAs2015) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key2015.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            RegSetValueEx(key, "Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(beside.c_str()),
                          DWORD(beside.size() + 1));
            RegCloseKey(key);
        }
        if (c.stored)
            storeDefaultHost(c.stored);
        CVkOrvelleRunDlg run;
        std::string started;
        std::optional<std::string> module;
        // The auto-load entry exists only during the launch, so it has to be read here, at the
        // moment the host would start. After startUp returns it has been removed again.
        run.processOps().start = [&](const QString& program, const QStringList&) {
            started = program.toStdString();
            module = userString("Software\\HALVEK\\DRAFTEON\\" +
                                    std::string(c.unicode ? "2015" : "2014") +
                                    "\\zh-CN\\Applications\\VkOrvelle",
                                "LOADER");
            return int64_t(0);
        };
        run.startUp();
        EXPECT_EQ(started, beside + "drafteon");
        EXPECT_EQ(module, beside + (c.unicode ? "VkOrvelleU.drx" : "VkOrvelle.drx"));
        std::string location;
        // The first argument false reads HKEY_LOCAL_MACHINE, where installations are registered. A
        // folder already known as 2015 must not get a second entry under 2014.
        bool registered =
            CVkOrvelleRunDlg::readRegString(false, key2014, "Location", location, 4096);
        EXPECT_EQ(registered, c.location != nullptr);
        if (c.location) {
            EXPECT_EQ(location, beside);
        }
        // Registering the launcher's own host must leave other installations as they were.
        if (c.before == kOther2012) {
            EXPECT_TRUE(CVkOrvelleRunDlg::readRegString(
                false, "SOFTWARE\\HALVEK\\DRAFTEON\\2012\\zh-CN", "Location", location, 4096));
            EXPECT_EQ(location, (mRoot / "hosts" / "Old").string() + "/");
        }
    }
}

// The launcher's boxes show Qt's own buttons in the host's language, as the host's do.
TEST_F(LauncherTest, TheLaunchersBoxesSpeakTheHostsLanguage) {
    // A file where the lock folder should be: the launcher's first box says so.
    std::ofstream(mRoot / "run" / "drafteon-mutex") << "x";
    // A real QMessageBox is needed, because a headless one has no buttons to read. From here until
    // headless mode is set again, a box waits until the timer accepts it.
    DqModal::setHeadless(false);
    QStringList buttons;
    QTimer answer;
    // Runs inside the box's own event loop. Ticks before the box is shown find no modal widget and
    // return. Texts are appended for each box accepted, so a second box would make the list differ
    // from the single expected button.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->accept();
    });
    // Must start before InitInstance, which blocks while its box is open; started later, the timer
    // could not close it.
    answer.start(20);
    CVkOrvelleRunApp app;
    char name[] = "VkOrvelleRun";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(app.parseArguments(1, argv));
    app.InitInstance();
    DqModal::setHeadless(true);
    EXPECT_EQ(buttons, QStringList{QString::fromUtf8("确定")});
    // The texts were the launcher's while it ran only.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
}

// A launcher that starts while another one prepares its host ends at once: it would take the
// profile "Orvelle" for the user's and put it back as theirs.
TEST_F(LauncherTest, OneLauncherAtATimeAndTheUsersProfileAfterEveryStartOrder) {
    const std::string refused = "评分软件正在启动CAD平台，请等它完成后再运行！";
    enum Order { kSecondWhileFirstWaits, kSecondAfterFirst, kOursLeftCurrent };
    struct Case {
        const char* name;
        Order order;
        const char* before;             // the current profile before the first launch
        const char* after;              // and after both
        std::vector<std::string> shown; // messages
        int starts;                     // hosts started
    } cases[] = {
        {"the second while the first waits for its host",
         kSecondWhileFirstWaits,
         "Mine",
         "Mine",
         {refused},
         1},
        {"the second after the first handed over", kSecondAfterFirst, "Mine", "Mine", {}, 2},
        {"our profile left current by a launch that never ended",
         kOursLeftCurrent,
         "Orvelle",
         "Default",
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        install("2014", "zh-CN", "Host");
        CVkOrvelleRunDlg::writeRegString(kProfiles, nullptr, c.before);
        int starts = 0;
        // The hosts are declared before the controllers and so are destroyed after them, which
        // keeps the addresses held by the operations valid. Different pids let each controller
        // recognise its own host.
        FakeHost firstHost, secondHost{.pid = 4343};
        CVkOrvelleRunDlg first, second;
        firstHost.attach(first);
        secondHost.attach(second);
        for (FakeHost* host : {&firstHost, &secondHost}) {
            CVkOrvelleRunDlg& run = host == &firstHost ? first : second;
            // Keeps the fake's own start and wraps it. The lambda outlives this pass of the loop,
            // so start and host are captured by value, while the counter and the second controller
            // are captured by reference.
            auto start = run.processOps().start;
            run.processOps().start = [&, start, host](const QString& p, const QStringList& a) {
                ++starts;
                // The first launch's host is starting: the profile is ours meanwhile.
                if (host == &firstHost && c.order == kSecondWhileFirstWaits) {
                    EXPECT_EQ(userString(kProfiles, nullptr), "Orvelle");
                    // Runs the second launcher inside the first one's start, when the profile is
                    // switched and the lock is held. It must show the refusal and return without
                    // reaching its own start, which keeps the count at 1.
                    second.startUp();
                }
                return start(p, a);
            };
        }
        first.startUp();
        if (c.order == kSecondAfterFirst)
            second.startUp();
        EXPECT_EQ(mMessages, c.shown);
        if (!c.shown.empty()) {
            EXPECT_EQ(mCaptions, std::vector<std::string>{"VkOrvelleRun"});
        }
        EXPECT_EQ(starts, c.starts);
        // A current profile named "Orvelle" cannot be the user's, so the launch returns to
        // "Default" instead of restoring it. In the other two orders "Mine" must come back.
        EXPECT_EQ(userString(kProfiles, nullptr), c.after);
        EXPECT_FALSE(userKeyExists(kAutoLoad));
        expectIdleHandshake();
        // Whatever came before, the next launcher is not refused.
        mMessages.clear();
        // The first two controllers still exist here, so the lock must have been released when
        // their startUp ended and not by their destructors. Six sent commands show that this
        // launch ran to its end.
        CVkOrvelleRunDlg later;
        FakeHost laterHost{.pid = 4444};
        laterHost.attach(later);
        later.startUp();
        EXPECT_EQ(laterHost.sent.size(), 6u);
        EXPECT_TRUE(mMessages.empty());
        EXPECT_EQ(userString(kProfiles, nullptr), c.after);
    }
}

// A lock folder the launcher cannot use is named with its reason, not taken for another
// launcher at work; nothing is started or written.
TEST_F(LauncherTest, AnUnusableLockFolderIsNamedWithItsReason) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each case gets the
        // runtime folder as an argument. It runs after SetUp has made that folder and before the
        // launcher looks at it.
        void (*spoil)(const fs::path& runtime); // spoils runtime/drafteon-mutex
        const char* reason;
    } cases[] = {
        {"others may write to it",
         [](const fs::path& runtime) {
             fs::create_directories(runtime / "drafteon-mutex");
             fs::permissions(runtime / "drafteon-mutex", fs::perms::all);
         },
         "其他用户可以写入该文件夹"},
        {"a file has its name",
         [](const fs::path& runtime) { std::ofstream(runtime / "drafteon-mutex") << "x"; },
         "该名称已被一个文件占用，它不是文件夹"},
        {"another user's",
         [](const fs::path& runtime) {
             fs::create_directories(runtime / "drafteon-mutex");
             EXPECT_EQ(::chown((runtime / "drafteon-mutex").c_str(), 4321, 4321), 0);
         },
         "该文件夹属于其他用户"},
        {"it cannot be made",
         [](const fs::path& runtime) {
             // Puts a file in place of the runtime folder, so creating the lock folder inside it
             // fails even for the superuser, whom missing permissions would not stop.
             fs::remove_all(runtime);
             std::ofstream(runtime) << "a file where the runtime folder should be";
         },
         "无法创建该文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && ::geteuid() != 0)
            continue; // only the superuser gives a folder away
        TearDown();
        SetUp();
        install("2014", "zh-CN", "Host");
        // Spoils the folder after the host was registered, so a host is there to be started and
        // the lock folder is what prevents it.
        c.spoil(mRoot / "run");
        CVkOrvelleRunDlg run;
        FakeHost host;
        host.attach(run);
        run.startUp();
        const std::string folder = (mRoot / "run" / "drafteon-mutex").string();
        // The message names the full path and the reason for this case, so the four causes can be
        // told apart from each other and from the refusal shown while another launcher is at work.
        EXPECT_EQ(mMessages,
                  std::vector<std::string>{
                      "评分软件无法使用它的锁文件夹：\n" + folder + "\n原因：" + c.reason +
                      "。\n请删除该文件夹或改正它的权限（只允许本人写入）后再运行评分软件！"});
        EXPECT_EQ(mCaptions, std::vector<std::string>{"VkOrvelleRun"});
        EXPECT_TRUE(host.sent.empty());
        // Nullopt, not an empty string: the current profile must not have been written at all,
        // since the lock is checked before the first change to the profile.
        EXPECT_FALSE(userString(kProfiles, nullptr).has_value());
    }
}

} // namespace
