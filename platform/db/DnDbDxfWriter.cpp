// DXF writer: every kept record back out, in the drawing's version and code page.
#include "platform/db/DnDbCodePage.h"
#include "platform/db/DnDbGroupCodes.h"
#include "platform/db/DnDbInternal.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinSafeFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

using namespace DnDbDetail;

namespace {

// A chunk could not be written out; carries the errno.
struct SinkFailed {
    int err;
};

// Writes one file and is then done with: run() picks the sections, and every tag they hold goes
// through tag(), which alone decides between text and binary form. The database, the buffer and
// the sink are held by reference and must outlive the writer.
class Writer {
public:
    // sink null: the whole file is built in `out`; otherwise `out` is handed to the sink
    // whenever a chunk of it is full (a large drawing is never held whole).
    Writer(const DatabaseImpl& d, std::string& out,
           const std::function<int(std::string_view)>* sink)
        : d(d), out(out), sink(sink) {
        codec.setCodePage(d.codePage, d.isUtf8File());
    }

    void run();

private:
    // A text in the file's code page (each distinct name converted once: names repeat, other
    // texts seldom do). A text the reader could not decode goes back with the bytes it had.
    void text(int code, std::string_view v) {
        // A value is copied unchanged when the file is UTF-8, when its group code carries no text,
        // when it has no high bytes, or when the bytes came straight from the file. Only what is
        // left needs the codec.
        if (!codec.utf8() && TextCodec::isTextCode(code) && TextCodec::hasHighBytes(v) &&
            !d.isFileText(v.data())) {
            const bool name = code >= 2 && code <= 8;
            auto it = name ? encoded.find(v) : encoded.end();
            if (it != encoded.end()) {
                out += it->second;
            } else {
                codec.encode(v, tmp);
                out += tmp;
                // Past the limit new names are still converted, just no longer remembered, so
                // memory use stays bounded.
                if (name && encoded.size() < 100000)
                    encoded.emplace(v, tmp);
            }
        } else {
            out += v;
        }
    }
    // Copies the bytes in the machine's own order, without swapping.
    template <class T> void put(T v) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.append(b, sizeof(T));
    }
    // Leading blanks and a plus sign are stripped first because std::from_chars accepts neither. A
    // value that cannot be read comes out as 0.
    template <class T> static T parse(std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '+'))
            v.remove_prefix(1);
        T x{};
        auto r = std::from_chars(v.data(), v.data() + v.size(), x);
        // Reached when the integer parse fails or overflows; "12.0" never gets here, as the parse
        // stops at the point with 12. For int16_t, ".9" comes here and is cut to 0, while "70000"
        // lies outside the range and also gives 0 instead of a wrapped number.
        if (r.ec != std::errc() && !std::is_floating_point_v<T>) {
            double dv = 0; // integers some programs write as reals
            std::from_chars(v.data(), v.data() + v.size(), dv);
            x = dv >= double(std::numeric_limits<T>::min()) &&
                        dv <= double(std::numeric_limits<T>::max())
                    ? T(dv)
                    : T{};
        }
        return x;
    }
    // The tag in binary form, each value as its group code calls for.
    void binaryTag(int code, std::string_view v) {
        // With one-byte codes, 0 to 254 take a single byte and 255 announces a two-byte code. Code
        // 1071 is thus written as 255 and then an int16_t; with two-byte codes the int16_t stands
        // alone.
        if (d.binaryCodeBytes == 1 && code >= 0 && code < 255) {
            out += char(code);
        } else {
            if (d.binaryCodeBytes == 1)
                out += char(255);
            put(int16_t(code));
        }
        switch (binaryValueOf(code)) {
        case BinaryValue::Text: {
            // The search for a NUL must start at this value, since the binary tags already in the
            // buffer are full of zero bytes.
            size_t at = out.size();
            text(code, v);
            if (size_t nul = out.find('\0', at); nul != std::string::npos)
                out.resize(nul); // a text ends at its first NUL
            out += '\0';
            break;
        }
        case BinaryValue::Double:
            put(parse<double>(v));
            break;
        case BinaryValue::Int16:
            put(parse<int16_t>(v));
            break;
        case BinaryValue::Int32:
            put(parse<int32_t>(v));
            break;
        case BinaryValue::Int64:
            put(parse<int64_t>(v));
            break;
        case BinaryValue::Byte:
            out += char(parse<uint8_t>(v));
            break;
        case BinaryValue::Chunk: {
            // A character that is no hex digit counts as 0.
            auto hex = [](char c) { return std::max(0, dnwin::hexValue(c)); };
            // Two hex digits make one byte, and an odd last digit is dropped. The length goes out
            // as one byte, hence the limit of 255: "1F3" is written as the bytes 01 1F.
            size_t n = std::min<size_t>(v.size() / 2, 255);
            out += char(n);
            for (size_t k = 0; k < n; ++k)
                out += char(hex(v[2 * k]) << 4 | hex(v[2 * k + 1]));
            break;
        }
        }
    }

    // In text form the code is built backwards from its last digit and padded to three columns: 0
    // gives two blanks and "0", 70 gives one blank and "70", 1071 stays as it is. Code and value
    // each end with the line ending kept in d.eol.
    void tag(int code, std::string_view v) {
        if (d.binaryCodeBytes) {
            binaryTag(code, v);
            return;
        }
        // Enough for a sign and the ten digits of a 32-bit code.
        char buf[12];
        char* e = buf + sizeof buf;
        char* q = e;
        unsigned u = unsigned(code < 0 ? -code : code);
        do {
            *--q = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (code < 0)
            *--q = '-';
        while (e - q < 3)
            *--q = ' ';
        out.append(q, size_t(e - q));
        out += d.eol;
        text(code, v);
        out += d.eol;
    }
    void record(const DnDbRecord& r) {
        tag(0, r.dxfName());
        for (const DnDbTag& t : r)
            tag(t.code, t.value());
        // Checked only between records, so the buffer may pass kChunk by whatever the last record
        // added. Tags written outside a record wait for the next one or for the final flush in
        // run().
        if (sink && out.size() >= kChunk)
            flush();
    }
    // May only be called with a sink. A failure leaves through an exception, so none of the nested
    // section writers has to pass an error back; saveAs() catches it.
    void flush() {
        if (int err = (*sink)(out); err != 0)
            throw SinkFailed{err};
        out.clear();
    }
    // Tells whether anything was written. Callers closing a table or block use a false result to
    // write a plain end tag instead.
    bool object(DnDbObjectId id) {
        Stub* s = id.stub();
        if (!s || !s->obj || s->erased)
            return false;
        record(s->obj->record());
        return true;
    }
    // The order matters to readers: the entity, its subentities, then the end record. An erased
    // entity takes its subentities with it, even if they are not erased themselves.
    void entity(DnDbObjectId id) {
        if (!object(id))
            return;
        auto* e = DnDbEntity::cast(id.stub()->obj);
        if (!e)
            return;
        for (size_t i = 0; i < e->subentCount(); ++i)
            object(e->subentId(i));
        object(e->seqendId());
    }
    void section(std::string_view name) {
        tag(0, "SECTION");
        tag(2, name);
    }
    void header();
    void tables();
    // The one test for what appears in a table. run(), madeUpTable() and tableBody() share it, so
    // the count announced for a made-up table matches the records that follow. A block record
    // without a table entry is left out here but still gets its block in blocks().
    bool writtenRecord(DnDbObjectId rid) const {
        Stub* s = rid.stub();
        if (!s || !s->obj || s->erased)
            return false;
        auto* btr = DnDbBlockTableRecord::cast(s->obj);
        return !btr || btr->hasTableEntry;
    }
    void tableBody(const DnDbSymbolTable& t) {
        for (DnDbObjectId rid : t.records())
            if (writtenRecord(rid))
                object(rid);
    }
    void madeUpTable(const DnDbSymbolTable& t);
    void blocks();
    void entities();

    const DatabaseImpl& d;
    // Tables the file lacked that have since got records; written after the file's own.
    std::vector<const DnDbSymbolTable*> madeUp;
    std::string& out;
    const std::function<int(std::string_view)>* sink;
    static constexpr size_t kChunk = size_t(1) << 20;
    TextCodec codec;
    std::string tmp;
    // The keys are views and own no characters, so the database texts they point into must not
    // change while the writer lives.
    std::unordered_map<std::string_view, std::string> encoded; // texts repeat (layer names)
};

