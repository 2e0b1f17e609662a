/*
 * Keeps a drawing in memory: the lookup from handles to objects, the storage for texts and tags,
 * and the DnDbDatabase calls that answer from them. An object is reached through its Stub, which
 * adopt creates in stubs and can enter in the handle map. Ids and the map hold pointers to stubs,
 * so a stub must not move while the drawing lives. New objects go through addNew, which takes a
 * handle from newHandle and writes it into the record. reset empties the drawing for another one,
 * and ids given out before it must not be used afterwards.
 */
#include "platform/db/DnDbInternal.h"
#include "platform/db/DnDbTableKinds.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace DnDbDetail {

// Defined elsewhere as zero-terminated text: the constructor measures it with strlen. Without
// extern, a const at namespace scope would be private to its own source file.
extern const char* const kDefaultDrawing;

// ---- handle map ----

static inline size_t slotOf(uint64_t h, size_t mask) {
    // The mask keeps only the low bits, so the high bits are folded down first; otherwise handles
    // that differ only above the mask would all start at the same slot.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return size_t(h) & mask;
}

// Walks on from the hashed slot until it meets the handle or an empty slot, which has handle 0.
// insert keeps at least half of the slots empty, so the walk ends.
Stub* HandleMap::findHashed(uint64_t h) const {
    if (mSlots.empty())
        return nullptr;
    size_t mask = mSlots.size() - 1;
    for (size_t i = slotOf(h, mask);; i = (i + 1) & mask) {
        if (mSlots[i].first == h)
            return mSlots[i].second;
        if (mSlots[i].first == 0)
            return nullptr;
    }
}

// A binary search in the sorted list comes first, then the hash table for handles that arrived out
// of order. 0 marks an empty slot and is no handle.
Stub* HandleMap::find(uint64_t h) const {
    if (h == 0)
        return nullptr;
    auto it = std::lower_bound(
        mSorted.begin(), mSorted.end(), h,
        [](const std::pair<uint64_t, Stub*>& e, uint64_t v) { return e.first < v; });
    if (it != mSorted.end() && it->first == h)
        return it->second;
    return findHashed(h);
}

// Every entry is placed anew, since its slot depends on the mask and the mask changes with the
// size. Sizes run 1024, 2048, 4096 and so on: the mask works only with powers of two.
void HandleMap::grow() {
    std::vector<std::pair<uint64_t, Stub*>> old;
    old.swap(mSlots);
    mSlots.assign(old.empty() ? 1024 : old.size() * 2, {0, nullptr});
    size_t mask = mSlots.size() - 1;
    for (auto& e : old) {
        if (!e.first)
            continue;
        size_t i = slotOf(e.first, mask);
        while (mSlots[i].first)
            i = (i + 1) & mask;
        mSlots[i] = e;
    }
}

// A handle above the last sorted one is appended and the others are hashed, so mSorted stays in
// order without moving entries. After 10 and 20, a 30 is appended but a 15 is hashed. Returns
// false for 0 and for a handle already present, which keeps its first stub.
bool HandleMap::insert(uint64_t h, Stub* s) {
    if (h == 0)
        return false;
    if (mSorted.empty() || h > mSorted.back().first) {
        if (findHashed(h))
            return false;
        mSorted.emplace_back(h, s);
        return true;
    }
    if (find(h))
        return false;
    // mCount counts the hashed entries alone. With 1024 slots, the 513th entry gives 1026 and
    // doubles the table.
    if ((mCount + 1) * 2 > mSlots.size())
        grow();
    size_t mask = mSlots.size() - 1;
    size_t i = slotOf(h, mask);
    while (mSlots[i].first)
        i = (i + 1) & mask;
    mSlots[i] = {h, s};
    ++mCount;
    return true;
}

