// DXF reader: lines -> tags -> records -> objects, keeping every tag.
#include "platform/db/DnDbCodePage.h"
#include "platform/db/DnDbGroupCodes.h"
#include "platform/db/DnDbInternal.h"
#include "platform/db/DnDbTableKinds.h"
#include "platform/db/entities/DnDbMText.h"
#include "platform/win/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using namespace DnDbDetail;

namespace {

constexpr size_t kMaxFileSize = size_t(1) << 31; // 2 GiB
constexpr size_t kMaxTagsPerRecord = size_t(1) << 24;
// Handles a drawing must leave free above its seed to be opened for editing.
constexpr uint64_t kHandleRoom = uint64_t(1) << 24;

struct ReadError {
    Dn::ErrorStatus es;
    std::string msg;
    int line; // the tag's number in a binary file
};

struct Tag {
    int code = 0;
    std::string_view value;
    int line = 0;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

class Reader {
public:
    Reader(DatabaseImpl& d, const char* data, size_t size) : d(d), p(data), end(data + size) {}

    void run();

private:
    // ---- tags ----
    bool rawLine(std::string_view& out) {
        if (p >= end)
            return false;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* e = nl ? nl : end;
        const char* q = e;
        while (q > p && q[-1] == '\r')
            --q; // line ends CR LF, or damaged with more CRs
        out = std::string_view(p, size_t(q - p));
        p = nl ? nl + 1 : end;
        ++line;
        return true;
    }

    [[noreturn]] void fail(const std::string& msg, int at) {
        throw ReadError{Dn::eBadDxfFile, msg, at};
    }

    // The current tag is not what the section needs there: says which section, what was
    // expected and which group code (and value) came instead.
    [[noreturn]] void unexpected(std::string_view section, const std::string& what) {
        std::string v(trim(cur.value).substr(0, 40));
        std::string where =
            section.empty() ? "between sections" : "section " + std::string(section);
        fail(where + ": " + what + " was expected, found group code " + std::to_string(cur.code) +
                 " \"" + v + "\"",
             cur.line);
    }

    // Reads the next tag into cur; false at the end of the input.
    [[noreturn]] __attribute__((noinline)) void badCode(const char* at, int codeLine) {
        const char* e = at;
        while (e < end && *e != '\n' && e - at < 40)
            ++e;
        fail("a group code was expected, found \"" +
                 std::string(trim(std::string_view(at, size_t(e - at)))) + "\"",
             codeLine);
    }

    bool next() {
        if (havePeek) {
            havePeek = false;
            cur = peeked;
            return true;
        }
        if (p >= end)
            return false;
        if (codeBytes)
            return nextBinary();
        const char* lineStart = p;
        int codeAt = ++line;
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t'))
            ++q;
        bool neg = q < end && *q == '-';
        if (neg)
            ++q;
        int code = 0, digits = 0;
        while (q < end && unsigned(*q - '0') < 10u) {
            code = code * 10 + (*q - '0');
            ++q;
            if (++digits > 5)
                badCode(lineStart, codeAt);
        }
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r'))
            ++q;
        if (digits == 0 || (q < end && *q != '\n'))
            badCode(lineStart, codeAt);
        if (neg)
            code = -code;
        if (code < -32768 || code > 32767)
            fail("group code out of range", codeAt);
        p = q < end ? q + 1 : end;
        std::string_view value;
        if (!rawLine(value))
            fail("the file ends after a group code", codeAt);
        cur.code = code;
        cur.line = codeAt;
        cur.value = decodeValue(code, value);
        return true;
    }

    void unread() {
        peeked = cur;
        havePeek = true;
    }