void Writer::run() {
    if (d.binaryCodeBytes)
        out.append(kBinarySentinel, kBinarySentinelSize);
    // A table the file lacked is worth writing only once it holds a record that will appear; one
    // such record settles it.
    for (DnDbObjectId tid : {d.vportTable, d.ltypeTable, d.layerTable, d.styleTable, d.viewTable,
                             d.ucsTable, d.appidTable, d.dimstyleTable, d.blockTable}) {
        auto* t = d.table(tid);
        if (!t || !t->synthesized || tid.isErased())
            continue;
        for (DnDbObjectId rid : t->records())
            if (writtenRecord(rid)) {
                madeUp.push_back(t);
                break;
            }
    }
    // Stays true only if there are made-up tables and no tables section of the file's own to carry
    // them.
    bool needTables = !madeUp.empty();
    for (const Section& s : d.sections)
        if (s.kind == SectionKind::Tables)
            needTables = false;
    bool wroteEntities = false;
    size_t index = 0, comment = 0;
    // Each comment is stored with the number of sections that came before it: 0 puts it ahead of
    // the first section, 2 ahead of the third. The list must be in ascending order, as the loop
    // stops at the first larger number.
    auto comments = [&] {
        for (; comment < d.comments.size() && d.comments[comment].first <= index; ++comment)
            tag(999, d.comments[comment].second);
    };
    for (const Section& s : d.sections) {
        comments();
        ++index;
        // Tables go before the first section other than header and classes, so they precede the
        // blocks and entities that refer to them by name.
        if (needTables && s.kind != SectionKind::Header && s.kind != SectionKind::Classes) {
            tables(); // the file had no tables section
            needTables = false;
        }
        switch (s.kind) {
        case SectionKind::Header:
            header();
            break;
        case SectionKind::Tables:
            tables();
            break;
        case SectionKind::Blocks:
            blocks();
            break;
        case SectionKind::Entities:
            entities();
            wroteEntities = true;
            break;
        case SectionKind::Objects:
            section("OBJECTS");
            for (DnDbObjectId id : d.objects)
                object(id);
            tag(0, "ENDSEC");
            break;
        // Any other section goes back as it was kept: loose tags first, then its records.
        default:
            section(s.name);
            for (const DnDbTag& t : s.lead)
                tag(t.code, t.value());
            for (const DnDbRecord& r : s.raw)
                record(r);
            tag(0, "ENDSEC");
            break;
        }
    }
    // Reached with the flag still set when the file had nothing beyond header and classes
    // sections.
    if (needTables)
        tables();
    // Entities added to a drawing that had no entities section would otherwise be lost.
    if (!wroteEntities && !d.entityOrder.empty())
        entities();
    index = d.sections.size();
    comments();
    tag(0, "EOF");
    // Hands over the rest, which never filled a chunk.
    if (sink)
        flush();
}