// Takes a whole list at once; true means that handles may repeat. If the map already has entries,
// the list is inserted one by one and true is returned without a check.
bool HandleMap::assign(std::vector<std::pair<uint64_t, Stub*>>&& v) {
    if (size() > 0) {
        for (const auto& e : v)
            insert(e.first, e.second);
        return true;
    }
    auto byHandle = [](const std::pair<uint64_t, Stub*>& a, const std::pair<uint64_t, Stub*>& b) {
        return a.first < b.first;
    };
    // Most files list their handles in rising order: then there is nothing to sort.
    if (!std::is_sorted(v.begin(), v.end(), byHandle))
        std::stable_sort(v.begin(), v.end(), byHandle);
    // The stable sort leaves equal handles in list order, so the first one is kept: (5,a) (3,b)
    // (5,c) becomes (3,b) (5,a), and the result is true.
    auto last = std::unique(v.begin(), v.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    const bool repeated = last != v.end();
    v.erase(last, v.end());
    mSorted = std::move(v);
    mSlots.clear();
    mCount = 0;
    return repeated;
}

// ---- arena ----

char* Arena::alloc(size_t n) {
    // Bytes are handed out one after another without alignment, so this is room for text, not for
    // wider types. The rest of a full block stays unused, and old blocks are kept, so earlier
    // pointers remain valid.
    if (mUsed + n > mCap) {
        // Blocks grow with what is decoded (a binary file decodes every value), up to 4 MiB.
        size_t cap = std::max({n, size_t(65536), std::min(mCap * 2, size_t(4) << 20)});
        // For small requests a 64 KiB block is followed by one of 128 KiB. A request for 10 MiB
        // gets a block of just that size, and the next small one is back at 4 MiB.
        BigBlock block = allocBigBlock(cap);
        if (!block)
            throw std::bad_alloc();
        mBlocks.push_back(std::move(block));
        mUsed = 0;
        mCap = cap;
    }
    char* p = mBlocks.back().get() + mUsed;
    mUsed += n;
    return p;
}

// The added zero byte lets the result serve as a C string. With n at 0 the memcpy is skipped, so s
// may then be null.
const char* Arena::copy(const char* s, size_t n) {
    char* p = alloc(n + 1);
    if (n)
        std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}

// Takes along the tags from mStart to mUsed, so that this run stays in one piece. Tags before
// mStart remain in their old block, which mBlocks keeps alive.
void TagStore::newBlock() {
    // Blocks grow with the drawing (fewer, larger blocks for large files), up to 16 MiB.
    size_t pending = mUsed - mStart;
    // Twice the pending count leaves room for as many again: 40000 pending tags ask for 80000,
    // more than the minimum of 65536.
    size_t cap =
        std::max<size_t>({65536, pending * 2, std::min<size_t>(mCap * 2, size_t(1) << 21)});
    BigBlock block = allocBigBlock(cap * sizeof(PackedTag));
    if (!block)
        throw std::bad_alloc();
    // Packed tags are plain words: the block holds them without being initialised first.
    static_assert(std::is_trivially_copyable_v<PackedTag>);
    auto* tags = reinterpret_cast<PackedTag*>(block.get());
    // A packed tag finds its text from where it is: moved, it is packed again.
    for (size_t i = 0; i < pending; ++i) {
        const PackedTag& from = mBlock[mStart + i];
        if (from.isWide()) { // an address: valid anywhere
            tags[i] = from;
            continue;
        }
        // If the tag cannot be packed at its new place, keepWide stores it whole and the packed
        // tag holds the address instead.
        DnDbTag t = from.tag();
        if (!tags[i].pack(t.code, t.data, t.size))
            tags[i].setWide(keepWide(t));
    }
    mBlock = tags;
    mBlocks.push_back(std::move(block));
    mStart = 0;
    mUsed = pending;
    mCap = cap;
}

// The chunks of 4096 tags are not resized, so an address given to setWide holds as long as the
// store does. One growing vector of tags would move them and break those addresses.
const DnDbTag* TagStore::keepWide(const DnDbTag& t) {
    constexpr size_t kChunk = 4096;
    if (mWide.empty() || mWideUsed == kChunk) {
        mWide.emplace_back(new DnDbTag[kChunk]);
        mWideUsed = 0;
    }
    DnDbTag* p = &mWide.back()[mWideUsed++];
    *p = t;
    return p;
}

// ---- database inside ----

DatabaseImpl::~DatabaseImpl() {
    reset();
}

// The stubs own their objects, so these are deleted before the stubs go; the storage for texts and
// tags is dropped last. unknownClasses and classNames are left alone, so classes given out by
// unknownClass outlive a reset.
void DatabaseImpl::reset() {
    for (Stub& s : stubs) {
        delete s.obj;
        s.obj = nullptr;
    }
    stubs.clear();
    handles = HandleMap();
    handseed = 1;
    handlesFull = false;
    header = DnDbRecord();
    sections.clear();
    comments.clear();
    tables.clear();
    blockOrder.clear();
    entityOrder.clear();
    objects.clear();
    blockTable = layerTable = styleTable = ltypeTable = dimstyleTable = vportTable = viewTable =
        ucsTable = appidTable = modelSpace = paperSpace = DnDbObjectId();
    version = "AC1015";
    codePage = "ANSI_1252";
    eol.assign(1, '\n'); // assigning the one-character literal trips a false GCC 12 warning
    binaryCodeBytes = 0;
    openCount = 0;
    buffers.clear();
    arena = Arena();
    tagStore = TagStore();
}

// obj may be null, which makes a placeholder for a handle whose object is not known. With indexed
// false the caller must enter the handle in the map itself. A handle of 0 gets a stub but no
// entry.
Stub* DatabaseImpl::adopt(DnDbObject* obj, uint64_t handle, Stub* owner, bool indexed) {
    stubs.push_back(Stub{self, obj, owner, handle, false, false, false});
    Stub* s = &stubs.back();
    if (obj)
        obj->setStub(s);
    if (handle) {
        // A repeated handle: the first object keeps the lookup.
        if (indexed)
            handles.insert(handle, s);
        // Only real objects move the seed: an id made up for an unknown handle must not use
        // up the handle space (new handles skip taken ones anyway).
        if (obj && handle >= handseed) {
            // With the seed at 0x20, an object with handle 0x2F moves it to 0x30. The highest
            // handle has no successor, so adding 1 would wrap to 0; the flag records that instead.
            if (handle == UINT64_MAX)
                handlesFull = true;
            else
                handseed = handle + 1;
        }
    }
    return s;
}

// The seed is only a first guess: if it is 0x30 and a placeholder already holds 0x30, the result
// is 0x31. Returns 0, the null handle, once the handles have run out.
uint64_t DatabaseImpl::newHandle() {
    while (!handlesFull) {
        uint64_t h = handseed;
        if (h == UINT64_MAX)
            handlesFull = true;
        else
            handseed = h + 1;
        if (h && !handles.find(h))
            return h;
    }
    return 0;
}

// obj must not be null, as its record is rewritten to suit the file's version. Files without
// subclass markers lose groups 100 and 330.
Stub* DatabaseImpl::addNew(DnDbObject* obj, Stub* owner) {
    uint64_t h = newHandle();
    Stub* s = adopt(obj, h, owner);
    DnDbRecord& r = obj->record();
    if (!hasSubclassMarkers()) {
        r.eraseAll(100);
        r.eraseAll(330);
        if (r.dxfName() == "LAYER")
            r.eraseAll(370); // line weights came after R12
    }
    char buf[17];
    DnDbHandle(h).getIntoAsciiBuffer(buf, sizeof buf);
    // DIMSTYLE carries its handle in group 105, as group 5 has another meaning there. Old values
    // are erased first, so a record that brought a handle along does not end up with two.
    int hc = r.dxfName() == "DIMSTYLE" ? 105 : 5;
    r.eraseAll(hc);
    if (fileHasHandles)
        r.insert(0, hc, buf); // a drawing written without handles stays so
    // With handle 0x2F under owner 0x1F the record begins with 5 "2F" and 330 "1F" if the file has
    // handles. The owner goes in at index 1 to follow the handle.
    if (hasSubclassMarkers()) {
        r.eraseAll(330);
        if (owner && owner->handle) {
            DnDbHandle(owner->handle).getIntoAsciiBuffer(buf, sizeof buf);
            r.insert(1, 330, buf);
        }
    }
    dirtyHandles = true;
    return s;
}

// Makes one class for each name and kind and returns the same pointer on later calls. The prefix
// keeps an entity and an object of the same name apart, as their parent classes differ. The class
// is given a bare pointer to its name, so classNames must not move its strings as it grows.
const DnRxClass* DatabaseImpl::unknownClass(std::string_view dxfName, bool entity) {
    std::string key = std::string(entity ? "E:" : "O:") + std::string(dxfName);
    auto it = unknownClasses.find(key);
    if (it != unknownClasses.end())
        return it->second.get();
    classNames.emplace_back(dxfName);
    const char* n = classNames.back().c_str();
    auto cls =
        std::make_unique<DnRxClass>(n, n, entity ? DnDbUnknownEntity::desc() : DnDbObject::desc());
    const DnRxClass* p = cls.get();
    unknownClasses.emplace(std::move(key), std::move(cls));
    return p;
}

DnDbSymbolTable* DatabaseImpl::table(DnDbObjectId id) const {
    return DnDbSymbolTable::cast(objectOf(id));
}

} // namespace DnDbDetail

