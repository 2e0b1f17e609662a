/*
 * Gives the named entries of a drawing (layers, styles, linetypes, blocks and so on) and their
 * tables their behaviour; most properties are parsed from the record's tags on each call, and
 * setters write back to those tags. A table finds names through an index built on first use and
 * renewed after add() or a rename. New objects enter through DnDbSymbolTable::add() or
 * appendEntity(), which need a container that is in a database and open for write, and leave the
 * new object open for write. Block records keep an ordered entity list, which for model and paper
 * space is mirrored in the database's entityOrder.
 */
#include "platform/db/DnDbInternal.h"
#include "platform/db/DnDbTableKinds.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace DnDbDetail;

// The last argument is the DXF name. The table classes all share "TABLE", so that name cannot tell
// a layer table from a block table; add() goes by tableName(), which is tag 2, instead.
DNRX_DEFINE_MEMBERS(DnDbSymbolTableRecord, DnDbObject, "")
DNRX_DEFINE_MEMBERS(DnDbLayerTableRecord, DnDbSymbolTableRecord, "LAYER")
DNRX_DEFINE_MEMBERS(DnDbTextStyleTableRecord, DnDbSymbolTableRecord, "STYLE")
DNRX_DEFINE_MEMBERS(DnDbLinetypeTableRecord, DnDbSymbolTableRecord, "LTYPE")
DNRX_DEFINE_MEMBERS(DnDbDimStyleTableRecord, DnDbSymbolTableRecord, "DIMSTYLE")
DNRX_DEFINE_MEMBERS(DnDbBlockTableRecord, DnDbSymbolTableRecord, "BLOCK_RECORD")
DNRX_DEFINE_MEMBERS(DnDbViewportTableRecord, DnDbSymbolTableRecord, "VPORT")
DNRX_DEFINE_MEMBERS(DnDbViewTableRecord, DnDbSymbolTableRecord, "VIEW")
DNRX_DEFINE_MEMBERS(DnDbUCSTableRecord, DnDbSymbolTableRecord, "UCS")
DNRX_DEFINE_MEMBERS(DnDbRegAppTableRecord, DnDbSymbolTableRecord, "APPID")
DNRX_DEFINE_MEMBERS(DnDbSymbolTable, DnDbObject, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbLayerTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbTextStyleTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbLinetypeTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbDimStyleTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbBlockTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbViewportTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbViewTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbUCSTable, DnDbSymbolTable, "TABLE")
DNRX_DEFINE_MEMBERS(DnDbRegAppTable, DnDbSymbolTable, "TABLE")

// Record of a table by name (references inside a drawing are not case-sensitive).
static DnDbObjectId lookupRef(DnDbDatabase* db, DnDbObjectId tableId, std::string_view name) {
    // A null id is the one answer for no database, an empty name, a missing table and an unknown
    // name, so callers cannot tell these cases apart.
    if (!db || name.empty())
        return {};
    auto* t = implOf(db).table(tableId);
    DnDbObjectId id;
    if (t)
        t->getAt(name, id);
    return id;
}

// ---- records ----

std::string DnDbSymbolTableRecord::name() const {
    // A record without tag 2 gives an empty string here, while getName() reports eKeyNotFound for
    // it.
    return std::string(record().getString(2));
}

Dn::ErrorStatus DnDbSymbolTableRecord::getName(std::string& out) const {
    int i = record().find(2);
    if (i < 0)
        return Dn::eKeyNotFound;
    out = std::string(record().stringAt(i));
    return Dn::eOk;
}

// Checks first and writes last, so a refused rename leaves the record as it was. A record outside
// a database has no table to ask, so its name is checked for being empty and nothing more.
Dn::ErrorStatus DnDbSymbolTableRecord::setName(std::string_view n) {
    if (n.empty())
        return Dn::eInvalidInput;
    DnDbSymbolTable* t = nullptr;
    if (DnDbDatabase* db = database()) {
        t = implOf(db).table(ownerId());
        DnDbObjectId other;
        // The lookup ignores case, so "wall" is refused while another record is "WALL". Finding
        // this very record is no clash, which lets a record change just the case of its own name.
        if (t && t->getAt(n, other) == Dn::eOk && other != objectId())
            return Dn::eDuplicateKey;
    }
    // Used only when the record has no name tag yet: the name then goes in just before the flags
    // (tag 70), or at the end when there are none.
    int at = record().find(70);
    mRecord.setString(2, n, at >= 0 ? at : -1);
    // The table's index is keyed by name, so it has to hear of the change or lookups would go on
    // using the old spelling.
    if (t)
        t->nameIndexChanged();
    return Dn::eOk;
}

