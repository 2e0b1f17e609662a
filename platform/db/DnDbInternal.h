#pragma once

// Inside of the database; not for use outside platform/db.

#include "platform/db/DnDbBigBlock.h"
#include "platform/db/DnDbDatabase.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace DnDbDetail {

// ASCII letters compared without regard to case: DXF names and keywords.
inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

inline bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    }
    return true;
}

// The order of names that ieq calls equal next to each other.
inline bool iless(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = upperAscii(a[i]), y = upperAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

struct Stub {
    DnDbDatabase* db = nullptr;
    DnDbObject* obj = nullptr; // owned by the database; null for an id made for an unknown handle
    Stub* owner = nullptr; // block record of an entity, parent of a sub-entity, table of a record
    uint64_t handle = 0;
    bool erased = false;
    bool inEntitiesSection = false; // written in ENTITIES, not inside its block
    bool linkedColumn = false;      // a column of a multiline text listed by its first column
};

// Map handle -> stub (first object wins for a repeated handle). Files list their handles
// mostly in rising order: those go to a sorted array, the others to a hash table.
class HandleMap {
public:
    Stub* find(uint64_t h) const;
    // Inserts when absent; returns false when the handle was taken already.
    bool insert(uint64_t h, Stub* s);
    size_t size() const { return mSorted.size() + mCount; }
    // Fills an empty map from the handles of a whole file, in file order: sorted once, the
    // first object keeping a repeated handle. True when a handle may repeat: one did, or
    // the map was not empty (each is inserted then, and a taken one is passed over).
    bool assign(std::vector<std::pair<uint64_t, Stub*>>&& inFileOrder);

private:
    Stub* findHashed(uint64_t h) const;
    void grow();
    std::vector<std::pair<uint64_t, Stub*>> mSorted;
    std::vector<std::pair<uint64_t, Stub*>> mSlots;
    size_t mCount = 0;
};

// Bump allocator for texts decoded while reading; lives as long as the database. Its blocks
// are big blocks, mapped near the file's text, so tags pointing into them stay packed.
class Arena {
public:
    const char* copy(const char* s, size_t n);
    char* alloc(size_t n);

private:
    std::vector<BigBlock> mBlocks;
    size_t mUsed = 0, mCap = 0;
};

// Tags of the records read from a file, packed, in large blocks (records borrow them).
class TagStore {
public:
    // The tags of one record are pushed one by one, then taken as a whole.
    void push(int32_t code, const char* data, uint32_t size) {
        if (mUsed == mCap)
            newBlock();
        PackedTag& t = mBlock[mUsed++];
        if (!t.pack(code, data, size))
            t.setWide(keepWide(DnDbTag{code, size, data}));
    }
    size_t pending() const { return mUsed - mStart; }
    const PackedTag* take(uint32_t& n) {
        n = uint32_t(mUsed - mStart);
        const PackedTag* p = mBlock + mStart;
        mStart = mUsed;
        return p;
    }

private:
    void newBlock(); // keeps the pending tags together
    const DnDbTag* keepWide(const DnDbTag& t);
    std::vector<BigBlock> mBlocks;
    PackedTag* mBlock = nullptr;
    size_t mStart = 0, mUsed = 0, mCap = 0;
    // Full tags of the wide ones, in chunks that never move.
    std::vector<std::unique_ptr<DnDbTag[]>> mWide;
    size_t mWideUsed = 0;
};

enum class SectionKind { Header, Classes, Tables, Blocks, Entities, Objects, Other };

struct Section {
    SectionKind kind;
    std::string name;
    DnDbRecord lead;             // tags before the first record (no name of its own)
    std::vector<DnDbRecord> raw; // CLASSES and sections the database does not interpret
};

struct DatabaseImpl {
    explicit DatabaseImpl(DnDbDatabase* s) : self(s) {}
    ~DatabaseImpl();

    DnDbDatabase* self;
    std::deque<Stub> stubs;
    HandleMap handles;
    uint64_t handseed = 1;
    bool handlesFull = false;      // the seed went past the largest handle
    std::vector<BigBlock> buffers; // file texts the records point into
    // True when the text lies in a file's text as read: a text of a pre-UTF-8 file that still
    // does holds bytes its code page could not decode (the others were decoded elsewhere).
    bool isFileText(const char* p) const {
        for (const BigBlock& b : buffers)
            if (p >= b.get() && p < b.get() + b.get_deleter().size)
                return true;
        return false;
    }
    Arena arena;
    TagStore tagStore;

    std::string fileName;
    std::string version = "AC1015";
    std::string codePage = "ANSI_1252";
    std::string eol = "\n";
    int binaryCodeBytes = 0; // a binary DXF file's group code size (1 or 2); 0 for ASCII DXF
    std::string lastError;
    int lastErrorLine = 0;

    DnDbRecord header;             // every header tag in order (9 names and their values)
    std::vector<Section> sections; // file order
    // Comments (group 999) between sections: the section they come before, and the text.
    std::vector<std::pair<size_t, std::string_view>> comments;
    std::vector<DnDbObjectId> tables;
    std::vector<DnDbObjectId> blockOrder;  // BLOCKS section order
    std::vector<DnDbObjectId> entityOrder; // ENTITIES section order
    std::vector<DnDbObjectId> objects;     // OBJECTS section order

    DnDbObjectId blockTable, layerTable, styleTable, ltypeTable, dimstyleTable, vportTable,
        viewTable, ucsTable, appidTable, modelSpace, paperSpace;

    std::map<std::string, std::unique_ptr<DnRxClass>, std::less<>> unknownClasses;
    std::deque<std::string> classNames;
    size_t openCount = 0;
    uint64_t changes = 0; // write opens and header writes, for the host's modified mark
    // Whether a real number of some object as read may be unusable; true unless the reader
    // looked at every one and found none that could be.
    bool readNumbersMayBeUnusable = true;
    // Whether two objects as read may share a handle; true unless the reader saw every
    // handle and none twice.
    bool readHandlesMayRepeat = true;
    bool dirtyHandles = false;

    bool isUtf8File() const { return version >= "AC1021"; }
    bool hasSubclassMarkers() const { return version >= "AC1012"; }

    void reset();
    // Makes the tables, model space and paper space a drawing lacks (written back once given
    // records).
    void finishStructure();
    bool fileHasHandles = true;
    // Adds an object with the handle it has (0: a new handle from the seed). indexed false:
    // the caller enters the handle in `handles` itself (the reader does so once, at the end).
    Stub* adopt(DnDbObject* obj, uint64_t handle, Stub* owner, bool indexed = true);
    // A handle no object has, never 0; 0 when none is left.
    uint64_t newHandle();
    // True when n more objects can get handles (callers check before adding anything).
    bool handlesLeft(uint64_t n) const { return !handlesFull && handseed <= UINT64_MAX - n; }
    // A new object added by a caller: gives it a handle (written into its record unless the
    // drawing keeps no handles) and an owner tag.
    Stub* addNew(DnDbObject* obj, Stub* owner);
    const DnRxClass* unknownClass(std::string_view dxfName, bool entity);
    DnDbObject* objectOf(DnDbObjectId id) const { return id.stub() ? id.stub()->obj : nullptr; }
    DnDbSymbolTable* table(DnDbObjectId id) const;
    void setError(std::string msg, int line = 0) {
        lastError = std::move(msg);
        lastErrorLine = line;
    }
};

inline DatabaseImpl& implOf(DnDbDatabase* db) {
    return db->impl();
}

// Default values of header variables missing from a drawing.
struct HeaderDefault {
    const char* name; // without '$'
    int code;
    const char* value; // text form; a point is "x,y,z"
};
const HeaderDefault* findHeaderDefault(std::string_view name);

// Code pages.
bool codePageKnown(std::string_view dwgCodePage);
const char* iconvName(std::string_view dwgCodePage);

} // namespace DnDbDetail
