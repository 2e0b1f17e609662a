// A small plug-in the host tests load: it registers commands that exercise the interface and
// logs what the host tells it. The tests read the log through hostTestLog(). Built also with
// another build's identity and with none, as a plug-in of an earlier or later build.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/db/entities/DnDbPolyline.h"
#include "platform/host/dnrxBuildStamp.h"
#include "platform/host/drafteon.h"
#include "platform/ui/DqModal.h"

// Gives the host a set of commands that each exercise part of the plug-in interface and append the
// outcome as text lines to one shared log. Control comes in through dnrxEntryPoint: the init
// message registers the commands and two reactors, the unload message takes them off again, and
// the two drawing messages are just logged. The reactors write to the same log as the command
// bodies, so the order of lines shows how host events fall around a command. Two exported C
// functions let a test read the log and empty it.
DNRX_DEFINE_API_VERSION()
#ifndef HOST_TEST_UNSTAMPED
DNRX_DEFINE_BUILD_STAMP()
#endif

namespace {

// Has no lock. Code that starts a thread should log from the command's own thread, as tfailwrite
// does after its join.
std::string gLog;
void* gModule = nullptr;

void note(const std::string& line) {
    gLog += line + "\n";
}

// Drops the directory so that log lines don't depend on where the test files lie: "/tmp/a.dwg"
// gives "a.dwg". A name without a slash comes back whole, and null gives an empty string.
std::string base(const char* path) {
    std::string p = path ? path : "";
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Reads three doubles in a row. %g drops trailing zeros, so 1.5, 2.0, 0.0 is logged as "1.5,2,0".
std::string pt(const double* p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g,%g,%g", p[0], p[1], p[2]);
    return buf;
}

class EdReactor : public DnEditorReactor2 {
public:
    void commandWillStart(const char* n) override { note(std::string("start ") + n); }
    void commandEnded(const char* n) override { note(std::string("ended ") + n); }
    void commandCancelled(const char* n) override { note(std::string("cancelled ") + n); }
    void commandFailed(const char* n) override { note(std::string("failed ") + n); }
    void beginDwgOpen(const char* f) override { note("open-begin " + base(f)); }
    void endDwgOpen(const char* f, DnDbDatabase* db) override {
        note("open-ended " + base(f) + (db ? "" : " (no db)"));
    }
    void sysVarChanged(const char* n, bool ok) override {
        note(std::string("var ") + n + (ok ? " ok" : " refused"));
    }
    void docCloseWillStart(DnDbDatabase*) override { note("close-start"); }
};

class DocReactor : public DnApDocManagerReactor {
public:
    void documentActivated(DnApDocument* d) override { note("activated " + base(d->fileName())); }
};

// Both reactors are registered by address, so they are globals that stay alive until onUnload has
// removed them.
EdReactor gEd;
DocReactor gDoc;

DnEditor* editor() {
    return static_cast<DnEditor*>(dnrxSysRegistry()->at(DNED_EDITOR_OBJ));
}
DnEdCommandStack* stack() {
    return static_cast<DnEdCommandStack*>(dnrxSysRegistry()->at(DNED_COMMAND_STACK));
}

void tping() {
    note("TPING");
    dnutPrintf("pong %d\n", 1);
}

// The lines "in" and "out" bracket the nested call: if TPING runs inside dnedCommand, its own line
// lands between them.
void tnest() {
    note("TNEST in");
    dnedCommand(kDnRtText, "TPING", 0);
    note("TNEST out");
}

// Queues a command on the host's command line the way the plug-in's engine does.
void tsend() {
    // sizeof counts the terminating null as well, so 7 bytes are sent. SendMessage returns only
    // once the window has handled the message, so a local buffer lives long enough.
    const char text[] = "TPING ";
    COPYDATASTRUCT cds{1, DWORD(sizeof text), const_cast<char*>(text)};
    LRESULT r =
        SendMessage(dqsw_dftnMainWnd(), WM_COPYDATA, WPARAM(dqsw_dftnMainWnd()), LPARAM(&cds));
    note("TSEND sent " + std::to_string(long(r)));
}

void tpoint() {
    double p[3] = {0, 0, 0};
    int r = dnedGetPoint(nullptr, "Point: ", p);
    // The coordinates are logged only on kDnRtNorm; otherwise the line ends after the result code.
    note("point " + std::to_string(r) + " " + (r == kDnRtNorm ? pt(p) : ""));
}

void tstring() {
    char buf[64];
    int r = dnedGetString(1, "Text: ", buf, sizeof buf);
    note("string " + std::to_string(r) + " [" + (r == kDnRtNorm ? buf : "") + "]");
}

void tint() {
    // The start value is logged whatever the result, so -1 in the log means the call left the
    // variable alone.
    int v = -1;
    int r = dnedGetInt("Integer: ", &v);
    note("int " + std::to_string(r) + " " + std::to_string(v));
}

void treal() {
    double v = -1;
    int r = dnedGetReal("Real: ", &v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    note("real " + std::to_string(r) + " " + buf);
}

void tkword() {
    char kw[133] = "";
    // dnedGetKword is not passed the keywords, so they have to be set up before it. Two of them
    // begin with F; their capitals, F and FI, tell them apart.
    dnedInitGet(0, "Samplename Findentity FIxuprule");
    int r = dnedGetKword("Option [Samplename/Findentity/FIxuprule]: ", kw, sizeof kw);
    note("kword " + std::to_string(r) + " [" + kw + "]");
}

// Takes the result code of dnedSSGet along with the set, and frees the set itself on success, so
// the caller must not use it afterwards. On failure n stays 0, no names are read, and "len"
// repeats the failure code.
void logSelection(const char* what, int r, const dn_name ss) {
    int32_t n = 0;
    int lr = r == kDnRtNorm ? dnedSSLength(ss, &n) : r;
    std::string handles;
    for (int32_t i = 0; i < n; ++i) {
        dn_name ent;
        DnDbObjectId id;
        // An entity that yields no name or id is left out of the handles, though the logged length
        // still counts it.
        if (dnedSSName(ss, i, ent) == kDnRtNorm && dnedGetObjectId(id, ent) == kDnRtNorm)
            handles.append(" ").append(id.handle().toText());
    }
    note(std::string(what) + " " + std::to_string(r) + " len " + std::to_string(lr) + handles);
    if (r == kDnRtNorm)
        dnedSSFree(ss);
}

void tselect() {
    dn_name ss{0, 0};
    int r = dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
    logSelection("select", r, ss);
}

void tsingle() {
    dn_name ss{0, 0};
    int r = dnedSSGet(":S", nullptr, nullptr, nullptr, ss);
    logSelection("single", r, ss);
}

void tpick() {
    dn_name ent{0, 0};
    double at[3] = {0, 0, 0};
    int r = dnedEntSel("Pick: ", ent, at);
    DnDbObjectId id;
    std::string h =
        r == kDnRtNorm && dnedGetObjectId(id, ent) == kDnRtNorm ? id.handle().toText() : "-";
    note("pick " + std::to_string(r) + " " + h);
}

// A rubber-band rectangle from a base point, as the rule commands drag it.
class RectJig : public DnEdJig {
public:
    explicit RectJig(const DnGePoint3d& base) : mBase(base) {}
    // The jig owns its outline, so tjig has to read what it needs from it before the jig goes out
    // of scope.
    ~RectJig() override { delete mOutline; }
    DragStatus doDrag() {
        mOutline = new DnDbPolyline();
        // All four corners start on the base point. That gives update() its vertices 1 to 3 to
        // replace from the first call.
        for (unsigned i = 0; i < 4; ++i)
            mOutline->addVertexAt(i, DnGePoint2d(mBase.x, mBase.y));
        mOutline->setClosed(true);
        setDispPrompt("Second corner: ");
        return drag();
    }
    DragStatus sampler() override {
        setUserInputControls(kPointOnRelease | kThreeDPoints | kNoZeroInput);
        DragStatus st = acquirePoint(mCorner);
        return st;
    }
    bool update() override {
        // Vertex 0 stays on the base point and these follow it round the rectangle: base (0,0) and
        // corner (4,3) give (4,0), (4,3), (0,3).
        const DnGePoint2d corners[] = {
            {mCorner.x, mBase.y}, {mCorner.x, mCorner.y}, {mBase.x, mCorner.y}};
        for (int i = 1; i <= 3; ++i) {
            // Removing and adding at the same index brings the count back to four on each pass, so
            // the later indices stay right.
            mOutline->removeVertexAt(i);
            mOutline->addVertexAt(i, corners[i - 1]);
        }
        return true;
    }
    DnDbEntity* entity() const override { return mOutline; }
    DnGePoint3d mBase, mCorner;
    DnDbPolyline* mOutline = nullptr;
};

void tjig() {
    double b[3];
    int r = dnedGetPoint(nullptr, "First corner: ", b);
    if (r != kDnRtNorm) {
        note("jig base " + std::to_string(r));
        return;
    }
    RectJig jig(DnGePoint3d(b[0], b[1], b[2]));
    int st = jig.doDrag();
    // Nothing in the jig adds the outline to a database, so " in-db" shows that the drag itself
    // did.
    bool inDb = jig.mOutline && jig.mOutline->database() != nullptr;
    // Passing the address of x relies on the point storing x, y and z one after another.
    note("jig " + std::to_string(st) + " " + (st == 0 ? pt(&jig.mCorner.x) : "") +
         (inDb ? " in-db" : ""));
}

void tvar() {
    DnResBuf rb;
    int r = dnedGetVar("SAVETIME", &rb);
    note("SAVETIME " + std::to_string(r) + " type " + std::to_string(rb.restype) + " value " +
         std::to_string(rb.resval.rint));
    DnResBuf zero;
    zero.restype = kDnRtShort;
    zero.resval.rint = 0;
    // The variable is set before note() appends, so a "var" line the reactor logs during the call
    // comes ahead of the "set" line.
    note("set " + std::to_string(dnedSetVar("SAVETIME", &zero)));
}

void tmodal() {
    int b = DqModal::messageBox(dnedGetDftnFrame(), "Proceed?", "Test - Question", DqModal::kYesNo,
                                DqModal::kQuestion);
    note("modal " + std::to_string(b));
}

// Registered twice, as TOPEN with the session flag and as TOPENDOC without it, so one body tests
// both contexts. An input that fails leaves no line from here.
void topen() {
    char path[1024];
    if (dnedGetString(1, "File: ", path, sizeof path) != kDnRtNorm)
        return;
    bool ok = dnDocManagerPtr()->appContextOpenDocument(path);
    DnApDocument* cur = dnDocManagerPtr()->curDocument();
    note(std::string("topen ") + (ok ? "ok" : "failed") + " current " +
         (cur ? base(cur->fileName()) : "-"));
}

// Ends as usual after a worker reported that a file it had to write is missing.
void tfailwrite() {
    // The join makes sure the failure has been reported before the command returns in the ordinary
    // way.
    std::thread worker([] { dnedFailCommand(); });
    worker.join();
    note("TFAILWRITE");
}

void tthrow() {
    // Nothing in the plug-in catches this, so it leaves the command function and reaches its
    // caller.
    throw std::runtime_error("test");
}

struct Cmd {
    const char* name;
    int flags;
    DnRxFunctionPtr fn;
};
// onLoad and onUnload both walk this table, so an entry added here is registered and removed
// alike.
const Cmd kCommands[] = {
    {"TPING", kDnCmdPlugin, tping},
    {"TNEST", kDnCmdPlugin, tnest},
    {"TSEND", kDnCmdPlugin, tsend},
    {"TPOINT", kDnCmdPlugin, tpoint},
    {"TSTRING", kDnCmdPlugin, tstring},
    {"TINT", kDnCmdPlugin, tint},
    {"TREAL", kDnCmdPlugin, treal},
    {"TKWORD", kDnCmdPlugin, tkword},
    {"TSELECT", kDnCmdPlugin, tselect},
    {"TSINGLE", kDnCmdPlugin, tsingle},
    {"TPICK", kDnCmdPlugin, tpick},
    {"TJIG", kDnCmdPlugin, tjig},
    {"TVAR", kDnCmdPlugin, tvar},
    {"TMODAL", kDnCmdPlugin, tmodal},
    {"TOPEN", kDnCmdPlugin | kDnCmdSession, topen},
    {"TOPENDOC", kDnCmdPlugin, topen},
    {"TTHROW", kDnCmdPlugin, tthrow},
    {"TFAILWRITE", kDnCmdPlugin, tfailwrite},
};

int onLoad(void* module) {
    // Any value refuses the load, even an empty one. This comes before the first registration, so
    // there is nothing to undo.
    if (const char* refuse = std::getenv("HOST_TEST_REFUSE")) {
        note("refused");
        // "box": it says why in a box of its own, as a plug-in that is loaded already does.
        if (std::strcmp(refuse, "box") == 0)
            DqModal::messageBox(nullptr, QStringLiteral("already loaded"),
                                QStringLiteral("Warnning"), DqModal::kOkOnly);
        return DnRx::kRetError;
    }
    gModule = module;
    auto* linker = static_cast<DnRxDynamicLinker*>(dnrxSysRegistry()->at(DNRX_DYNAMIC_LINKER));
    linker->unlockApplication(module);
    linker->registerAppMDIAware(module);
    for (const Cmd& c : kCommands)
        stack()->addCommand("HostTest_", c.name, c.name, c.flags, c.fn, nullptr, -1,
                            (c.flags & kDnCmdSession) ? nullptr : module);
    editor()->addReactor(&gEd);
    dnDocManagerPtr()->addReactor(&gDoc);
    note("loaded");
    return DnRx::kRetOK;
}

int onUnload() {
    for (const Cmd& c : kCommands)
        stack()->removeCmd("HostTest_", c.name);
    editor()->removeReactor(&gEd);
    dnDocManagerPtr()->removeReactor(&gDoc);
    note("unloaded");
    return DnRx::kRetOK;
}

} // namespace

// What packet points to depends on the message: the module on init, a DnApDocument for the two
// drawing messages. C linkage and default visibility let the entry point be found by its plain
// name.
extern "C" __attribute__((visibility("default"))) int dnrxEntryPoint(int message, void* packet) {
    switch (message) {
    case DnRx::kInitAppMsg:
        return onLoad(packet);
    case DnRx::kUnloadAppMsg:
        return onUnload();
    case DnRx::kLoadDwgMsg:
        note("msg3 " + base(static_cast<DnApDocument*>(packet)->fileName()));
        return 0;
    case DnRx::kUnloadDwgMsg:
        note("msg4 " + base(static_cast<DnApDocument*>(packet)->fileName()));
        return 0;
    default:
        return 0;
    }
}

// The pointer leads into gLog itself, so copy the text before another line is logged or the log is
// cleared.
extern "C" __attribute__((visibility("default"))) const char* hostTestLog() {
    return gLog.c_str();
}
extern "C" __attribute__((visibility("default"))) void hostTestClear() {
    gLog.clear();
}