DnDbLayerTableRecord::DnDbLayerTableRecord() {
    StartNewRecord(mRecord, "LAYER");
}

// The sign of the colour number holds the on/off state: 62 = -3 is colour 3 switched off. A
// missing tag reads as 7, so the layer is on.
bool DnDbLayerTableRecord::isOff() const {
    return record().getInt(62, 7) < 0;
}
bool DnDbLayerTableRecord::isFrozen() const {
    return (flags() & 1) != 0;
}
bool DnDbLayerTableRecord::isLocked() const {
    return (flags() & 4) != 0;
}

// Changes one bit of tag 70 and keeps the others: clearing bit 4 in 5 leaves 1. A missing tag
// counts as 0 and is inserted right after the name.
static void setFlag(DnDbRecord& r, int bit, bool on) {
    int f = r.getInt(70, 0);
    f = on ? (f | bit) : (f & ~bit);
    int two = r.find(2);
    r.setInt(70, f, two >= 0 ? two + 1 : -1);
}
void DnDbLayerTableRecord::setIsFrozen(bool v) {
    setFlag(mRecord, 1, v);
}
void DnDbLayerTableRecord::setIsLocked(bool v) {
    setFlag(mRecord, 4, v);
}

// Where a new colour tag goes: right after the flags, or -1, which appends. It matters only when
// tag 62 is missing, as setInt otherwise replaces the value in place.
static int layerColorPos(const DnDbRecord& r) {
    int i = r.find(70);
    return i >= 0 ? i + 1 : -1;
}

void DnDbLayerTableRecord::setIsOff(bool off) {
    int c = record().getInt(62, 7);
    int a = c < 0 ? -c : c;
    // Zero has no sign to carry the off state, so it becomes 7 before the sign is applied.
    if (a == 0)
        a = 7;
    mRecord.setInt(62, off ? -a : a, layerColorPos(mRecord));
}

// A true colour in tag 420 wins over the index in tag 62. It is packed as 0xRRGGBB: 16744448 is
// 0xFF8000, which gives red 255, green 128, blue 0.
DnCmColor DnDbLayerTableRecord::color() const {
    DnCmColor c;
    int tc = record().find(420);
    if (tc >= 0) {
        uint32_t rgb = uint32_t(record().intAt(tc)) & 0xFFFFFF;
        c.setRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
        return c;
    }
    // The sign only says whether the layer is off, so it is dropped here. An index outside 1 to
    // 255 falls back to 7.
    int idx = std::abs(record().getInt(62, 7));
    c.setColorIndex(uint16_t(idx >= 1 && idx <= 255 ? idx : 7));
    return c;
}

void DnDbLayerTableRecord::setColor(const DnCmColor& c) {
    // Read before tag 62 is rewritten, as its sign is the only place the off state is kept. An off
    // layer given index 3 stores -3 and stays off.
    bool off = isOff();
    int idx = c.colorIndex();
    if (idx < 1 || idx > 255)
        idx = 7; // a layer has no ByLayer or ByBlock colour
    // The old true colour must go even when the new colour is a plain index, because color() would
    // otherwise still prefer tag 420.
    mRecord.eraseAll(420);
    mRecord.eraseAll(430);
    mRecord.setInt(62, off ? -idx : idx, layerColorPos(mRecord));
    // Tag 62 is certain to exist by now, so the true colour lands directly behind it. The index
    // stays beside it for readers that know only tag 62.
    if (c.isByColor())
        mRecord.insertInt(mRecord.find(62) + 1, 420, int64_t(c.color() & 0xFFFFFF));
}

std::string DnDbLayerTableRecord::linetypeName() const {
    return std::string(record().getString(6));
}
// A layer without tag 6 resolves to "Continuous", although linetypeName() returns an empty string
// for the same layer.
DnDbObjectId DnDbLayerTableRecord::linetypeObjectId() const {
    DnDbDatabase* db = database();
    return db ? lookupRef(db, implOf(db).ltypeTable, record().getString(6, "Continuous"))
              : DnDbObjectId();
}
int32_t DnDbLayerTableRecord::lineWeight() const {
    return record().getInt(370, DnDb::kLnWtByLwDefault);
}

DnDbTextStyleTableRecord::DnDbTextStyleTableRecord() {
    StartNewRecord(mRecord, "STYLE");
}

