// Sets of exam handles.
#include "rules/HandleSet.h"

#include "rules/MatchCandidates.h"

// Takes the spare table by swapping, so the caller's vectors hold whatever this set had (nothing)
// while it lives, and a second set made meanwhile starts with 64 slots of its own.
HandleSet::HandleSet(std::vector<uint64_t>& spareSlots, std::vector<uint32_t>& spareUsed)
    : mSpareSlots(spareSlots), mSpareUsed(spareUsed) {
    // The spare table has all slots free.
    mSlots.swap(mSpareSlots);
    mUsed.swap(mSpareUsed);
    mUsed.clear();
    if (mSlots.size() < 64)
        mSlots.assign(64, 0);
}

HandleSet::~HandleSet() {
    clear();
    // The larger table is kept; a set made while this one lived has its own.
    if (mSlots.size() > mSpareSlots.size()) {
        mSpareSlots.swap(mSlots);
        mSpareUsed.swap(mUsed);
    }
}

// Zeroes just the slots listed in mUsed, so the cost follows the handles held and not the table's
// length. The destructor needs this before it hands the table back, as the next set takes it as
// free.
void HandleSet::clear() {
    for (const uint32_t slot : mUsed)
        mSlots[slot] = 0;
    mUsed.clear();
    mCount = 0;
    mHasNull = false;
}

bool HandleSet::insertSlowly(uint64_t handle) {
    if (handle == 0) {
        const bool fresh = !mHasNull;
        mHasNull = true;
        return fresh;
    }
    // Keeps the table at most half full: 64 slots hold 32 handles, and at the 33rd 2 * 33 = 66 >
    // 64 doubles them to 128.
    if (2 * (mCount + 1) > mSlots.size()) {
        std::vector<uint64_t> old(mSlots.size() * 2, 0);
        old.swap(mSlots);
        std::vector<uint32_t> used;
        used.swap(mUsed);
        for (const uint32_t at : used) {
            // A handle's slot depends on the table's length, so each is probed afresh; mCount
            // stays as it was.
            const size_t slot = ProbeHandleSlot(mSlots, old[at]);
            mSlots[slot] = old[at];
            mUsed.push_back(static_cast<uint32_t>(slot));
        }
    }
    return insert(handle);
}

void HandleSet::addGroup(const MatchGroup& group) {
    if (group.head())
        insert(group.head()->handle().value());
    for (const MatchEntry* member : group.members()) {
        if (member)
            insert(member->handle().value());
    }
}
