// The host with a small plug-in loaded in-process: commands, reactors, documents, system
// variables, input, modals and window messages.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "platform/db/DnCmColor.h"
#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnDbEntity.h"
#include "platform/host/DnEditor.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/host/dnMainWnd.h"
#include "platform/host/dnrxBuildStamp.h"
#include "platform/host/drafteon.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"
#include "tests/ScratchFolder.h"

#include <QTimer>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The path is both what loadPlugin is given and what the dlopen probes below ask for, so a test
// can tell whether this very module is mapped.
const std::string kPlugin = HOST_TEST_PLUGIN;

// What the tests write goes to one folder of the process's own, removed at exit.
const std::string& scratch() {
    // The folder is made at the first call and removed when the process's static objects are
    // destroyed. A child process that leaves through _exit skips that step, so it cannot take the
    // folder away from its parent.
    static const ScratchFolder folder("host_tests");
    return folder.path;
}
const std::string kData = HOST_TEST_DATA;

// Reads the log through the module's exported function instead of linking to it, so the test
// program itself never keeps the plug-in loaded. A module that is not mapped gives "<not loaded>",
// and one without the export gives an empty log.
std::string pluginLog() {
    // RTLD_NOLOAD yields a handle only when the module is already mapped, but that handle still
    // counts as a reference. The dlclose below gives it back; without it the module would stay
    // mapped after unloadPlugin, and the checks that expect a null probe would fail.
    void* h = dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return "<not loaded>";
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(h, "hostTestLog"));
    // The text is copied into a string before the handle is released, so the result does not point
    // into the module.
    std::string log = fn ? fn() : "";
    dlclose(h);
    return log;
}

// Empties the log through the module's own export, with the same borrowed handle as pluginLog. It
// does nothing when the plug-in is not loaded, so it may be called at any time.
void clearPluginLog() {
    void* h = dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return;
    if (auto fn = reinterpret_cast<void (*)()>(dlsym(h, "hostTestClear")))
        fn();
    dlclose(h);
}

// The newline that ends the text adds no empty last entry: "a\nb\n" gives two lines. An empty line
// in the middle is kept, so indexes match the log's own lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Handles and DXF names of a drawing's model-space entities, in order.
std::vector<std::pair<std::string, std::string>> entitiesOf(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    // The file is read into a database of its own, apart from the documents open in the host, so
    // the host's state is neither used nor changed.
    DnDbDatabase db(false, true);
    // A drawing that cannot be read gives an empty list, not a failure. Callers that index the
    // result must check its size first.
    if (db.readDxfFile(path.c_str()) != Dn::eOk)
        return out;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return out;
    DnDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; it && !it->done(); it->step()) {
        DnDbEntity* e = nullptr;
        // An entity that will not open is left out, and the loop's step still moves past it.
        if (it->getEntity(e, DnDb::kForRead) != Dn::eOk)
            continue;
        out.emplace_back(e->objectId().handle().toText(), e->isA()->dxfName());
        e->close();
    }
    delete it;
    ms->close();
    return out;
}

// Gives each test a freshly started host with the plug-in loaded, and shuts it down afterwards.
// The tests drive it through run() and open(), then compare the plug-in's log, the host's
// transcript and the display state with what they expect.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        DnHostOptions o;
        o.headless = true;
        // A failed ASSERT here skips the test's body, but TearDown still runs, so shutdown is also
        // called after a start that did not succeed.
        ASSERT_TRUE(DnHost::init(o));
        std::string error;
        ASSERT_TRUE(DnHost::loadPlugin(kPlugin, &error)) << error;
        // Whatever starting and loading wrote is dropped from both records, so a test sees only
        // what it causes itself.
        clearPluginLog();
        DnHost::clearTranscript();
    }
    void TearDown() override { DnHost::shutdown(); }

    // Runs one command line with answers for its prompts; returns the plug-in's log.
    std::string run(const std::string& command, const std::vector<std::string>& answers = {},
                    bool* ok = nullptr) {
        // Clearing first means the returned log belongs to this command alone, including any text
        // it queued that runs before runCommandLine returns.
        clearPluginLog();
        // The answers must be waiting before the command starts, because its prompts are met
        // inside runCommandLine.
        DnHost::queueAnswers(answers);
        bool r = DnHost::runCommandLine(command + "\n");
        if (ok)
            *ok = r;
        // Answers the command did not ask for are thrown away here; left in the queue they would
        // reach the next command.
        DnHost::clearAnswers();
        return pluginLog();
    }
    // Opens a drawing of the test data as a typed command. The ASSERT returns only from this
    // helper, so after a failed open the calling test goes on and fails at its later checks.
    void open(const std::string& name) {
        ASSERT_TRUE(DnHost::runCommandLine("OPEN " + kData + "/" + name + "\n"))
            << DnHost::transcript();
    }
};

// All cases run in one host, in order. The last TPING repeats an earlier case to show that an
// unknown command, a throw and a failed write leave the host able to run the next command.
TEST_F(HostTest, TypedCommandsRunByNameInAnyCase) {
    struct Case {
        const char* typed;
        const char* log;
        bool ok;
    } cases[] = {
        {"tping", "start TPING\nTPING\nended TPING\n", true},
        {"TPing TPING ", "start TPING\nTPING\nended TPING\nstart TPING\nTPING\nended TPING\n",
         true},
        {"NOSUCH", "", false},
        {"TTHROW", "start TTHROW\nfailed TTHROW\n", false},
        // It ran to its end, yet what it had to write is missing.
        {"TFAILWRITE", "start TFAILWRITE\nTFAILWRITE\nended TFAILWRITE\n", false},
        {"TPING", "start TPING\nTPING\nended TPING\n", true},
    };
    // Failures are counted as a difference from here. NOSUCH, TTHROW and TFAILWRITE add one each,
    // which makes the 3 checked at the end.
    const int failuresBefore = DnHost::failureCount();
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(run(c.typed, {}, &ok), c.log) << c.typed;
        EXPECT_EQ(ok, c.ok) << c.typed;
    }
    EXPECT_NE(DnHost::transcript().find("Unknown command \"NOSUCH\""), std::string::npos);
    EXPECT_EQ(DnHost::failureCount() - failuresBefore, 3);
}