Dn::ErrorStatus DnDbTextStyleTableRecord::fileName(std::string& out) const {
    int i = record().find(3);
    if (i < 0)
        return Dn::eKeyNotFound;
    out = std::string(record().stringAt(i));
    return Dn::eOk;
}
// Unlike fileName(), a missing tag is no error: the result is eOk with an empty string, meaning
// the style names no big font.
Dn::ErrorStatus DnDbTextStyleTableRecord::bigFontFileName(std::string& out) const {
    out = std::string(record().getString(4));
    return Dn::eOk;
}
double DnDbTextStyleTableRecord::xScale() const {
    return record().getDouble(41, 1.0);
}
double DnDbTextStyleTableRecord::textSize() const {
    return record().getDouble(40, 0.0);
}
double DnDbTextStyleTableRecord::obliquingAngle() const {
    // The record holds degrees and callers get radians: 15 becomes about 0.2618.
    return record().getDouble(50, 0.0) * M_PI / 180.0;
}
int DnDbTextStyleTableRecord::isShapeFile() const {
    return (flags() & 1) ? 1 : 0;
}
bool DnDbTextStyleTableRecord::isVertical() const {
    return (flags() & 4) != 0;
}

// Looks for the typeface in the extended data of the "ACAD" application. The output arguments are
// written only on success, so a caller's values survive eKeyNotFound.
Dn::ErrorStatus DnDbTextStyleTableRecord::font(std::string& typeface, bool& bold, bool& italic,
                                               int& charset, int& pitchAndFamily) const {
    const DnDbRecord& r = record();
    for (int i = 0; i < int(r.size()); ++i) {
        if (r[size_t(i)].code != 1001 || r[size_t(i)].value() != "ACAD")
            continue;
        int face = -1, flags = -1;
        // The application's section runs to the next 1001 tag. Inside it the first 1000 is the
        // typeface and the first 1071 the packed flags, in either order.
        for (int k = i + 1; k < int(r.size()) && r[size_t(k)].code != 1001; ++k) {
            if (r[size_t(k)].code == 1000 && face < 0)
                face = k;
            if (r[size_t(k)].code == 1071 && flags < 0)
                flags = k;
        }
        // The first "ACAD" section decides: when it has no typeface the search ends, and later
        // sections are not tried.
        if (face < 0)
            return Dn::eKeyNotFound;
        // Without a flags tag this stays 0, so the font is neither bold nor italic and has charset
        // 0.
        int64_t f = 0;
        if (flags >= 0)
            DnDbRecord::parseInt(r[size_t(flags)].value(), f);
        typeface = std::string(r.stringAt(face));
        // One number packs four values. For 50331682, which is 0x3000022, both style bits are set,
        // the charset byte is 0 and the pitch and family byte is 0x22, or 34.
        italic = (f & 0x1000000) != 0;
        bold = (f & 0x2000000) != 0;
        charset = int((f >> 8) & 0xFF);
        pitchAndFamily = int(f & 0xFF);
        return Dn::eOk;
    }
    return Dn::eKeyNotFound;
}

DnDbLinetypeTableRecord::DnDbLinetypeTableRecord() {
    StartNewRecord(mRecord, "LTYPE");
}

std::string DnDbLinetypeTableRecord::comments() const {
    return std::string(record().getString(3));
}
double DnDbLinetypeTableRecord::patternLength() const {
    return record().getDouble(40, 0.0);
}
int DnDbLinetypeTableRecord::numDashes() const {
    return record().getInt(73, 0);
}

DnDbDimStyleTableRecord::DnDbDimStyleTableRecord() {
    StartNewRecord(mRecord, "DIMSTYLE");
}

