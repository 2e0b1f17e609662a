#pragma once
// A set of exam handles in an open-addressing table whose storage outlives it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/OpenTable.h"

class MatchGroup;

// Exam handles, for the entities splitting has taken or listed and for a tree's entries.
// Open addressing in a table the paper's run keeps from item to item (`spareSlots`,
// `spareUsed`; the larger is kept): an item of repeated features splits thousands of
// groups per paper, and a node per handle cost more than the splitting.
class HandleSet {
public:
    HandleSet(std::vector<uint64_t>& spareSlots, std::vector<uint32_t>& spareUsed);
    ~HandleSet();
    HandleSet(const HandleSet&) = delete;
    HandleSet& operator=(const HandleSet&) = delete;

    void addGroup(const MatchGroup& group);
    // False when the handle was in already.
    bool add(uint64_t handle) { return insert(handle); }
    bool contains(uint64_t handle) const {
        if (handle == 0)
            return mHasNull;
        // Inline, as is insert: splitting a part drawn twice over asks millions a paper.
        return mCount != 0 && mSlots[ProbeHandleSlot(mSlots, handle)] == handle;
    }
    bool empty() const { return mCount == 0 && !mHasNull; }
    // No handle; the table is kept.
    void clear();

private:
    bool insert(uint64_t handle) {
        // At most half full, so a free slot always ends a probe.
        if (handle == 0 || 2 * (mCount + 1) > mSlots.size())
            return insertSlowly(handle);
        const size_t slot = ProbeHandleSlot(mSlots, handle);
        if (mSlots[slot] == handle)
            return false;
        mSlots[slot] = handle;
        mUsed.push_back(static_cast<uint32_t>(slot));
        ++mCount;
        return true;
    }
    // The null handle, or a table that must grow first.
    bool insertSlowly(uint64_t handle);

    std::vector<uint64_t>& mSpareSlots;
    std::vector<uint32_t>& mSpareUsed;
    std::vector<uint64_t> mSlots; // 0: free; a power of two long
    std::vector<uint32_t> mUsed;  // the slots filled, emptied again at the end
    size_t mCount = 0;
    bool mHasNull = false; // the null handle is 0, the mark of a free slot
};