// A reactor that throws where it is told of a command (as one that cannot have its memory does)
// fails that command alone, with its message: every other reactor still hears of its start and
// its end, the frame goes, and the next command runs as usual.
TEST_F(HostTest, AThrowWhileACommandIsToldFailsThatCommandAlone) {
    // A reactor that throws at one chosen notification. With `at` empty it matches no stage and
    // stays quiet, so one registered object serves both the failing run and the normal run after
    // it.
    struct Throwing : DnEditorReactor {
        std::string at;
        void commandWillStart(const char*) override { maybe("start"); }
        void commandEnded(const char*) override { maybe("ended"); }
        void commandFailed(const char*) override { maybe("failed"); }
        void maybe(const char* where) {
            if (at == where)
                throw std::bad_alloc();
        }
    } throwing;
    auto* editor = static_cast<DnEditor*>(dnrxSysRegistry()->at(DNED_EDITOR_OBJ));
    editor->addReactor(&throwing);
    // Throwing at "start" keeps the command's body from running, so the log has no TPING line and
    // ends in "failed". Throwing at "ended" comes after the body, so the log looks normal and only
    // the result, the count and the message show the failure. For TNEST both the inner TPING and
    // TNEST itself meet the throw at their end, hence 2.
    const struct {
        const char* at;
        const char* command;
        const char* log; // the plug-in's reactor and command
        int failures;    // a nested command fails on its own too
    } kCases[] = {
        {"start", "TPING", "start TPING\nfailed TPING\n", 1},
        {"ended", "TPING", "start TPING\nTPING\nended TPING\n", 1},
        {"failed", "TTHROW", "start TTHROW\nfailed TTHROW\n", 1},
        {"ended", "TNEST",
         "start TNEST\nTNEST in\nstart TPING\nTPING\nended TPING\nTNEST out\nended TNEST\n", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.command) + " throwing at " + c.at);
        throwing.at = c.at;
        DnHost::clearTranscript();
        const int failures = DnHost::failureCount();
        // It starts as true so that the EXPECT_FALSE below proves the run reported a failure.
        bool ok = true;
        EXPECT_EQ(run(c.command, {}, &ok), c.log);
        EXPECT_FALSE(ok);
        EXPECT_EQ(DnHost::failureCount(), failures + c.failures);
        EXPECT_NE(DnHost::transcript().find(std::string("Command \"") + c.command +
                                            "\" failed with an exception."),
                  std::string::npos)
            << DnHost::transcript();
        // The throw must not leave the command marked as running, or the host would take the next
        // line as input to it.
        EXPECT_FALSE(DnHost::isCommandActive());
        // With the reactor silenced, a plain TPING must succeed in the same host.
        throwing.at.clear();
        EXPECT_EQ(run("TPING", {}, &ok), "start TPING\nTPING\nended TPING\n");
        EXPECT_TRUE(ok);
    }
    // The reactor is a local, while the host lives until TearDown, so it has to be taken off
    // before the test returns. The checks above are EXPECTs, which do not return early; an ASSERT
    // among them could skip this line and leave the editor with a dangling pointer.
    editor->removeReactor(&throwing);
}

// The inner command's whole start and end must fall between the outer command's two own lines, and
// the outer "ended" comes last.
TEST_F(HostTest, NestedCommandsNotifyInsideOut) {
    EXPECT_EQ(run("TNEST"),
              "start TNEST\nTNEST in\nstart TPING\nTPING\nended TPING\nTNEST out\nended TNEST\n");
    // The host's own commands notify too.
    open("plate.dxf");
    // run() clears the log first, so the notifications from opening the drawing do not appear in
    // the expected text.
    EXPECT_EQ(run("ZOOM", {"E"}), "start ZOOM\nended ZOOM\n");
}

// The message is answered with 1 while TSEND is still running, yet TPING starts only after "ended
// TSEND": text sent from inside a command is queued. The queue is emptied before runCommandLine
// returns, which is why run() already sees it.
TEST_F(HostTest, CopyDataFromInsideACommandRunsAfterIt) {
    EXPECT_EQ(run("TSEND"),
              "start TSEND\nTSEND sent 1\nended TSEND\nstart TPING\nTPING\nended TPING\n");
}

TEST_F(HostTest, CopyDataFromOutsideRunsWhenTheLoopTakesIt) {
    const char text[] = "TPING ";
    // The size counts the terminating zero, so the 6 characters of "TPING " are sent as 7 bytes.
    // The blank at the end acts as Enter and completes the command.
    COPYDATASTRUCT cds{1, DWORD(sizeof text), const_cast<char*>(text)};
    HWND main = dqsw_dftnMainWnd();
    ASSERT_GT(reinterpret_cast<intptr_t>(main), 0);
    EXPECT_EQ(SendMessage(main, WM_COPYDATA, WPARAM(main), LPARAM(&cds)), 1);
    // The same structure under another message number is not taken: the answer is 0 and, as the
    // final log shows, no second TPING is queued.
    EXPECT_EQ(SendMessage(main, WM_USER, 0, LPARAM(&cds)), 0);
    // Accepting the message must not run it. The command appears only once runPending works
    // through the queue.
    EXPECT_EQ(pluginLog(), "");
    DnHost::runPending();
    EXPECT_EQ(pluginLog(), "start TPING\nTPING\nended TPING\n");
}

// A line is a command when none is running and otherwise answers the prompt that is waiting. So
// "3,4" goes to TPOINT as 3,4,0, and "with blanks" reaches TSTRING whole, blanks included.
TEST_F(HostTest, ScriptLinesAreCommandsAndAnswers) {
    std::string path = scratch() + "/host_script.scr";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before loadScript reads it.
    std::ofstream(path) << "TPING\nTPOINT\n3,4\nTSTRING\nwith blanks\n";
    ASSERT_TRUE(DnHost::loadScript(path, nullptr));
    EXPECT_TRUE(DnHost::runPending());
    EXPECT_EQ(pluginLog(),
              "start TPING\nTPING\nended TPING\nstart TPOINT\npoint 5100 3,4,0\nended TPOINT\n"
              "start TSTRING\nstring 5100 [with blanks]\nended TSTRING\n");
    std::string error;
    EXPECT_FALSE(DnHost::loadScript(scratch() + "/missing.scr", &error));
    EXPECT_FALSE(error.empty());
}

