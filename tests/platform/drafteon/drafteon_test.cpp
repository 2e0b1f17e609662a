// The host program run as users and the launcher run it: scripts on real drawings, the
// start-up auto-load entry, and commands from another process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>

#include "platform/db/DnDbDatabase.h"
#include "platform/host/dnMainWnd.h"
#include "platform/host/dnrxBuildStamp.h"
#include "platform/win/windows.h"

namespace {

// Starts the host program as a child process, feeds it a script or window messages, and checks its
// exit status and printed text. The fixture gives each test a temporary directory that holds the
// script, the saved drawings and the key store. The store's location is passed in the environment,
// so registry values written by the test process are seen by the host started after it. The
// program, the plug-ins and the test data are found through paths set by the build.
const QString kProgram = DRAFTEON_PROGRAM;
const QString kPlugin = HOST_TEST_PLUGIN;
const QString kOtherBuildPlugin = HOST_OTHER_BUILD_PLUGIN;
const QString kData = HOST_TEST_DATA;

struct ProgramRun {
    // Stays -1 unless the program ended by itself, so a crash or a timeout cannot be taken for one
    // of its own exit codes.
    int status = -1;
    QString out, err;
};

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process. It keeps a reference to argc and uses argv
        // for its whole life, so these are static and not locals that end with this function.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "drafteon_tests";
            static char* argv[] = {arg0, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // Each test has its own key store.
        qputenv("DRAFTEON_REGISTRY_DIR", mDir.filePath("registry").toUtf8());
    }
    QString path(const QString& name) { return mDir.filePath(name); }

