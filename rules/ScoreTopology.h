#pragma once
// Topology relations: how one point lies relative to another, and the two-level
// maps that keep them between the objects of an item (keyed by the low word of
// the sample entities' handles) and between the items of a sample (by name).
#include <cmath>
#include <cstdint>
#include <map>

#include "core/HrString.h"
#include "platform/db/DnDbCore.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGePoint3d.h"
#include "rules/ToleranceVector.h"
// Callers that build relations from objects' boxes need the whole object.
#include "rules/VkScoreObjectRule.h"

class VkScoreRuleFiler;

// Terms of the direction code, one per axis: level, positive, negative.
enum : int32_t {
    TopoDir_XLevel = 1,
    TopoDir_YLevel = 2,
    TopoDir_ZLevel = 4,
    TopoDir_XPositive = 8,
    TopoDir_XNegative = 16,
    TopoDir_YPositive = 32,
    TopoDir_YNegative = 64,
    TopoDir_ZPositive = 128,
    TopoDir_ZNegative = 256,
};

// An axis of a difference vector shorter than this counts as level in its direction
// code. The engine's shortcuts that reason about codes (ObjectRelationIndex, the
// clusters of the combination tree) read this one bound.
constexpr double kTopologyLevelBound = 0.0001;

// The direction code of a difference vector. Inline: splitting a group tests it for
// every pair of its entries.
inline int32_t TopologyAxisTerm(double d, int32_t level, int32_t positive, int32_t negative) {
    if (std::fabs(d) < kTopologyLevelBound)
        return level;
    return d > 0 ? positive : negative;
}
inline int32_t TopologyDirectionCode(double dx, double dy, double dz) {
    return TopologyAxisTerm(dx, TopoDir_XLevel, TopoDir_XPositive, TopoDir_XNegative) +
           TopologyAxisTerm(dy, TopoDir_YLevel, TopoDir_YPositive, TopoDir_YNegative) +
           TopologyAxisTerm(dz, TopoDir_ZLevel, TopoDir_ZPositive, TopoDir_ZNegative);
}

// Midpoint of the box; the origin when max.x < min.x.
DnGePoint3d extentsCentre(const DnDbExtents& extents);

// The key of an object in its item's relations: the low word of its sample handle.
inline uint32_t TopologyKeyOfHandle(const DnDbHandle& handle) {
    return static_cast<uint32_t>(handle.value() & 0xFFFFFFFFu);
}

// Counts every change made to any relation, that what is worked out from relations and
// kept can tell it is still right (a map's generation does not see a relation changed
// in place).
uint64_t TopologyRelationEdits();

class ScoreTopoBase {
public:
    ScoreTopoBase() = default;
    virtual ~ScoreTopoBase() = default;
    ScoreTopoBase(const ScoreTopoBase&) = delete;
    ScoreTopoBase& operator=(const ScoreTopoBase&) = delete;

    virtual void copy(const ScoreTopoBase& other);
    // Stores both points, the vector first - second (active) and its code.
    virtual void setFromPoints(const DnGePoint3d& first, const DnGePoint3d& second);
    virtual bool write(VkScoreRuleFiler* filer) const;
    // Takes every value as stored; the code is not recomputed.
    virtual bool read(VkScoreRuleFiler* filer);

    // A fresh vector from the stored points (active again); the code stays.
    const ToleranceVector& updateVector();

    const ToleranceVector& vector() const { return mVector; }
    bool isRemoved() const { return mVector.isRemoved(); }
    void setRemoved(bool removed);
    int32_t directionCode() const { return mDirectionCode; }
    DnGePoint3d firstPoint() const { return mFirst; }
    DnGePoint3d secondPoint() const { return mSecond; }

private:
    // Counts the change in TopologyRelationEdits.
    static void edited();

    ToleranceVector mVector;
    int32_t mDirectionCode = 0;
    DnGePoint3d mFirst;
    DnGePoint3d mSecond;
};

// Inner map of relations: second key -> owned relation.
template <class Key> class RelationMap {
public:
    RelationMap() = default;
    virtual ~RelationMap() { clear(); }
    RelationMap(const RelationMap&) = delete;
    RelationMap& operator=(const RelationMap&) = delete;

    virtual bool write(VkScoreRuleFiler* filer) const;
    virtual bool read(VkScoreRuleFiler* filer);
    void clear();
    RelationMap* clone() const;

    std::map<Key, ScoreTopoBase*>& entries() { return mEntries; }
    const std::map<Key, ScoreTopoBase*>& entries() const { return mEntries; }

private:
    std::map<Key, ScoreTopoBase*> mEntries;
};
// Object relations, by the second object's key.
using TopoMap = RelationMap<uint32_t>;
// Item relations, by the second item's name.
using KeyTopoMap = RelationMap<HrString>;