// Each case answers one prompting command and checks the three lines it logs: start, the input's
// result and the end.
TEST_F(HostTest, EveryInputKindIsAnsweredOrCancelled) {
    // In the results 5100 goes with a value, 5000 with a bare Enter and -5002 with a cancel, and
    // running out of answers counts as a cancel. An answer that does not fit is asked again: TINT
    // refuses 4.5 and takes -7. Enter is a valid empty string for TSTRING. Keywords match by their
    // capitals in either case, so "FI" gives FIxuprule and "f" gives Findentity.
    struct Case {
        const char* command;
        std::vector<std::string> answers;
        const char* result; // the plug-in's line for the input
        const char* end;    // ended or cancelled
    } cases[] = {
        {"TPOINT", {"1,2"}, "point 5100 1,2,0", "ended"},
        {"TPOINT", {"1,2,3"}, "point 5100 1,2,3", "ended"},
        {"TPOINT", {"x,y", "5,6"}, "point 5100 5,6,0", "ended"},
        {"TPOINT", {""}, "point 5000 ", "ended"},
        {"TPOINT", {"^C"}, "point -5002 ", "cancelled"},
        {"TPOINT", {}, "point -5002 ", "cancelled"},
        {"TSTRING", {"hello world"}, "string 5100 [hello world]", "ended"},
        {"TSTRING", {""}, "string 5100 []", "ended"},
        {"TINT", {"42"}, "int 5100 42", "ended"},
        {"TINT", {"4.5", "-7"}, "int 5100 -7", "ended"},
        {"TINT", {""}, "int 5000 -1", "ended"},
        {"TREAL", {"2.5"}, "real 5100 2.5", "ended"},
        {"TKWORD", {"FI"}, "kword 5100 [FIxuprule]", "ended"},
        {"TKWORD", {"f"}, "kword 5100 [Findentity]", "ended"},
        {"TKWORD", {"zz", "samplename"}, "kword 5100 [Samplename]", "ended"},
        {"TKWORD", {""}, "kword 5000 []", "ended"},
        {"TKWORD", {"^C"}, "kword -5002 []", "cancelled"},
        {"TJIG", {"0,0", "10,5"}, "jig 0 10,5,0", "ended"},
        {"TJIG", {"10,5", "0,0"}, "jig 0 0,0,0", "ended"},
        {"TJIG", {"0,0", ""}, "jig -5 ", "ended"},
        {"TJIG", {"0,0", "^C"}, "jig -4 ", "cancelled"},
        {"TJIG", {"^C"}, "jig base -5002", "cancelled"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> l = lines(run(c.command, c.answers));
        // Exactly three lines are needed before l[1] and l[2] may be read, and ASSERT stops the
        // test otherwise.
        ASSERT_EQ(l.size(), 3u) << c.command;
        // One case has no answers at all, so the message must not read answers[0] without this
        // test.
        EXPECT_EQ(l[1], c.result) << c.command << " " << (c.answers.empty() ? "" : c.answers[0]);
        EXPECT_EQ(l[2], std::string(c.end) + " " + c.command);
    }
    // The jig's outline was shown and never added to a drawing.
    EXPECT_GE(DnHost::display().jigTransientShown, 2);
    EXPECT_EQ(run("TJIG", {"0,0", "1,1"}).find("in-db"), std::string::npos);
}

// The expected handles come from reading the same file separately, which works because a drawing
// file stores its entities' handles and the host keeps them.
TEST_F(HostTest, SelectionsByWindowCrossingHandleAndPick) {
    open("plate.dxf");
    auto ents = entitiesOf(kData + "/plate.dxf");
    // The indexes used below rely on this count and on the file's order: four entities first, then
    // the circle at index 4.
    ASSERT_EQ(ents.size(), 6u);
    std::string lines4, circle1 = ents[4].first, all;
    // Each handle is put in with a blank before it, so the list can follow directly after "len
    // 5100" in the expected line.
    for (auto& e : ents)
        all += " " + e.first;
    for (int i = 0; i < 4; ++i)
        lines4 += " " + ents[size_t(i)].first;
    // The last empty answer is the Enter that ends a selection. The plate measures 100 by 50, so
    // the window from -1,-1 to 101,51 holds everything, while the one from 14,14 to 36,36 holds
    // just the circle. The crossing box over x from -1 to 1 meets entities 0, 2 and 3, but not 1.
    // Typed handles keep the order they were typed in, and an unknown handle selects nothing,
    // which gives -5001.
    struct Case {
        const char* command;
        std::vector<std::string> answers;
        std::string result;
    } cases[] = {
        {"TSELECT", {"W", "-1,-1", "101,51", ""}, "select 5100 len 5100" + all},
        // Window takes what lies inside; crossing also what the box meets.
        {"TSELECT", {"W", "14,14", "36,36", ""}, "select 5100 len 5100 " + circle1},
        {"TSELECT",
         {"C", "-1,-1", "1,51", ""},
         "select 5100 len 5100 " + ents[1 - 1].first + " " + ents[2].first + " " + ents[3].first},
        {"TSELECT",
         {circle1 + " " + ents[0].first, ""},
         "select 5100 len 5100 " + circle1 + " " + ents[0].first},
        {"TSELECT", {"FFFFF", ""}, "select 5100 len -5001"},
        {"TSELECT", {""}, "select 5100 len -5001"},
        {"TSELECT", {"W", "^C"}, "select -5002 len -5002"},
        {"TSINGLE", {circle1}, "single 5100 len 5100 " + circle1},
        {"TPICK", {circle1}, "pick 5100 " + circle1},
        {"TPICK", {"FFFFF", ""}, "pick -5001 -"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> l = lines(run(c.command, c.answers));
        // At least a start line and a result line must be there before l[1] is read.
        ASSERT_GE(l.size(), 2u) << c.command;
        EXPECT_EQ(l[1], c.result) << c.command << " " << c.answers[0];
    }
    (void)lines4;
}

// Each expected text is searched as one unbroken block, so it checks the order too: the opening
// begins and ends, message 3 follows, and the activation comes last.
TEST_F(HostTest, OpeningDrawingsNotifiesAndSendsMessage3) {
    clearPluginLog();
    open("plate.dxf");
    open("frame.dxf");
    std::string log = pluginLog();
    for (const char* expected :
         {"open-begin plate.dxf\nopen-ended plate.dxf\nmsg3 plate.dxf\nactivated plate.dxf\n",
          "open-begin frame.dxf\nopen-ended frame.dxf\nmsg3 frame.dxf\nactivated frame.dxf\n"})
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    DnApDocManager* dm = dnDocManagerPtr();
    EXPECT_EQ(dm->documentCount(), 2);
    // The drawing opened last is the current one.
    EXPECT_EQ(std::string(dm->curDocument()->fileName()), kData + "/frame.dxf");

    // "ended CLOSE" stands before "close-start": the document is closed after the command has
    // finished, and the other drawing then becomes current.
    EXPECT_EQ(run("CLOSE"),
              "start CLOSE\nended CLOSE\nclose-start\nmsg4 frame.dxf\nactivated plate.dxf\n");
    EXPECT_EQ(dm->documentCount(), 1);

    // An unreadable drawing: a message, no document, no message 3.
    bool ok = true;
    // The failed open is checked from each side: the result is false, no message 3 is sent, the
    // count of documents stays at 1 and the reason is in the transcript.
    std::string broken = run("OPEN " + kData + "/broken.dxf", {}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(broken.find("msg3"), std::string::npos);
    EXPECT_EQ(dm->documentCount(), 1);
    EXPECT_NE(DnHost::transcript().find("Cannot open the drawing"), std::string::npos);
}

// Both commands open a drawing and then log which one is current. TOPENDOC still reports
// plate.dxf, because its open waits until the command has ended; TOPEN reports the new drawing,
// because its open is complete before the call returns.
TEST_F(HostTest, DocumentCommandsOpenAfterTheyEndSessionCommandsAtOnce) {
    open("plate.dxf");
    std::string frame = kData + "/frame.dxf";
    std::string doc = run("TOPENDOC", {frame});
    EXPECT_NE(doc.find("start TOPENDOC\ntopen ok current plate.dxf\nended TOPENDOC\n"),
              std::string::npos)
        << doc;
    // The waiting open has been carried out by the time run() returns, so its message 3 is in the
    // same log.
    EXPECT_NE(doc.find("msg3 frame.dxf"), std::string::npos);
    std::string session = run("TOPEN", {kData + "/plate.dxf"});
    EXPECT_NE(session.find(
                  "msg3 plate.dxf\nactivated plate.dxf\ntopen ok current plate.dxf\nended TOPEN"),
              std::string::npos)
        << session;
    // plate.dxf was opened twice and counts twice: opening a file that is already open makes
    // another document.
    EXPECT_EQ(dnDocManagerPtr()->documentCount(), 3);
}

// Checks variables as the plug-in command, the direct calls and SETVAR see them, and that each
// attempt to write one reaches the plug-in's reactor, also when the write is refused.
TEST_F(HostTest, SystemVariablesReadWriteAndNotify) {
    EXPECT_EQ(
        run("TVAR"),
        "start TVAR\nSAVETIME 5100 type 5003 value 10\nvar SAVETIME ok\nset 5100\nended TVAR\n");
    DnResBuf rb;
    // The name is in lower case on purpose: lookup ignores case. The value read is the one TVAR
    // set a moment ago, no longer the 10 it found.
    ASSERT_EQ(dnedGetVar("savetime", &rb), kDnRtNorm);
    EXPECT_EQ(rb.resval.rint, 0);

    open("plate.dxf");
    // Opening the drawing logged its own lines; they are dropped so that the log can be compared
    // as a whole with the "var" lines collected below.
    clearPluginLog();
    // Builds a value with its type code set, since the type code tells which member of resval
    // counts.
    auto shortValue = [](int v) {
        DnResBuf b;
        b.restype = kDnRtShort;
        b.resval.rint = int16_t(v);
        return b;
    };
    // A leading "$" is accepted and dropped. FILEDIA takes 0 but refuses 5, DWGNAME cannot be
    // written, and an unknown name is refused as well.
    struct Case {
        const char* name;
        DnResBuf value;
        int result;
    } cases[] = {
        {"$LUNITS", shortValue(4), kDnRtNorm},     {"FILEDIA", shortValue(0), kDnRtNorm},
        {"FILEDIA", shortValue(5), kDnRtReject},   {"DWGNAME", shortValue(1), kDnRtReject},
        {"NOSUCHVAR", shortValue(1), kDnRtReject},
    };
    std::string expectedLog;
    for (Case& c : cases) {
        EXPECT_EQ(dnedSetVar(c.name, &c.value), c.result) << c.name;
        // The reactor is told the name without its "$", so "$LUNITS" is expected as "var LUNITS
        // ok".
        std::string bare = c.name[0] == '$' ? c.name + 1 : c.name;
        expectedLog += "var " + bare + (c.result == kDnRtNorm ? " ok\n" : " refused\n");
    }
    EXPECT_EQ(pluginLog(), expectedLog);
    ASSERT_EQ(dnedGetVar("LUNITS", &rb), kDnRtNorm);
    EXPECT_EQ(rb.restype, kDnRtShort);
    EXPECT_EQ(rb.resval.rint, 4);
    ASSERT_EQ(dnedGetVar("DWGNAME", &rb), kDnRtNorm);
    EXPECT_STREQ(rb.resval.rstring, "plate.dxf");
    // rb is a local that holds a string from the read of DWGNAME, so its contents are released
    // here before it is used again.
    dnResBufRelease(rb);

    // The command form.
    EXPECT_EQ(run("SETVAR", {"CMDECHO", "0"}), "start SETVAR\nvar CMDECHO ok\nended SETVAR\n");
    ASSERT_EQ(dnedGetVar("CMDECHO", &rb), kDnRtNorm);
    EXPECT_EQ(rb.resval.rint, 0);
}

// The plug-in logs the button the modal returned: 7 for No and 6 for Yes, as the transcript lines
// at the end confirm.
TEST_F(HostTest, ModalsAnsweredFromTestsAndScripts) {
    DqModal::Answer no;
    no.button = DqModal::kNo;
    // The answer has to be queued before the command runs, because the modal takes it as soon as
    // it is shown.
    DqModal::queueAnswer(no);
    EXPECT_EQ(lines(run("TMODAL"))[1], "modal 7");
    // A script line after the command answers the modal the command shows.
    clearPluginLog();
    // No command is running when these lines are taken, so the first one starts a command and
    // "@no" goes to its modal. The second TMODAL has no such line after it and gets Yes.
    DnHost::queueAnswers({"TMODAL", "@no", "TMODAL"});
    DnHost::runPending();
    EXPECT_EQ(pluginLog(),
              "start TMODAL\nmodal 7\nended TMODAL\nstart TMODAL\nmodal 6\nended TMODAL\n");
    EXPECT_NE(DnHost::transcript().find("Message \"Test - Question\": Proceed? -> No"),
              std::string::npos);
    EXPECT_NE(DnHost::transcript().find("Message \"Test - Question\": Proceed? -> Yes"),
              std::string::npos);
}

// Without a window, the host records what would be shown. The test reads that record after
// temporary vectors, highlights and zooms.
TEST_F(HostTest, DisplayKeepsVectorsHighlightsAndViews) {
    open("plate.dxf");
    const double a[3] = {0, 0, 0}, b[3] = {10, 10, 0};
    ASSERT_EQ(dnedGrDraw(a, b, 180, 0), kDnRtNorm);
    ASSERT_EQ(dnedGrDraw(b, a, 60, 0), kDnRtNorm);
    EXPECT_EQ(DnHost::display().vectors.size(), 2u);
    // The vectors are kept in drawing order with the colour they were given, so the second one has
    // 60.
    EXPECT_EQ(DnHost::display().vectors[1].color, 60);
    // A redraw of the whole view in mode 1 removes the temporary vectors.
    ASSERT_EQ(dnedRedraw(nullptr, 1), kDnRtNorm);
    EXPECT_TRUE(DnHost::display().vectors.empty());

    auto ents = entitiesOf(kData + "/plate.dxf");
    DnDbObjectId id;
    bool ok = false;
    DnDbDatabase* db = dnDocManagerPtr()->curDocument()->database();
    // The handle read from the file is first turned into an object id of the open document and
    // then into the entity name the editor calls take. A name is tied to the open drawing, which
    // the end of this test relies on.
    ASSERT_EQ(db->getObjectId(id, false, DnDbHandle::fromText(ents[4].first, &ok)), Dn::eOk);
    dn_name ent;
    ASSERT_EQ(dnedGetEntityName(ent, id), kDnRtNorm);
    // As the checks show, mode 3 adds the entity to the highlighted list and mode 4 takes it out
    // again.
    EXPECT_EQ(dnedRedraw(ent, 3), kDnRtNorm);
    ASSERT_EQ(DnHost::display().highlighted.size(), 1u);
    EXPECT_EQ(DnHost::display().highlighted[0], id.handle().value());
    EXPECT_EQ(dnedRedraw(ent, 4), kDnRtNorm);
    EXPECT_TRUE(DnHost::display().highlighted.empty());

    // The corners of a window may come in any order: 30,40 and 10,20 give a minimum of 10,20 and a
    // maximum of 30,40. Two points without a keyword work as a window too.
    struct Case {
        std::vector<std::string> answers;
        DnGePoint3d min, max;
    } cases[] = {
        {{"E"}, {0, 0, 0}, {100, 50, 0}},
        {{"W", "30,40", "10,20"}, {10, 20, 0}, {30, 40, 0}},
        {{"5,5", "15,25"}, {5, 5, 0}, {15, 25, 0}},
    };
    for (const Case& c : cases) {
        run("ZOOM", c.answers);
        EXPECT_TRUE(DnHost::display().viewMin.isEqualTo(c.min)) << c.answers[0];
        EXPECT_TRUE(DnHost::display().viewMax.isEqualTo(c.max)) << c.answers[0];
    }
    // A command runs the host's zoom with typed arguments.
    const double lo[3] = {1, 2, 0}, hi[3] = {3, 4, 0};
    // The arguments are pairs of a type code and a value, closed by a 0. Without that 0 the call
    // could not tell where the list ends.
    EXPECT_EQ(dnedCommand(kDnRtText, "zoom", kDnRtText, "w", kDnRtPoint, lo, kDnRtPoint, hi, 0),
              kDnRtNorm);
    EXPECT_TRUE(DnHost::display().viewMax.isEqualTo(DnGePoint3d(3, 4, 0)));
    // The list ends while zoom still waits for its corners, so the command is cancelled, whereas
    // an unknown command name is an error.
    EXPECT_EQ(dnedCommand(kDnRtText, "zoom", kDnRtText, "w", 0), kDnRtCancel);
    EXPECT_EQ(dnedCommand(kDnRtText, "nosuch", 0), kDnRtError);

    // Names of a closed drawing's entities are gone.
    DnHost::runCommandLine("CLOSE\n");
    DnDbObjectId again;
    EXPECT_EQ(dnedGetObjectId(again, ent), kDnRtError);
}

TEST_F(HostTest, FileAndColourDialogsGoThroughTheModalService) {
    // The answer in script form, "@" and a path, is left with the modal service before the dialog
    // is asked for, as the call returns only once it has an answer.
    DqModal::answerFromScriptLine(QString::fromStdString("@" + kData + "/plate.dxf"));
    DnResBuf* rb = nullptr;
    ASSERT_EQ(dnedGetFileNavDialog("Open", "", "dwg", "OpenSampleDialog", 0, &rb), kDnRtNorm);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->restype, kDnRtText);
    EXPECT_EQ(std::string(rb->resval.rstring), kData + "/plate.dxf");
    // One chosen file gives one node. The chain belongs to the caller, who frees it with
    // dnutRelRb.
    EXPECT_EQ(rb->rbnext, nullptr);
    dnutRelRb(rb);
    // No answer is queued now, so the dialog is cancelled. rb still holds the address just freed,
    // so the null check after it shows that the call resets the pointer on a cancel.
    EXPECT_EQ(dnedGetFileNavDialog("Open", "", "dwg", "OpenSampleDialog", 0, &rb), kDnRtCancel);
    EXPECT_EQ(rb, nullptr);
    // With FILEDIA off the command line asks.
    DnHost::runCommandLine("SETVAR FILEDIA 0\n");
    DnHost::queueAnswers({"/tmp/typed.dxf"});
    // Here the path comes from the queued command line answer and is returned as typed; the test
    // never creates such a file.
    ASSERT_EQ(dnedGetFileNavDialog("Open", "", "dwg", "OpenSampleDialog", 0, &rb), kDnRtNorm);
    EXPECT_EQ(std::string(rb->resval.rstring), "/tmp/typed.dxf");
    dnutRelRb(rb);

    DnCmColor c;
    c.setColorIndex(7);
    // A colour that equals an index colour is stored as that index: 255,0,0 becomes index 1.
    // #123456 equals none, so it stays a true colour, with 0x56 as its blue part.
    DqModal::answerFromScriptLine("@255,0,0");
    EXPECT_EQ(dnedSetColorDialogTrueColor(c, false, DnCmColor(), 7), 1);
    EXPECT_TRUE(c.isByACI());
    EXPECT_EQ(c.colorIndex(), 1);
    DqModal::answerFromScriptLine("@#123456");
    EXPECT_EQ(dnedSetColorDialogTrueColor(c, false, DnCmColor(), 7), 1);
    EXPECT_TRUE(c.isByColor());
    EXPECT_EQ(c.blue(), 0x56);
    // With no answer left the dialog is cancelled: the result is 0 and the colour keeps the value
    // from before.
    EXPECT_EQ(dnedSetColorDialogTrueColor(c, false, DnCmColor(), 7), 0);
    EXPECT_EQ(c.blue(), 0x56);
}

// Attaches the same drawing twice, by typed answers and by dnedCommand, then saves and reads the
// file back, so what is checked is what was written and not the host's memory.
TEST_F(HostTest, XrefAttachAddsAReferenceToTheDrawing) {
    open("plate.dxf");
    std::string frame = kData + "/frame.dxf";
    bool ok = false;
    // The answers are the option, the file, the insertion point, the two scales and the rotation,
    // in the order the command asks for them.
    run("-XREF", {"A", frame, "0,0", "1", "1", "0"}, &ok);
    EXPECT_TRUE(ok) << DnHost::transcript();
    // As a command attaches it: typed arguments, FILEDIA off around it.
    const double origin[3] = {0, 0, 0};
    // This second attachment differs only in its scale of 2. It adds another insertion that refers
    // to the same block.
    EXPECT_EQ(dnedCommand(kDnRtText, "-xref", kDnRtText, "a", kDnRtText, frame.c_str(), kDnRtPoint,
                          origin, kDnRtReal, 2.0, kDnRtReal, 2.0, kDnRtAngle, 0.0, 0),
              kDnRtNorm);
    std::string saved = scratch() + "/plate_xref.dxf";
    ASSERT_TRUE(DnHost::runCommandLine("SAVEAS " + saved + "\n"));
    DnDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfFile(saved.c_str()), Dn::eOk);
    DnDbBlockTable* table = nullptr;
    ASSERT_EQ(db.getBlockTable(table, DnDb::kForRead), Dn::eOk);
    DnDbBlockTableRecord* btr = nullptr;
    // The block takes its name from the attached file without folder and extension: frame.dxf
    // gives "frame".
    ASSERT_EQ(table->getAt("frame", btr, DnDb::kForRead), Dn::eOk);
    DnDbObject* begin = nullptr;
    ASSERT_EQ(dnOpenObject(begin, btr->blockBeginId(), DnDb::kForRead), Dn::eOk);
    // In DXF, bit 4 of group 70 marks a block as an external reference and group 1 holds its path.
    // The bit is masked out because other flags may be set beside it.
    EXPECT_EQ(begin->record().getInt(70) & 4, 4);
    EXPECT_EQ(begin->record().getString(1), frame);
    // The objects are closed from the inside out: the block's begin, its record, then the table
    // they were reached through.
    begin->close();
    btr->close();
    table->close();
    auto ents = entitiesOf(saved);
    // The plate's 6 entities plus the two insertions make 8, and new entities go to the end, at
    // indexes 6 and 7.
    ASSERT_EQ(ents.size(), 8u);
    EXPECT_EQ(ents[6].second, "INSERT");
    EXPECT_EQ(ents[7].second, "INSERT");

    // A file that cannot be read as a drawing makes the whole command fail.
    run("-XREF", {"A", kData + "/broken.dxf", "0,0", "1", "1", "0"}, &ok);
    EXPECT_FALSE(ok);
}

// Opening a drawing leaves the count at 0, attaching a reference raises it to 1 and saving takes
// it back to 0.
TEST_F(HostTest, DrawingsCountAsModifiedFromAChangeUntilSaved) {
    HWND main = dqsw_dftnMainWnd();
    open("plate.dxf");
    EXPECT_EQ(dqswModifiedDrawingCount(main), 0);
    bool ok = false;
    run("-XREF", {"A", kData + "/frame.dxf", "0,0", "1", "1", "0"}, &ok);
    ASSERT_TRUE(ok) << DnHost::transcript();
    EXPECT_EQ(dqswModifiedDrawingCount(main), 1);
    std::string saved = testing::TempDir() + "/plate_modified.dxf";
    ASSERT_TRUE(DnHost::runCommandLine("SAVEAS " + saved + "\n"));
    EXPECT_EQ(dqswModifiedDrawingCount(main), 0);
    // This file goes to the general temporary folder and not to scratch(), so the test removes it
    // itself.
    std::remove(saved.c_str());
}

TEST_F(HostTest, UnloadRemovesCommandsAndReactors) {
    ASSERT_TRUE(DnHost::unloadPlugin(kPlugin));
    // The null probe shows that no reference to the module is left, including any from the log
    // helpers.
    EXPECT_EQ(dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_FALSE(DnHost::runCommandLine("TPING\n"));
    // Setting a variable notifies the reactors. If the plug-in's reactor were still registered,
    // the host would call into code that is no longer mapped.
    EXPECT_TRUE(DnHost::runCommandLine("SETVAR FILEDIA 0\n"));
}

// Creates the key when it does not exist yet and writes a string value; a null name writes the
// key's default value. The ASSERT leaves only this helper, not the calling test.
void setString(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    // The length includes the terminating zero, as REG_SZ data is expected to have it.
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(k);
}

// A key that cannot be opened and a value that cannot be read return different marker texts, so a
// failed comparison shows which of the two happened.
std::string readString(HKEY root, const std::string& key, const char* name) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<no key>";
    // The buffer starts as zeros and its last byte is held back from the query, so the text is
    // terminated whatever length was stored.
    char data[8192] = {};
    DWORD type = 0, size = sizeof data - 1;
    LSTATUS st = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    return st == ERROR_SUCCESS ? std::string(data) : "<missing>";
}

// A copy of a module cut short, as an interrupted update leaves it, in the scratch folder.
std::string CutCopy(const std::string& module, uint64_t keep, const std::string& name) {
    // The same name may be used again and again: the old file is removed first, because copy_file
    // fails when its target exists. With `keep` equal to the module's size the result is a whole
    // copy.
    const std::string copy = scratch() + "/" + name;
    std::filesystem::remove(copy);
    std::filesystem::copy_file(module, copy);
    std::filesystem::resize_file(copy, keep);
    return copy;
}

// Mapped as its headers describe it, a module cut short would kill the host at the first touch
// of a page past the file's end; checked whole first, it is refused with a box naming it.
TEST(HostLoad, AModuleCutShortIsRefusedWithABoxBeforeAnythingMapsIt) {
    ASSERT_TRUE(DnHost::init());
    const uint64_t size = std::filesystem::file_size(kPlugin);
    // The fixed cuts run from an empty file to one that lacks a single byte, and the loop adds
    // evenly spaced ones. For a module of 97000 bytes the step is 1000, giving cuts at 1000, 2000
    // and so on up to 96000. The module must have at least 97 bytes, as a step of 0 would never
    // advance.
    std::vector<uint64_t> cuts{0, 3, 64, size * 12 / 100, size / 2, size - 1};
    for (uint64_t step = size / 97, at = step; at < size; at += step)
        cuts.push_back(at);
    for (uint64_t keep : cuts) {
        SCOPED_TRACE(keep);
        const std::string copy = CutCopy(kPlugin, keep, "cut.drx");
        std::string error;
        // The transcript keeps growing over the rounds, so only what was added after this point is
        // searched for the box.
        const size_t before = DnHost::transcript().size();
        EXPECT_FALSE(DnHost::loadPlugin(copy, &error));
        EXPECT_EQ(error, "The plug-in \"" + copy +
                             "\" is incomplete or damaged and was not loaded: install the "
                             "program's whole folder again.");
        const std::string said = DnHost::transcript().substr(before);
        EXPECT_NE(said.find("Message \"插件没有加载\": 插件“" + copy +
                            "”不完整或已损坏，没有加载。\n请重新安装评分软件的整个文件夹。"),
                  std::string::npos)
            << said;
        // Asking for the copy without loading it must find nothing, which shows the refusal left
        // no mapping behind.
        EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
    EXPECT_TRUE(DnHost::loadedPlugins().empty());
    // The whole copy loads: the check refuses nothing the loader can map.
    const std::string whole = CutCopy(kPlugin, size, "whole.drx");
    std::string error;
    EXPECT_TRUE(DnHost::loadPlugin(whole, &error)) << error;
    // The copy was loaded under its own path, so that path is the one to unload.
    EXPECT_TRUE(DnHost::unloadPlugin(whole));
    DnHost::shutdown();
}

// A plug-in named by an auto-load entry that is not loaded, whatever the cause, answers the
// launcher waiting for it (the cause, then the handle launchers of earlier versions read) and
// tells the teacher why in one box: the host's, or the plug-in's own when it gave one.
TEST(HostLoad, EveryFailedAutoLoadAnswersTheLauncherAndIsToldInOneBox) {
    // The key store is moved to a folder of this test before the first registry call, so neither
    // the user's own entries nor those of other tests are touched.
    const std::string registry = scratch() + "/autoload_registry";
    setenv("DRAFTEON_REGISTRY_DIR", registry.c_str(), 1);
    const std::string apps = "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN\\Applications\\VkOrvelle";
    const std::string cut =
        CutCopy(kPlugin, std::filesystem::file_size(kPlugin) / 2, "autoload_cut.drx");
    const std::string empty = CutCopy(kPlugin, 0, "autoload_empty.drx");
    // The causes must match word for word, while for the box only the caption and first words are
    // compared. The plug-in refuses according to an environment variable: with "1" the host tells
    // why, and with "box" the plug-in shows its own box and the host must add none.
    const struct {
        const char* name;
        std::string module;
        const char* refuse; // HOST_TEST_REFUSE
        std::string cause;  // in the host's fixed words
        const char* box;    // the one box's caption and the start of its text
    } kCases[] = {
        {"missing", scratch() + "/none.drx", nullptr,
         "The plug-in \"" + scratch() + "/none.drx\" does not exist.",
         "Message \"插件没有加载\": 插件“"},
        {"cut short", cut, nullptr,
         "The plug-in \"" + cut +
             "\" is incomplete or damaged and was not loaded: install the program's whole "
             "folder again.",
         "Message \"插件没有加载\": 插件“"},
        {"empty", empty, nullptr,
         "The plug-in \"" + empty +
             "\" is incomplete or damaged and was not loaded: install the program's whole "
             "folder again.",
         "Message \"插件没有加载\": 插件“"},
        {"the loader refuses it", HOST_UNRESOLVED_PLUGIN, nullptr,
         std::string("Cannot load the plug-in \"") + HOST_UNRESOLVED_PLUGIN +
             "\": " + HOST_UNRESOLVED_PLUGIN + ": undefined symbol: hostTestNowhere",
         "Message \"插件没有加载\": 无法加载插件“"},
        {"no entry point", HOST_NO_ENTRY_MODULE, nullptr,
         std::string("\"") + HOST_NO_ENTRY_MODULE +
             "\" is not a plug-in: it exports no dnrxEntryPoint.",
         "Message \"插件没有加载\": “"},
        {"another interface version", HOST_OTHER_INTERFACE_PLUGIN, nullptr,
         std::string("The plug-in \"") + HOST_OTHER_INTERFACE_PLUGIN +
             "\" was built for another interface version.",
         "Message \"插件没有加载\": 插件“"},
        {"not a module", kData + "/plate.dxf", nullptr,
         "\"" + kData + "/plate.dxf\" is not a plug-in module.", "Message \"插件没有加载\": “"},
        {"refused", kPlugin, "1", "The plug-in \"" + kPlugin + "\" refused to load.",
         "Message \"插件没有加载\": 插件“"},
        {"refused with its own box", kPlugin, "box",
         "The plug-in \"" + kPlugin + "\" refused to load.",
         "Message \"Warnning\": already loaded"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both values are reset before each case, so an answer left by the case before cannot pass
        // for this one's.
        setString(HKEY_CURRENT_USER, "Software\\Orvelle", "CADMAINWND", "0");
        setString(HKEY_CURRENT_USER, "Software\\Orvelle", "LOADFAILURE", "");
        setString(HKEY_CURRENT_USER, apps, "LOADER", c.module);
        HKEY k = nullptr;
        // setString has just created this key, so it can be opened directly. LOADCTRLS is a
        // number, which setString cannot write.
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, apps.c_str(), 0, KEY_ALL_ACCESS, &k),
                  ERROR_SUCCESS);
        DWORD ctrls = 2;
        RegSetValueEx(k, "LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ctrls), 4);
        RegCloseKey(k);
        if (c.refuse)
            setenv("HOST_TEST_REFUSE", c.refuse, 1);
        ASSERT_TRUE(DnHost::init());
        DnHost::loadStartupPlugins();
        // Removed right after the load, so that a following case with no `refuse` text does not
        // inherit it.
        unsetenv("HOST_TEST_REFUSE");
        const std::string handle = std::to_string(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd()));
        // The answer is the window handle in decimal, a blank and the cause, so a reader can tell
        // which host it came from.
        EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Orvelle", "LOADFAILURE"),
                  handle + " " + c.cause);
        EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Orvelle", "CADMAINWND"), handle);
        const std::string said = DnHost::transcript();
        // The search starts at the top of the transcript, so it relies on each round's init
        // beginning with an empty one. The first box must be the expected one, and the search from
        // the next character on must find no other.
        const size_t box = said.find("Message \"");
        EXPECT_EQ(said.compare(box, std::strlen(c.box), c.box), 0) << said;
        EXPECT_EQ(said.find("Message \"", box + 1), std::string::npos) << said;
        EXPECT_TRUE(DnHost::loadedPlugins().empty());
        // The host is ended in each round because the next one needs a new start to read the
        // changed entry.
        DnHost::shutdown();
    }
    unsetenv("DRAFTEON_REGISTRY_DIR");
}