void Writer::header() {
    section("HEADER");
    std::string_view var;
    char seed[17];
    DnDbHandle(d.handseed).getIntoAsciiBuffer(seed, sizeof seed);
    // Code 9 names a variable and the tags after it are its values, so the last name seen tells
    // whose value a code 5 is. The seed is replaced only if handles have changed; otherwise the
    // stored text goes back untouched.
    for (const DnDbTag& t : d.header) {
        if (t.code == 9)
            var = t.value();
        if (d.dirtyHandles && t.code == 5 && var == "$HANDSEED")
            tag(5, seed);
        else
            tag(t.code, t.value());
    }
    tag(0, "ENDSEC");
}

void Writer::tables() {
    section("TABLES");
    for (DnDbObjectId tid : d.tables) {
        auto* t = d.table(tid);
        if (!t || tid.isErased())
            continue;
        record(t->record());
        tableBody(*t);
        // The end record kept with the table is preferred, as it may carry tags of its own.
        if (!object(t->tableEndId))
            tag(0, "ENDTAB");
    }
    for (const DnDbSymbolTable* t : madeUp)
        madeUpTable(*t);
    tag(0, "ENDSEC");
}

// Such a table has no opening record from a file, so its tags are composed here. The handle, owner
// and subclass marker are written only for drawings that use subclass markers.
void Writer::madeUpTable(const DnDbSymbolTable& t) {
    std::string_view name = t.record().getString(2);
    tag(0, "TABLE");
    tag(2, name);
    if (d.hasSubclassMarkers()) {
        if (DnDbHandle th = t.objectId().handle(); !th.isNull()) {
            char h[17];
            th.getIntoAsciiBuffer(h, sizeof h);
            tag(5, h);
        }
        tag(330, "0");
        tag(100, "AcDbSymbolTable");
    }
    // Counted before the records are written, because the count precedes them: three records with
    // one erased give 70 = 2.
    int count = 0;
    for (DnDbObjectId rid : t.records())
        count += writtenRecord(rid);
    tag(70, std::to_string(count));
    if (d.hasSubclassMarkers() && name == "DIMSTYLE")
        tag(100, "AcDbDimStyleTable");
    tableBody(t);
    tag(0, "ENDTAB");
}

