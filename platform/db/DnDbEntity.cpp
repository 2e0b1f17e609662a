/*
 * Reads and changes the properties common to all entities directly in the entity's tag record.
 * Nothing is cached: getters look up the tag at each call and supply a default when it is absent,
 * while setters overwrite it or insert it at the usual place. Layers and linetypes are stored by
 * name and resolved through the database's symbol tables, so an entity outside a database can only
 * report the stored name. Setters can pass a change on to subentities, which appendSubent() adds
 * together with their closing SEQEND.
 */
#include "platform/db/DnDbInternal.h"

using namespace DnDbDetail;

DNRX_DEFINE_MEMBERS(DnDbEntity, DnDbObject, "")

const DnRxClass* DnDbUnknownEntity::desc() {
    // Built at the first call, so the parent class is described first whatever the order of static
    // initialisation.
    static const DnRxClass c("DnDbUnknownEntity", "", DnDbEntity::desc());
    return &c;
}
DnDbUnknownEntity* DnDbUnknownEntity::cast(DnRxObject* o) {
    return o && o->isKindOf(desc()) ? static_cast<DnDbUnknownEntity*>(o) : nullptr;
}

// A new entity starts on layer "0", and later property tags find their place after that tag.
DnDbEntity::DnDbEntity() {
    mRecord.append(100, "AcDbEntity");
    mRecord.append(8, "0");
}

DnDbEntity::~DnDbEntity() = default;

// The name as the table record it refers to spells it (writers differ in letter
// case); the name as stored when the table has no such record.
static std::string RecordName(DnDbDatabase* db, DnDbObjectId table, std::string_view stored) {
    DnDbSymbolTable* t = db ? implOf(db).table(table) : nullptr;
    DnDbObjectId id;
    if (!t || t->getAt(stored, id) != Dn::eOk)
        return std::string(stored);
    auto* record = DnDbSymbolTableRecord::cast(implOf(db).objectOf(id));
    return record ? record->name() : std::string(stored);
}

std::string DnDbEntity::layer() const {
    DnDbDatabase* db = database();
    return RecordName(db, db ? implOf(db).layerTable : DnDbObjectId(), mRecord.getString(8, "0"));
}

// The record holds a name, not an id, so the table is searched at each call. The result is null
// when there is no database, no layer table or no such layer.
DnDbObjectId DnDbEntity::layerId() const {
    DnDbDatabase* db = database();
    if (!db)
        return {};
    auto* t = implOf(db).table(implOf(db).layerTable);
    DnDbObjectId id;
    if (t)
        t->getAt(mRecord.getString(8, "0"), id);
    return id;
}

// Where a common property tag goes when the record lacks it: after the layer.
static int commonInsertPos(const DnDbRecord& r) {
    int i = r.find(8);
    if (i >= 0)
        return i + 1;
    // Without a layer tag the place is after the AcDbEntity marker, else after the owner (330),
    // else after the handle (5), else at the front.
    i = r.findSubclass("AcDbEntity");
    return i >= 0 ? i + 1
                  : (r.find(330) >= 0 ? r.find(330) + 1 : (r.find(5) >= 0 ? r.find(5) + 1 : 0));
}

// Visits one level of subentities and then the end record. Only those without an object are
// skipped; erased ones are visited too.
template <class Fn> static void forSubents(DnDbEntity* e, Fn fn) {
    for (size_t i = 0; i < e->subentCount(); ++i)
        if (Stub* s = e->subentId(i).stub(); s && s->obj)
            if (auto* sub = DnDbEntity::cast(s->obj))
                fn(sub);
    if (Stub* s = e->seqendId().stub(); s && s->obj)
        if (auto* sub = DnDbEntity::cast(s->obj))
            fn(sub);
}

Dn::ErrorStatus DnDbEntity::setLayer(std::string_view name, bool doSubents, bool allowHidden) {
    if (name.empty())
        return Dn::eInvalidInput;
    // All checks come before the first change, so a refused call leaves the record as it was.
    // Outside a database any non-empty name is accepted.
    if (DnDbDatabase* db = database()) {
        auto* t = implOf(db).table(implOf(db).layerTable);
        DnDbObjectId id;
        if (!t || t->getAt(name, id) != Dn::eOk)
            return Dn::eKeyNotFound;
        auto* lr = DnDbLayerTableRecord::cast(implOf(db).objectOf(id));
        if (lr && lr->isHidden() && !allowHidden)
            return Dn::eInvalidInput;
    }
    int i = mRecord.find(8);
    if (i >= 0)
        mRecord.setStringAt(i, name);
    else
        mRecord.insert(commonInsertPos(mRecord), 8, name);
    // The layer has already been checked for this entity, so hidden layers are allowed here;
    // otherwise the subentities could stay behind on the old layer.
    if (doSubents)
        forSubents(this, [&](DnDbEntity* sub) { sub->setLayer(name, false, true); });
    return Dn::eOk;
}

Dn::ErrorStatus DnDbEntity::setLayer(DnDbObjectId layerId, bool doSubents, bool allowHidden) {
    auto* lr = DnDbLayerTableRecord::cast(layerId.stub() ? layerId.stub()->obj : nullptr);
    if (!lr)
        return layerId.isNull() ? Dn::eNullObjectId : Dn::eNotThatKindOfClass;
    // An entity not yet in a database takes only the layer's name, so there is nothing to compare.
    if (database() && lr->database() != database())
        return Dn::eWrongDatabase;
    return setLayer(lr->name(), doSubents, allowHidden);
}