TEST(HostLoad, RefusedLoadUnloadsTheModule) {
    ASSERT_TRUE(DnHost::init());
    setenv("HOST_TEST_REFUSE", "1", 1);
    std::string error;
    EXPECT_FALSE(DnHost::loadPlugin(kPlugin, &error));
    unsetenv("HOST_TEST_REFUSE");
    EXPECT_NE(error.find("refused"), std::string::npos);
    // Refusing at its entry point means the module was already mapped, so the host has to unmap it
    // again, and no command of it may remain.
    EXPECT_EQ(dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(DnHost::loadedPlugins().empty());
    EXPECT_FALSE(DnHost::runCommandLine("TPING\n"));
    // Not a plug-in at all, and a missing file: a line each, no box (the teacher asked).
    EXPECT_FALSE(DnHost::loadPlugin(kData + "/plate.dxf", &error));
    EXPECT_EQ(error, "\"" + kData + "/plate.dxf\" is not a plug-in module.");
    EXPECT_FALSE(DnHost::loadPlugin(kData + "/none.drx", &error));
    // The whole transcript is searched, so this also covers the refused plug-in above: no direct
    // load in this test showed a box.
    EXPECT_EQ(DnHost::transcript().find("Message \""), std::string::npos) << DnHost::transcript();
    DnHost::shutdown();
}

// A host opens only a plug-in of its own build: one of another build, or of an earlier build
// that names none, is refused before any of its code runs, with a message naming both builds.
TEST(HostLoad, APluginOfAnotherBuildIsRefusedNamingBothBuilds) {
    const std::string host = DNRX_BUILD_IDENTITY;
    // An empty build text marks the case that must load, which is what `!*c.pluginBuild` tests.
    // For the others it is the text the message must show as the plug-in's build.
    const struct {
        const char* name;
        std::string module;
        const char* pluginBuild; // empty: loaded
    } kCases[] = {
        {"this build", kPlugin, ""},
        {"another build", HOST_OTHER_BUILD_PLUGIN, "2000-01-01 0123456789ab"},
        {"an earlier build", HOST_UNSTAMPED_PLUGIN, "未标明（较早的版本）"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DnHostOptions o;
        // Naming a build in the options is what this test adds; the other tests start the host
        // without one.
        o.build = host;
        ASSERT_TRUE(DnHost::init(o));
        std::string error;
        const bool loaded = DnHost::loadPlugin(c.module, &error);
        EXPECT_EQ(loaded, !*c.pluginBuild) << error;
        // The module must be mapped exactly when the load succeeded. A handle that was found is a
        // reference of its own and is closed at once, so the host's shutdown can still unmap the
        // module.
        void* opened = dlopen(c.module.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(opened != nullptr, loaded);
        if (opened)
            dlclose(opened);
        if (!loaded) {
            const std::string shown = "Message \"插件与平台不是同一构建\": 没有加载插件“" +
                                      c.module + "”：它与平台不是同一次构建的。\n插件的构建：" +
                                      c.pluginBuild + "\n平台的构建：" + host;
            EXPECT_NE(DnHost::transcript().find(shown), std::string::npos) << DnHost::transcript();
            // The error carries the box's text without its caption, so the comparison starts at
            // the first words of the body.
            EXPECT_NE(error.find(shown.substr(shown.find("没有加载"))), std::string::npos) << error;
            EXPECT_TRUE(DnHost::loadedPlugins().empty());
        }
        DnHost::shutdown();
    }
}

TEST(HostSocket, AnotherProcessSendsCommandText) {
    // Qt keeps references to argc and argv, so both are locals that outlive the application
    // object.
    int argc = 1;
    char arg0[] = "host_tests";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    DnHostOptions o;
    // Other processes can reach the host only when it listens, and its socket needs the event loop
    // of the application made above.
    o.listen = true;
    ASSERT_TRUE(DnHost::init(o));
    ASSERT_TRUE(DnHost::loadPlugin(kPlugin));
    clearPluginLog();
    QProcess helper;
    helper.start(QString::fromStdString(HOST_SEND_HELPER),
                 {QString::number(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd())), "TPING "});
    QElapsedTimer t;
    t.start();
    // The helper waits for an answer that this process gives from its event loop, so simply
    // waiting for the helper to finish would block both. Each round handles events for up to 20 ms
    // and then looks at the helper for 10 ms; the limit of 20 seconds ends a hang.
    while (helper.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        helper.waitForFinished(10);
    }
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(helper.readAllStandardOutput().toStdString(), "sent 1\nchild CmdLineWindow\n");
    // Receiving the text only queues it; runPending makes sure it has run before the log is
    // compared.
    DnHost::runPending();
    EXPECT_EQ(pluginLog(), "start TPING\nTPING\nended TPING\n");
    DnHost::shutdown();
}

// Raw connections to a host's socket, as a hostile local process would open them.
int connectTo(pid_t host) {
    // A variable that is set but empty counts as not set. For user 1000 and host process 4321 the
    // path is then /tmp/drafteon-1000/4321, and it must agree with where the host listens.
    const char* run = getenv("XDG_RUNTIME_DIR");
    std::string path = std::string(run && *run ? run : "/tmp") + "/drafteon-" +
                       std::to_string(getuid()) + "/" + std::to_string(host);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long and still ends it with a zero, so the fixed array
    // cannot overflow.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket that did not connect is closed here, so the caller gets either -1 or an open
    // descriptor it has to close.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Uses the process id itself as the window handle, which is how SendMessage finds a host in
// another process. Only an answer of 1 counts as taken; the length includes the terminating zero.
bool sendText(pid_t host, const char* text) {
    COPYDATASTRUCT cds{1, DWORD(std::strlen(text) + 1), const_cast<char*>(text)};
    HWND w = reinterpret_cast<HWND>(intptr_t(host));
    return SendMessage(w, WM_COPYDATA, WPARAM(w), LPARAM(&cds)) == 1;
}

TEST(HostSocket, FloodPastTheFileLimitKeepsItListeningAndIdleClientsAreDropped) {
    // The host runs in a child with few file descriptors left.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // This branch must never return to the test runner, or the child would go on with the
    // remaining tests as a second copy. Each way out is therefore _exit, which also skips the
    // static objects that belong to the parent.
    if (child == 0) {
        int argc = 1;
        char arg0[] = "host_child";
        char* argv[] = {arg0, nullptr};
        QCoreApplication app(argc, argv);
        DnHostOptions o;
        o.listen = true;
        if (!DnHost::init(o))
            _exit(3);
        // Counted after init, so the descriptors the host needs for listening are already open and
        // lie under the new limit.
        int highest = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(e.path().filename().c_str()));
        // The limit is one more than the highest descriptor number allowed. With 20 as the highest
        // in use it becomes 24, so numbers up to 23 can still be opened.
        rlimit lim{rlim_t(highest + 4), rlim_t(highest + 4)};
        setrlimit(RLIMIT_NOFILE, &lim);
        // Descriptors below the highest may be free too: fill all but four, so the flood below
        // surely runs the host out.
        std::vector<int> filler;
        // Opens until the limit refuses, which fills every gap. Closing four of them then leaves
        // exactly four free, wherever the gaps were.
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            filler.push_back(fd);
        for (int i = 0; i < 4 && !filler.empty(); ++i) {
            close(filler.back());
            filler.pop_back();
        }
        // The child ends by itself after a minute, in case an ASSERT in the parent returns before
        // stop() is reached.
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        app.exec();
        _exit(0);
    }
    // SIGKILL cannot be ignored, and waitpid collects the child so that it does not remain as a
    // zombie.
    auto stop = [child] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    };
    int probe = -1;
    // The child needs time to start, so the connection is tried up to 200 times with 50 ms
    // between, about 10 seconds in all.
    for (int i = 0; i < 200 && probe < 0; ++i) {
        probe = connectTo(child);
        if (probe < 0)
            usleep(50000);
    }
    ASSERT_GE(probe, 0) << "the host did not listen";
    close(probe);

    // Forty connections against four free descriptors. The connections that fail are simply left
    // out of the list.
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i)
        if (int fd = connectTo(child); fd >= 0)
            flood.push_back(fd);
    usleep(500000); // the host has run out of descriptors meanwhile
    // Closing the flood lets the host release its descriptors; the next request shows that it
    // still accepts connections after having run out.
    for (int fd : flood)
        close(fd);
    EXPECT_TRUE(sendText(child, "TPING ")) << "the host stopped listening";

    // Half a request, then silence: the host hangs up on its own.
    int idle = connectTo(child);
    ASSERT_GE(idle, 0);
    // MSG_NOSIGNAL turns a connection the host has already closed into an error return instead of
    // a SIGPIPE that would end the test program.
    ASSERT_EQ(send(idle, "DFTN", 4, MSG_NOSIGNAL), 4);
    pollfd p{idle, POLLIN, 0};
    // Waits up to 20 seconds for the host to act. A closed connection also counts as readable, and
    // the recv of 0 bytes below tells that close apart from data.
    ASSERT_EQ(poll(&p, 1, 20000), 1);
    char c;
    EXPECT_EQ(recv(idle, &c, 1, 0), 0);
    close(idle);
    // Dropping the silent client must not affect others, so a complete request is still taken.
    EXPECT_TRUE(sendText(child, "TPING "));
    stop();
}

