// Display state, printing, host commands run by commands, dialogs and windows.

#include <QColor>
#include <QDir>
#include <QString>
#include <QWidget>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/db/DnCmColor.h"
#include "platform/host/HostInternal.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"

using namespace HostImpl;

namespace {

// Packs the two halves of an entity name into one map key, n[0] low and n[1] high, so {5, 1} gives
// 0x100000005. The cast to uint32_t stops a negative n[0] from spreading its sign bits over the
// upper half.
int64_t keyOfName(const dn_name n) {
    return int64_t(uint32_t(n[0])) | (int64_t(uint32_t(n[1])) << 32);
}

void setHighlight(const DnDbObjectId& id, bool on) {
    State* s = state();
    uint64_t h = id.handle().value();
    auto& list = s->display.highlighted;
    auto it = std::find(list.begin(), list.end(), h);
    if (on && it == list.end())
        list.push_back(h);
    if (!on && it != list.end())
        list.erase(it);
    displayChanged();
}

// Guards dnedHighlightImpl: an id counts only while its database belongs to a document still in
// the list, and a null id is turned away before its database is asked for.
bool inOpenDocument(const DnDbObjectId& id) {
    State* s = state();
    if (id.isNull())
        return false;
    for (auto& d : s->documents)
        if (d->database() == id.database())
            return true;
    return false;
}

} // namespace

// Both pointers must lead to three doubles. Once 100000 vectors are held, further ones are
// dropped, yet the call still returns kDnRtNorm.
static int dnedGrDrawImpl(const double* from, const double* to, int color, int highlight) {
    State* s = state();
    if (!s || !from || !to)
        return kDnRtError;
    DnHostVector v;
    v.from.set(from[0], from[1], from[2]);
    v.to.set(to[0], to[1], to[2]);
    v.color = color;
    v.highlight = highlight != 0;
    // Temporary vectors are erased at the next redraw; bound them meanwhile.
    if (s->display.vectors.size() < 100000)
        s->display.vectors.push_back(v);
    displayChanged();
    return kDnRtNorm;
}

static int dnedRedrawImpl(const dn_name entity, int mode) {
    State* s = state();
    if (!s)
        return kDnRtError;
    // A null name or {0, 0} stands for the whole display: the temporary vectors go, the redraw
    // count rises, and mode is not looked at.
    if (!entity || (entity[0] == 0 && entity[1] == 0)) {
        s->display.vectors.clear();
        ++s->display.redrawCount;
        displayChanged();
        return kDnRtNorm;
    }
    auto it = s->names.find(keyOfName(entity));
    if (it == s->names.end())
        return kDnRtError;
    // Mode 3 turns the highlight on and mode 4 turns it off. Other modes change nothing and still
    // succeed, provided the name is known.
    if (mode == 3)
        setHighlight(it->second, true);
    else if (mode == 4)
        setHighlight(it->second, false);
    return kDnRtNorm;
}

static int dnedHighlightImpl(const DnDbObjectId& id, bool on) {
    State* s = state();
    if (!s || !inOpenDocument(id))
        return kDnRtError;
    setHighlight(id, on);
    return kDnRtNorm;
}

// Capturing by reference works because callOnMain hands back the lambda's own result, so the
// lambda has finished before the arguments go out of scope.
int dnedGrDraw(const double* from, const double* to, int color, int highlight) {
    return callOnMain([&] { return dnedGrDrawImpl(from, to, color, highlight); });
}

int dnedRedraw(const dn_name entity, int mode) {
    return callOnMain([&] { return dnedRedrawImpl(entity, mode); });
}

int dnedHighlight(const DnDbObjectId& id, bool on) {
    return callOnMain([&] { return dnedHighlightImpl(id, on); });
}

// Formats on the calling thread and moves only the printing to the main thread. Returns kDnRtError
// without state, without a format, or when formatting fails.
int dnutPrintf(const char* format, ...) {
    if (!state() || !format)
        return kDnRtError;
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The measuring pass uses up ap, so the writing pass needs its own copy, which must be ended
    // on the error path too.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return kDnRtError;
    }
    // The extra byte is for the terminator vsnprintf writes, and the resize below removes it. For
    // "%d" with 42, n is 2, the buffer 3 bytes and the final text 2.
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, ap2);
    va_end(ap2);
    text.resize(size_t(n));
    return callOnMain([&] {
        print(text);
        return int(kDnRtNorm);
    });
}

