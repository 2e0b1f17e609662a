// DXF writer: every kept record back out, in the drawing's version and code page.
#include "platform/db/DnDbCodePage.h"
#include "platform/db/DnDbInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace DnDbDetail;

namespace {

class Writer {
public:
    Writer(const DatabaseImpl& d, std::string& out) : d(d), out(out) {
        codec.setCodePage(d.codePage, d.isUtf8File());
    }

    void run();

private:
    void tag(int code, std::string_view v) {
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
        if (!codec.utf8() && TextCodec::hasHighBytes(v)) {
            // Each distinct text is converted once (names repeat; converting is costly).
            auto it = encoded.find(v);
            if (it != encoded.end()) {
                out += it->second;
            } else {
                codec.encode(v, tmp);
                out += tmp;
                if (encoded.size() < 500000)
                    encoded.emplace(v, tmp);
            }
        } else {
            out += v;
        }
        out += d.eol;
    }
    void record(const DnDbRecord& r) {
        tag(0, r.dxfName());
        for (const DnDbTag& t : r)
            tag(t.code, t.value());
    }
    bool object(DnDbObjectId id) {
        Stub* s = id.stub();
        if (!s || !s->obj || s->erased)
            return false;
        record(s->obj->record());
        return true;
    }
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
    TextCodec codec;
    std::string tmp;
    std::unordered_map<std::string_view, std::string> encoded; // texts repeat (layer names)
};

void Writer::run() {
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
    bool needTables = !madeUp.empty();
    for (const Section& s : d.sections)
        if (s.kind == SectionKind::Tables)
            needTables = false;
    bool wroteEntities = false;
    size_t index = 0, comment = 0;
    auto comments = [&] {
        for (; comment < d.comments.size() && d.comments[comment].first <= index; ++comment)
            tag(999, d.comments[comment].second);
    };
    for (const Section& s : d.sections) {
        comments();
        ++index;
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
        default:
            section(s.name);
            for (const DnDbRecord& r : s.raw)
                record(r);
            tag(0, "ENDSEC");
            break;
        }
    }
    if (needTables)
        tables();
    if (!wroteEntities && !d.entityOrder.empty())
        entities();
    index = d.sections.size();
    comments();
    tag(0, "EOF");
}

void Writer::header() {
    section("HEADER");
    std::string_view var;
    char seed[17];
    DnDbHandle(d.handseed).getIntoAsciiBuffer(seed, sizeof seed);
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
        if (!object(t->tableEndId))
            tag(0, "ENDTAB");
    }
    for (const DnDbSymbolTable* t : madeUp)
        madeUpTable(*t);
    tag(0, "ENDSEC");
}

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
        out.reserve(mImpl->stubs.size() * 160 + 4096);
        Writer w(*mImpl, out);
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
    std::string text;
    if (Dn::ErrorStatus es = writeDxf(text); es != Dn::eOk) {
        mImpl->setError(target + ": not enough memory to write the drawing");
        return es;
    }
    // A temporary file beside the target, renamed over it: a failed save leaves the old file.
    std::string tmpl = target + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        mImpl->setError(target + ": " + std::strerror(errno));
        return Dn::eFileAccessErr;
    }
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    int err = errno;
    if (ok && ::fsync(fd) != 0)
        ok = false, err = errno;
    if (::close(fd) != 0 && ok)
        ok = false, err = errno;
    if (ok && std::rename(tmpl.c_str(), target.c_str()) != 0)
        ok = false, err = errno;
    if (!ok) {
        ::unlink(tmpl.c_str());
        mImpl->setError(target + ": " + std::strerror(err));
        return Dn::eWriteFailed;
    }
    mImpl->fileName = target;
    return Dn::eOk;
}