TEST(HostThreads, WorkerCallsRunOnTheMainThread) {
    int argc = 1;
    char arg0[] = "host_tests";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_TRUE(DnHost::init());
    int got = 0, printed = 0;
    int16_t value = -1;
    double p[3];
    int prompt = 0;
    // create() only prepares the thread. The function writes to locals of this test by reference,
    // which holds because the test waits for the thread before it reads them or returns.
    QThread* worker = QThread::create([&] {
        DnResBuf rb;
        got = dnedGetVar("SAVETIME", &rb);
        value = rb.resval.rint;
        printed = dnutPrintf("from the worker %d\n", 7);
        prompt = dnedGetPoint(nullptr, "Point: ", p);
    });
    QEventLoop loop;
    // Connected before the start, so the end of the thread cannot be missed. The loop belongs to
    // the main thread, so quit arrives as a queued event even if the worker finishes before exec
    // begins.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The main thread has to run its event loop here, because the worker's calls are carried out
    // on it. Going straight to wait() would leave both threads waiting for each other.
    loop.exec();
    // The finished signal comes shortly before the thread is really over, and a QThread must not
    // be deleted while it still runs.
    worker->wait();
    delete worker;
    EXPECT_EQ(got, kDnRtNorm);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(printed, kDnRtNorm);
    EXPECT_NE(DnHost::transcript().find("from the worker 7\n"), std::string::npos);
    // Prompts are the command loop's: a worker gets none.
    EXPECT_EQ(prompt, kDnRtCancel);
    DnHost::shutdown();
}

