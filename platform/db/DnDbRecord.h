#pragma once

// Record storage: every object of a drawing is one record, its DXF name (group 0) and
// its other tags in file order. Nothing is dropped: tags no class interprets are kept and
// written back as they were read, so a read-then-save loses nothing.
//
// How an entity class works (platform/db/entities):
//  - Derive from DnDbEntity (or DnDbCurve, ...). Give it two constructors:
//      DnDbLine();                                  // a new object: append its tags, e.g.
//                                                   //   record().setDxfName("LINE");
//                                                   //   record().append(100, "AcDbLine"); ...
//      explicit DnDbLine(DnDbRecord&& rec);         // tags read from a file: pass to the base
//    The default DnDbEntity() constructor already appends "100 AcDbEntity" and "8 0".
//  - Read properties straight from record() on every call (getDouble, getPoint, find,
//    findIn for a tag inside one subclass section, ...); setters write through to the
//    record (setDouble, setPoint, insert ...), so the writer needs nothing from the class.
//    Values are kept as the file's text; typed reads parse without locale.
//  - Register the class once per DXF name in its .cpp, at namespace scope:
//      DNDB_REGISTER_CLASS(DnDbLine, "LINE")
//    or, when one DXF name makes several classes (POLYLINE, DIMENSION), a function that
//    picks the class from the tags and returns new Cls(std::move(rec)):
//      DNDB_REGISTER_FACTORY(polylineFactory, "POLYLINE", makePolyline)
//    Registration runs while the library loads, before any thread reads a drawing.
//  - Texts in records are UTF-8: the reader decodes the file's code page and \U+XXXX.

#include "platform/db/DnDbCore.h"
#include "platform/db/DnDbTag.h"
#include "platform/ge/DnGePoint3d.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

class DnDbRecord {
public:
    DnDbRecord() = default;
    ~DnDbRecord();
    DnDbRecord(DnDbRecord&& o) noexcept;
    DnDbRecord& operator=(DnDbRecord&& o) noexcept;
    DnDbRecord(const DnDbRecord&) = delete;
    DnDbRecord& operator=(const DnDbRecord&) = delete;
    // Deep copy (owned texts duplicated).
    DnDbRecord clone() const;

    std::string_view dxfName() const { return mName; }
    void setDxfName(std::string_view name) { mName = own(name); }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // Tags are handed out by value: a record read from a file keeps them packed.
    DnDbTag operator[](size_t i) const { return mCap ? mData[i] : mPacked[i].tag(); }
    int codeAt(size_t i) const { return mCap ? mData[i].code : mPacked[i].code(); }

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DnDbTag;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DnDbTag;
        Iterator(const DnDbRecord* r, size_t i) : mRec(r), mAt(i) {}
        DnDbTag operator*() const { return (*mRec)[mAt]; }
        Iterator& operator++() {
            ++mAt;
            return *this;
        }
        bool operator==(const Iterator& o) const { return mAt == o.mAt; }