// The relations between the objects of one score item.
class ScoreTopologyMap {
public:
    ScoreTopologyMap();
    virtual ~ScoreTopologyMap();
    ScoreTopologyMap(const ScoreTopologyMap&) = delete;
    ScoreTopologyMap& operator=(const ScoreTopologyMap&) = delete;

    virtual void copyFrom(const ScoreTopologyMap& other);
    virtual bool write(VkScoreRuleFiler* filer) const;
    virtual bool read(VkScoreRuleFiler* filer);

    // True: the map owns the relation. False (null relation, or (a, b) already
    // stored): it stays the caller's.
    bool addRelation(uint32_t a, uint32_t b, ScoreTopoBase* relation);
    // (a, b), else (b, a) as stored; null when neither exists.
    ScoreTopoBase* findRelation(uint32_t a, uint32_t b) const;
    void clear();

    const std::map<uint32_t, TopoMap*>& entries() const { return mEntries; }
    // As ScoreKeyTopologyMap::generation: changes whenever relations are added,
    // dropped or read.
    uint64_t generation() const { return mGeneration; }

private:
    void changed();

    std::map<uint32_t, TopoMap*> mEntries;
    uint64_t mGeneration = 0;
};

// The relations between the score items of a sample, by item name.
class ScoreKeyTopologyMap {
public:
    ScoreKeyTopologyMap() = default;
    virtual ~ScoreKeyTopologyMap();
    ScoreKeyTopologyMap(const ScoreKeyTopologyMap&) = delete;
    ScoreKeyTopologyMap& operator=(const ScoreKeyTopologyMap&) = delete;

    virtual void copyFrom(const ScoreKeyTopologyMap& other);
    virtual bool write(VkScoreRuleFiler* filer) const;
    virtual bool read(VkScoreRuleFiler* filer);

    // As ScoreTopologyMap::addRelation; empty names are refused.
    bool addRelation(const HrString& a, const HrString& b, ScoreTopoBase* relation);
    ScoreTopoBase* findRelation(const HrString& a, const HrString& b) const;
    void clear();

    // Marks the pair's relation removed; the record stays.
    void removeRelation(const HrString& a, const HrString& b);
    bool isRelationActive(const HrString& a, const HrString& b) const;
    // Together erase every relation of an item; call both, in this order.
    void removeItemAsFirst(const HrString& name);
    void removeItemAsSecond(const HrString& name);
    // Together move every relation of an item to a new name; call both, in this order.
    void renameFirst(const HrString& oldName, const HrString& newName);
    void renameSecond(const HrString& oldName, const HrString& newName);

    const std::map<HrString, KeyTopoMap*>& entries() const { return mEntries; }
    // Changes whenever relations are added, dropped, renamed or read; never the
    // same for two states of any maps of the run, so a cached look-up can tell.
    uint64_t generation() const { return mGeneration; }

private:
    static uint64_t nextGeneration();
    void changed() { mGeneration = nextGeneration(); }

    std::map<HrString, KeyTopoMap*> mEntries;
    uint64_t mGeneration = nextGeneration();
};

// Walks every relation of a ScoreKeyTopologyMap by first, then second name.
class ScoreKeyTopologyIterator {
public:
    ScoreKeyTopologyIterator() = default;
    explicit ScoreKeyTopologyIterator(const ScoreKeyTopologyMap* map) { start(map); }
    ~ScoreKeyTopologyIterator();
    ScoreKeyTopologyIterator(const ScoreKeyTopologyIterator&) = delete;
    ScoreKeyTopologyIterator& operator=(const ScoreKeyTopologyIterator&) = delete;

    void start(const ScoreKeyTopologyMap* map);
    bool atEnd() const;
    void next();
    HrString firstName() const;
    HrString secondName() const;
    bool isActive() const;

private:
    void settle();

    const ScoreKeyTopologyMap* mMap = nullptr;
    std::map<HrString, KeyTopoMap*>::const_iterator mOuter;
    std::map<HrString, ScoreTopoBase*>::const_iterator mInner;
    bool mValid = false;
};
