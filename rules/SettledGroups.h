#pragma once
// The groups an item has kept from its earlier objects while one paper is matched.
// A later object's group all of whose exam entities lie in one of them can only end
// up subsumed by it (the item's list keeps no group that another equals or contains):
// splitting it would change nothing but the work spent, where it would stay one chain
// (SettledChains.h keeps that chain's place in the split list). Its entities still count
// as taken when later groups of its object are split.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/HandleSet.h"
#include "rules/MatchCandidates.h"
#include "rules/OpenTable.h"

class SettledGroups {
public:
    // The group stays in the item's list for the rest of the run.
    void add(const MatchGroup* group);
    // One settled group holds the group's head and every member.
    bool hold(const MatchGroup& group) const;
    // As hold, for a group of the head's handle and the members' (none of them null),
    // whose entries are not made.
    bool holds(uint64_t head, const std::vector<uint64_t>& members) const;
    int count() const { return static_cast<int>(mGroups.size()); }
    // No group settled; the storage is kept for the next item (MatchScratch).
    void clear();

private:
    // A settled group's handles by hash, open addressing (0: free), in mSlots.
    struct Group {
        size_t table; // its first slot
        size_t size;  // its slot count
    };
    // A settled group in the list of one of its handles, with the bits of its handles:
    // one whose bits lack a handle of the group asked about cannot hold it.
    struct Link {
        uint64_t bits;
        uint32_t group;
    };
    bool inGroup(const Group& group, uint64_t handle, uint64_t hash) const;
    // The slot of the handle in the table of handles, or the free one it would take.
    size_t keyOf(uint64_t handle) const;
    void growKeys();

    std::vector<Group> mGroups;
    std::vector<uint64_t> mSlots;
    // Handle -> the settled groups that hold it (mLists[mListOf[slot]]), in the order
    // they were added, each list in one block for a walk along it. Open addressing, at
    // most half full (0: free).
    std::vector<uint64_t> mKeys;
    std::vector<uint32_t> mListOf;
    size_t mKeyCount = 0;
    // The first mKeyCount lists are in use, the rest emptied with their storage kept;
    // mKeySlot[list] is the slot of its handle, emptied by clear.
    std::vector<std::vector<Link>> mLists;
    std::vector<uint32_t> mKeySlot;
    std::vector<uint64_t> mAdded;           // add's, the handles of the group added
    mutable std::vector<uint64_t> mMembers; // hold's, of the group asked about
};