    private:
        const DnDbRecord* mRec;
        size_t mAt;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, mSize}; }
    // Changes whenever the tags move (first change after reading, growth): callers that cache
    // what they parsed from the tags compare it, with size().
    const void* storage() const { return mCap ? static_cast<const void*>(mData) : mPacked; }

    // Index of the first tag with the code at or after from; -1 when none.
    int find(int code, int from = 0) const;
    // Index of the subclass marker "100 <marker>"; -1 when none (R12 files have none).
    int findSubclass(std::string_view marker) const;
    // First tag with the code inside the subclass section of the marker (up to the next
    // 100 tag); when the record has no subclass markers at all, the first in the record.
    int findIn(std::string_view marker, int code) const;
    bool has(int code) const { return find(code) >= 0; }

    // Typed reads of the first tag with the code; def when missing or unparsable.
    std::string_view getString(int code, std::string_view def = {}) const;
    double getDouble(int code, double def = 0.0) const;
    int32_t getInt(int code, int32_t def = 0) const;
    DnDbHandle getHandle(int code) const;
    // A point is the tag with the code followed by code+10 and code+20 (z defaults to def.z).
    DnGePoint3d getPoint(int code, const DnGePoint3d& def = DnGePoint3d::kOrigin) const;

    // Typed reads at an index (no bounds surprises: def when out of range or unparsable).
    std::string_view stringAt(int i, std::string_view def = {}) const;
    double doubleAt(int i, double def = 0.0) const;
    int32_t intAt(int i, int32_t def = 0) const;
    // Point whose x tag is at index i: y and z are taken from the next tags when their codes
    // are x's code + 10 and + 20.
    DnGePoint3d pointAt(int i, const DnGePoint3d& def = DnGePoint3d::kOrigin) const;

    // Setters replace the value of the first tag with the code; when there is none the tag is
    // inserted at insertAt (-1 = at the end). setPoint writes code, code+10, code+20.
    void setString(int code, std::string_view v, int insertAt = -1);
    void setDouble(int code, double v, int insertAt = -1);
    void setInt(int code, int64_t v, int insertAt = -1);
    void setHandle(int code, DnDbHandle h, int insertAt = -1);
    void setPoint(int code, const DnGePoint3d& p, int insertAt = -1);

    void setStringAt(int i, std::string_view v);
    void setDoubleAt(int i, double v);
    void setIntAt(int i, int64_t v);
    void setCodeAt(int i, int code);

    void insert(int at, int code, std::string_view v);
    void insertDouble(int at, int code, double v);
    void insertInt(int at, int code, int64_t v);
    // Inserts three tags (code, code+10, code+20); returns the index after them.
    int insertPoint(int at, int code, const DnGePoint3d& p);
    void append(int code, std::string_view v) { insert(-1, code, v); }
    void appendDouble(int code, double v) { insertDouble(-1, code, v); }
    void appendInt(int code, int64_t v) { insertInt(-1, code, v); }
    void appendPoint(int code, const DnGePoint3d& p) { insertPoint(-1, code, p); }
    void erase(int at, int count = 1);
    // Removes every tag with the code; returns how many.
    int eraseAll(int code);
    void clear() {
        mSize = 0;
        mCodes = 0;
    }
    void reserve(size_t n);

    // Locale-free number parsing and formatting (shortest text that reads back the same).
    // "nan", "inf" and numbers beyond a double's range are no numbers here.
    static bool parseDouble(std::string_view s, double& out);
    // A number no drawing can use: not finite ("nan", "inf", beyond a double's range), or
    // so large (above kMostMagnitude) that sums and products of it leave that range.
    static constexpr double kMostMagnitude = 1e100;
    static bool isUnusableNumber(std::string_view s);
    // False for a short plain decimal, which is never unusable whatever its digits: only a
    // text above 100 letters or holding a letter (of an exponent, "nan" or "inf") may be.
    // Eight letters at a time, as every real number of a drawing is asked on reading: every
    // letter has the 0x40 bit, which no digit, sign, point or blank has.
    static bool mayBeUnusableNumber(std::string_view s) {
        if (s.size() > 100)
            return true;
        uint64_t bits = 0;
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            bits |= word;
        }
        for (; i < s.size(); ++i)
            bits |= static_cast<unsigned char>(s[i]);
        return (bits & 0x4040404040404040ull) != 0;
    }
    // Index of the first tag holding a real number the entity uses (extended data only for the
    // columns of a multiline text) whose value is an unusable number; -1 when none.
    int firstUnusableNumber() const;
    static bool parseInt(std::string_view s, int64_t& out);
    // Writes into buf (at least 32 bytes); returns the length.
    static int formatDouble(double v, char* buf);

    // For the reader: adds a tag whose text lives in memory the database keeps.
    void appendRaw(int code, const char* data, uint32_t size) {
        put(-1, code, std::string_view(data, size));
    }
    void setDxfNameRaw(std::string_view name) { mName = name; }
    // For the reader: the record uses tags kept by the database (copied on the first change).
    void borrowTags(const DnDbDetail::PackedTag* tags, uint32_t n);

    struct Chunk;

private:
    std::string_view own(std::string_view s);
    void put(int at, int code, std::string_view v);

    void makeRoom(size_t extra); // owned storage for at least size() + extra tags
    void releaseTags();
    // One bit of 64 per code; a code whose bit is clear is not in the record. Most reads of
    // an entity's properties ask for codes its record lacks (a colour, a line weight, a
    // linetype left by layer), which would each walk every tag.
    static uint64_t codeBit(int code) {
        return uint64_t(1) << ((uint32_t(code) * 0x9E3779B1u) >> 26);
    }

    std::string_view mName;
    union {
        DnDbTag* mData = nullptr;             // owned, when mCap > 0
        const DnDbDetail::PackedTag* mPacked; // kept by the database (or none), when mCap is 0
    };
    uint32_t mSize = 0;
    uint32_t mCap = 0;
    Chunk* mOwned = nullptr; // texts set after reading, freed with the record
    uint64_t mCodes = 0;     // codeBit of every code held (and maybe of some no longer)
};

class DnDbObject;
using DnDbObjectCreateFn = DnDbObject* (*)(DnDbRecord&& rec);

// DXF name -> function that makes the object of a record. Filled while libraries load.
class DnDbClassRegistry {
public:
    static bool add(const char* dxfName, DnDbObjectCreateFn fn);
    static DnDbObjectCreateFn find(std::string_view dxfName);
};

#define DNDB_REGISTER_FACTORY(Tag, DxfName, Fn)                                                    \
    namespace {                                                                                    \
    [[maybe_unused]] const bool Tag##_registered = DnDbClassRegistry::add(DxfName, Fn);            \
    }

#define DNDB_REGISTER_CLASS(Cls, DxfName)                                                          \
    DNDB_REGISTER_FACTORY(Cls, DxfName,                                                            \
                          [](DnDbRecord&& rec) -> DnDbObject* { return new Cls(std::move(rec)); })
