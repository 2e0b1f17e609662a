#pragma once

#include "platform/db/DnCmColor.h"
#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbObject.h"

#include <string>
#include <vector>

class DnDbSymbolTableIterator;
class DnDbBlockTableRecordIterator;

// ---- records ---------------------------------------------------------------------------

// A record of a kind made with new is as whole as one read from a file (its type, subclass
// markers, an empty name and its flags): name it, then add it to its table.
class DnDbSymbolTableRecord : public DnDbObject {
    DNRX_DECLARE_MEMBERS(DnDbSymbolTableRecord)
public:
    DnDbSymbolTableRecord() = default;
    explicit DnDbSymbolTableRecord(DnDbRecord&& rec) : DnDbObject(std::move(rec)) {}

    std::string name() const;                        // group 2
    Dn::ErrorStatus getName(std::string& out) const; // eKeyNotFound when the record has no name
    // Refuses an empty name and a name another record of the same table already has.
    Dn::ErrorStatus setName(std::string_view name);
    int32_t flags() const { return record().getInt(70); }
};

class DnDbLayerTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbLayerTableRecord)
public:
    DnDbLayerTableRecord(); // a new layer: colour 7, linetype "Continuous", lineweight default
    explicit DnDbLayerTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}

    bool isOff() const;    // negative colour number
    bool isFrozen() const; // flag 1
    bool isLocked() const; // flag 4
    bool isHidden() const { return isOff() || isFrozen(); }
    void setIsOff(bool off);
    void setIsFrozen(bool frozen);
    void setIsLocked(bool locked);
    DnCmColor color() const; // always by colour index or true colour, never negative
    void setColor(const DnCmColor& c);
    std::string linetypeName() const; // group 6
    DnDbObjectId linetypeObjectId() const;
    int32_t lineWeight() const; // group 370; kLnWtByLwDefault when missing
};

class DnDbTextStyleTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbTextStyleTableRecord)
public:
    DnDbTextStyleTableRecord();
    explicit DnDbTextStyleTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}

    Dn::ErrorStatus fileName(std::string& out) const;        // group 3
    Dn::ErrorStatus bigFontFileName(std::string& out) const; // group 4; "" when none
    double xScale() const;         // width factor, group 41 (1.0 when missing)
    double textSize() const;       // group 40
    double obliquingAngle() const; // group 50, radians
    int isShapeFile() const;       // 1 when flag 1 is set, else 0
    bool isVertical() const;       // flag 4
    // Font description kept with the style (extended data of application "ACAD":
    // 1000 typeface, 1071 packed flags: bits 0-7 pitch and family, 8-15 character set,
    // 0x1000000 italic, 0x2000000 bold). eKeyNotFound when the style has none.
    Dn::ErrorStatus font(std::string& typeface, bool& bold, bool& italic, int& charset,
                         int& pitchAndFamily) const;
};

class DnDbLinetypeTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbLinetypeTableRecord)
public:
    DnDbLinetypeTableRecord();
    explicit DnDbLinetypeTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
    std::string comments() const; // group 3
    double patternLength() const; // group 40
    int numDashes() const;        // group 73
};

// Dimension style. A variable missing from the record has the file format's default
// (the value a drawing has when the variable was never written).
class DnDbDimStyleTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbDimStyleTableRecord)
public:
    DnDbDimStyleTableRecord();
    explicit DnDbDimStyleTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}

    double dimscale() const; // 40, default 1.0
    double dimasz() const;   // 41, default 0.18
    double dimexo() const;   // 42, default 0.0625
    double dimexe() const;   // 44, default 0.18
    double dimtxt() const;   // 140, default 0.18
    double dimgap() const;   // 147, default 0.09
    bool dimtih() const;     // 73, default true
    bool dimtoh() const;     // 74, default true
    bool dimtofl() const;    // 172, default false
    bool dimtix() const;     // 174, default false
    bool dimsoxd() const;    // 175, default false
    int dimtmove() const;    // 279, default 0
    bool dimupt() const;     // 288, default false
    int dimatfit() const;    // 289, default 3
    // Block records of the arrows (342, 343, 344 by handle; 5, 6, 7 by name in older files);
    // null for the default arrow.
    DnDbObjectId dimblk() const;
    DnDbObjectId dimblk1() const;
    DnDbObjectId dimblk2() const;
    // Text style record (340); when missing, the style "Standard" (null when there is none).
    DnDbObjectId dimtxsty() const;
};

class DnDbBlockTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbBlockTableRecord)
public:
    DnDbBlockTableRecord();
    explicit DnDbBlockTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
    ~DnDbBlockTableRecord() override;

    // Base point of the block (group 10 of its BLOCK entry).
    DnGePoint3d origin() const;
    bool isLayout() const;    // "*Model_Space", "*Paper_Space..."
    bool isAnonymous() const; // name starting with '*' (not a layout)
    bool hasAttributeDefinitions() const;

    // Iterator over the entities in order; erased ones skipped when skipDeleted.
    Dn::ErrorStatus newIterator(DnDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                bool skipDeleted = true) const;
    // Adds a new entity (made with new) at the end; the record must be open for write and in
    // a database. The database takes the entity over; it stays open for write: close it.
    Dn::ErrorStatus appendEntity(DnDbObjectId& id, DnDbEntity* ent);
    Dn::ErrorStatus appendEntity(DnDbEntity* ent) {
        DnDbObjectId id;
        return appendEntity(id, ent);
    }
    size_t entityCount() const { return mEntities.size(); }
    // Moves these entities of the block to its end in the order given (a repeated one at
    // its first place), the others keeping theirs, so that they are drawn over the rest;
    // ids of other blocks are passed over. The record must be open for write.
    Dn::ErrorStatus moveToEnd(const std::vector<DnDbObjectId>& ids);

    // Union of the extents of the block's entities, each entity's box mapped through xform
    // (corner by corner). Nested references are measured to a depth of 16; a block that
    // contains itself gives eNestingTooDeep. eInvalidExtents when nothing can be measured.
    Dn::ErrorStatus getBlockExtents(const DnGeMatrix3d& xform, DnDbExtents& ext) const;

    // For the database's own use: the BLOCK and ENDBLK entries and the entity list.
    std::vector<DnDbObjectId>& entities() { return mEntities; }
    const std::vector<DnDbObjectId>& entities() const { return mEntities; }
    DnDbObjectId blockBeginId() const { return mBegin; }
    DnDbObjectId blockEndId() const { return mEnd; }
    void setBlockBeginId(DnDbObjectId id) { mBegin = id; }
    void setBlockEndId(DnDbObjectId id) { mEnd = id; }
    bool hasTableEntry = true; // false for blocks of files without a BLOCK_RECORD table

private:
    std::vector<DnDbObjectId> mEntities;
    DnDbObjectId mBegin, mEnd;
};

class DnDbViewportTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbViewportTableRecord)
public:
    DnDbViewportTableRecord();
    explicit DnDbViewportTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
};
class DnDbViewTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbViewTableRecord)
public:
    DnDbViewTableRecord();
    explicit DnDbViewTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
};
class DnDbUCSTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbUCSTableRecord)
public:
    DnDbUCSTableRecord();
    explicit DnDbUCSTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
};
class DnDbRegAppTableRecord : public DnDbSymbolTableRecord {
    DNRX_DECLARE_MEMBERS(DnDbRegAppTableRecord)
public:
    DnDbRegAppTableRecord();
    explicit DnDbRegAppTableRecord(DnDbRecord&& rec) : DnDbSymbolTableRecord(std::move(rec)) {}
};

// ---- tables ----------------------------------------------------------------------------

// A symbol table (TABLE entry of the file) with its records in table order.
class DnDbSymbolTable : public DnDbObject {
    DNRX_DECLARE_MEMBERS(DnDbSymbolTable)
public:
    DnDbSymbolTable() = default;
    explicit DnDbSymbolTable(DnDbRecord&& rec) : DnDbObject(std::move(rec)) {}

    // "LAYER", "STYLE", "DIMSTYLE", "LTYPE", "BLOCK_RECORD", "VPORT", "VIEW", "UCS", "APPID".
    std::string tableName() const;

