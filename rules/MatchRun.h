#pragma once
// One paper's matching run: what its items share (the groups of items of one shape) and
// the lists its steps fill and empty item after item, kept from item to item so that their
// storage is had once a paper. The sample begins a run for each paper and drops it at the
// paper's end; an item matched on its own makes its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/ItemPairSchedule.h"
#include "rules/ItemShapes.h"
#include "rules/MatchCandidates.h"
#include "rules/SettledChains.h"
#include "rules/SettledGroups.h"

class ScoreTopoBase;
class VkScoreObjectRule;

// Lists a step empties before it uses them.
struct MatchScratch {
    // Grouping one object's candidates: the relations to the later objects (position and
    // relation).
    std::vector<std::pair<size_t, const ScoreTopoBase*>> later;
    // The candidates by the placement they imply (CandidateWindows).
    CandidateWindows::Tables windows;
    // Splitting groups: the tables the handle sets start from (kept when larger): one for
    // the entities taken, one for those of the split list. Each set splitting makes has
    // one of its own, so none is grown afresh from its smallest size for each object.
    // The groups an item has kept (ItemGrouping takes them while it lives).
    SettledGroups settled;
    std::vector<uint64_t> spareSlots;
    std::vector<uint32_t> spareUsed;
    std::vector<uint64_t> listedSlots;
    std::vector<uint32_t> listedUsed;
    // The settled chains noted while one object's groups are split, and the heads of the
    // groups settled ones hold.
    SettledChainNotes chainNotes;
    std::vector<const MatchEntity*> heldHeads;
    // Dropping the item's groups that another holds: each group's handle bits, and which
    // are dropped.
    std::vector<MatchHandleBits> bits;
    std::vector<char> dropped;
    // Which groups of a list share an entity with another, the only ones compared.
    std::vector<char> sharing;
    std::vector<uint64_t> sharingHandles;
    std::vector<uint32_t> sharingAt;
    std::vector<MatchGroupListNode*> sharingNodes;
    std::vector<MatchGroup*> sharingGroups;
    // Taking an earlier item's groups: how this item's objects lie, and per slot the
    // entries made for it.
    std::vector<uint64_t> placing;
    std::vector<std::vector<MatchEntry*>> perSlot;
    // Between items: the positions of the groups of each item that keep the relation, and
    // which positions of a list they cover.
    std::vector<int> keepA;
    std::vector<int> keepB;
    // Many pairs: the other item's centres by cell, and those found near a centre.
    std::vector<std::tuple<int64_t, int64_t, int>> centreCells;
    std::vector<int> centresFound;
    std::vector<char> seen;
    // An object keeping the candidates its item's groups use (VkScoreObjectRule): each
    // group's entry, the entries the groups point at, the entries made, those kept, the
    // candidates by handle and which of them are taken, and the candidates' handles.
    std::vector<const MatchEntry*> wanted;
    std::vector<const MatchEntry*> used;
    std::vector<const MatchEntry*> made;
    std::vector<MatchEntry*> kept;
    std::vector<std::pair<uint64_t, uint32_t>> byHandle;
    std::vector<char> taken;
    std::vector<uint64_t> handles;
    // An item handing its groups' entries to its objects: per slot each group's entry for
    // the slot's object, the objects by address with their slots, and per slot the first
    // slot of its object.
    std::vector<std::vector<const MatchEntry*>> wantedBySlot;
    std::vector<std::pair<const VkScoreObjectRule*, uint32_t>> slotOf;
    std::vector<int32_t> firstSlot;
    // The tree that splits groups, kept with the storage of its lists from object to object.
    std::optional<MatchCombinationTree> tree;
};

struct MatchRun {
    // With `shareShapes` an item of an earlier item's shape takes its groups; with
    // `leavePending` too, those groups may wait for their entries (PendingGroups).
    explicit MatchRun(bool shareShapes = false, bool leavePending = false)
        : shareShapes(shareShapes), leavePending(leavePending) {}

    bool shareShapes;
    bool leavePending;
    // The groups of the items of one shape grouped for this paper.
    ItemShapes shapes;
    // The order the pairs of items are tested in between items.
    ItemPairSchedule pairs;
    MatchScratch scratch;
};