// In this and the following getters the second argument is the value used when the style lacks the
// tag; nothing is written to the record for it.
double DnDbDimStyleTableRecord::dimscale() const {
    return record().getDouble(40, 1.0);
}
double DnDbDimStyleTableRecord::dimasz() const {
    return record().getDouble(41, 0.18);
}
double DnDbDimStyleTableRecord::dimexo() const {
    return record().getDouble(42, 0.0625);
}
double DnDbDimStyleTableRecord::dimexe() const {
    return record().getDouble(44, 0.18);
}
double DnDbDimStyleTableRecord::dimtxt() const {
    return record().getDouble(140, 0.18);
}
double DnDbDimStyleTableRecord::dimgap() const {
    return record().getDouble(147, 0.09);
}
// This and dimtoh() count as true when their tag is missing; the other yes/no settings here count
// as false.
bool DnDbDimStyleTableRecord::dimtih() const {
    return record().getInt(73, 1) != 0;
}
bool DnDbDimStyleTableRecord::dimtoh() const {
    return record().getInt(74, 1) != 0;
}
bool DnDbDimStyleTableRecord::dimtofl() const {
    return record().getInt(172, 0) != 0;
}
bool DnDbDimStyleTableRecord::dimtix() const {
    return record().getInt(174, 0) != 0;
}
bool DnDbDimStyleTableRecord::dimsoxd() const {
    return record().getInt(175, 0) != 0;
}
int DnDbDimStyleTableRecord::dimtmove() const {
    return record().getInt(279, 0);
}
bool DnDbDimStyleTableRecord::dimupt() const {
    return record().getInt(288, 0) != 0;
}
int DnDbDimStyleTableRecord::dimatfit() const {
    return record().getInt(289, 3);
}

// Resolves a reference kept either as a handle or, in the other form, as a name. tableOf names the
// database getter for the table to search by name; a nameCode of 0 means there is no name form.
static DnDbObjectId refByHandleOrName(const DnDbDimStyleTableRecord* r, int handleCode,
                                      int nameCode, DnDbObjectId (DnDbDatabase::*tableOf)() const) {
    DnDbDatabase* db = r->database();
    if (!db)
        return {};
    int i = r->record().find(handleCode);
    if (i >= 0) {
        DnDbHandle h;
        DnDbObjectId id;
        if (h.setFromText(r->record().stringAt(i)) && !h.isNull() &&
            db->getObjectId(id, false, h) == Dn::eOk)
            return id;
        // A handle tag that is present but unreadable, null or unknown ends the search with a null
        // id. The name is tried only when there is no handle tag at all.
        return {};
    }
    if (nameCode > 0)
        return lookupRef(db, (db->*tableOf)(), r->record().getString(nameCode));
    return {};
}

DnDbObjectId DnDbDimStyleTableRecord::dimblk() const {
    return refByHandleOrName(this, 342, 5, &DnDbDatabase::blockTableId);
}
DnDbObjectId DnDbDimStyleTableRecord::dimblk1() const {
    return refByHandleOrName(this, 343, 6, &DnDbDatabase::blockTableId);
}
DnDbObjectId DnDbDimStyleTableRecord::dimblk2() const {
    return refByHandleOrName(this, 344, 7, &DnDbDatabase::blockTableId);
}
DnDbObjectId DnDbDimStyleTableRecord::dimtxsty() const {
    // "Standard" stands in only when tag 340 is absent. A tag that leads nowhere gives a null id,
    // not the default style.
    if (record().has(340))
        return refByHandleOrName(this, 340, 0, &DnDbDatabase::textStyleTableId);
    DnDbDatabase* db = database();
    return db ? lookupRef(db, db->textStyleTableId(), "Standard") : DnDbObjectId();
}

DnDbViewportTableRecord::DnDbViewportTableRecord() {
    StartNewRecord(mRecord, "VPORT");
}
DnDbViewTableRecord::DnDbViewTableRecord() {
    StartNewRecord(mRecord, "VIEW");
}
DnDbUCSTableRecord::DnDbUCSTableRecord() {
    StartNewRecord(mRecord, "UCS");
}
DnDbRegAppTableRecord::DnDbRegAppTableRecord() {
    StartNewRecord(mRecord, "APPID");
}

// ---- block records ----

DnDbBlockTableRecord::DnDbBlockTableRecord() {
    StartNewRecord(mRecord, "BLOCK_RECORD");
}

DnDbBlockTableRecord::~DnDbBlockTableRecord() = default;

// The base point is not in this record but in tag 10 of the object mBegin refers to. Without that
// object, or without the tag, it is the origin.
DnGePoint3d DnDbBlockTableRecord::origin() const {
    Stub* s = mBegin.stub();
    return s && s->obj ? s->obj->record().getPoint(10) : DnGePoint3d::kOrigin;
}

static bool startsWithI(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && ieq(s.substr(0, p.size()), p);
}

// Case is ignored and most names match by their start, so "*Paper_Space3" is a layout too;
// "$MODEL_SPACE" has to match in full.
bool DnDbBlockTableRecord::isLayout() const {
    std::string_view n = record().getString(2);
    return startsWithI(n, "*Model_Space") || startsWithI(n, "*Paper_Space") ||
           ieq(n, "$MODEL_SPACE") || startsWithI(n, "$PAPER_SPACE");
}

