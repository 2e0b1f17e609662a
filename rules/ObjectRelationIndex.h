#pragma once
// The relations between the objects of one score item by their position in the
// item, and the box of all its objects, for one grouping run. Grouping tests many candidate pairs
// against the relation of their objects, and the same pairs come back for every head: a look-up by
// handle keys in the item's map would cost two tree searches each time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ge/DnDbExtents.h"
#include "rules/ToleranceVector.h"

class MatchEntry;
class ScoreTopoBase;
class ScoreTopologyMap;
class VkScoreObjectRule;
class VkScoreRule;

// The table of an index, kept on the item from run to run: the relations it
// holds stay right while the item's map is unchanged and its objects have the
// same keys at the same positions.
struct ObjectRelationTable {
    const ScoreTopologyMap* map = nullptr;
    uint64_t generation = 0;
    std::vector<uint32_t> keys;
    std::vector<const ScoreTopoBase*> cells;
};

class ObjectRelationIndex {
public:
    // An item with more objects than this keeps looking every pair up by key:
    // the table holds objects² pointers.
    static constexpr size_t kMaxObjects = 512;

    struct Relation;
    // Tags the candidates of the item's objects with their object's position.
    // The objects and their candidate lists must stay as they are while the
    // index is used; later candidates are not tagged and are looked up by key.
    // The copy of the relations (relationAt) goes into `storage` when one is given:
    // a paper's run keeps it from item to item, as a block that large got afresh for
    // every item made the system map its pages again.
    explicit ObjectRelationIndex(VkScoreRule* item, std::vector<Relation>* storage = nullptr);
    ObjectRelationIndex(const ObjectRelationIndex&) = delete;
    ObjectRelationIndex& operator=(const ObjectRelationIndex&) = delete;

    // What the item's map gives for the objects at positions i and j (i's key
    // first), or null when either object is null or out of range.
    const ScoreTopoBase* at(size_t i, size_t j);
    // The same relation's vector and code, copied into one table for the run (up to
    // kMaxCopiedObjects objects): splitting tests every pair of a group's entries, and
    // reading each from its relation missed the cache. Null where `at` gives null.
    static constexpr size_t kMaxCopiedObjects = 128;
    struct Relation {
        ToleranceVector vector;
        int32_t code = 0;
        bool present = false;
    };
    const Relation* relationAt(size_t i, size_t j) {
        if (i < mCopied && j < mCopied) {
            const Relation& relation = mRelations[i * mCopied + j];
            return relation.present ? &relation : nullptr;
        }
        return relationAtFirst(i, j);
    }
    // Whether every relation from an object to a later one is the two objects' centre
    // difference, each axis of its code decided by its vector by a margin that no shift
    // below kOriginJoin and no rounding can cross (up to kMaxCopiedObjects objects, no
    // relation removed, a precision of at least kLeastPrecision). Two entries whose
    // origins (originOf) lie within 2 x kOriginJoin of each other, of objects in position
    // order and of two handles, then stand in their relation for sure: splitting need not
    // test them.
    bool regular();
    static constexpr double kOriginJoin = 1e-8;
    static constexpr double kLeastPrecision = 1e-5;
    // Where an entry at `centre` puts its object's centre relative to the sample's: its
    // centre less the object's. False when the item is not regular or the centre lies too
    // far out for the margins to hold.
    bool originOf(size_t position, const DnGePoint3d& centre, DnGePoint3d& origin) const;
    // True when both entries belong to tagged objects of this item; `relation`
    // is then what the look-up by their objects' keys gives (a's first).
    bool find(const MatchEntry* a, const MatchEntry* b, const ScoreTopoBase*& relation);
    // The position of a tagged entry's object, as `find` reads it; false when untagged.
    bool positionOf(const MatchEntry* entry, size_t& at) const {
        return entry && position(entry, at);
    }
    // The match precision, read once for the run.
    double precision() const { return mPrecision; }
    // The box of all the item's objects, by which its groups are placed.
    const DnDbExtents& objectsBox() const { return mObjectsBox; }

private:
    bool position(const MatchEntry* entry, size_t& at) const;
    // Copies the table on first use; without one, what `at` gives.
    const Relation* relationAtFirst(size_t i, size_t j);

    const std::vector<VkScoreObjectRule*>& mObjects;
    const ScoreTopologyMap* mMap = nullptr;
    std::vector<uint32_t> mKeys;
    std::vector<const ScoreTopoBase*>* mTable = nullptr; // objects², filled on demand
    std::vector<Relation> mOwnRelations;
    std::vector<Relation>& mRelations; // objects², once copied
    size_t mCopied = 0;                // the objects the copy holds
    std::vector<DnGePoint3d> mCentres; // the objects', once found regular
    int8_t mRegular = -1;              // -1 not known yet
    Relation mLoose;                   // what relationAt gives without a table
    std::vector<bool> mOwned;          // the object's parents lead to this item
    bool mTagged = false;
    double mPrecision = 1.0;
    DnDbExtents mObjectsBox;
};
