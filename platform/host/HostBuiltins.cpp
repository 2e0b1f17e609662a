// The host's own commands.

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <cmath>
#include <cstdio>

#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/host/HostInternal.h"
#include "platform/host/dned.h"

namespace HostImpl {
namespace {

// The host's built-in commands and the table that registers them. Each command function finds the
// current document where it needs one, asks for its input at the command line or in a file dialog,
// then works on the drawing, the view or the frame. Its return value tells runCommand how it went:
// false fails the command, while a prompt the user cancelled returns true, since the cancellation
// is noted on the command's frame. OPEN, SAVEAS and -XREF share askFileName, SAVEAS and QSAVE
// share saveTo, and the ZOOM variants all end in zoomTo. registerBuiltins must run while the host
// state is being set up, before anything looks a command up.
constexpr size_t kPathMax = 4096;

// Where the file dialogs of OPEN and SAVEAS start: the current drawing's own file (an untitled
// one's name in the working folder), or the working folder when no drawing is open.
std::string dialogStart(bool withName) {
    Document* d = currentDocument();
    const QString folder = QDir::current().absolutePath();
    if (!d)
        return PathBytes(folder);
    // An untitled drawing holds a bare name in mPath, so it is placed in the working folder; a
    // saved one already holds its full path.
    const QString path =
        d->mUntitled ? QDir(folder).absoluteFilePath(PathText(d->mPath)) : PathText(d->mPath);
    // Saving proposes the whole path, opening only its folder: for /w/a.dxf the results are
    // /w/a.dxf and /w.
    return PathBytes(withName ? path : QFileInfo(path).absolutePath());
}

// A file name: with FILEDIA on and a window to show it in, the file dialog; otherwise the
// command line (scripts and commands run by commands always use the command line).
bool askFileName(const char* prompt, const char* title, bool save, std::string& out) {
    State* s = state();
    Frame* f = innermostFrame();
    DnResBuf fd;
    // Text typed ahead answers the prompt instead of the dialog: after "OPEN a.dxf" on one line,
    // "a.dxf" is still in the typed buffer when OPEN asks, so no dialog opens.
    bool dialog = !s->options.headless && s->typedPos >= s->typed.size() && f && !f->hasArgs &&
                  dnedGetVar("FILEDIA", &fd) == kDnRtNorm && fd.resval.rint == 1;
    if (dialog) {
        DnResBuf* rb = nullptr;
        int r = dnedGetFileNavDialog(title, dialogStart(save).c_str(), "dxf", title,
                                     save ? kDnFileNavSave : 0, &rb);
        // The list is released on both ways out. On success the name is first copied to out,
        // because the string belongs to the list.
        if (r != kDnRtNorm || !rb || rb->restype != kDnRtText || !rb->resval.rstring) {
            dnutRelRb(rb);
            return false;
        }
        out = rb->resval.rstring;
        dnutRelRb(rb);
        return true;
    }
    char buf[kPathMax];
    if (dnedGetString(1, prompt, buf, sizeof buf) != kDnRtNorm)
        return false;
    out = trim(buf);
    if (out.empty())
        return false;
    // Callers get an absolute path without dot segments, so a later change of the working folder
    // does not alter which file a drawing's mPath means. In /work, "../a.dxf" becomes "/a.dxf".
    out = PathBytes(QDir::cleanPath(QDir::current().absoluteFilePath(PathText(out))));
    return true;
}

bool cmdOpen() {
    std::string path;
    if (!askFileName(DnHost::word("Enter name of drawing to open: ").c_str(),
                     DnHost::word("Select File").c_str(), false, path))
        return true;
    return openDocument(path);
}

bool cmdClose() {
    Document* d = currentDocument();
    if (!d) {
        say("No drawing is open.");
        return false;
    }
    // Closing the document this command runs in waits until the command has ended.
    state()->deferred.push_back([d] {
        // This runs after the command has ended, so the state is fetched again; the host may be
        // gone by then.
        State* s = state();
        if (!s)
            return;
        // The document may have been closed in the meantime. The captured pointer is therefore
        // only compared with the open documents until a match shows that it still points to one.
        for (auto& doc : s->documents)
            if (doc.get() == d) {
                closeDocument(d);
                return;
            }
    });
    return true;
}

// Shared end of SAVEAS and QSAVE. The document takes over the new path and stops being untitled
// only after the write succeeded, so a failed save leaves its name and state as they were.
bool saveTo(Document* d, const std::string& path) {
    // Compared in upper case, so "plan.dxf" and "plan.DXF" both pass; "plan" has an empty suffix
    // and is refused rather than being given one.
    std::string ext = upper(QFileInfo(QString::fromStdString(path)).suffix().toStdString());
    if (ext != "DXF") {
        say("Cannot save \"%1\": drawings are saved as DXF files (*.dxf).", {path});
        return false;
    }
    Dn::ErrorStatus es = d->database()->saveAs(path.c_str());
    if (es != Dn::eOk) {
        const char* why = Dn::errorStatusText(es);
        // The fixed English text goes to the transcript and the translated one to the window,
        // which is why the reason is translated on its own before it is filled in.
        print(DnHost::fill("Cannot save \"%1\": %2\n", {path, why}),
              DnHost::word("Cannot save \"%1\": %2", {path, DnHost::word(why)}) + "\n");
        return false;
    }
    d->mPath = path;
    d->mUntitled = false;
    // Read after the save, so that it is the count belonging to the contents now on disk.
    d->mSavedChanges = d->database()->changeCount();
    say("Saved \"%1\".", {path});
    return true;
}

bool cmdSaveAs() {
    Document* d = currentDocument();
    if (!d) {
        say("No drawing is open.");
        return false;
    }
    std::string path;
    if (!askFileName(DnHost::word("Enter file name to save as: ").c_str(),
                     DnHost::word("Save Drawing As").c_str(), true, path))
        return true;
    return saveTo(d, path);
}

bool cmdQSave() {
    Document* d = currentDocument();
    if (!d) {
        say("No drawing is open.");
        return false;
    }
    // An untitled drawing has no file to write back to, so the user must name one first.
    if (d->mUntitled)
        return cmdSaveAs();
    return saveTo(d, d->mPath);
}

// Takes two opposite corners in any order and sorts them axis by axis: (5,1) and (2,4) give the
// minimum (2,1) and the maximum (5,4). The count goes up even when the window is the same as
// before, and the listener is told after the display state is complete.
void zoomTo(const DnGePoint3d& a, const DnGePoint3d& b) {
    State* s = state();
    s->display.viewMin.set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    s->display.viewMax.set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    ++s->display.zoomCount;
    displayChanged();
}

// Joins the boxes of the model-space entities. Those without extents are passed over; if none has
// any, as in an empty drawing, the view falls back to 12 by 9 units from the origin.
bool zoomExtents() {
    DnDbExtents all;
    bool any = false;
    for (const DnDbObjectId& id : modelSpaceIds()) {
        DnDbExtents e;
        if (!entityExtents(id, e))
            continue;
        all.addExt(e);
        any = true;
    }
    if (!any) {
        zoomTo(DnGePoint3d(0, 0, 0), DnGePoint3d(12, 9, 0));
        return true;
    }
    zoomTo(all.minPoint(), all.maxPoint());
    return true;
}

// first is the corner cmdZoom has already read, or null when the user chose the Window keyword and
// both corners are still to be asked for.
bool zoomWindow(const double* first) {
    double a[3], b[3];
    if (first)
        std::copy(first, first + 3, a);
    else if (dnedGetPoint(nullptr, DnHost::word("Specify first corner: ").c_str(), a) != kDnRtNorm)
        return true;
    if (dnedGetPoint(a, DnHost::word("Specify opposite corner: ").c_str(), b) != kDnRtNorm)
        return true;
    // Corners that share an x or a y span only a line or a point: (1,1) and (1,5) are turned down
    // with a message and the view stays as it is.
    if (a[0] == b[0] || a[1] == b[1]) {
        say("The window has no area.");
        return true;
    }
    zoomTo(DnGePoint3d(a[0], a[1], a[2]), DnGePoint3d(b[0], b[1], b[2]));
    return true;
}

bool cmdZoom() {
    if (!currentDocument()) {
        say("No drawing is open.");
        return false;
    }
    double p[3];
    // Must come directly before the point prompt, as it sets the keywords that prompt accepts
    // besides a point.
    dnedInitGet(0, "Extents Window");
    int r = dnedGetPoint(nullptr,
                         DnHost::word("Specify corner of window or [Extents/Window]: ").c_str(), p);
    if (r == kDnRtNorm)
        return zoomWindow(p);
    if (r != kDnRtKword)
        return true;
    char kw[32];
    dnedGetInput(kw, sizeof kw);
    // The keyword list holds just two words, so whatever is not Extents is Window.
    return std::string(kw) == "Extents" ? zoomExtents() : zoomWindow(nullptr);
}

std::string formatValue(const DnResBuf& rb) {
    char buf[128];
    switch (rb.restype) {
    case kDnRtShort:
        return std::to_string(rb.resval.rint);
    case kDnRtLong:
        return std::to_string(rb.resval.rlong);
    case kDnRtReal:
    case kDnRtAngle:
        // Ten significant digits without trailing zeros, so 2.5 is shown as 2.5 and not as
        // 2.5000000000.
        std::snprintf(buf, sizeof buf, "%.10g", rb.resval.rreal);
        return buf;
    case kDnRtPoint:
        return formatPoint(rb.resval.rpoint);
    case kDnRtText:
        return rb.resval.rstring ? rb.resval.rstring : "";
    default:
        return "";
    }
}

// Shows the variable's present value, asks for a new one of the same type and sets it. The type
// found by dnedGetVar picks the prompt, so the value handed to dnedSetVar carries the type the
// variable already has.
bool cmdSetvar() {
    char name[256];
    if (dnedGetString(0, "Enter variable name: ", name, sizeof name) != kDnRtNorm || !*name)
        return true;
    DnResBuf cur;
    if (dnedGetVar(name, &cur) != kDnRtNorm) {
        print("Unknown variable name \"" + std::string(name) + "\".\n");
        return false;
    }
    std::string prompt = "Enter new value for " + upper(name) + " <" + formatValue(cur) + ">: ";
    DnResBuf value;
    value.restype = cur.restype;
    int r = kDnRtError;
    switch (cur.restype) {
    case kDnRtShort:
    case kDnRtLong: {
        // Whole numbers are read as a real and then checked, so that 2.5 is refused instead of
        // being cut to 2.
        double v = 0;
        r = dnedGetReal(prompt.c_str(), &v);
        if (r == kDnRtNorm && (v != std::floor(v) || std::fabs(v) > 2147483647.0))
            r = kDnRtError;
        // Clamped before the cast, because converting a double that does not fit the integer type
        // is undefined. For 40000 this stores 32767, and the range test below then refuses the
        // value, so the clamped number is not set.
        if (cur.restype == kDnRtShort)
            value.resval.rint = int16_t(std::max(-32768.0, std::min(32767.0, v)));
        else
            value.resval.rlong = int32_t(v);
        if (cur.restype == kDnRtShort && (v < -32768 || v > 32767))
            r = kDnRtError;
        break;
    }
    case kDnRtReal:
    case kDnRtAngle:
        r = dnedGetReal(prompt.c_str(), &value.resval.rreal);
        break;
    case kDnRtPoint:
        r = dnedGetPoint(nullptr, prompt.c_str(), value.resval.rpoint);
        break;
    case kDnRtText: {
        char text[2048];
        r = dnedGetString(1, prompt.c_str(), text, sizeof text);
        if (r == kDnRtNorm)
            dnResBufSetText(value, text);
        break;
    }
    default:
        break;
    }
    dnResBufRelease(cur);
    // Enter or a cancel keeps the old value and is no failure. Both ways out release the value
    // first, as it may hold text.
    if (r == kDnRtNoInput || r == kDnRtCancel) {
        dnResBufRelease(value);
        return true;
    }
    bool ok = r == kDnRtNorm && dnedSetVar(name, &value) == kDnRtNorm;
    dnResBufRelease(value);
    if (!ok)
        print("The value was refused.\n");
    return ok;
}

bool cmdAppload() {
    char path[kPathMax];
    if (dnedGetString(1, DnHost::word("Enter plug-in file name: ").c_str(), path, sizeof path) !=
            kDnRtNorm ||
        !*path)
        return true;
    return DnHost::loadPlugin(trim(path));
}

// One line per model-space entity, tab-separated:
//   HANDLE  DXF-NAME  LAYER  COLOUR-INDEX  MINX,MINY,MINZ  MAXX,MAXY,MAXZ
// coordinates with six decimals; "-" for both corners when the entity has no extents.
// Then "N entities".
bool cmdList() {
    Document* d = currentDocument();
    if (!d) {
        say("No drawing is open.");
        return false;
    }
    size_t n = 0;
    for (const DnDbObjectId& id : modelSpaceIds()) {
        DnDbEntity* e = nullptr;
        // An entity that cannot be opened gets no line and is not counted, so the total at the end
        // equals the number of lines printed.
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        char line[512];
        DnDbExtents ext;
        std::string box = "-\t-";
        if (e->getGeomExtents(ext) == Dn::eOk) {
            DnGePoint3d a = ext.minPoint(), b = ext.maxPoint();
            std::snprintf(line, sizeof line, "%.6f,%.6f,%.6f\t%.6f,%.6f,%.6f", a.x, a.y, a.z, b.x,
                          b.y, b.z);
            box = line;
        }
        const char* dxf = e->isA() ? e->isA()->dxfName() : "";
        print(id.handle().toText() + "\t" + (dxf ? dxf : "") + "\t" + e->layer() + "\t" +
              std::to_string(e->colorIndex()) + "\t" + box + "\n");
        e->close();
        ++n;
    }
    print(std::to_string(n) + " entities\n");
    return true;
}

// The block that stands for an attached drawing: named after the file's stem, flagged as an
// external reference (BLOCK flags 4) with the file's path; an existing reference to the same
// file is used again. False with a message when a block of that name is something else.
bool xrefBlock(DnDbDatabase* db, const std::string& path, DnDbObjectId& btrId) {
    // Only the last suffix is dropped: "site.v2.dxf" gives the block name "site.v2".
    std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    DnDbBlockTable* table = nullptr;
    if (name.empty() || db->getBlockTable(table, DnDb::kForWrite) != Dn::eOk)
        return false;
    bool ok = false;
    if (table->getAt(name, btrId) == Dn::eOk) {
        DnDbBlockTableRecord* btr = nullptr;
        if (dnOpenObject(btr, btrId, DnDb::kForRead) == Dn::eOk) {
            DnDbObject* begin = nullptr;
            if (dnOpenObject(begin, btr->blockBeginId(), DnDb::kForRead) == Dn::eOk) {
                // Group 70 of the BLOCK record holds its flags, where 4 marks an external
                // reference, and group 1 holds the path. Both must fit: an ordinary block, or a
                // reference to a like-named file in another folder, is not reused.
                ok = (begin->record().getInt(70) & 4) && begin->record().getString(1) == path;
                begin->close();
            }
            btr->close();
        }
        if (!ok)
            print("A block named \"" + name +
                  "\" already exists and is not a reference to that file.\n");
    } else {
        auto* btr = new DnDbBlockTableRecord();
        // Until add succeeds the record belongs to this function and has to be deleted here;
        // afterwards it belongs to the table and is only closed.
        if (btr->setName(name) != Dn::eOk || table->add(btrId, btr) != Dn::eOk) {
            delete btr;
        } else {
            DnDbObject* begin = nullptr;
            if (dnOpenObject(begin, btr->blockBeginId(), DnDb::kForWrite) == Dn::eOk) {
                begin->record().setInt(70, 4);
                begin->record().setString(1, path);
                begin->close();
                ok = true;
            }
            btr->close();
        }
    }
    table->close();
    return ok;
}

// Attach an external reference: option, file, insertion point, X and Y scale, rotation in
// degrees. The file must be a readable drawing; the reference goes into model space.
bool cmdXrefAttach() {
    Document* d = currentDocument();
    if (!d) {
        say("No drawing is open.");
        return false;
    }
    char kw[32];
    dnedInitGet(0, "Attach");
    int r = dnedGetKword("Enter an option [Attach] <Attach>: ", kw, sizeof kw);
    if (r == kDnRtCancel)
        return true;
    std::string path;
    if (!askFileName("Enter name of file to attach: ", "Select Reference File", false, path))
        return true;
    {
        // A throwaway database reads the file before anything is asked or changed, so an
        // unreadable file leaves the drawing untouched. The block keeps it only as long as the
        // test needs it.
        DnDbDatabase probe(false, true);
        if (probe.readDxfFile(path.c_str()) != Dn::eOk) {
            print("Cannot attach \"" + path + "\": " + probe.lastError() + "\n");
            return false;
        }
    }
    // These presets match the defaults shown in the prompts. Only a cancel ends the command, so a
    // prompt left empty goes on with them.
    double at[3] = {0, 0, 0}, sx = 1, sy = 1, rot = 0;
    if (dnedGetPoint(nullptr, "Specify insertion point: ", at) == kDnRtCancel)
        return true;
    if (dnedGetReal("Enter X scale factor <1>: ", &sx) == kDnRtCancel)
        return true;
    if (dnedGetReal("Enter Y scale factor <1>: ", &sy) == kDnRtCancel)
        return true;
    if (dnedGetReal("Specify rotation angle <0>: ", &rot) == kDnRtCancel)
        return true;
    // A zero scale would flatten the reference, so it is refused before the block is made.
    if (sx == 0 || sy == 0) {
        print("A scale factor of 0 is not allowed.\n");
        return false;
    }
    DnDbDatabase* db = d->database();
    DnDbObjectId btrId;
    if (!xrefBlock(db, path, btrId))
        return false;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db->modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    auto* ref = new DnDbBlockReference(DnGePoint3d(at[0], at[1], at[2]), btrId);
    ref->setScaleFactors(DnGeScale3d{sx, sy, 1.0});
    // The prompt takes degrees and the entity radians: 90 becomes about 1.5708.
    ref->setRotation(rot * M_PI / 180.0);
    // Once appended, the reference belongs to model space and is closed; if that fails it still
    // belongs to this function and is deleted.
    bool ok = ms->appendEntity(ref) == Dn::eOk;
    if (ok)
        ref->close();
    else
        delete ref;
    ms->close();
    if (ok)
        print("Attached \"" + path + "\".\n");
    return ok;
}

// Where each window docked on the main frame sits, one line each: title, side, docked or
// floating, shown or hidden, and x,y,width,height in the frame.
bool cmdDocks() {
    // The cast gives null both when no frame is set and when the frame is not a main window.
    auto* frame = qobject_cast<QMainWindow*>(state()->frame);
    if (!frame) {
        print("No main frame.\n");
        return true;
    }
    // docking just happened: lay the frame out before measuring
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (frame->layout())
        frame->layout()->activate();
    for (QDockWidget* dock : frame->findChildren<QDockWidget*>()) {
        const char* side = "none";
        switch (frame->dockWidgetArea(dock)) {
        case Qt::LeftDockWidgetArea:
            side = "left";
            break;
        case Qt::RightDockWidgetArea:
            side = "right";
            break;
        case Qt::TopDockWidgetArea:
            side = "top";
            break;
        case Qt::BottomDockWidgetArea:
            side = "bottom";
            break;
        default:
            break;
        }
        const QRect r = dock->geometry();
        print(dock->windowTitle().toStdString() + "\t" + side + "\t" +
              (dock->isFloating() ? "floating" : "docked") + "\t" +
              (dock->isVisible() ? "shown" : "hidden") + "\t" + std::to_string(r.x()) + "," +
              std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
              std::to_string(r.height()) + "\n");
    }
    return true;
}

} // namespace

void registerBuiltins(State& s) {
    // Fills the command list directly instead of through the command stack. Setting builtin is
    // what keeps plug-ins from replacing or removing these entries, since the stack passes over
    // commands that have it.
    auto add = [&](const char* name, int flags, std::function<bool()> fn) {
        auto e = std::make_shared<CommandEntry>();
        e->group = "DRAFTEON";
        e->global = name;
        e->local = name;
        e->flags = flags;
        e->builtin = std::move(fn);
        s.commands.push_back(e);
    };
    // OPEN, CLOSE, APPLOAD and QUIT carry the session flag, so runCommand takes no document lock
    // for them; the others hold the current document's write lock while they run.
    add("OPEN", kDnCmdSession, cmdOpen);
    add("CLOSE", kDnCmdSession, cmdClose);
    add("SAVEAS", 0, cmdSaveAs);
    add("QSAVE", 0, cmdQSave);
    add("ZOOM", 0, cmdZoom);
    add("SETVAR", 0, cmdSetvar);
    add("APPLOAD", kDnCmdSession, cmdAppload);
    add("LIST", 0, cmdList);
    add("-XREF", 0, cmdXrefAttach);
    add("DOCKS", 0, cmdDocks);
    add("QUIT", kDnCmdSession, [] {
        // Only raises a flag. runPending sees it before its next step and stops reading, so the
        // command still ends in the normal way.
        state()->quit = true;
        return true;
    });
    // Windows the launcher hides at start: there are none to hide here.
    for (const char* name : {"COMMANDLINEHIDE", "PROPERTIESCLOSE", "DRAWINGRECOVERYHIDE",
                             "TOOLPALETTESCLOSE", "ADCCLOSE"})
        add(name, 0, [] { return true; });
}

} // namespace HostImpl