bool DnDbBlockTableRecord::isAnonymous() const {
    std::string_view n = record().getString(2);
    // Layout names start with '*' as well and must be ruled out: "*U12" is anonymous,
    // "*Paper_Space3" is not.
    return !n.empty() && n[0] == '*' && !isLayout();
}

// Walks the entity list on each call and stops at the first ATTDEF that is not erased.
bool DnDbBlockTableRecord::hasAttributeDefinitions() const {
    for (DnDbObjectId id : mEntities)
        if (id.stub() && id.stub()->obj && !id.isErased() &&
            id.stub()->obj->record().dxfName() == "ATTDEF")
            return true;
    return false;
}

Dn::ErrorStatus DnDbBlockTableRecord::newIterator(DnDbBlockTableRecordIterator*& it,
                                                  bool atBeginning, bool skipDeleted) const {
    // The iterator is allocated here and belongs to the caller. It keeps a pointer to this block,
    // which must outlive it.
    it = new DnDbBlockTableRecordIterator(this);
    it->start(atBeginning, skipDeleted);
    return Dn::eOk;
}

// Puts a new entity at the end of the block. The id is null on every failure and set only once the
// entity is in the database.
Dn::ErrorStatus DnDbBlockTableRecord::appendEntity(DnDbObjectId& id, DnDbEntity* ent) {
    id = {};
    if (!ent)
        return Dn::eInvalidInput;
    if (!stub() || !stub()->db)
        return Dn::eNotInDatabase;
    if (!isWriteEnabled())
        return Dn::eWasNotOpenForWrite;
    if (ent->stub())
        return Dn::eAlreadyInDb;
    DatabaseImpl& d = implOf(stub()->db);
    if (objectId() == d.paperSpace && d.hasSubclassMarkers()) {
        // Tag 67 = 1 marks an entity as lying in paper space. It goes right behind the AcDbEntity
        // marker so that it falls inside that section; without the marker it is appended.
        int at = ent->record().findSubclass("AcDbEntity");
        ent->record().setInt(67, 1, at >= 0 ? at + 1 : -1);
    }
    if (!d.handlesLeft(1))
        return Dn::eInputTooLarge; // no handle left for it
    Stub* s = d.addNew(ent, stub());
    mEntities.push_back(DnDbObjectId(s));
    // Model and paper space are saved from entityOrder and not from mEntities, so their entities
    // have to be in both lists.
    if (objectId() == d.modelSpace || objectId() == d.paperSpace) {
        s->inEntitiesSection = true;
        d.entityOrder.push_back(DnDbObjectId(s));
    }
    ent->openFor(DnDb::kForWrite);
    id = DnDbObjectId(s);
    return Dn::eOk;
}

// Moves the given entities behind all others, in the order given; the rest keep their order. With
// A B C D in the block and ids C, A, C the result is B D C A.
Dn::ErrorStatus DnDbBlockTableRecord::moveToEnd(const std::vector<DnDbObjectId>& ids) {
    if (!stub() || !stub()->db)
        return Dn::eNotInDatabase;
    if (!isWriteEnabled())
        return Dn::eWasNotOpenForWrite;
    std::unordered_set<Stub*> moving;
    std::vector<DnDbObjectId> last;
    for (DnDbObjectId id : ids) {
        // Null ids and entities of other blocks are passed over. The insert succeeds once per
        // entity, so a repeated id keeps its first place and no entity is listed twice.
        if (id.stub() && id.stub()->owner == stub() && moving.insert(id.stub()).second)
            last.push_back(id);
    }
    if (last.empty())
        return Dn::eOk;
    auto moved = [&](DnDbObjectId id) { return moving.count(id.stub()) != 0; };
    std::erase_if(mEntities, moved);
    mEntities.insert(mEntities.end(), last.begin(), last.end());
    // Model and paper space are written in the order of the entities section.
    DatabaseImpl& d = implOf(stub()->db);
    if (objectId() == d.modelSpace || objectId() == d.paperSpace) {
        std::vector<DnDbObjectId> section;
        for (DnDbObjectId id : last) {
            // Only entities already in the entities section are put back there, so the reordering
            // cannot add one that was not part of it.
            if (id.stub()->inEntitiesSection)
                section.push_back(id);
        }
        std::erase_if(d.entityOrder, moved);
        d.entityOrder.insert(d.entityOrder.end(), section.begin(), section.end());
    }
    return Dn::eOk;
}