// The buffer comes from new, so release it with dnutRelRb, which also frees whatever is chained
// behind it through rbnext.
DnResBuf* dnutNewRb(int type) {
    auto* rb = new DnResBuf();
    rb->restype = int16_t(type);
    return rb;
}

int dnutRelRb(DnResBuf* list) {
    while (list) {
        // The link must be read before the node is deleted. A null list skips the loop and counts
        // as success.
        DnResBuf* next = list->rbnext;
        dnResBufRelease(*list);
        delete list;
        list = next;
    }
    return kDnRtNorm;
}

// Takes pairs of a type code and a value, ended by a type of 0, and turns each value into the text
// a user would type. An unknown type or a null point abandons the whole call before any command
// runs.
int dnedCommand(int type, ...) {
    State* s = state();
    // Commands run in the command loop, on the main thread.
    if (!s || !onMainThread())
        return kDnRtError;
    std::vector<std::string> args;
    va_list ap;
    va_start(ap, type);
    bool bad = false;
    char buf[64];
    // An unknown type must end the loop, because the size of its value is unknown and va_arg could
    // not step over it. At most 256 arguments are gathered.
    for (int t = type; t != 0 && !bad && args.size() < 256; t = va_arg(ap, int)) {
        switch (t) {
        case kDnRtText: {
            const char* str = va_arg(ap, const char*);
            // A null string still takes its place as an empty argument, so later arguments reach
            // the prompts meant for them.
            args.push_back(str ? str : "");
            break;
        }
        case kDnRtPoint: {
            const double* p = va_arg(ap, const double*);
            if (!p)
                bad = true;
            else
                args.push_back(formatPoint(p));
            break;
        }
        case kDnRtReal:
            // Seventeen significant digits are enough for a double to survive the trip through
            // text unchanged.
            std::snprintf(buf, sizeof buf, "%.17g", va_arg(ap, double));
            args.push_back(buf);
            break;
        case kDnRtAngle: // prompts take degrees
            // The value arrives in radians, so pi/2 is passed on as 90.
            std::snprintf(buf, sizeof buf, "%.17g", va_arg(ap, double) * 180.0 / M_PI);
            args.push_back(buf);
            break;
        case kDnRtShort:
        case kDnRtLong:
            args.push_back(std::to_string(va_arg(ap, int)));
            break;
        default:
            bad = true;
        }
    }
    va_end(ap);
    if (bad || args.empty())
        return kDnRtError;
    // The first argument names the command; its prompts read the others in order.
    std::string name = trim(args.front());
    std::vector<std::string> rest(args.begin() + 1, args.end());
    bool ok = !name.empty() && runCommand(name, &rest);
    // The command may have ended the session, so state() is asked again here and the earlier s is
    // not used.
    if (!state())
        return kDnRtError;
    if (ok && state()->lastCancelled)
        return kDnRtCancel;
    return ok ? kDnRtNorm : kDnRtError;
}

namespace {

// Only the part before the first semicolon counts: "dwg;dxt" becomes DWG and gets the drawings
// filter, while "txt" gives "*.txt (*.txt *.TXT)". Both cases are listed for file systems that
// tell them apart.
QString filterFor(const std::string& ext) {
    std::string e = upper(trim(ext));
    if (e.empty() || e == "*")
        return QString::fromStdString(DnHost::word("All files (*)"));
    size_t semicolon = e.find(';');
    if (semicolon != std::string::npos)
        e = e.substr(0, semicolon);
    // Drawings are DXF files here.
    if (e == "DWG" || e == "DXF")
        return QString::fromStdString(DnHost::word("Drawings (*.dxf *.DXF)"));
    QString low = QString::fromStdString(e).toLower();
    return QString("*.%1 (*.%1 *.%2)").arg(low, low.toUpper());
}

} // namespace