TEST(HostStartup, VersionProfileAndDialogFolderFromTheKeyStore) {
    std::string dir = scratch() + "/host_registry_" + std::to_string(getpid());
    setenv("DRAFTEON_REGISTRY_DIR", dir.c_str(), 1);
    // The location is stored with a slash at its end and looked up without one, and the two must
    // still match.
    setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALVEK\\DRAFTEON\\2015\\DRAFTEONA:zh-CN", "Location",
              "/opt/dftn2015/");
    EXPECT_EQ(DnHost::installedVersion("/opt/dftn2015", "2014"), "2015");
    // When no entry has the folder, the second argument comes back as the version.
    EXPECT_EQ(DnHost::installedVersion("/opt/elsewhere", "2014"), "2014");

    std::string user = "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN\\Profiles";
    // A null name writes the key's default value, which holds the name of the current profile. The
    // folder of each dialog is kept under that profile's own key.
    setString(HKEY_CURRENT_USER, user, nullptr, "Orvelle");
    setString(HKEY_CURRENT_USER, user + "\\Orvelle\\UserInterfaceSettings\\OpenSampleDialog",
              "InitialDirectory", "/data/samples/");
    // The entries must be written before this start, which takes the profile from them.
    ASSERT_TRUE(DnHost::init());
    EXPECT_EQ(DnHost::currentProfile(), "Orvelle");
    // The file dialog starts in the folder the profile keeps for it.
    DqModal::Answer cancel;
    cancel.button = DqModal::kCancel;
    // A cancel is enough: the test looks only at the folder the dialog reports in the transcript.
    DqModal::queueAnswer(cancel);
    DnResBuf* rb = nullptr;
    EXPECT_EQ(dnedGetFileNavDialog("Open", "", "dwg", "OpenSampleDialog", 0, &rb), kDnRtCancel);
    EXPECT_NE(DnHost::transcript().find("File dialog \"Open\" in \"/data/samples/\" -> Cancel"),
              std::string::npos)
        << DnHost::transcript();
    DnHost::shutdown();

    DnHostOptions o;
    // A profile given in the options wins over the one in the key store, which still says Orvelle.
    o.profile = "Other";
    ASSERT_TRUE(DnHost::init(o));
    EXPECT_EQ(DnHost::currentProfile(), "Other");
    DnHost::shutdown();
    unsetenv("DRAFTEON_REGISTRY_DIR");
}