    // ---- binary tags: a group code of one byte (255: two more follow) or two bytes, little
    // endian, then the value in the form its code calls for. Values become the text an ASCII
    // file would hold, so the rest of the reader is the same for both.
    template <class T> T take(int at) {
        if (size_t(end - p) < sizeof(T))
            fail("the file ends inside a value", at);
        T v;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return v;
    }
    std::string_view number(const char* b, const char* e) {
        return std::string_view(d.arena.copy(b, size_t(e - b)), size_t(e - b));
    }
    template <class T> std::string_view integer(T v) {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, v);
        return number(b, r.ptr);
    }
    bool nextBinary() {
        int at = ++line;
        int code;
        if (codeBytes == 1) {
            code = uint8_t(take<char>(at));
            if (code == 255)
                code = take<int16_t>(at);
        } else {
            code = take<int16_t>(at);
        }
        std::string_view value;
        switch (binaryValueOf(code)) {
        case BinaryValue::Text: {
            const char* nul = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
            if (!nul)
                fail("the file ends inside a text", at);
            value = decodeValue(code, std::string_view(p, size_t(nul - p)));
            p = nul + 1;
            break;
        }
        case BinaryValue::Double: {
            char b[32];
            auto r = std::to_chars(b, b + sizeof b, take<double>(at)); // shortest exact form
            value = number(b, r.ptr);
            break;
        }
        case BinaryValue::Int16:
            value = integer(take<int16_t>(at));
            break;
        case BinaryValue::Int32:
            value = integer(take<int32_t>(at));
            break;
        case BinaryValue::Int64:
            value = integer(take<int64_t>(at));
            break;
        case BinaryValue::Byte:
            value = integer(int(uint8_t(take<char>(at))));
            break;
        case BinaryValue::Chunk: {
            size_t n = uint8_t(take<char>(at));
            if (size_t(end - p) < n)
                fail("the file ends inside a binary chunk", at);
            char* h = d.arena.alloc(2 * n + 1);
            for (size_t k = 0; k < n; ++k) {
                h[2 * k] = dnwin::hexDigit(uint8_t(p[k]) >> 4);
                h[2 * k + 1] = dnwin::hexDigit(uint8_t(p[k]));
            }
            h[2 * n] = 0;
            p += n;
            value = std::string_view(h, 2 * n);
            break;
        }
        }
        cur.code = code;
        cur.line = at;
        cur.value = value;
        return true;
    }

    std::string_view decodeValue(int code, std::string_view v) {
        if (prescanning || !TextCodec::isTextCode(code) || !TextCodec::needsDecode(v))
            return v;
        // Names (layer, linetype, style ...) repeat: each distinct one is decoded once, and
        // the last one (entity after entity on one layer) is not even looked up.
        const bool name = code >= 2 && code <= 8;
        if (name) {
            if (v == lastName.first)
                return lastName.second;
            if (auto it = decoded.find(v); it != decoded.end()) {
                lastName = *it;
                return it->second;
            }
        }
        std::string_view out = v;
        if (codec.decode(v, scratch))
            out = std::string_view(d.arena.copy(scratch.data(), scratch.size()), scratch.size());
        if (name && decoded.size() < 100000)
            decoded.emplace(v, out);
        if (name)
            lastName = {v, out};
        return out;
    }

    // Reads the tags after the current "0 NAME" tag up to the next 0 tag (left unread).
    // Everything it calls is inlined: it reads every tag of the drawing.
    __attribute__((flatten)) DnDbRecord readRecord() {
        DnDbRecord r;
        r.setDxfNameRaw(trim(cur.value));
        startLine = cur.line;
        // The tags go straight to the drawing's tag store; the record borrows them.
        TagStore& store = d.tagStore;
        while (next()) {
            if (cur.code == 0) {
                unread();
                uint32_t n;
                const PackedTag* tags = store.take(n);
                r.borrowTags(tags, n);
                return r;
            }
            if (store.pending() >= kMaxTagsPerRecord)
                fail("too many tags in one object", cur.line);
            if (!d.readNumbersMayBeUnusable && binaryValueOf(cur.code) == BinaryValue::Double)
                noteNumber(cur.value);
            store.push(cur.code, cur.value.data(), uint32_t(cur.value.size()));
        }
        fail("the file ends inside an object", line);
    }

    // Every real number is looked at as it is read, so that a drawing whose numbers are all
    // plain is not walked again for unusable ones.
    void noteNumber(std::string_view value) {
        if (DnDbRecord::mayBeUnusableNumber(value))
            d.readNumbersMayBeUnusable = true;
    }

    bool isZero(std::string_view name) { return cur.code == 0 && trim(cur.value) == name; }

    uint64_t handleOf(const DnDbRecord& r) {
        int i = r.find(r.dxfName() == "DIMSTYLE" ? 105 : 5);
        if (i < 0)
            return 0;
        DnDbHandle h;
        if (!h.setFromText(r[size_t(i)].value()))
            return 0;
        anyHandle = true;
        return h.value();
    }

    Stub* add(DnDbObject* obj, Stub* owner) {
        uint64_t h = handleOf(obj->record());
        Stub* s = d.adopt(obj, h, owner, false);
        if (h)
            handled.emplace_back(h, s);
        else
            unhandled.push_back(s);
        return s;
    }