// On success *result is a chain of text buffers, one per file, which the caller releases with
// dnutRelRb; on any later failure it stays null. An empty choice is reported as kDnRtCancel.
int dnedGetFileNavDialog(const char* title, const char* defaultPath, const char* extension,
                         const char* dialogName, int flags, DnResBuf** result) {
    State* s = state();
    if (!s || !result)
        return kDnRtError;
    *result = nullptr;
    QString caption = QString::fromUtf8(title ? title : "");
    QString start = PathText(defaultPath ? defaultPath : "");
    if (start.isEmpty() && dialogName)
        start = QString::fromStdString(profileDialogFolder(dialogName));
    QStringList files;
    DnResBuf fd;
    // The prompt replaces the dialog only when FILEDIA reads as a short equal to 0. If it can't be
    // read or has another type, the dialog is used.
    bool useDialog =
        dnedGetVar("FILEDIA", &fd) != kDnRtNorm || fd.restype != kDnRtShort || fd.resval.rint != 0;
    if (!useDialog) {
        char path[4096];
        int r = dnedGetString(1, DnHost::word("Enter file name: ").c_str(), path, sizeof path);
        if (r != kDnRtNorm)
            return r == kDnRtCancel ? kDnRtCancel : kDnRtError;
        if (!*path)
            return kDnRtCancel;
        // A typed name is resolved against the current folder, so "../x.dxf" entered in /a/b
        // becomes /a/x.dxf.
        files << QDir::cleanPath(QDir::current().absoluteFilePath(PathText(path)));
    } else if (flags & kDnFileNavSave) {
        QString f;
        if (!DqModal::getSaveFileName(dnedGetDftnFrame(), caption, start,
                                      filterFor(extension ? extension : ""), &f))
            return kDnRtCancel;
        files << f;
    } else if (!DqModal::getOpenFileNames(dnedGetDftnFrame(), caption, start,
                                          filterFor(extension ? extension : ""),
                                          (flags & kDnFileNavMultiple) != 0, &files)) {
        return kDnRtCancel;
    }
    DnResBuf* head = nullptr;
    // tail points at the link to fill next, first head and then the last node's rbnext, so the
    // files keep their order without a special case for the first.
    DnResBuf** tail = &head;
    for (const QString& f : files) {
        DnResBuf* rb = dnutNewRb(kDnRtText);
        dnResBufSetText(*rb, PathBytes(f).c_str());
        *tail = rb;
        tail = &rb->rbnext;
    }
    *result = head;
    return head ? kDnRtNorm : kDnRtCancel;
}

// Returns 1 when a colour was picked and 0 otherwise, leaving color untouched on 0. The unnamed
// parameters have no effect.
int dnedSetColorDialogTrueColor(DnCmColor& color, bool, const DnCmColor&, int) {
    if (!state())
        return 0;
    uint32_t rgb = color.isByColor()
                       ? (uint32_t(color.red()) << 16 | uint32_t(color.green()) << 8 | color.blue())
                       : DnCmColor::indexToRGB(color.colorIndex());
    QColor chosen;
    if (!DqModal::getColor(dnedGetDftnFrame(), "Select Color", QColor::fromRgb(QRgb(rgb)), &chosen))
        return 0;
    // Masking drops the alpha byte, so 0xffff0000 becomes 0xff0000 and can be compared with the
    // palette value below.
    uint32_t picked = uint32_t(chosen.rgb() & 0xffffff);
    uint16_t index = DnCmColor::rgbToIndex(picked);
    // The index is kept only if it maps back to exactly the picked colour; otherwise the RGB value
    // is stored so nothing is rounded to the palette.
    if (DnCmColor::indexToRGB(index) == picked)
        color.setColorIndex(index);
    else
        color.setRGB(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
    return 1;
}

bool dnedBrowseForFolder(QWidget* owner, const char* title, const char* startFolder, char* result,
                         size_t bufSize) {
    if (!result || bufSize == 0)
        return false;
    // Emptied first, so a cancelled dialog or a path that is too long leaves an empty string.
    result[0] = 0;
    QString folder;
    if (!DqModal::browseForFolder(owner, QString::fromUtf8(title ? title : ""),
                                  PathText(startFolder ? startFolder : ""), &folder))
        return false;
    const std::string bytes = PathBytes(folder);
    // The terminator needs room as well: a 10-byte path requires bufSize 11. A longer path is
    // refused, not cut short.
    if (bytes.size() + 1 > bufSize)
        return false;
    std::memcpy(result, bytes.c_str(), bytes.size() + 1);
    return true;
}

QWidget* dnedGetDftnFrame() {
    State* s = state();
    return s ? s->frame : nullptr;
}

// Null while no document is current, even if the view itself exists.
QWidget* dnedGetDftnDwgView() {
    State* s = state();
    return s && s->current ? s->view : nullptr;
}