    ProgramRun runScript(const QStringList& lines, const QStringList& extra = {}) {
        QString script = path("run.scr");
        QFile f(script);
        // WriteOnly empties an existing file, so a second script in the same test replaces the
        // first one completely.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n').toUtf8() + "\n");
        // Closing flushes the buffered text to disk; the child process might otherwise read an
        // incomplete script.
        f.close();
        return runProgram(QStringList{"--headless", "--script", script} + extra);
    }
    ProgramRun runProgram(const QStringList& args) {
        QProcess p;
        p.start(kProgram, args);
        ProgramRun r;
        // A host that hangs is killed after 60 seconds. The second wait lets Qt take note of the
        // end, after which the exit status is no longer normal and the result is -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir mDir;
};

TEST_F(ProgramTest, ScriptOpensListsAndSavesARealDrawing) {
    QString out = path("copy of plate.dxf");
    // The file name contains blanks and stands on a line of its own as the answer to the SAVEAS
    // prompt, so the line has to be taken whole.
    ProgramRun r = runScript({"OPEN " + kData + "/plate.dxf", "LIST", "SAVEAS", out});
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(
        "35\tCIRCLE\tHOLES\t3\t15.000000,15.000000,0.000000\t35.000000,35.000000,0.000000\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("6 entities\n"));
    // The saved file is first read with the library in this process, which checks it independently
    // of the program that wrote it.
    DnDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfFile(out.toUtf8().constData()), Dn::eOk);
    // The saved drawing lists the same entities.
    ProgramRun again = runScript({"OPEN " + out, "LIST"});
    EXPECT_EQ(again.status, 0);
    // Both sides start after the first "LIST" line. The first run goes on with SAVEAS, so its text
    // is cut at that command's echo; the second run ends with the listing.
    EXPECT_EQ(again.out.section("LIST\n", 1),
              r.out.section("LIST\n", 1).section("命令: SAVEAS", 0, 0));
}

TEST_F(ProgramTest, FailuresGiveAMessageAndANonZeroStatus) {
    struct Case {
        QStringList script;
        int status;
        const char* message;
    } cases[] = {
        {{"NOSUCHCOMMAND"}, 1, "Unknown command \"NOSUCHCOMMAND\""},
        {{"OPEN " + kData + "/broken.dxf"}, 1, "Cannot open the drawing"},
        {{"OPEN " + kData + "/missing.dxf"}, 1, "Cannot open the drawing"},
        {{"OPEN " + kData + "/plate.dxf", "SAVEAS", "/tmp/plate.dwg"}, 1, "saved as DXF files"},
        // A command whose prompts find no answers left is cancelled and counts as a failure.
        {{"OPEN"}, 1, "*取消*"},
    };
    for (const Case& c : cases) {
        ProgramRun r = runScript(c.script);
        EXPECT_EQ(r.status, c.status) << c.script.join(" | ").toStdString();
        EXPECT_TRUE(r.out.contains(c.message)) << r.out.toStdString();
    }
    // Status 1 stands for a script that ran and failed. A script file that does not exist gives 3,
    // and an unknown option or one without its value gives 2.
    EXPECT_EQ(runProgram({"--headless", "--script", path("none.scr")}).status, 3);
    EXPECT_EQ(runProgram({"--headless", "--bogus"}).status, 2);
    EXPECT_EQ(runProgram({"--headless", "--script"}).status, 2);
}

// The start-up auto-load entry a launcher writes: the module and its load controls.
void SetAutoLoad(const QString& module, DWORD ctrls) {
    HKEY key = nullptr;
    // RegCreateKeyEx opens the key if it is there already, so a later call in the same test
    // overwrites both values.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER,
                             "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN\\Applications\\HostTest", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    QByteArray loader = module.toUtf8();
    RegSetValueEx(key, "LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ctrls),
                  sizeof ctrls);
    RegSetValueEx(key, "LOADER", 0, REG_SZ, reinterpret_cast<const BYTE*>(loader.constData()),
                  DWORD(loader.size() + 1));
    RegCloseKey(key);
}

TEST_F(ProgramTest, AutoLoadEntryAndLoadOptionLoadThePlugin) {
    // Load control 2 asks for loading at start-up and 0 does not. The script's TPING command
    // exists only once the plug-in is loaded, so its status tells the two apart.
    SetAutoLoad(kPlugin, 2);
    ProgramRun r = runScript({"TPING"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("pong 1"));

    // An entry that does not ask for a load at start-up, and the --load option instead.
    SetAutoLoad(kPlugin, 0);
    EXPECT_EQ(runScript({"TPING"}).status, 1);
    EXPECT_EQ(runScript({"TPING"}, {"--load", kPlugin}).status, 0);
    // "@" lines answer the modals of the command before them; without one the default is taken.
    ProgramRun modal = runScript({"TMODAL", "@no", "TMODAL"}, {"--load", kPlugin});
    EXPECT_EQ(modal.status, 0);
    EXPECT_TRUE(modal.out.contains("Message \"Test - Question\": Proceed? -> No\n"))
        << modal.out.toStdString();
    EXPECT_TRUE(modal.out.contains("Message \"Test - Question\": Proceed? -> Yes\n"));
    // A drawing is no loadable module, so the run has to fail although the file exists.
    EXPECT_EQ(runScript({"TPING"}, {"--load", kData + "/plate.dxf"}).status, 1);
}

// A plug-in of another build, as an earlier folder's launcher names it in the auto-load entry
// or as given to --load, is refused with a message naming both builds; the host goes on
// without it, and its commands are unknown.
TEST_F(ProgramTest, APluginOfAnotherBuildIsRefusedNamingBothBuilds) {
    // The whole message is compared, including the folder of the program and the "OK" that a
    // headless run answers. The platform's build identity comes from the header this test was
    // compiled with, so the test and the program must come from the same build.
    const QString shown =
        QString::fromUtf8("Message \"插件与平台不是同一构建\": 没有加载插件“") + kOtherBuildPlugin +
        QString::fromUtf8("”：它与平台不是同一次构建的。\n"
                          "插件的构建：2000-01-01 0123456789ab\n平台的构建：") +
        DNRX_BUILD_IDENTITY + QString::fromUtf8("\n请使用与平台一同安装的插件（在 ") +
        QFileInfo(kProgram).absolutePath() + QString::fromUtf8(" 中）。 -> OK\n");
    for (const bool autoLoad : {true, false}) {
        SCOPED_TRACE(autoLoad ? "auto-load entry" : "--load");
        // The key store lasts through both passes, so the second one sets the control to 0; the
        // entry left by the first pass would otherwise load the plug-in as well.
        SetAutoLoad(kOtherBuildPlugin, autoLoad ? 2 : 0);
        ProgramRun r = runScript({"TPING"}, autoLoad ? QStringList{}
                                                     : QStringList{"--load", kOtherBuildPlugin});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.contains(shown)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Unknown command \"TPING\"")) << r.out.toStdString();
    }
}

TEST_F(ProgramTest, AnotherProcessSendsCommandsToTheRunningHost) {
    QProcess host;
    // No script is given, so the host keeps running and waits for commands until it is told to
    // quit.
    host.start(kProgram, {"--headless", "--load", kPlugin});
    ASSERT_TRUE(host.waitForStarted(10000));
    // On this platform layer the process id serves as the handle of the host's main window, so
    // another process needs no window search.
    HWND main = reinterpret_cast<HWND>(intptr_t(host.processId()));
    QElapsedTimer t;
    t.start();
    // A started process does not have its window yet. The loop polls every 50 ms for up to 30
    // seconds and gives up early if the host has ended.
    while (!IsWindow(main) && t.elapsed() < 30000 && host.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(IsWindow(main));
    for (const char* text : {"TPING ", "QUIT "}) {
        // The length counts the terminating null. The cast is needed because lpData is not a
        // pointer to const.
        COPYDATASTRUCT cds{1, DWORD(strlen(text) + 1), const_cast<char*>(text)};
        // SendMessage returns after the receiver has handled the message, so TPING is accepted
        // before QUIT is sent. A result of 1 means the host took the text.
        EXPECT_EQ(SendMessage(main, WM_COPYDATA, WPARAM(main), LPARAM(&cds)), 1) << text;
    }
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(host.readAllStandardOutput()).contains("pong 1"));
}

} // namespace