    // ---- sections ----
    // A section that comes again (a damaged file) is merged into the first of its kind.
    void addSection(SectionKind k, const char* name) {
        for (const Section& s : d.sections)
            if (s.kind == k)
                return;
        d.sections.push_back(Section{k, name, {}, {}});
    }
    void prescanHeader();
    void prescanBinaryHeader();
    void header();
    void classes(Section& s);
    void tables();
    void blocks();
    void entities();
    void objectsSection();
    void other(Section& s);

    DnDbEntity* makeEntity(DnDbRecord&& r);
    DnDbObjectCreateFn factoryOf(std::string_view dxfName);
    DnDbSymbolTable* makeTable(DnDbRecord&& r);
    DnDbObject* makeTableRecord(std::string_view table, DnDbRecord&& r);
    DnDbBlockTableRecord* blockRecordFor(std::string_view name);
    // Reads entities up to (not including) the 0 tag named stop; adds them to owner.
    void entityList(std::string_view stop, DnDbBlockTableRecord* owner, bool entitiesSection);

public:
    int codeBytes = 0; // binary files: bytes of a group code; 0 for ASCII files

private:
    DatabaseImpl& d;
    const char* p;
    const char* end;
    int line = 0;
    int startLine = 0;
    Tag cur, peeked;
    bool havePeek = false;
    bool prescanning = false;
    bool anyHandle = false;
    TextCodec codec;
    std::string scratch;
    std::vector<Stub*> unhandled;
    std::vector<std::pair<uint64_t, Stub*>> handled; // entered in the handle map at the end
    std::vector<std::pair<std::string_view, DnDbObjectCreateFn>> factories; // recent kinds
    std::unordered_map<std::string_view, std::string_view> decoded;
    std::pair<std::string_view, std::string_view> lastName; // as read, as decoded
    // Block records by upper-case name, in table order.
    std::unordered_map<std::string, std::vector<DnDbBlockTableRecord*>> blockNames;
    bool blockNamesBuilt = false;
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return u;
}

void Reader::run() {
    d.version = "AC1009";               // unless the header says otherwise
    d.readNumbersMayBeUnusable = false; // until one is read
    if (size_t(end - p) >= kBinarySentinelSize &&
        std::memcmp(p, kBinarySentinel, kBinarySentinelSize) == 0) {
        p += kBinarySentinelSize;
        // The first tag is 0 SECTION: its code is one byte in the oldest form, two after.
        codeBytes = end - p >= 2 && p[0] == 0 && p[1] == 0 ? 2 : 1;
        prescanBinaryHeader();
    } else {
        // A byte-order mark before the first tag is allowed.
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        prescanHeader();
    }
    handled.reserve(size_t(end - p) / 200);
    bool sawSection = false;
    while (next()) {
        if (cur.code == 999) { // a comment, kept where it stands
            d.comments.emplace_back(d.sections.size(), cur.value);
            continue;
        }
        if (cur.code != 0)
            unexpected("", "a section (group code 0)");
        std::string_view v = trim(cur.value);
        if (ieq(v, "EOF")) // some writers end with "eof"
            break;
        if (v != "SECTION")
            unexpected("", "a section");
        int at = cur.line;
        if (!next() || cur.code != 2)
            fail("a section name was expected", at);
        std::string name(trim(cur.value));
        sawSection = true;
        if (name == "HEADER")
            header();
        else if (name == "TABLES")
            tables();
        else if (name == "BLOCKS")
            blocks();
        else if (name == "ENTITIES")
            entities();
        else if (name == "OBJECTS")
            objectsSection();
        else {
            d.sections.push_back(Section{
                name == "CLASSES" ? SectionKind::Classes : SectionKind::Other, name, {}, {}});
            other(d.sections.back());
        }
        if (!next() || !isZero("ENDSEC"))
            fail("ENDSEC was expected for section " + name, at);
    }
    if (!sawSection)
        fail("no section found", line);
    d.fileHasHandles = anyHandle || d.hasSubclassMarkers();
    d.readHandlesMayRepeat = d.handles.assign(std::move(handled));
    d.finishStructure();
    // New objects must get handles of their own: a drawing whose handles reach the top of
    // the handle space would make them wrap to 0 or onto taken ones.
    if (!d.handlesLeft(kHandleRoom + unhandled.size()))
        fail("the drawing's handles leave no room for new objects (handle seed " +
                 DnDbHandle(d.handlesFull ? UINT64_MAX : d.handseed).toText() + ")",
             line);
    // Objects without a handle in the file get one above every handle the file has.
    for (Stub* s : unhandled) {
        s->handle = d.newHandle();
        d.handles.insert(s->handle, s);
    }
    // Columns of a multiline text that some programs store as texts of their own belong to
    // the first column, which lists them; a column never lists columns itself.
    for (Stub& s : d.stubs) {
        auto* first = DnDbMText::cast(s.obj);
        if (!first || s.linkedColumn)
            continue;
        for (uint64_t h : first->linkedColumnHandles()) {
            Stub* c = d.handles.find(h);
            if (c && c != &s && c->owner == s.owner && DnDbMText::cast(c->obj))
                c->linkedColumn = true;
        }
    }
}

// The version and code page decide how every text is read, the header's own included, so
// they are looked up before anything is decoded.
void Reader::prescanHeader() {
    const char* q = p;
    auto rawLine = [&](std::string_view& out) {
        if (q >= end)
            return false;
        const char* nl = static_cast<const char*>(std::memchr(q, '\n', size_t(end - q)));
        const char* e = nl ? nl : end;
        out = trim(std::string_view(q, size_t(e - q)));
        q = nl ? nl + 1 : end;
        return true;
    };
    bool inHeader = false, haveVersion = false, haveCodePage = false;
    std::string_view c, v, var;
    while (rawLine(c) && rawLine(v)) {
        if (c == "0") {
            if (inHeader && v == "ENDSEC")
                break;
            continue;
        }
        if (!inHeader) {
            if (c == "2") {
                if (v != "HEADER")
                    break; // the header comes first or not at all
                inHeader = true;
            }
            continue;
        }
        if (c == "9") {
            var = v;
        } else if (var == "$ACADVER" && c == "1" && !haveVersion) {
            bool valid = v.size() == 6 && v.substr(0, 2) == "AC";
            for (size_t k = 2; valid && k < 6; ++k)
                valid = v[k] >= '0' && v[k] <= '9';
            if (valid) { // an unknown version is read as the oldest
                d.version = std::string(v);
                haveVersion = true;
            }
        } else if (var == "$DWGCODEPAGE" && c == "3" && !haveCodePage) {
            d.codePage = std::string(v);
            haveCodePage = true;
        }
    }
    codec.setCodePage(d.codePage, d.isUtf8File());
}

// The same look-up in a binary file: its tags are read once without decoding, then again.
void Reader::prescanBinaryHeader() {
    const char* start = p;
    prescanning = true;
    try {
        std::string_view var;
        bool haveVersion = false, haveCodePage = false;
        if (next() && isZero("SECTION") && next() && cur.code == 2 && cur.value == "HEADER") {
            while (next() && !(cur.code == 0)) {
                if (cur.code == 9)
                    var = cur.value;
                else if (var == "$ACADVER" && cur.code == 1 && !haveVersion &&
                         cur.value.size() == 6 && cur.value.substr(0, 2) == "AC")
                    d.version = std::string(cur.value), haveVersion = true;
                else if (var == "$DWGCODEPAGE" && cur.code == 3 && !haveCodePage)
                    d.codePage = std::string(cur.value), haveCodePage = true;
            }
        }
    } catch (const ReadError&) {
        // The real reading reports it.
    }
    prescanning = false;
    p = start;
    line = 0;
    havePeek = false;
    codec.setCodePage(d.codePage, d.isUtf8File());
}

void Reader::header() {
    addSection(SectionKind::Header, "HEADER");
    std::string_view var;
    while (next()) {
        if (cur.code == 0) {
            unread();
            return;
        }
        d.header.appendRaw(cur.code, cur.value.data(), uint32_t(cur.value.size()));
        if (cur.code == 9) {
            var = trim(cur.value);
            continue;
        }
        if (var == "$HANDSEED" && cur.code == 5) {
            DnDbHandle h;
            if (h.setFromText(cur.value) && h.value() > d.handseed)
                d.handseed = h.value();
        }
    }
    fail("the file ends inside the header", line);
}

// Sections the database does not model are kept as their tags, whatever their records look
// like: some begin with tags of their own before any 0 tag, some hold no 0 tag at all.
void Reader::other(Section& s) {
    TagStore& store = d.tagStore;
    while (next()) {
        if (cur.code == 0) {
            unread();
            break;
        }
        if (store.pending() >= kMaxTagsPerRecord)
            fail("too many tags in section " + s.name, cur.line);
        store.push(cur.code, cur.value.data(), uint32_t(cur.value.size()));
    }
    uint32_t n;
    const PackedTag* tags = store.take(n);
    s.lead.borrowTags(tags, n);
    while (next()) {
        if (isZero("ENDSEC")) {
            unread();
            return;
        }
        s.raw.push_back(readRecord());
    }
    fail("the file ends inside section " + s.name, line);
}

DnDbSymbolTable* Reader::makeTable(DnDbRecord&& r) {
    const TableKind* kind = FindTableKind(trim(r.getString(2)));
    DnDbSymbolTable* t = kind ? kind->makeTable(std::move(r)) : new DnDbSymbolTable(std::move(r));
    Stub* s = add(t, nullptr);
    d.tables.push_back(DnDbObjectId(s));
    if (kind && (d.*kind->slot).isNull())
        d.*kind->slot = DnDbObjectId(s);
    return t;
}

// A record is of its table's kind only when its own name says so too.
DnDbObject* Reader::makeTableRecord(std::string_view table, DnDbRecord&& r) {
    std::string_view n = r.dxfName();
    const TableKind* kind = n == table ? FindTableKind(n) : nullptr;
    if (kind)
        return kind->makeRecord(std::move(r));
    std::string_view name = n;
    return new DnDbUnknownObject(std::move(r), d.unknownClass(name, false));
}

void Reader::tables() {
    addSection(SectionKind::Tables, "TABLES");
    while (next()) {
        if (cur.code != 0)
            unexpected("TABLES", "a table (group code 0)");
        if (isZero("ENDSEC")) {
            unread();
            return;
        }
        if (!isZero("TABLE"))
            unexpected("TABLES", "a table");
        int at = cur.line;
        DnDbSymbolTable* t = makeTable(readRecord());
        std::string tname(trim(t->record().getString(2)));
        for (;;) {
            if (!next())
                fail("the file ends inside table " + tname, at);
            if (isZero("ENDTAB")) {
                DnDbRecord r = readRecord();
                std::string_view n = r.dxfName();
                t->tableEndId = DnDbObjectId(
                    add(new DnDbUnknownObject(std::move(r), d.unknownClass(n, false)), t->stub()));
                break;
            }
            if (isZero("ENDSEC") || isZero("TABLE"))
                fail("ENDTAB was expected for table " + tname, cur.line);
            DnDbObject* rec = makeTableRecord(tname, readRecord());
            Stub* s = add(rec, t->stub());
            t->records().push_back(DnDbObjectId(s));
        }
    }
    fail("the file ends inside the tables", line);
}

DnDbBlockTableRecord* Reader::blockRecordFor(std::string_view name) {
    auto* bt = d.table(d.blockTable);
    if (!bt) {
        // Files without a BLOCK_RECORD table: the block table is made from the blocks.
        DnDbRecord r;
        r.setDxfNameRaw("TABLE");
        r.append(2, "BLOCK_RECORD");
        bt = new DnDbBlockTable(std::move(r));
        bt->synthesized = true;
        d.blockTable = DnDbObjectId(d.adopt(bt, 0, nullptr));
    }
    // One name index for the whole section: looking each block up in the table's own index
    // would rebuild it after every block added (quadratic in plain R12 files).
    if (!blockNamesBuilt) {
        blockNamesBuilt = true;
        for (DnDbObjectId r : bt->records())
            if (auto* btr = DnDbBlockTableRecord::cast(d.objectOf(r)))
                blockNames[upper(btr->record().getString(2))].push_back(btr);
    }
    std::vector<DnDbBlockTableRecord*>& same = blockNames[upper(name)];
    for (DnDbBlockTableRecord* btr : same)
        if (btr->record().getString(2) == name)
            return btr;
    for (DnDbBlockTableRecord* btr : same)
        if (btr->blockBeginId().isNull())
            return btr;
    DnDbRecord r;
    r.setDxfNameRaw("BLOCK_RECORD");
    r.append(2, name);
    auto* btr = new DnDbBlockTableRecord(std::move(r));
    btr->hasTableEntry = false;
    Stub* s = d.adopt(btr, 0, bt->stub());
    unhandled.push_back(s);
    bt->records().push_back(DnDbObjectId(s));
    bt->nameIndexChanged();
    same.push_back(btr);
    return btr;
}

DnDbObjectCreateFn Reader::factoryOf(std::string_view n) {
    for (const auto& f : factories)
        if (f.first == n)
            return f.second;
    DnDbObjectCreateFn fn = DnDbClassRegistry::find(n);
    if (factories.size() < 64)
        factories.emplace_back(n, fn);
    return fn;
}

DnDbEntity* Reader::makeEntity(DnDbRecord&& r) {
    std::string_view n = r.dxfName();
    if (DnDbObjectCreateFn fn = factoryOf(n)) {
        DnDbObject* o = fn(std::move(r));
        if (auto* e = DnDbEntity::cast(o))
            return e;
        if (o) {
            // A registered non-entity in an entity list: keep its tags as an unknown entity.
            DnDbRecord back = std::move(o->record());
            delete o;
            return new DnDbUnknownEntity(std::move(back), d.unknownClass(n, true));
        }
        fail("an object of kind " + std::string(n) + " could not be made", startLine);
    }
    return new DnDbUnknownEntity(std::move(r), d.unknownClass(n, true));
}

void Reader::entityList(std::string_view stop, DnDbBlockTableRecord* owner, bool entitiesSection) {
    DnDbEntity* parent = nullptr;
    while (next()) {
        if (cur.code != 0)
            unexpected(entitiesSection ? "ENTITIES" : "BLOCKS", "an entity (group code 0)");
        if (isZero(stop) || isZero("ENDSEC") || (!entitiesSection && isZero("BLOCK"))) {
            unread();
            return;
        }
        DnDbRecord r = readRecord();
        std::string_view n = r.dxfName();
        bool sub = parent && (n == "VERTEX" || n == "ATTRIB");
        bool seqend = parent && n == "SEQEND";
        bool opensList = n == "POLYLINE" || (n == "INSERT" && r.getInt(66, 0) == 1);
        DnDbEntity* e = makeEntity(std::move(r));
        if (sub) {
            parent->subents().push_back(DnDbObjectId(add(e, parent->stub())));
        } else if (seqend) {
            parent->setSeqendId(DnDbObjectId(add(e, parent->stub())));
            parent = nullptr;
        } else {
            DnDbBlockTableRecord* o = owner;
            if (entitiesSection) {
                bool paper = e->record().getInt(67, 0) == 1;
                o = DnDbBlockTableRecord::cast(d.objectOf(paper ? d.paperSpace : d.modelSpace));
            }
            Stub* s = add(e, o ? o->stub() : nullptr);
            if (o)
                o->entities().push_back(DnDbObjectId(s));
            if (entitiesSection) {
                s->inEntitiesSection = true;
                d.entityOrder.push_back(DnDbObjectId(s));
            }
            parent = opensList ? e : nullptr;
        }
    }
    fail("the file ends inside a list of entities", line);
}

void Reader::blocks() {
    addSection(SectionKind::Blocks, "BLOCKS");
    while (next()) {
        if (cur.code != 0)
            unexpected("BLOCKS", "a block (group code 0)");
        if (isZero("ENDSEC")) {
            unread();
            return;
        }
        if (!isZero("BLOCK"))
            unexpected("BLOCKS", "a block");
        int at = cur.line;
        DnDbRecord br = readRecord();
        std::string_view name = br.getString(2);
        if (name.empty())
            fail("a block without a name", at);
        DnDbBlockTableRecord* btr = blockRecordFor(name);
        if (!btr->blockBeginId().isNull()) {
            // A second block of the same name: keep it under a record of its own.
            DnDbRecord r;
            r.setDxfNameRaw("BLOCK_RECORD");
            r.append(2, name);
            btr = new DnDbBlockTableRecord(std::move(r));
            btr->hasTableEntry = false;
            Stub* s = d.adopt(btr, 0, nullptr);
            unhandled.push_back(s);
        }
        auto* begin = new DnDbUnknownEntity(std::move(br), d.unknownClass("BLOCK", true));
        btr->setBlockBeginId(DnDbObjectId(add(begin, btr->stub())));
        d.blockOrder.push_back(btr->objectId());
        entityList("ENDBLK", btr, false);
        if (!next() || !isZero("ENDBLK"))
            fail("ENDBLK was expected for block " + btr->name(), at);
        auto* endb = new DnDbUnknownEntity(readRecord(), d.unknownClass("ENDBLK", true));
        btr->setBlockEndId(DnDbObjectId(add(endb, btr->stub())));
    }
    fail("the file ends inside the blocks", line);
}

void Reader::entities() {
    addSection(SectionKind::Entities, "ENTITIES");
    d.finishStructure(); // model space and paper space must exist
    entityList("ENDSEC", nullptr, true);
}

void Reader::objectsSection() {
    addSection(SectionKind::Objects, "OBJECTS");
    while (next()) {
        if (cur.code != 0)
            unexpected("OBJECTS", "an object (group code 0)");
        if (isZero("ENDSEC")) {
            unread();
            return;
        }
        DnDbRecord r = readRecord();
        std::string_view n = r.dxfName();
        DnDbObject* o = nullptr;
        if (DnDbObjectCreateFn fn = DnDbClassRegistry::find(n); fn && n != "VIEWPORT")
            o = fn(std::move(r));
        if (!o || DnDbEntity::cast(o)) {
            if (o) {
                DnDbRecord back = std::move(o->record());
                delete o;
                r = std::move(back);
            }
            o = new DnDbUnknownObject(std::move(r), d.unknownClass(n, false));
        }
        d.objects.push_back(DnDbObjectId(add(o, nullptr)));
    }
    fail("the file ends inside the objects", line);
}

} // namespace

