// Editor input: prompts, keywords, points, entity picks, selection sets and jigs.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/host/DnEdJig.h"
#include "platform/host/HostInternal.h"
#include "platform/host/dned.h"

namespace HostImpl {

// Turns typed text and picked points into numbers, points, keywords, entity names, selection sets
// and jig drags. The prompt functions get raw answers from readInput, end on a cancel and mostly
// ask again when an answer cannot be used. Options stored by dnedInitGet wait in State until
// takeInitGet removes them, and a keyword typed at a number or point prompt waits in
// State::lastKeyword for dnedGetInput. Entity names and selection sets are 64-bit keys drawn from
// one counter in State and split over the two halves of a dn_name; later calls join the halves and
// look the key up in State's maps.
bool parseNumber(const std::string& text, double* out) {
    std::string t = trim(text);
    if (t.empty() || t.size() > 64)
        return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // Overflow such as 1e999 sets errno, trailing text as in "12abc" leaves end short of the
    // terminator, and isfinite refuses "inf" and "nan", which strtod itself accepts. The caller's
    // value is untouched on failure.
    if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Reads "x,y" or "x,y,z"; a leading "@" adds the coordinates to base. With base 10,20,5 the text
// "@1,2" gives v = 1,2,0 and so the point 11,22,5: a missing z keeps the base's height. Without
// "@" a missing z is 0, and with a null base the "@" has no effect.
bool parsePoint(const std::string& text, const double* base, double out[3]) {
    std::string t = trim(text);
    bool relative = !t.empty() && t[0] == '@';
    if (relative)
        t.erase(0, 1);
    double v[3] = {0, 0, 0};
    int n = 0;
    size_t pos = 0;
    while (n < 3) {
        size_t comma = t.find(',', pos);
        std::string part =
            t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // An empty part fails here, so "1,,3", "1,2," and a lone "@" are refused.
        if (!parseNumber(part, &v[n]))
            return false;
        ++n;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (n < 2 || pos > t.size())
        return false;
    if (n == 3 && t.find(',', pos) != std::string::npos)
        return false;
    // The result is written only once the parts have parsed, so a prompt that retries after bad
    // text has not disturbed the caller's point.
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] + (relative && base ? base[i] : 0.0);
    if (n == 2 && !relative)
        out[2] = 0.0;
    return true;
}

// Keeps ten significant digits per coordinate, so a point read back through parsePoint can differ
// from the original beyond them. For example 1, 2.5, 0 becomes "1,2.5,0".
std::string formatPoint(const double p[3]) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.10g,%.10g,%.10g", p[0], p[1], p[2]);
    return buf;
}

// Model-space entities of the current document, in drawing order.
std::vector<DnDbObjectId> modelSpaceIds() {
    std::vector<DnDbObjectId> ids;
    Document* d = currentDocument();
    if (!d)
        return ids;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, d->database()->modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return ids;
    DnDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Dn::eOk && it) {
        for (; !it->done(); it->step()) {
            DnDbObjectId id;
            if (it->getEntityId(id) == Dn::eOk)
                ids.push_back(id);
        }
        // The iterator is ours to delete, and it goes before the record it walks is closed.
        delete it;
    }
    ms->close();
    return ids;
}

// False means either that the entity could not be opened or that it has no extents to give; ext is
// meaningful only on true. The entity is closed in both outcomes of getGeomExtents.
bool entityExtents(const DnDbObjectId& id, DnDbExtents& ext) {
    DnDbEntity* e = nullptr;
    if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
        return false;
    bool ok = e->getGeomExtents(ext) == Dn::eOk;
    e->close();
    return ok;
}