namespace {
// The blocks being measured, outermost first. A block may hold references to other blocks, so
// measuring its entities can lead back into getBlockExtents().
struct ExtentsGuard {
    static constexpr int kMaxDepth = 16;
    const DnDbBlockTableRecord* stack[kMaxDepth];
    int depth = 0;
};
// One stack per thread, as a block being measured by another thread is no sign of a cycle in this
// one.
thread_local ExtentsGuard tGuard;
} // namespace

// Merges the extents of the block's live entities, each transformed by xform. ext is written only
// on success; a block with nothing measurable gives eInvalidExtents.
Dn::ErrorStatus DnDbBlockTableRecord::getBlockExtents(const DnGeMatrix3d& xform,
                                                      DnDbExtents& ext) const {
    ExtentsGuard& g = tGuard;
    if (g.depth >= ExtentsGuard::kMaxDepth)
        return Dn::eNestingTooDeep;
    // A block already on the stack contains itself, directly or through others, and would recurse
    // without end.
    for (int i = 0; i < g.depth; ++i)
        if (g.stack[i] == this)
            return Dn::eNestingTooDeep;
    g.stack[g.depth++] = this;
    DnDbExtents all;
    bool any = false;
    for (DnDbObjectId id : mEntities) {
        Stub* s = id.stub();
        if (!s || !s->obj || s->erased)
            continue;
        auto* e = DnDbEntity::cast(s->obj);
        DnDbExtents one;
        // An entity that cannot be measured is left out and does not fail the whole block. That
        // includes a nested reference whose own measuring reports an error.
        if (!e || e->getGeomExtents(one) != Dn::eOk || !one.isValid())
            continue;
        one.transformBy(xform);
        all.addExt(one);
        any = true;
    }
    // Pairs with the push above. The loop only uses continue, so a return added inside it would
    // have to pop the stack as well.
    --g.depth;
    if (!any)
        return Dn::eInvalidExtents;
    ext = all;
    return Dn::eOk;
}

// ---- tables ----

std::string DnDbSymbolTable::tableName() const {
    return std::string(record().getString(2));
}

// FNV-1a over the name's bytes: names are short.
static size_t exactHash(std::string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    // The table size is a power of two, so only low bits choose the slot; folding the high bits
    // down lets them count too.
    return size_t(h ^ (h >> 29));
}

// Builds two views of the names: mIndex, sorted without regard to case, and mExact, a hash table
// of exact spellings that points into mIndex.
void DnDbSymbolTable::rebuildIndex() const {
    mIndex.clear();
    mIndex.reserve(mRecords.size());
    for (size_t i = 0; i < mRecords.size(); ++i) {
        Stub* s = mRecords[i].stub();
        // Records without an object are left out, yet the stored number is the place in mRecords,
        // so the index can be shorter than the table.
        if (s && s->obj)
            mIndex.emplace_back(s->obj->record().getString(2), uint32_t(i));
    }
    // Stable: records whose names differ only in case stay in table order.
    std::stable_sort(mIndex.begin(), mIndex.end(),
                     [](const auto& a, const auto& b) { return iless(a.first, b.first); });
    // A power of two lets a mask replace the division, and at least twice as many slots as names
    // leaves free ones, which is what ends a probe. Five names get 16 slots, four get 8.
    size_t slots = 8;
    while (slots < mIndex.size() * 2)
        slots *= 2;
    // Slots hold the place in mIndex plus one, so that 0 can mean free.
    mExact.assign(slots, 0);
    for (size_t i = 0; i < mIndex.size(); ++i) {
        size_t at = exactHash(mIndex[i].first) & (slots - 1);
        // Probing stops at a free slot or at the same spelling. In the second case the earlier
        // entry stays, which the stable sort made the first in table order.
        while (mExact[at] && mIndex[mExact[at] - 1].first != mIndex[i].first)
            at = (at + 1) & (slots - 1);
        if (!mExact[at])
            mExact[at] = uint32_t(i + 1);
    }
    mIndexValid = true;
}