namespace DnDbDetail {

void DatabaseImpl::finishStructure() {
    for (const TableKind& kind : TableKinds()) {
        DnDbObjectId& slot = this->*kind.slot;
        if (!slot.isNull())
            continue;
        DnDbRecord r;
        r.setDxfNameRaw("TABLE");
        r.append(2, kind.name);
        DnDbSymbolTable* t = kind.makeTable(std::move(r));
        t->synthesized = true;
        slot = DnDbObjectId(adopt(t, 0, nullptr));
    }
    auto* bt = table(blockTable);
    auto findSpace = [&](std::string_view a, std::string_view b) -> DnDbObjectId {
        for (DnDbObjectId id : bt->records()) {
            auto* r = DnDbBlockTableRecord::cast(objectOf(id));
            if (!r)
                continue;
            std::string_view n = r->record().getString(2);
            if (ieq(n, a) || ieq(n, b))
                return id;
        }
        return {};
    };
    if (modelSpace.isNull())
        modelSpace = findSpace("*Model_Space", "$MODEL_SPACE");
    if (paperSpace.isNull())
        paperSpace = findSpace("*Paper_Space", "$PAPER_SPACE");
    for (DnDbObjectId* slot : {&modelSpace, &paperSpace}) {
        if (!slot->isNull())
            continue;
        DnDbRecord r;
        r.setDxfNameRaw("BLOCK_RECORD");
        r.append(2, slot == &modelSpace ? "*Model_Space" : "*Paper_Space");
        auto* btr = new DnDbBlockTableRecord(std::move(r));
        btr->hasTableEntry = false;
        Stub* s = adopt(btr, 0, bt->stub());
        bt->records().push_back(DnDbObjectId(s));
        bt->nameIndexChanged();
        *slot = DnDbObjectId(s);
    }
}

} // namespace DnDbDetail

