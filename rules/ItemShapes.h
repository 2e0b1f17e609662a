#pragma once
// Score items of one shape, grouped once per paper. Parts of equal size in a drawing
// are translations of each other, so their items often have the same objects' buckets
// slot by slot (so the very same candidate lists) and the same relations between their
// slots. Grouping two such items reads the same entities in the same order and keeps
// the same groups at the same candidate positions; the second item takes the first
// one's groups over entries of its own objects instead of grouping again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/SCalExtents.h"
#include "rules/MatchWorkBudget.h"

struct HandedEntities;
class MatchCandidateList;
class ObjectRelationIndex;
class VkScoreRule;

// What grouping reads of an item: the match precision, whether copies are choices, per
// slot whether it is empty and which handed list it groups, and every relation between
// two slots.
struct ItemShapeKey {
    std::vector<uint64_t> words;
    // The relations' vectors, slot pair by slot pair, then each slot's width and height
    // (splitting reads them too). Parts of one size drawn at other
    // places have relations that differ in their last bits: the words leave them out, and
    // an item takes an earlier one's groups when its vectors lie near enough
    // (ItemShapes::relationsNear).
    const std::vector<double>* vectors = nullptr;
    // The lists the words name, held so that no other list takes their address.
    std::vector<std::shared_ptr<const HandedEntities>> lists;
};

// Lists of values kept one after another in one array: list i is [starts[i], starts[i + 1]).
template <typename T> class Runs {
public:
    void clear() {
        mValues.clear();
        mStarts.assign(1, 0);
    }
    // Adds to the list being written; close() ends it.
    void add(const T& value) { mValues.push_back(value); }
    void close() { mStarts.push_back(static_cast<uint32_t>(mValues.size())); }
    size_t count() const { return mStarts.size() - 1; }
    std::span<const T> operator[](size_t i) const {
        return {mValues.data() + mStarts[i], mValues.data() + mStarts[i + 1]};
    }
    std::span<T> all() { return mValues; }

private:
    std::vector<T> mValues;
    std::vector<uint32_t> mStarts{0};
};

// An entry of a group an item kept: the slot of its object and its place among that
// slot's candidates (its candidate position until ItemShapes::takeKept).
struct ShapeEntry {
    uint32_t slot;
    uint32_t place;
};

// The groups an item kept, by the slot and place of each entry, the candidates each
// slot kept for them, and its budget before and after grouping.
struct ItemShapeGroups {
    MatchWorkBudget before;
    MatchWorkBudget after;
    // Per group: its head, then its members.
    Runs<ShapeEntry> groups;
    // Per slot: the positions of the candidates it kept, in order.
    Runs<uint32_t> kept;
    // How the item's objects lie in the box of them all (see ItemShapes::placingOf), and
    // each group's box and centre: a later item whose objects lie the same way takes
    // them instead of computing them again.
    std::vector<uint64_t> placing;
    std::vector<std::pair<SCalExtents, DnGePoint3d>> places;
    std::vector<std::shared_ptr<const HandedEntities>> lists;
    // The relations' vectors it was grouped with, and how near another item's must lie
    // for every test to answer alike: the least margin of the tests it made, less what
    // rounding could take.
    std::vector<double> vectors;
    double near = 0;
};

class ItemShapes {
public:
    // False when the item's grouping is not taken from another item's: an object of
    // another item or of the kind grouping refuses, a candidate list that is more than
    // a scan's handed entities, or too many objects for the relations by position.
    static bool keyOf(VkScoreRule& item, ObjectRelationIndex& relations, ItemShapeKey& key);
    // Vectors that differ by no more than this from an earlier item's may take its groups;
    // the windows of a grouping that may be taken reach as much further.
    static constexpr double kNearRelations = 1e-9;
    // Whether the key's vectors lie near enough the earlier item's that each test of its
    // grouping would have answered alike: the same to the bit, or within kNearRelations
    // and less than the margin of every test that grouping made.
    static bool relationsNear(const ItemShapeGroups& earlier, const ItemShapeKey& key);
    // The groups an earlier item of that shape kept whose relations lie near the key's
    // (relationsNear), or null. Items whose groups wait for their entries hold the
    // description they were taken from.
    std::shared_ptr<const ItemShapeGroups> find(const ItemShapeKey& key) const;
    // The item's groups, before its objects keep their candidates of them; false when an
    // entry was not made by grouping at its position.
    static bool takeGroups(VkScoreRule& item, const MatchCandidateList& groups,
                           ItemShapeGroups& shape);
    // The candidates its objects kept, and each group entry's place among them; false
    // when one was not made by grouping or a group's entry was not kept.
    static bool takeKept(VkScoreRule& item, ItemShapeGroups& shape);
    // Per slot, the bits of the distances from the box of all the objects to each
    // object's box, corner by corner. A group's centre depends on its objects only
    // through the largest (smallest) of these, so two items with the same bits place
    // groups over the same exam entities at the same centre, to the last bit. False
    // when an object belongs to another drawing or a distance is not finite.
    static bool placingOf(VkScoreRule& item, const DnDbExtents& whole,
                          std::vector<uint64_t>& placing);
    // Keeps them for the later items of the shape.
    void keep(ItemShapeKey& key, ItemShapeGroups& shape);
    size_t count() const { return mShapes.size(); }
    void clear() { mShapes.clear(); }

private:
    struct Hash {
        size_t operator()(const std::vector<uint64_t>& words) const;
    };
    // Shapes of the same words whose vectors lie apart are kept side by side.
    std::unordered_multimap<std::vector<uint64_t>, std::shared_ptr<const ItemShapeGroups>, Hash>
        mShapes;
};