Dn::ErrorStatus DnDbSymbolTable::getAt(std::string_view name, DnDbObjectId& id,
                                       bool getErased) const {
    // Cleared up front because the loops below also use it to see whether a candidate has been
    // found.
    id = {};
    if (!mIndexValid)
        rebuildIndex();
    // Spelt as a record is: the first such record in table order wins, as below, unless it
    // is erased.
    for (size_t at = exactHash(name) & (mExact.size() - 1); mExact[at];
         at = (at + 1) & (mExact.size() - 1)) {
        const auto& [spelt, place] = mIndex[mExact[at] - 1];
        if (spelt != name)
            continue;
        const DnDbObjectId r = mRecords[place];
        // An erased match does not settle the question: a live record with the same spelling, or
        // one differing in case, may follow. The sorted search below looks for it.
        if (r.isErased() && !getErased)
            break;
        id = r;
        return Dn::eOk;
    }
    auto it = std::lower_bound(mIndex.begin(), mIndex.end(), name,
                               [](const auto& a, std::string_view n) { return iless(a.first, n); });
    // A file may hold names that differ only in case: the exact spelling wins, else the
    // first in table order.
    for (; it != mIndex.end() && !iless(name, it->first); ++it) {
        DnDbObjectId r = mRecords[it->second];
        if (r.isErased() && !getErased)
            continue;
        if (it->first == name) {
            id = r;
            return Dn::eOk;
        }
        // Only the first usable candidate is kept while the search goes on for the exact spelling.
        // With "WALL" before "Wall" in the table, "wall" finds "WALL".
        if (id.isNull())
            id = r;
    }
    return id.isNull() ? Dn::eKeyNotFound : Dn::eOk;
}

bool DnDbSymbolTable::has(std::string_view name) const {
    DnDbObjectId id;
    return getAt(name, id) == Dn::eOk;
}

// Compares ids one by one along the table, so it costs more on a long table than the lookup by
// name.
bool DnDbSymbolTable::has(DnDbObjectId id) const {
    return !id.isErased() && std::find(mRecords.begin(), mRecords.end(), id) != mRecords.end();
}

Dn::ErrorStatus DnDbSymbolTable::add(DnDbObjectId& id, DnDbSymbolTableRecord* rec) {
    id = {};
    if (!rec)
        return Dn::eInvalidInput;
    if (!stub() || !stub()->db)
        return Dn::eNotInDatabase;
    if (!isWriteEnabled())
        return Dn::eWasNotOpenForWrite;
    if (rec->stub())
        return Dn::eAlreadyInDb;
    std::string_view n = rec->record().getString(2);
    if (n.empty())
        return Dn::eInvalidInput;
    // Ignores case, so a table holding "WALL" refuses "wall".
    if (has(n))
        return Dn::eDuplicateKey;
    DatabaseImpl& d = implOf(stub()->db);
    auto* btr = DnDbBlockTableRecord::cast(rec);
    // A block record also gets BLOCK and ENDBLK entries and a place in blockOrder below, which
    // only make sense for the database's own block table.
    if (btr && objectId() != d.blockTable)
        return Dn::eNotThatKindOfClass;
    // A record of another kind, or of none, would be written as a broken entry.
    if (const TableKind* kind = FindTableKind(tableName());
        kind && rec->record().dxfName() != kind->name)
        return Dn::eNotThatKindOfClass;
    // The most one call can use: one for the record, two for BLOCK and ENDBLK, and one for a
    // made-up table that has none yet. Asked before anything is changed.
    if (!d.handlesLeft(4))
        return Dn::eInputTooLarge; // no handle left for it
    if (synthesized && !stub()->handle && d.fileHasHandles && d.hasSubclassMarkers()) {
        // A made-up table is written once it has records; it needs a handle for their owner tag.
        stub()->handle = d.newHandle();
        d.handles.insert(stub()->handle, stub());
        d.dirtyHandles = true;
    }
    Stub* s = d.addNew(rec, stub());
    mRecords.push_back(DnDbObjectId(s));
    // Places and names have changed, so the next lookup by name rebuilds the index.
    mIndexValid = false;
    // Tag 70 of the table holds its entry count. It is kept in step when present and not created
    // when absent.
    if (int at = mRecord.find(70); at >= 0)
        mRecord.setIntAt(at, int64_t(mRecord.intAt(at)) + 1);
    if (btr) {
        btr->hasTableEntry = !synthesized;
        // The block's BLOCK and ENDBLK entries in the blocks section.
        for (int k = 0; k < 2; ++k) {
            DnDbRecord r;
            // Stored without a copy, which is fine for a string literal as it lives as long as the
            // program.
            r.setDxfNameRaw(k == 0 ? "BLOCK" : "ENDBLK");
            if (d.hasSubclassMarkers())
                r.append(100, "AcDbEntity");
            r.append(8, "0");
            if (k == 0) {
                if (d.hasSubclassMarkers())
                    r.append(100, "AcDbBlockBegin");
                // The block's name is written twice, in tags 2 and 3, and both come from the new
                // record's own name.
                r.append(2, n);
                r.append(70, "0");
                r.appendPoint(10, DnGePoint3d::kOrigin);
                r.append(3, n);
                r.append(1, "");
            } else if (d.hasSubclassMarkers()) {
                r.append(100, "AcDbBlockEnd");
            }
            auto* e = new DnDbUnknownEntity(std::move(r),
                                            d.unknownClass(k == 0 ? "BLOCK" : "ENDBLK", true));
            // The block record is the owner of both entries, so it must have its own stub before
            // this loop runs.
            Stub* es = d.addNew(e, s);
            if (k == 0)
                btr->setBlockBeginId(DnDbObjectId(es));
            else
                btr->setBlockEndId(DnDbObjectId(es));
        }
        d.blockOrder.push_back(DnDbObjectId(s));
    }
    rec->openFor(DnDb::kForWrite);
    id = DnDbObjectId(s);
    return Dn::eOk;
}