// Reads into a fresh drawing that replaces the old one only on success: a file that
// cannot be read changes nothing.
static Dn::ErrorStatus readInto(DnDbDatabase* self, std::unique_ptr<DatabaseImpl>& target,
                                BigBlock buf, size_t size, const std::string& name, bool isFile) {
    if (target->openCount > 0) {
        // Reading replaces every object: callers still holding one would be left dangling.
        target->setError(name + ": the drawing cannot be replaced while objects of it are open");
        return Dn::eInvalidInput;
    }
    auto fresh = std::make_unique<DatabaseImpl>(self);
    const char* b = buf.get();
    try {
        Reader r(*fresh, b, size);
        r.run();
        fresh->binaryCodeBytes = r.codeBytes;
    } catch (const ReadError& e) {
        bool binary = size >= kBinarySentinelSize &&
                      std::memcmp(b, kBinarySentinel, kBinarySentinelSize) == 0;
        target->setError(
            name + (binary ? ": tag " : ": line ") + std::to_string(e.line) + ": " + e.msg, e.line);
        return e.es;
    } catch (const std::bad_alloc&) {
        target->setError(name + ": not enough memory to read the drawing");
        return Dn::eOutOfMemory;
    }
    fresh->buffers.push_back(std::move(buf));
    fresh->fileName = isFile ? name : std::string();
    const char* nl = static_cast<const char*>(std::memchr(b, '\n', size));
    fresh->eol = nl && nl > b && nl[-1] == '\r' ? "\r\n" : "\n";
    target = std::move(fresh);
    return Dn::eOk;
}