TEST(HostStartup, RecordsItsOwnInstallationWhenNoneHasItsFolder) {
    std::string root = testing::TempDir() + "/host_install_" + std::to_string(getpid());
    setenv("DRAFTEON_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    std::system(("mkdir -p '" + root + "/a' '" + root + "/b' '" + root + "/c'").c_str());
    // Only folder b gets a program file. That file decides whether an existing entry is kept or
    // may be taken over.
    std::ofstream(root + "/b/drafteon") << "#!/bin/sh\n";
    setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALVEK\\DRAFTEON\\2015\\zh-CN", "Location",
              root + "/a/");
    // The cases build on each other and must stay in this order. First c is recorded as 2014. It
    // holds no program, so b may take that entry over; b does hold one, so when c is tried again
    // it is turned away and has no version any more.
    struct Case {
        const char* folder;
        bool recorded;
        const char* versionAfter;
    } cases[] = {
        {"/a", false, "2015"}, // its folder is an installation already
        {"/c", true, "2014"},  // none: recorded as 2014
        {"/b", true, "2014"},  // the 2014 entry names no program: taken over
        {"/c", false, ""},     // the 2014 entry names b's program: b keeps it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(DnHost::registerInstallation(root + c.folder), c.recorded);
        // The empty default makes a folder without an entry show up as "" and not as some version.
        EXPECT_EQ(DnHost::installedVersion(root + c.folder, ""), c.versionAfter);
    }
    unsetenv("DRAFTEON_REGISTRY_DIR");
    // This folder lies outside scratch(), so the test deletes it itself, registry included.
    std::system(("rm -rf '" + root + "'").c_str());
}

} // namespace