void Writer::blocks() {
    section("BLOCKS");
    for (DnDbObjectId bid : d.blockOrder) {
        auto* btr = DnDbBlockTableRecord::cast(d.objectOf(bid));
        if (!btr || bid.isErased())
            continue;
        object(btr->blockBeginId());
        // Entities flagged for the entities section are skipped here, since entities() writes them
        // from d.entityOrder; without the test they would appear twice.
        for (DnDbObjectId eid : btr->entities())
            if (eid.stub() && !eid.stub()->inEntitiesSection)
                entity(eid);
        if (!object(btr->blockEndId()))
            tag(0, "ENDBLK");
    }
    tag(0, "ENDSEC");
}

void Writer::entities() {
    section("ENTITIES");
    for (DnDbObjectId id : d.entityOrder)
        entity(id);
    tag(0, "ENDSEC");
}

// Only s is folded to lower case, so the suffix must be passed in lower case. Letters outside
// ASCII are compared as they are.
bool iendsWith(std::string_view s, std::string_view suf) {
    if (s.size() < suf.size())
        return false;
    for (size_t i = 0; i < suf.size(); ++i) {
        char a = s[s.size() - suf.size() + i], b = suf[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a + 32);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

Dn::ErrorStatus DnDbDatabase::writeDxf(std::string& out) const {
    out.clear();
    try {
        // A rough guess at the final size, to spare repeated regrowth while the whole file is
        // built in memory.
        out.reserve(mImpl->stubs.size() * 160 + 4096);
        Writer w(*mImpl, out, nullptr);
        w.run();
    } catch (const std::bad_alloc&) {
        out.clear();
        return Dn::eWriteFailed;
    }
    return Dn::eOk;
}

Dn::ErrorStatus DnDbDatabase::saveAs(const char* path) {
    std::string target = path ? path : "";
    if (target.empty()) {
        mImpl->setError("no file name given");
        return Dn::eInvalidInput;
    }
    if (iendsWith(target, ".dwg")) {
        mImpl->setError(target + ": drawings are saved as DXF only");
        return Dn::eDwgNotSupported;
    }
    // Written in chunks to a temporary file beside the target, renamed over it: a failed save
    // leaves the old file. A new file gets the usual mode less the umask; an existing one
    // keeps its mode.
    bool noMemory = false;
    int err = dnwin::replaceFileWith(target, 0666, false, [&](int fd) {
        std::function<int(std::string_view)> sink = [fd](std::string_view chunk) {
            // A failed write must never come back as 0, which means success, so EIO stands in when
            // errno is not set.
            return dnwin::writeAll(fd, chunk) ? 0 : errno ? errno : EIO;
        };
        try {
            std::string chunk;
            // Twice kChunk, so a record that crosses the flush mark seldom makes the buffer grow.
            chunk.reserve(2 << 20);
            Writer w(*mImpl, chunk, &sink);
            w.run();
        } catch (const SinkFailed& f) {
            return f.err;
        } catch (const std::bad_alloc&) {
            // The flag tells memory running out here from an ENOMEM reported by the file calls,
            // and selects the clearer message below.
            noMemory = true;
            return ENOMEM;
        }
        return 0;
    });
    if (noMemory) {
        mImpl->setError(target + ": not enough memory to write the drawing");
        return Dn::eWriteFailed;
    }
    if (err != 0) {
        mImpl->setError(target + ": " + std::strerror(err));
        return Dn::eWriteFailed;
    }
    // The drawing takes the new name only after the file is in place; a failed save keeps the old
    // one.
    mImpl->fileName = target;
    return Dn::eOk;
}