// Refuses what is plainly not an ASCII DXF file, with the reason.
static Dn::ErrorStatus sniff(DatabaseImpl& d, const char* data, size_t size,
                             const std::string& name) {
    if (size >= 6 && data[0] == 'A' && data[1] == 'C' && data[2] >= '0' && data[2] <= '9' &&
        data[3] >= '0' && data[3] <= '9') {
        d.setError(name + ": this is a DWG drawing; only DXF drawings can be read");
        return Dn::eDwgNotSupported;
    }
    if (size >= kBinarySentinelSize && std::memcmp(data, kBinarySentinel, kBinarySentinelSize) == 0)
        return Dn::eOk;
    if (size >= 22 && std::memcmp(data + 8, "Binary DXF", 10) == 0) {
        d.setError(name + ": a damaged binary DXF drawing (its first line is not as it should be)");
        return Dn::eNotDxfFile;
    }
    // The first non-blank line must be a group code.
    size_t i = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    size_t digits = 0;
    while (i < size && data[i] >= '0' && data[i] <= '9')
        ++i, ++digits;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r'))
        ++i;
    const size_t look = std::min<size_t>(size, 4096);
    if (digits > 0 && digits <= 5 && std::memchr(data, '\r', look) &&
        !std::memchr(data, '\n', look)) {
        d.setError(name + ": its lines end with CR alone; DXF lines end with LF or CR LF (save "
                          "it again, or convert its line ends)");
        return Dn::eNotDxfFile;
    }
    if (digits == 0 || digits > 5 || (i < size && data[i] != '\n')) {
        d.setError(name + ": not a DXF drawing");
        return Dn::eNotDxfFile;
    }
    return Dn::eOk;
}

