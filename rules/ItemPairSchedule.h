#pragma once
// The pairs of score items whose relation may still prune a group, in the order of
// the full pair loop (first item, then second item). Pruning by the relations
// between items starts that loop again after every prune; a pair whose two lists
// are unchanged since it was last tested changes nothing when tested again, and a
// pair of lists of at most one group each never changes anything. Visiting only
// the other pairs, in loop order, gives the same groups in the same order.
#include <cstddef>
#include <cstdint>
#include <vector>

class ItemRelationTable;
class ScoreTopoBase;
class VkScoreRule;

class ItemPairSchedule {
public:
    ItemPairSchedule() = default;
    ItemPairSchedule(const ItemPairSchedule&) = delete;
    ItemPairSchedule& operator=(const ItemPairSchedule&) = delete;

    // Starts over for one paper. Only items with a graphic flag and groups, made or
    // pending, take part. Lists may lose groups while the schedule is used, never
    // gain them. The items and the table (up to date with the items) must stay
    // until the next start.
    void start(const std::vector<VkScoreRule*>& items, const ItemRelationTable& relations);

    // Takes the first pending pair (a < b) at or after a loop position; false when
    // none is left.
    bool take(uint64_t from, size_t& a, size_t& b);
    uint64_t position(size_t a, size_t b) const { return uint64_t(a) * mCount + b; }
    // The relation the pair is tested against, or null.
    const ScoreTopoBase* relation(size_t a, size_t b) const;
    // The item's list lost groups: every pair of it is pending again. Every
    // change of a list must be told, since the schedule keeps the counts.
    void listChanged(size_t item);
    // A pair whose test pruned nothing needs no test until a list of it changes.
    void settled(size_t a, size_t b) { unmark(position(a, b)); }

private:
    int countGroups(size_t item) const;
    bool takesPart(size_t item) const { return (mTakesPart[item / 64] >> (item % 64)) & 1; }
    void setCount(size_t item, int count);
    bool mayChange(size_t a, size_t b) const;
    void mark(uint64_t at);
    void unmark(uint64_t at);
    // The first word at or after `word` with a pending pair, or the word count.
    size_t nextWord(size_t word) const;

    const std::vector<VkScoreRule*>* mItems = nullptr;
    const ItemRelationTable* mRelations = nullptr;
    uint64_t mCount = 0;
    std::vector<int> mGroupCounts; // as of the item's last change
    // Bits by item: takes part; has two groups or more (as of its last change).
    std::vector<uint64_t> mTakesPart;
    std::vector<uint64_t> mSeveral;
    // Pending pairs by loop position, and which words hold any.
    std::vector<uint64_t> mWords;
    std::vector<uint64_t> mSummary;
};