Dn::ErrorStatus DnDbSymbolTable::newIterator(DnDbSymbolTableIterator*& it, bool atBeginning,
                                             bool skipDeleted) const {
    it = new DnDbSymbolTableIterator(this);
    it->start(atBeginning, skipDeleted);
    return Dn::eOk;
}

// ---- iterators ----

template <class V> static void skipOver(const V& v, long& pos, bool forward, bool skipDeleted) {
    // Moves pos in the walking direction until it rests on an entry to be listed or leaves the
    // range. It can end at -1 or at size(), which done() both take as the end; hence the signed
    // type.
    while (pos >= 0 && pos < long(v.size())) {
        Stub* s = v[size_t(pos)].stub();
        // Linked columns of a multiline text are part of their first column, never listed alone.
        if (!(skipDeleted && (!s || s->erased || !s->obj)) && !(s && s->linkedColumn))
            return;
        pos += forward ? 1 : -1;
    }
}

void DnDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
    // For an empty table this gives 0 or -1, and either counts as done at once.
    mPos = atBeginning ? 0 : long(mTable->records().size()) - 1;
    skipOver(mTable->records(), mPos, atBeginning, skipDeleted);
}
bool DnDbSymbolTableIterator::done() const {
    return mPos < 0 || mPos >= long(mTable->records().size());
}
void DnDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
    // A finished walk stays finished: stepping the other way does not bring it back, only start()
    // does.
    if (done())
        return;
    mPos += forward ? 1 : -1;
    skipOver(mTable->records(), mPos, forward, skipDeleted);
}
Dn::ErrorStatus DnDbSymbolTableIterator::getRecordId(DnDbObjectId& id) const {
    if (done())
        return Dn::eInvalidInput;
    id = mTable->records()[size_t(mPos)];
    return Dn::eOk;
}
Dn::ErrorStatus DnDbSymbolTableIterator::getRecord(DnDbSymbolTableRecord*& rec, DnDb::OpenMode mode,
                                                   bool openErased) const {
    // Cleared first so that a caller never sees an old pointer when the walk is already done.
    rec = nullptr;
    DnDbObjectId id;
    if (Dn::ErrorStatus es = getRecordId(id); es != Dn::eOk)
        return es;
    return dnOpenObject(rec, id, mode, openErased);
}

// Works like the table iterator, on the block's entities. The position is an index into the
// current list, so an entity appended during a forward walk is still reached, while moveToEnd()
// shifts entries under it.
void DnDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
    mPos = atBeginning ? 0 : long(mRec->entities().size()) - 1;
    skipOver(mRec->entities(), mPos, atBeginning, skipDeleted);
}
bool DnDbBlockTableRecordIterator::done() const {
    return mPos < 0 || mPos >= long(mRec->entities().size());
}
void DnDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
    if (done())
        return;
    mPos += forward ? 1 : -1;
    skipOver(mRec->entities(), mPos, forward, skipDeleted);
}
Dn::ErrorStatus DnDbBlockTableRecordIterator::getEntityId(DnDbObjectId& id) const {
    if (done())
        return Dn::eInvalidInput;
    id = mRec->entities()[size_t(mPos)];
    return Dn::eOk;
}
Dn::ErrorStatus DnDbBlockTableRecordIterator::getEntity(DnDbEntity*& ent, DnDb::OpenMode mode,
                                                        bool openErased) const {
    ent = nullptr;
    DnDbObjectId id;
    if (Dn::ErrorStatus es = getEntityId(id); es != Dn::eOk)
        return es;
    return dnOpenObject(ent, id, mode, openErased);
}