    // Record by name, ASCII letter case ignored as CAD programs do; of names that differ
    // only in case the exact spelling wins, else the first in table order. Erased records
    // only with getErased. A name that another record has in another case is taken (add).
    Dn::ErrorStatus getAt(std::string_view name, DnDbObjectId& id, bool getErased = false) const;
    template <class T>
    Dn::ErrorStatus getAt(std::string_view name, T*& rec, DnDb::OpenMode mode,
                          bool openErased = false) const {
        rec = nullptr;
        DnDbObjectId id;
        Dn::ErrorStatus es = getAt(name, id, openErased);
        return es != Dn::eOk ? es : dnOpenObject(rec, id, mode, openErased);
    }
    bool has(std::string_view name) const;
    bool has(DnDbObjectId id) const;

    // Adds a new record (made with new, of the table's kind, with a name no other record has);
    // the table must be open for write. The database takes the record over; it stays open for
    // write: close it.
    Dn::ErrorStatus add(DnDbObjectId& id, DnDbSymbolTableRecord* rec);
    Dn::ErrorStatus add(DnDbSymbolTableRecord* rec) {
        DnDbObjectId id;
        return add(id, rec);
    }

    Dn::ErrorStatus newIterator(DnDbSymbolTableIterator*& it, bool atBeginning = true,
                                bool skipDeleted = true) const;

    // For the database's own use.
    std::vector<DnDbObjectId>& records() { return mRecords; }
    const std::vector<DnDbObjectId>& records() const { return mRecords; }
    void nameIndexChanged() { mIndexValid = false; }
    DnDbObjectId tableEndId;  // the ENDTAB entry
    bool synthesized = false; // not in the file; written only once it has records

private:
    void rebuildIndex() const;
    std::vector<DnDbObjectId> mRecords;
    mutable std::vector<std::pair<std::string_view, uint32_t>> mIndex; // sorted by name
    // Each name as spelt, at the first place of mIndex that holds it (plus one; 0 is free),
    // hashed: most look-ups name a record as it is spelt, an entity's layer among them.
    mutable std::vector<uint32_t> mExact;
    mutable bool mIndexValid = false;
};

#define DNDB_DECLARE_TABLE(Cls)                                                                    \
    class Cls : public DnDbSymbolTable {                                                           \
        DNRX_DECLARE_MEMBERS(Cls)                                                                  \
    public:                                                                                        \
        using DnDbSymbolTable::DnDbSymbolTable;                                                    \
    };
DNDB_DECLARE_TABLE(DnDbLayerTable)
DNDB_DECLARE_TABLE(DnDbTextStyleTable)
DNDB_DECLARE_TABLE(DnDbLinetypeTable)
DNDB_DECLARE_TABLE(DnDbDimStyleTable)
DNDB_DECLARE_TABLE(DnDbBlockTable)
DNDB_DECLARE_TABLE(DnDbViewportTable)
DNDB_DECLARE_TABLE(DnDbViewTable)
DNDB_DECLARE_TABLE(DnDbUCSTable)
DNDB_DECLARE_TABLE(DnDbRegAppTable)
#undef DNDB_DECLARE_TABLE

// ---- iterators (index based: adding while iterating is safe) ---------------------------

class DnDbSymbolTableIterator {
public:
    explicit DnDbSymbolTableIterator(const DnDbSymbolTable* table) : mTable(table) {}
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Dn::ErrorStatus getRecordId(DnDbObjectId& id) const;
    Dn::ErrorStatus getRecord(DnDbSymbolTableRecord*& rec, DnDb::OpenMode mode,
                              bool openErased = false) const;

private:
    void skip(bool forward, bool skipDeleted);
    const DnDbSymbolTable* mTable;
    long mPos = 0;
};

class DnDbBlockTableRecordIterator {
public:
    explicit DnDbBlockTableRecordIterator(const DnDbBlockTableRecord* rec) : mRec(rec) {}
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Dn::ErrorStatus getEntityId(DnDbObjectId& id) const;
    Dn::ErrorStatus getEntity(DnDbEntity*& ent, DnDb::OpenMode mode, bool openErased = false) const;

private:
    void skip(bool forward, bool skipDeleted);
    const DnDbBlockTableRecord* mRec;
    long mPos = 0;
};
