#pragma once
// The relations between the objects of one score item by their position in the
// item, and the box of all its objects, for one grouping run. Grouping tests many candidate pairs
// against the relation of their objects, and the same pairs come back for every head: a look-up by
// handle keys in the item's map would cost two tree searches each time.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ge/DnDbExtents.h"
#include "rules/ToleranceVector.h"

class MatchEntry;
struct RelationSlack;
class ScoreTopoBase;
class ScoreTopologyMap;
class VkScoreObjectRule;
class VkScoreRule;

// A relation's vector and code as splitting reads them (ObjectRelationIndex::relationAt).
struct ObjectRelationCopy {
    ToleranceVector vector;
    int32_t code = 0;
    bool present = false;
};

// Of a regular item (ObjectRelationIndex::regular), per axis: the class of each object,
// objects of one class and only they lying level with each other on that axis (their
// relation's code says so), and the least length on that axis of a relation that is not
// level there (infinite when none is).
struct ObjectLevelClasses {
    std::array<std::vector<uint32_t>, 3> of;
    std::array<double, 3> leastSigned{};
};

// The table of an index, kept on the item from run to run: the relations it
// holds stay right while the item's map is unchanged and its objects have the
// same keys at the same positions. So does what is worked out from them once, until
// any relation is changed in place (TopologyRelationEdits): the copy of every relation,
// whether the item is regular and its level classes, and the relations' words of the
// item's shape key (ItemShapes::keyOf). A paper read them afresh for every item, and 96
// objects have 9,216 relations.
struct ObjectRelationTable {
    const ScoreTopologyMap* map = nullptr;
    uint64_t generation = 0;
    std::vector<uint32_t> keys;
    std::vector<const ScoreTopoBase*> cells;
    uint64_t edits = 0;                     // TopologyRelationEdits when the rest was worked out
    std::vector<ObjectRelationCopy> copies; // objects², once copied
    size_t copied = 0;                      // the objects the copy holds
    // Whether its relations are centre translations, and whether regular, for the objects'
    // centres (and the precision) they were found with.
    int8_t translations = -1;
    int8_t regular = -1;
    double regularPrecision = 0;
    std::vector<DnGePoint3d> centres;
    bool levelsFound = false; // whether `levels` holds the regular item's classes
    ObjectLevelClasses levels;
    std::vector<uint64_t> shapeWords;
    std::vector<double> shapeVectors; // the relations' vectors and the objects' sizes
    bool shapeWordsMade = false;
};

class ObjectRelationIndex {
public:
    // An item with more objects than this keeps looking every pair up by key:
    // the table holds objects² pointers.
    static constexpr size_t kMaxObjects = 512;

    // Tags the candidates of the item's objects with their object's position.
    // The objects and their candidate lists must stay as they are while the
    // index is used; later candidates are not tagged and are looked up by key.
    explicit ObjectRelationIndex(VkScoreRule* item);
    ObjectRelationIndex(const ObjectRelationIndex&) = delete;
    ObjectRelationIndex& operator=(const ObjectRelationIndex&) = delete;