Dn::ErrorStatus DnDbDatabase::readDxfBuffer(const char* data, size_t size, const char* name) {
    std::string nm = name ? name : "<memory>";
    if (size > kMaxFileSize) {
        mImpl->setError(nm + ": the drawing is too large to read (" + std::to_string(size) +
                        " bytes)");
        return Dn::eInputTooLarge;
    }
    if (Dn::ErrorStatus es = sniff(*mImpl, data, size, nm); es != Dn::eOk)
        return es;
    // The records point into this copy, which lives as long as the drawing.
    BigBlock buf = allocBigBlock(size + 1);
    if (!buf) {
        mImpl->setError(nm + ": not enough memory to read the drawing");
        return Dn::eOutOfMemory;
    }
    if (size)
        std::memcpy(buf.get(), data, size);
    buf[size] = 0;
    return readInto(this, mImpl, std::move(buf), size, nm, false);
}

size_t DnDbDatabase::maxFileSize() {
    return kMaxFileSize;
}

Dn::ErrorStatus DnDbDatabase::readDxfFile(const char* path) {
    std::string nm = path ? path : "";
    mImpl->lastErrorLine = 0;
    if (nm.empty()) {
        mImpl->setError("no file name given");
        return Dn::eInvalidInput;
    }
    if (nm.size() >= 4 && ieq(std::string_view(nm).substr(nm.size() - 4), ".dwg")) {
        mImpl->setError(nm + ": DWG drawings cannot be read; save the drawing as DXF");
        return Dn::eDwgNotSupported;
    }
    // Without blocking: opening a named pipe must not wait for a writer.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        mImpl->setError(nm + ": " + std::strerror(errno));
        return errno == ENOENT ? Dn::eFileNotFound : Dn::eFileAccessErr;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        mImpl->setError(nm + ": not a regular file" +
                        (S_ISDIR(st.st_mode)                          ? " (a folder)"
                         : S_ISFIFO(st.st_mode)                       ? " (a named pipe)"
                         : S_ISSOCK(st.st_mode)                       ? " (a socket)"
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? " (a device)"
                                                                      : ""));
        return Dn::eFileAccessErr;
    }
    auto readAt = [fd](char* to, size_t want, off_t at) {
        size_t got = 0;
        while (got < want) {
            ssize_t n = ::pread(fd, to + got, want - got, at + off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        return got;
    };
    // The beginning tells what the file is before its size matters or any of it is held.
    size_t size = size_t(st.st_size);
    char head[4096];
    size_t headSize = readAt(head, std::min(size, sizeof head), 0);
    if (Dn::ErrorStatus es = sniff(*mImpl, head, headSize, nm); es != Dn::eOk)
        return es;
    if (size > kMaxFileSize) {
        mImpl->setError(nm + ": the file is too large to read (" + std::to_string(size) +
                        " bytes; at most " + std::to_string(kMaxFileSize) + ")");
        return Dn::eInputTooLarge;
    }
    BigBlock buf = allocBigBlock(size + 1);
    if (!buf) {
        mImpl->setError(nm + ": not enough memory to read the file (" + std::to_string(size) +
                        " bytes)");
        return Dn::eOutOfMemory;
    }
    if (readAt(buf.get(), size, 0) != size) {
        mImpl->setError(nm + ": the file could not be read completely");
        return Dn::eFileAccessErr;
    }
    buf[size] = 0;
    return readInto(this, mImpl, std::move(buf), size, nm, true);
}