namespace {

// The options of one input call. The defaults, no flags and no keywords, apply when no dnedInitGet
// came before it.
struct KeywordCall {
    int flags = 0;
    std::vector<std::string> keywords;
};

// The dnedInitGet settings hold for the next input call only.
KeywordCall takeInitGet() {
    KeywordCall k;
    State* s = state();
    if (!s || !s->initGetSet)
        return k;
    k.flags = s->initGetFlags;
    std::string list = s->initGetKeywords;
    size_t pos = 0;
    // Splits at blanks and skips runs of them: "Yes  No" yields "Yes" from position 0 and "No"
    // from position 5.
    while (pos < list.size()) {
        size_t b = list.find_first_not_of(' ', pos);
        if (b == std::string::npos)
            break;
        size_t e = list.find(' ', b);
        if (e == std::string::npos)
            e = list.size();
        k.keywords.push_back(list.substr(b, e - b));
        pos = e;
    }
    // Cleared before the caller prompts, so a cancelled or failed input uses the options up too
    // and they cannot reach a later prompt.
    s->initGetSet = false;
    s->initGetFlags = 0;
    s->initGetKeywords.clear();
    return k;
}

// A keyword matches its full name, its capitals (the short form) or a prefix at least as long
// as the short form, letter case ignored; the short form wins over prefixes ("FI" is FIxuprule,
// not Findentity).
bool matchKeyword(const std::vector<std::string>& keywords, const std::string& input,
                  std::string* out) {
    std::string in = upper(trim(input));
    if (in.empty())
        return false;
    // Three passes over the whole list, strongest match first, so a weak match early in the list
    // cannot hide a better one further on. Each pass returns the keyword as spelled in the list,
    // not as typed.
    for (auto& k : keywords)
        if (upper(k) == in)
            return *out = k, true;
    for (auto& k : keywords) {
        std::string caps;
        for (char c : k)
            if (c >= 'A' && c <= 'Z')
                caps += c;
        if (!caps.empty() && caps == in)
            return *out = k, true;
    }
    // With "FIxuprule Findentity", "fin" fails the earlier passes; here FIXUPRULE does not start
    // with FIN but FINDENTITY does, and three letters are enough for its one capital. If several
    // keywords fit, the first listed wins. A keyword without capitals needs at least one letter.
    for (auto& k : keywords) {
        std::string caps;
        for (char c : k)
            if (c >= 'A' && c <= 'Z')
                caps += c;
        std::string uk = upper(k);
        if (in.size() >= std::max<size_t>(caps.size(), 1) && uk.compare(0, in.size(), in) == 0 &&
            (caps.empty() || in.compare(0, caps.size(), caps) == 0 ||
             uk.compare(0, caps.size(), caps) != 0))
            return *out = k, true;
    }
    return false;
}

// Copies the text with its terminator or not at all: "Yes" needs 4 bytes. Text that does not fit
// is never shortened, and the buffer stays as it was.
bool copyOut(const std::string& text, char* result, size_t size) {
    if (!result || size == 0 || text.size() + 1 > size)
        return false;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

// Joins the two halves, low half first. Going through uint32_t keeps a negative low half from
// spreading its sign bits over the high half.
int64_t keyOf(const dn_name n) {
    return int64_t(uint32_t(n[0])) | (int64_t(uint32_t(n[1])) << 32);
}

// The inverse of keyOf: key 0x100000002 is stored as n[0] = 2 and n[1] = 1.
void setName(dn_name n, int64_t key) {
    n[0] = int32_t(uint32_t(key & 0xffffffffu));
    n[1] = int32_t(uint32_t(uint64_t(key) >> 32));
}

// An entity keeps the same key however often it is asked for, so names and nameOf must be changed
// together. Selection sets draw from the same counter, so one key never stands for both, and
// counting starts at 1, so a zeroed name matches nothing. The host must be running, as state() is
// not checked here.
int64_t nameKeyFor(const DnDbObjectId& id) {
    State* s = state();
    auto it = s->nameOf.find(id);
    if (it != s->nameOf.end())
        return it->second;
    int64_t key = s->nextName++;
    s->names[key] = id;
    s->nameOf[id] = key;
    return key;
}

// Window: the entity lies inside; crossing: it lies inside or crosses (its box meets).
void selectByBox(const double a[3], const double b[3], bool crossing,
                 std::vector<DnDbObjectId>& out) {
    // The corners may come in any order. Only x and y count; height is ignored.
    double minx = std::min(a[0], b[0]), maxx = std::max(a[0], b[0]);
    double miny = std::min(a[1], b[1]), maxy = std::max(a[1], b[1]);
    for (const DnDbObjectId& id : modelSpaceIds()) {
        DnDbExtents ext;
        // An entity without extents cannot be selected by a box.
        if (!entityExtents(id, ext))
            continue;
        DnGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
        // For a box from 0 to 10 and an entity spanning 5 to 15 in x, inside fails because 15 >
        // 10, while meets holds because 5 <= 10 and 15 >= 0. Shared edges count for both tests.
        bool inside = lo.x >= minx && hi.x <= maxx && lo.y >= miny && hi.y <= maxy;
        bool meets = lo.x <= maxx && hi.x >= minx && lo.y <= maxy && hi.y >= miny;
        // Later picks add to what is already selected; a repeated entity keeps its first place.
        if ((crossing ? meets : inside) && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
}

// On false, id may already have been overwritten, so callers must use it only on true.
bool entityByHandleText(const std::string& text, DnDbObjectId& id) {
    Document* d = currentDocument();
    if (!d)
        return false;
    bool ok = false;
    DnDbHandle h = DnDbHandle::fromText(text, &ok);
    if (!ok || h.isNull())
        return false;
    if (d->database()->getObjectId(id, false, h) != Dn::eOk)
        return false;
    DnDbEntity* e = nullptr;
    if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
        return false;
    // An entity held by another block does not count as a pick, even though its handle is valid in
    // this database.
    bool inModel = e->blockId() == d->database()->modelSpaceId();
    e->close();
    return inModel;
}

} // namespace
} // namespace HostImpl

using namespace HostImpl;

// Replaces options that no prompt has taken yet; the two calls do not add up. A null list means no
// keywords.
int dnedInitGet(int flags, const char* keywordList) {
    State* s = state();
    if (!s)
        return kDnRtError;
    s->initGetFlags = flags;
    s->initGetKeywords = keywordList ? keywordList : "";
    s->initGetSet = true;
    return kDnRtNorm;
}

// Writes the matched keyword straight into result and leaves lastKeyword alone. Without a keyword
// list every typed word is refused, so only empty input or a cancel ends the loop.
int dnedGetKword(const char* prompt, char* result, size_t bufSize) {
    State* s = state();
    KeywordCall k = takeInitGet();
    if (!s || !result || bufSize < 2)
        return kDnRtError;
    std::string p = prompt ? prompt : "";
    for (;;) {
        DnEdInput in;
        if (!readInput(DnEdPrompt::kText, p, in))
            return kDnRtCancel;
        // A picked point is no answer to a keyword prompt; ask again without a message.
        if (in.kind != DnEdInput::kTextInput)
            continue;
        std::string t = trim(in.text);
        if (t.empty()) {
            if (k.flags & kDnRsgNoNull)
                continue;
            result[0] = 0;
            return kDnRtNoInput;
        }
        std::string kw;
        if (matchKeyword(k.keywords, t, &kw)) {
            if (!copyOut(kw, result, bufSize))
                return kDnRtError;
            return kDnRtNorm;
        }
        print(DnHost::word("Invalid option keyword.") + "\n");
    }
}

int dnedGetString(int allowBlanks, const char* prompt, char* result, size_t bufSize) {
    // The options have no effect on a string prompt, but they must still be used up here or the
    // next prompt would receive them.
    takeInitGet();
    if (!state() || !result || bufSize < 1)
        return kDnRtError;
    DnEdInput in;
    if (!readInput(allowBlanks ? DnEdPrompt::kLine : DnEdPrompt::kText, prompt ? prompt : "", in))
        return kDnRtCancel;
    // Typed text is passed on untrimmed, and empty input is a normal result here, not
    // kDnRtNoInput.
    std::string t = in.kind == DnEdInput::kPointInput ? formatPoint(&in.point.x) : in.text;
    if (!copyOut(t, result, bufSize)) {
        result[0] = 0;
        return kDnRtError;
    }
    return kDnRtNorm;
}

namespace {

// Integer, real and point prompts share the loop: empty input, keywords, retries.
template <typename Parse> int askValue(const char* prompt, DnEdPrompt::Kind kind, Parse parse) {
    State* s = state();
    KeywordCall k = takeInitGet();
    if (!s)
        return kDnRtError;
    std::string p = prompt ? prompt : "";
    for (;;) {
        DnEdInput in;
        if (!readInput(kind, p, in))
            return kDnRtCancel;
        // The flag tells parse that the answer is a picked point. Number prompts refuse it, which
        // repeats the prompt without an error message.
        if (in.kind == DnEdInput::kPointInput) {
            if (parse(in, true))
                return kDnRtNorm;
            continue;
        }
        std::string t = trim(in.text);
        if (t.empty()) {
            if (k.flags & kDnRsgNoNull)
                continue;
            // The caller's result keeps its earlier value, so callers can offer a default.
            return kDnRtNoInput;
        }
        std::string kw;
        // Keywords are tried before the value is parsed, so a keyword spelled "2" wins over the
        // number 2.
        if (matchKeyword(k.keywords, t, &kw)) {
            state()->lastKeyword = kw;
            return kDnRtKword;
        }
        if (parse(in, false))
            return kDnRtNorm;
        print(DnHost::word("Invalid input.") + "\n");
    }
}

} // namespace

int dnedGetInt(const char* prompt, int* result) {
    if (!result)
        return kDnRtError;
    return askValue(prompt, DnEdPrompt::kText, [&](const DnEdInput& in, bool point) {
        if (point)
            return false;
        std::string t = trim(in.text);
        errno = 0;
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        // Only whole numbers in the signed 16-bit range pass, although the result is an int: 32767
        // is accepted, while 32768 and "12.5" bring the prompt back.
        if (errno || end != t.c_str() + t.size() || v < -32768 || v > 32767)
            return false;
        *result = int(v);
        return true;
    });
}

int dnedGetReal(const char* prompt, double* result) {
    if (!result)
        return kDnRtError;
    return askValue(prompt, DnEdPrompt::kText, [&](const DnEdInput& in, bool point) {
        return !point && parseNumber(in.text, result);
    });
}

// Both systems coincide in this host, so the coordinates are copied unchanged. The two pointers
// may name the same array.
int dnedUcsToWcs(const double* ucsPoint, double* wcsPoint) {
    if (!ucsPoint || !wcsPoint)
        return kDnRtError;
    for (int i = 0; i < 3; ++i)
        wcsPoint[i] = ucsPoint[i];
    return kDnRtNorm;
}

// The base point, which may be null, matters only for typed text starting with "@"; a picked point
// is taken as it is.
int dnedGetPoint(const double* basePoint, const char* prompt, double* result) {
    if (!result)
        return kDnRtError;
    return askValue(prompt, DnEdPrompt::kPoint, [&](const DnEdInput& in, bool point) {
        if (point) {
            result[0] = in.point.x;
            result[1] = in.point.y;
            result[2] = in.point.z;
            return true;
        }
        return parsePoint(in.text, basePoint, result);
    });
}

// Returns the keyword behind the latest kDnRtKword. Reading does not clear it, and later prompts
// that end with a value leave it in place.
int dnedGetInput(char* result, size_t bufSize) {
    State* s = state();
    if (!s || !copyOut(s->lastKeyword, result, bufSize))
        return kDnRtError;
    return kDnRtNorm;
}

int dnedEntSel(const char* prompt, dn_name entity, double* pickPoint) {
    takeInitGet();
    if (!state() || !entity)
        return kDnRtError;
    std::string p = prompt ? prompt : DnHost::word("Select object: ");
    for (;;) {
        DnEdInput in;
        if (!readInput(DnEdPrompt::kText, p, in))
            return kDnRtCancel;
        std::string t = trim(in.text);
        if (t.empty())
            return kDnRtError; // nothing picked
        DnDbObjectId id;
        if (entityByHandleText(t, id)) {
            setName(entity, nameKeyFor(id));
            // A typed handle carries no pick position, so the centre of the entity's box stands
            // in: a box from 0,0,0 to 10,4,0 gives 5,2,0.
            if (pickPoint) {
                DnDbExtents ext;
                DnGePoint3d c;
                if (entityExtents(id, ext)) {
                    c = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) * 0.5;
                }
                pickPoint[0] = c.x;
                pickPoint[1] = c.y;
                pickPoint[2] = c.z;
            }
            return kDnRtNorm;
        }
        print(DnHost::word("No entity with the handle \"%1\" in model space.", t) + "\n");
    }
}

int dnedSSGet(const char* mode, const void* pt1, const void* pt2, const DnResBuf*, dn_name ss) {
    State* s = state();
    takeInitGet();
    if (!s || !ss)
        return kDnRtError;
    // Zeroed first, so that after an error or a cancel the caller holds a name that matches no
    // set.
    ss[0] = ss[1] = 0;
    if (!currentDocument())
        return kDnRtError;
    std::string m = upper(mode ? mode : "");
    std::vector<DnDbObjectId> picked;
    if (m == "W" || m == "C") {
        if (!pt1 || !pt2)
            return kDnRtError;
        selectByBox(static_cast<const double*>(pt1), static_cast<const double*>(pt2), m == "C",
                    picked);
    } else if (m.empty() || m == ":S") {
        bool single = m == ":S";
        // What is picked shows highlighted while the prompt waits, as drawing programs do;
        // the highlight goes with the prompt, however it ends.
        struct SelectionHighlight {
            // Runs on every way out of the prompt, including the early returns for a cancel.
            ~SelectionHighlight() { show({}); }
            void show(const std::vector<DnDbObjectId>& ids) {
                State* st = state();
                if (!st)
                    return;
                st->display.selecting.clear();
                for (const DnDbObjectId& id : ids)
                    st->display.selecting.push_back(id.handle().value());
                displayChanged();
            }
        } highlight;
        for (;;) {
            DnEdInput in;
            if (!readInput(DnEdPrompt::kSelect, DnHost::word("Select objects: "), in))
                return kDnRtCancel;
            std::string t = upper(trim(in.text));
            if (in.kind == DnEdInput::kPointInput) {
                double p[3] = {in.point.x, in.point.y, in.point.z};
                // A pick is a crossing box of zero size: it takes each entity whose box contains
                // the point.
                selectByBox(p, p, true, picked);
            } else if (t.empty()) {
                break;
            } else if (t == "W" || t == "C" || t == "WINDOW" || t == "CROSSING") {
                double a[3], b[3];
                int ra = dnedGetPoint(nullptr, DnHost::word("Specify first corner: ").c_str(), a);
                // A cancel at either corner drops the whole selection, while empty input there
                // only returns to "Select objects".
                if (ra == kDnRtCancel)
                    return kDnRtCancel;
                if (ra != kDnRtNorm)
                    continue;
                int rb =
                    dnedGetPoint(nullptr, DnHost::word("Specify opposite corner: ").c_str(), b);
                if (rb == kDnRtCancel)
                    return kDnRtCancel;
                if (rb != kDnRtNorm)
                    continue;
                selectByBox(a, b, t[0] == 'C', picked);
            } else {
                DnDbObjectId id;
                if (entityByHandleText(t, id)) {
                    if (std::find(picked.begin(), picked.end(), id) == picked.end())
                        picked.push_back(id);
                } else {
                    print(DnHost::word("*Invalid selection*") + "\n");
                    continue;
                }
            }
            highlight.show(picked);
            print(DnHost::word("%1 found", std::to_string(picked.size())) + "\n");
            // Single mode ends after the first accepted answer, not after one entity: a window may
            // add several, and a pick that hits nothing ends it with "0 found".
            if (single)
                break;
        }
    } else {
        return kDnRtError;
    }
    // Fetched again because the prompts ran in between and the state may be gone.
    s = state();
    if (!s)
        return kDnRtError;
    int64_t key = s->nextName++;
    // An empty selection is stored and named as well; dnedSSLength is where the caller learns that
    // it holds nothing.
    s->selections[key] = picked;
    setName(ss, key);
    return kDnRtNorm;
}

// Length 0 is reported as a failure: callers ask for a new selection then.
int dnedSSLength(const dn_name ss, int32_t* length) {
    State* s = state();
    if (length)
        *length = 0;
    if (!s || !ss || !length)
        return kDnRtError;
    auto it = s->selections.find(keyOf(ss));
    if (it == s->selections.end() || it->second.empty())
        return kDnRtError;
    *length = int32_t(it->second.size());
    return kDnRtNorm;
}

// Indexes run from 0 to length - 1. The entity gets its name on first request, and asking again
// returns the same one.
int dnedSSName(const dn_name ss, int32_t index, dn_name entity) {
    State* s = state();
    if (!s || !ss || !entity)
        return kDnRtError;
    auto it = s->selections.find(keyOf(ss));
    if (it == s->selections.end() || index < 0 || size_t(index) >= it->second.size())
        return kDnRtError;
    setName(entity, nameKeyFor(it->second[size_t(index)]));
    return kDnRtNorm;
}

// Drops the set only; entity names obtained from it stay valid. Freeing the same set twice gives
// an error the second time.
int dnedSSFree(const dn_name ss) {
    State* s = state();
    if (!s || !ss)
        return kDnRtError;
    return s->selections.erase(keyOf(ss)) ? kDnRtNorm : kDnRtError;
}

// A plain lookup that does not open the entity. The name of a selection set fails, as sets are
// kept in a separate map.
int dnedGetObjectId(DnDbObjectId& id, const dn_name entity) {
    State* s = state();
    if (!s || !entity)
        return kDnRtError;
    auto it = s->names.find(keyOf(entity));
    if (it == s->names.end())
        return kDnRtError;
    id = it->second;
    return kDnRtNorm;
}

int dnedGetEntityName(dn_name entity, const DnDbObjectId& id) {
    State* s = state();
    if (!s || !entity || id.isNull())
        return kDnRtError;
    bool open = false;
    // Names are given only for ids whose database belongs to an open document, which need not be
    // the current one.
    for (auto& d : s->documents)
        open = open || d->database() == id.database();
    if (!open)
        return kDnRtError;
    setName(entity, nameKeyFor(id));
    return kDnRtNorm;
}

// --- jig --------------------------------------------------------------------------------------

struct DnEdJig::Impl {
    std::string prompt;
    int controls = 0;
    DnGePoint3d point;
    // True only while drag runs sampler; acquirePoint relies on it.
    bool havePoint = false;
};

DnEdJig::DnEdJig() : mImpl(new Impl) {}
DnEdJig::~DnEdJig() {
    delete mImpl;
}

void DnEdJig::setDispPrompt(const char* prompt) {
    mImpl->prompt = prompt ? prompt : "";
}
// The pointer is valid until the prompt is next set or the jig is destroyed.
const char* DnEdJig::dispPrompt() const {
    return mImpl->prompt.c_str();
}
void DnEdJig::setUserInputControls(int controls) {
    mImpl->controls = controls;
}
int DnEdJig::userInputControls() const {
    return mImpl->controls;
}

// Meant to be called from sampler. Outside it there is no current point, so the argument is left
// alone and the result is kOther.
DnEdJig::DragStatus DnEdJig::acquirePoint(DnGePoint3d& point) {
    if (!mImpl->havePoint)
        return kOther;
    point = mImpl->point;
    return kNormal;
}

// Takes one usable point, offers it to sampler and, if accepted, calls update. Only unreadable
// text repeats the prompt; empty input ends with kNull.
DnEdJig::DragStatus DnEdJig::drag() {
    State* s = state();
    if (!s)
        return kOther;
    ++s->display.jigDrags;
    for (;;) {
        DnEdInput in;
        if (!readInput(DnEdPrompt::kDrag, mImpl->prompt, in))
            return kCancel;
        double p[3];
        if (in.kind == DnEdInput::kPointInput) {
            p[0] = in.point.x;
            p[1] = in.point.y;
            p[2] = in.point.z;
        } else if (trim(in.text).empty()) {
            return kNull;
        } else if (!parsePoint(in.text, nullptr, p)) {
            print(DnHost::word("Invalid point.") + "\n");
            continue;
        }
        mImpl->point.set(p[0], p[1], p[2]);
        mImpl->havePoint = true;
        DragStatus st = sampler();
        // Lowered before the status is examined, so none of the returns below leaves an old point
        // on offer.
        mImpl->havePoint = false;
        // An unmoved point still ends the drag: headless input has no motion to wait for.
        if (st != kNormal && st != kNoChange)
            return st;
        update();
        // State is asked for again because sampler and update are the jig's own code and have just
        // run.
        if (entity() && state()) {
            ++state()->display.jigTransientShown;
            displayChanged();
        }
        return kNormal;
    }
}
