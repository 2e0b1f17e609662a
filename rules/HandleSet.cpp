// Sets of exam handles.
#include "rules/HandleSet.h"

#include "rules/MatchCandidates.h"

namespace {

uint64_t Spread(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

} // namespace

size_t ProbeHandleSlot(const std::vector<uint64_t>& slots, uint64_t handle) {
    const size_t mask = slots.size() - 1;
    size_t slot = Spread(handle) & mask;
    while (slots[slot] != 0 && slots[slot] != handle)
        slot = (slot + 1) & mask;
    return slot;
}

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

void HandleSet::clear() {
    for (const uint32_t slot : mUsed)
        mSlots[slot] = 0;
    mUsed.clear();
    mCount = 0;
    mHasNull = false;
}

size_t HandleSet::slotOf(uint64_t handle) const {
    return ProbeHandleSlot(mSlots, handle);
}

bool HandleSet::contains(uint64_t handle) const {
    if (handle == 0)
        return mHasNull;
    return mCount != 0 && mSlots[slotOf(handle)] == handle;
}

bool HandleSet::insert(uint64_t handle) {
    if (handle == 0) {
        const bool fresh = !mHasNull;
        mHasNull = true;
        return fresh;
    }
    // At most half full, so a free slot always ends a probe.
    if (2 * (mCount + 1) > mSlots.size()) {
        std::vector<uint64_t> old(mSlots.size() * 2, 0);
        old.swap(mSlots);
        std::vector<uint32_t> used;
        used.swap(mUsed);
        for (const uint32_t at : used) {
            const size_t slot = slotOf(old[at]);
            mSlots[slot] = old[at];
            mUsed.push_back(static_cast<uint32_t>(slot));
        }
    }
    const size_t slot = slotOf(handle);
    if (mSlots[slot] == handle)
        return false;
    mSlots[slot] = handle;
    mUsed.push_back(static_cast<uint32_t>(slot));
    ++mCount;
    return true;
}

void HandleSet::addGroup(const MatchGroup& group) {
    if (group.head())
        insert(group.head()->handle().value());
    for (const MatchEntry* member : group.members()) {
        if (member)
            insert(member->handle().value());
    }
}
