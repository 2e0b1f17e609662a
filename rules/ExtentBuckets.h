#pragma once
// Sample objects filed by the size of their boxes (ExtentBucket), or by their
// offset from a reference point along X or Y (XOrYBucket), so each exam entity
// is looked up once and handed to the objects that could match it.
#include <cstddef>
#include <memory>
#include <vector>

#include "core/SCalExtents.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGePoint3d.h"

struct HandedEntities;
struct MatchEntity;
class MatchEntry;
class VkScoreObjectRule;

struct ExtentBucket {
    // Hand the entry to every object (the first gets it, the others copies),
    // or only to objects of the entry's DXF class. The bucket takes the entry
    // over: it is deleted when no object receives it. False for a null entry.
    bool offerToAll(MatchEntry* entry);
    bool offerByClassName(MatchEntry* entry);
    // As offerToAll, but every object makes its entry of the entity only when it is
    // used (HandedEntities). The entry itself is deleted; its entity stays.
    bool handOut(MatchEntry* entry);

    SCalExtents box;                       // box of the first object filed
    std::vector<VkScoreObjectRule*> rules; // not owned
    // The entities of the scan under way, shared with the objects; once it ends, those of
    // the last scan, which scoring's choice offers at the places of an item's groups.
    std::shared_ptr<HandedEntities> handed;
    std::shared_ptr<const HandedEntities> scanned;
    // Those of them with a handle and a finite centre, by centre, sorted once a paper.
    std::vector<MatchEntity*> scannedByPlace;
};

class ExtentBucketArray {
public:
    ExtentBucketArray() = default;
    virtual ~ExtentBucketArray();
    ExtentBucketArray(const ExtentBucketArray&) = delete;
    ExtentBucketArray& operator=(const ExtentBucketArray&) = delete;

    // Takes ownership. A bucket's box must not change once it is appended.
    void append(ExtentBucket* bucket) { mBuckets.push_back(bucket); }
    int count() const { return static_cast<int>(mBuckets.size()); }
    ExtentBucket* at(int index) const;
    void clear();
    // Every bucket keeps the entities it handed out as the last scan's (none at the start
    // of a scan), and hands out no more.
    void endHandOut();
    // Every bucket forgets the last scan's entities.
    void forgetScanned();

    // The first bucket whose width and height are each closer than the match
    // precision (strict).
    ExtentBucket* findSameSize(const DnDbExtents& extents) const;
    // Width and height each differ by at most 10.
    ExtentBucket* findNearSize(const DnDbExtents& extents) const;

private:
    struct Cell {
        double w, h;
        bool operator==(const Cell& other) const { return w == other.w && h == other.h; }
    };
    // A cell and its buckets; open addressing, an empty list for a free slot.
    struct CellSlot {
        Cell cell{0.0, 0.0};
        std::vector<int> buckets;
    };
    // The slot of the cell, or the free one it would take.
    size_t cellSlot(const Cell& cell) const;
    const std::vector<int>* bucketsOfCell(const Cell& cell) const;
    void fileInCell(const Cell& cell, int bucket) const;
    ExtentBucket* scanSameSize(const SCalExtents& box) const;
    void indexBuckets(double precision) const;

    std::vector<ExtentBucket*> mBuckets;
    // Every paper entity looks its size up: the buckets by size cell of the match
    // precision (bucket indices in order), so that only the buckets of the cells
    // around a box are compared. Brought up to date on demand.
    mutable std::vector<CellSlot> mCells; // a power of two, at most half in use
    mutable size_t mCellsUsed = 0;
    mutable size_t mIndexed = 0;
    mutable double mIndexPrecision = 0.0;
};

struct XOrYBucket {
    bool offerByClassName(MatchEntry* entry);

    bool horizontal = true; // horizontal lines, offset along Y; else vertical, along X
    double offset = 0.0;
    std::vector<VkScoreObjectRule*> rules; // not owned
};

class XOrYBucketArray {
public:
    XOrYBucketArray() = default;
    virtual ~XOrYBucketArray();
    XOrYBucketArray(const XOrYBucketArray&) = delete;
    XOrYBucketArray& operator=(const XOrYBucketArray&) = delete;

    void append(XOrYBucket* bucket) { mBuckets.push_back(bucket); }
    int count() const { return static_cast<int>(mBuckets.size()); }
    XOrYBucket* at(int index) const;
    void clear();

    // The bucket whose line runs through the box's centre (within 0.00001).
    XOrYBucket* findForBox(const DnDbExtents& extents, const DnGePoint3d& reference) const;
    XOrYBucket* find(double offset, bool horizontal) const;

private:
    std::vector<XOrYBucket*> mBuckets;
};