    // What the item's map gives for the objects at positions i and j (i's key
    // first), or null when either object is null or out of range.
    const ScoreTopoBase* at(size_t i, size_t j);
    // The same relation's vector and code, copied into one table for the run (up to
    // kMaxCopiedObjects objects): splitting tests every pair of a group's entries, and
    // reading each from its relation missed the cache. Null where `at` gives null.
    static constexpr size_t kMaxCopiedObjects = 128;
    using Relation = ObjectRelationCopy;
    const Relation* relationAt(size_t i, size_t j) {
        if (i < mCopied && j < mCopied) {
            const Relation& relation = mCopies[i * mCopied + j];
            return relation.present ? &relation : nullptr;
        }
        return relationAtFirst(i, j);
    }
    // Whether a relation's vector is its objects' centre difference (`from` less `to`) to
    // within kTranslationOffset on every axis, as the sample's builder makes it; a removed
    // relation or one not finite is none. An entry then places its item by its centre
    // less its object's, and the shortcuts that lean on that ask this one test: the
    // member windows (CandidateWindows), regular items and the pairs of their clusters
    // (regular), and relations apart in the last bits (translations). A relation edited
    // otherwise is tested pair by pair.
    static constexpr double kTranslationOffset = 1e-7;
    static bool centreTranslation(const ToleranceVector& v, const DnGePoint3d& from,
                                  const DnGePoint3d& to) {
        return !v.isRemoved() && std::fabs(v.dx - (from.x - to.x)) <= kTranslationOffset &&
               std::fabs(v.dy - (from.y - to.y)) <= kTranslationOffset &&
               std::fabs(v.dz - (from.z - to.z)) <= kTranslationOffset;
    }
    // Whether every relation from an object to a later one that is not removed is a centre
    // translation (centreTranslation).
    bool translations();
    // Whether every relation from an object to a later one is a centre translation, each
    // axis of its code decided by its vector by a margin that no shift below kOriginJoin
    // and no rounding can cross (up to kMaxCopiedObjects objects, no relation removed, a
    // precision of at least kLeastPrecision). Two entries whose
    // origins (originOf) lie within 2 x kOriginJoin of each other, of objects in position
    // order and of two handles, then stand in their relation for sure: splitting need not
    // test them.
    bool regular();
    static constexpr double kOriginJoin = 1e-8;
    static constexpr double kLeastPrecision = 1e-5;
    // An axis of a regular item's relation is level within kLevelSafe and signed from
    // kSignSafe on; kTopologyLevelBound decides a code, and no pair within the margins
    // crosses it.
    static constexpr double kLevelSafe = 1e-5;
    static constexpr double kSignSafe = 2e-4;
    // The level classes of a regular item's objects; null for an item not regular.
    const ObjectLevelClasses* levelClasses() const {
        return mRegular == 1 && mKept && mKept->levelsFound ? &mKept->levels : nullptr;
    }
    // Where an entry at `centre` puts its object's centre relative to the sample's: its
    // centre less the object's. False when the item is not regular or the centre lies too
    // far out for the margins to hold. Inline: splitting asks it of every entry it adds.
    bool originOf(size_t position, const DnGePoint3d& centre, DnGePoint3d& origin) const {
        if (mRegular != 1 || position >= mCentres.size() || !withinFar(centre))
            return false;
        const DnGePoint3d& object = mCentres[position];
        origin = DnGePoint3d(centre.x - object.x, centre.y - object.y, centre.z - object.z);
        return true;
    }
    // Coordinates up to this size keep every rounding in an origin or a difference
    // below a few 1e-9, well inside the margins of a regular item.
    static constexpr double kFar = 1e7;
    static bool withinFar(const DnGePoint3d& p) {
        return std::fabs(p.x) <= kFar && std::fabs(p.y) <= kFar && std::fabs(p.z) <= kFar;
    }
    // True when both entries belong to tagged objects of this item; `relation`
    // is then what the look-up by their objects' keys gives (a's first).
    bool find(const MatchEntry* a, const MatchEntry* b, const ScoreTopoBase*& relation);
    // The position of a tagged entry's object, as `find` reads it; false when untagged.
    bool positionOf(const MatchEntry* entry, size_t& at) const {
        return entry && position(entry, at);
    }
    // Whether a tag names `object` at that position (positionOf without the entry).
    bool owns(size_t at, const VkScoreObjectRule* object) const {
        return mTagged && at < mObjects.size() && mOwned[at] && mObjects[at] == object;
    }
    // The object at a position, or null.
    const VkScoreObjectRule* objectAt(size_t at) const {
        return at < mObjects.size() ? mObjects[at] : nullptr;
    }
    // The item's kept table, or null for an item of more than kMaxObjects objects.
    ObjectRelationTable* keptTable() const { return mKept; }
    // Where the relation tests made with this index note their margins, or null.
    RelationSlack* slack() const { return mSlack; }
    void noteSlack(RelationSlack* slack) { mSlack = slack; }
    // The match precision, read once for the run.
    double precision() const { return mPrecision; }
    // The box of all the item's objects, by which its groups are placed.
    const DnDbExtents& objectsBox() const { return mObjectsBox; }

private:
    bool position(const MatchEntry* entry, size_t& at) const;
    // Copies the table on first use; without one, what `at` gives.
    const Relation* relationAtFirst(size_t i, size_t j);
    // Finds whether the relations are centre translations and whether the item is regular.
    void classify();
    // Whether the relations that are not removed are centre translations for objects at
    // these centres.
    bool relationsTranslate(const std::vector<DnGePoint3d>& centres);
    // Whether the copied relations, centre translations, are regular.
    bool relationsRegular() const;
    // The level classes of a regular item's objects at these centres; false when the
    // codes of its relations do not part them so.
    bool findLevels(const std::vector<DnGePoint3d>& centres, ObjectLevelClasses& levels) const;

    const std::vector<VkScoreObjectRule*>& mObjects;
    const ScoreTopologyMap* mMap = nullptr;
    std::vector<uint32_t> mKeys;
    std::vector<const ScoreTopoBase*>* mTable = nullptr; // objects², filled on demand
    ObjectRelationTable* mKept = nullptr;                // the item's, when tagged
    RelationSlack* mSlack = nullptr;
    const Relation* mCopies = nullptr; // objects², once copied
    size_t mCopied = 0;                // the objects the copy holds
    std::vector<DnGePoint3d> mCentres; // the objects', once found regular
    int8_t mTranslations = -1;         // -1 not known yet
    int8_t mRegular = -1;
    Relation mLoose;          // what relationAt gives without a table
    std::vector<bool> mOwned; // the object's parents lead to this item
    bool mTagged = false;
    double mPrecision = 1.0;
    DnDbExtents mObjectsBox;
};