DnCmColor DnDbEntity::color() const {
    DnCmColor c;
    // A true colour (420) wins over the index in 62. Its value packs red, green and blue from the
    // high byte down: 16744448 is FF8000 in hex and gives 255, 128, 0.
    int tc = mRecord.find(420);
    if (tc >= 0) {
        uint32_t rgb = uint32_t(mRecord.intAt(tc)) & 0xFFFFFF;
        c.setRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
        return c;
    }
    // No tag means 256, by layer. The sign is dropped, so -3 reads as 3, and anything above 256
    // becomes 256.
    int idx = mRecord.getInt(62, 256);
    if (idx < 0)
        idx = -idx;
    c.setColorIndex(uint16_t(idx > 256 ? 256 : idx));
    return c;
}

uint16_t DnDbEntity::colorIndex() const {
    if (mRecord.find(420) >= 0) {
        // Beside a true colour, 62 may hold an index as well; it is used if it is a real colour
        // from 1 to 255, and otherwise the colour object supplies one.
        int idx = mRecord.getInt(62, -1);
        if (idx >= 1 && idx <= 255)
            return uint16_t(idx);
    }
    return color().colorIndex();
}

Dn::ErrorStatus DnDbEntity::setColor(const DnCmColor& c, bool doSubents) {
    // The old true colour tags must go before 62 is looked up, since erasing shifts the positions
    // behind them.
    mRecord.eraseAll(420);
    mRecord.eraseAll(430);
    int i = mRecord.find(62);
    int index = c.colorIndex();
    if (i >= 0)
        mRecord.setIntAt(i, index);
    else {
        i = commonInsertPos(mRecord);
        mRecord.insertInt(i, 62, index);
    }
    if (c.isByColor())
        mRecord.insertInt(i + 1, 420, int64_t(c.color() & 0xFFFFFF));
    if (doSubents)
        forSubents(this, [&](DnDbEntity* sub) { sub->setColor(c, false); });
    return Dn::eOk;
}

Dn::ErrorStatus DnDbEntity::setColorIndex(uint16_t index, bool doSubents) {
    DnCmColor c;
    c.setColorIndex(index);
    return setColor(c, doSubents);
}

std::string DnDbEntity::linetype() const {
    const std::string_view stored = mRecord.getString(6, "ByLayer");
    // These two names are settled before the table is asked, so their spelling does not depend on
    // the file.
    if (ieq(stored, "BYLAYER"))
        return "ByLayer";
    if (ieq(stored, "BYBLOCK"))
        return "ByBlock";
    DnDbDatabase* db = database();
    return RecordName(db, db ? implOf(db).ltypeTable : DnDbObjectId(), stored);
}
int32_t DnDbEntity::lineWeight() const {
    return mRecord.getInt(370, DnDb::kLnWtByLayer);
}
bool DnDbEntity::isInPaperSpace() const {
    return mRecord.getInt(67, 0) == 1;
}

DnDbObjectId DnDbEntity::blockId() const {
    Stub* s = stub();
    // An entity owned by another entity, such as a subentity, gets a null id.
    if (s && s->owner && DnDbBlockTableRecord::cast(s->owner->obj))
        return DnDbObjectId(s->owner);
    return {};
}

// The base class knows no geometry; derived classes must supply their own extents.
Dn::ErrorStatus DnDbEntity::getGeomExtents(DnDbExtents&) const {
    return Dn::eInvalidExtents;
}

Dn::ErrorStatus DnDbEntity::appendSubent(DnDbEntity* sub, DnDbObjectId& id) {
    id = {};
    if (!sub)
        return Dn::eInvalidInput;
    if (!stub() || !stub()->db)
        return Dn::eNotInDatabase;
    if (sub->stub())
        return Dn::eAlreadyInDb;
    DatabaseImpl& d = implOf(stub()->db);
    // Room for two, the subentity and a possible SEQEND, is checked up front so the second cannot
    // fail after the first was added.
    if (!d.handlesLeft(2))
        return Dn::eInputTooLarge; // no handle left for it
    Stub* s = d.addNew(sub, stub());
    mSubents.push_back(DnDbObjectId(s));
    sub->openFor(DnDb::kForWrite);
    // Made with the first subentity only, on the layer this entity has at that moment; later calls
    // reuse it.
    if (mSeqend.isNull()) {
        DnDbRecord r;
        r.setDxfNameRaw("SEQEND");
        if (d.hasSubclassMarkers())
            r.append(100, "AcDbEntity");
        r.append(8, mRecord.getString(8, "0"));
        auto* e = new DnDbUnknownEntity(std::move(r), d.unknownClass("SEQEND", true));
        mSeqend = DnDbObjectId(d.addNew(e, stub()));
    }
    id = DnDbObjectId(s);
    return Dn::eOk;
}

Dn::ErrorStatus DnDbUnknownEntity::getGeomExtents(DnDbExtents& ext) const {
    DnDbExtents e;
    bool any = false;
    const DnDbRecord& r = record();
    for (int i = 0; i < int(r.size()); ++i) {
        int c = r[size_t(i)].code;
        // A point is an x code from 10 to 18 directly followed by its y code, ten higher: 11 then
        // 21 counts, 11 then 31 does not. Sizes such as a radius add nothing.
        if (c >= 10 && c <= 18 && size_t(i) + 1 < r.size() && r[size_t(i) + 1].code == c + 10) {
            e.addPoint(r.pointAt(i));
            any = true;
        }
    }
    // The caller's extents stay untouched when no point was found.
    if (!any)
        return Dn::eInvalidExtents;
    ext = e;
    return Dn::eOk;
}