using namespace DnDbDetail;

// The default drawing goes through the same reader as a file does; its made-up name is cleared
// afterwards so that the new drawing has none. The second parameter is ignored.
DnDbDatabase::DnDbDatabase(bool buildDefaultDrawing, bool)
    : mImpl(std::make_unique<DatabaseImpl>(this)) {
    if (buildDefaultDrawing) {
        readDxfBuffer(kDefaultDrawing, std::strlen(kDefaultDrawing), "<default drawing>");
        mImpl->fileName.clear();
    } else {
        // An empty drawing still has its tables, model space and paper space.
        mImpl->finishStructure();
    }
}

// Defaulted here, where DatabaseImpl is a complete type, as unique_ptr needs that to delete it.
DnDbDatabase::~DnDbDatabase() = default;

// This and fileName return references into mImpl, so a caller that needs the text after another
// read must copy it.
const std::string& DnDbDatabase::lastError() const {
    return mImpl->lastError;
}
int DnDbDatabase::lastErrorLine() const {
    return mImpl->lastErrorLine;
}
const std::string& DnDbDatabase::fileName() const {
    return mImpl->fileName;
}
std::string DnDbDatabase::version() const {
    return mImpl->version;
}
std::string DnDbDatabase::codePage() const {
    return mImpl->codePage;
}
// The next candidate, which may be taken already; newHandle does the checking.
DnDbHandle DnDbDatabase::handseed() const {
    return DnDbHandle(mImpl->handseed);
}
uint64_t DnDbDatabase::changeCount() const {
    return mImpl->changes;
}

bool DnDbDatabase::readNumbersMayBeUnusable() const {
    return mImpl->readNumbersMayBeUnusable;
}

bool DnDbDatabase::readHandlesMayRepeat() const {
    return mImpl->readHandlesMayRepeat;
}

size_t DnDbDatabase::openObjectCount() const {
    return mImpl->openCount;
}
// Counts stubs, so placeholders without an object are included.
size_t DnDbDatabase::objectCount() const {
    return mImpl->stubs.size();
}

// id is null after a failure. A created id has no object behind it and leaves the handle seed
// where it was; asking for the same handle again finds the same stub.
Dn::ErrorStatus DnDbDatabase::getObjectId(DnDbObjectId& id, bool createIfNotFound, DnDbHandle h) {
    id = {};
    if (h.isNull())
        return Dn::eNullHandle;
    if (Stub* s = mImpl->handles.find(h.value())) {
        id = DnDbObjectId(s);
        return Dn::eOk;
    }
    if (!createIfNotFound)
        return Dn::eUnknownHandle;
    Stub* s = mImpl->adopt(nullptr, h.value(), nullptr);
    id = DnDbObjectId(s);
    return Dn::eOk;
}

// This and the id getters below copy a slot of mImpl, which reset sets to null.
DnDbObjectId DnDbDatabase::blockTableId() const {
    return mImpl->blockTable;
}
DnDbObjectId DnDbDatabase::layerTableId() const {
    return mImpl->layerTable;
}
DnDbObjectId DnDbDatabase::textStyleTableId() const {
    return mImpl->styleTable;
}
DnDbObjectId DnDbDatabase::linetypeTableId() const {
    return mImpl->ltypeTable;
}
DnDbObjectId DnDbDatabase::dimStyleTableId() const {
    return mImpl->dimstyleTable;
}
DnDbObjectId DnDbDatabase::viewportTableId() const {
    return mImpl->vportTable;
}
DnDbObjectId DnDbDatabase::viewTableId() const {
    return mImpl->viewTable;
}
DnDbObjectId DnDbDatabase::ucsTableId() const {
    return mImpl->ucsTable;
}
DnDbObjectId DnDbDatabase::regAppTableId() const {
    return mImpl->appidTable;
}
DnDbObjectId DnDbDatabase::modelSpaceId() const {
    return mImpl->modelSpace;
}
DnDbObjectId DnDbDatabase::paperSpaceId() const {
    return mImpl->paperSpace;
}

// In these getters the slot names the object to open and the type of t the class wanted; the
// status of dnOpenObject is passed on unchanged.
Dn::ErrorStatus DnDbDatabase::getBlockTable(DnDbBlockTable*& t, DnDb::OpenMode mode) {
    return dnOpenObject(t, mImpl->blockTable, mode);
}
Dn::ErrorStatus DnDbDatabase::getLayerTable(DnDbLayerTable*& t, DnDb::OpenMode mode) {
    return dnOpenObject(t, mImpl->layerTable, mode);
}
Dn::ErrorStatus DnDbDatabase::getTextStyleTable(DnDbTextStyleTable*& t, DnDb::OpenMode mode) {
    return dnOpenObject(t, mImpl->styleTable, mode);
}
Dn::ErrorStatus DnDbDatabase::getLinetypeTable(DnDbLinetypeTable*& t, DnDb::OpenMode mode) {
    return dnOpenObject(t, mImpl->ltypeTable, mode);
}
Dn::ErrorStatus DnDbDatabase::getDimStyleTable(DnDbDimStyleTable*& t, DnDb::OpenMode mode) {
    return dnOpenObject(t, mImpl->dimstyleTable, mode);
}

// Searches the tables listed in mImpl by their name in group 2, where the first match wins, and
// then the slot that belongs to the name. kind->slot is a pointer to a member of DatabaseImpl,
// hence the plain pointer from get(). t stays null if neither finds a table.
Dn::ErrorStatus DnDbDatabase::getSymbolTable(DnDbSymbolTable*& t, std::string_view name,
                                             DnDb::OpenMode mode) {
    t = nullptr;
    for (DnDbObjectId id : mImpl->tables)
        if (auto* tb = mImpl->table(id); tb && tb->record().getString(2) == name)
            return dnOpenObject(t, id, mode);
    // A table the file lacked was made on reading and sits only in its slot (a drawing of
    // entities alone has none of them).
    if (const DnDbDetail::TableKind* kind = DnDbDetail::FindTableKind(name))
        if (DnDbObjectId id = mImpl.get()->*kind->slot; !id.isNull())
            return dnOpenObject(t, id, mode);
    return Dn::eKeyNotFound;
}
