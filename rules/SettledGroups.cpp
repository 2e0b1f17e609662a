// Groups an item keeps while it is matched.
#include "rules/SettledGroups.h"

#include <algorithm>

#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"

namespace {

bool Holds(const std::vector<uint32_t>* groups, uint32_t group) {
    return groups && std::binary_search(groups->begin(), groups->end(), group);
}

} // namespace

void SettledGroups::add(const MatchGroup* group) {
    if (!group || !group->head())
        return;
    const uint32_t number = mCount++;
    auto note = [&](const MatchEntry* entry) {
        if (!entry || entry->handle().isNull())
            return;
        std::vector<uint32_t>& groups = mGroupsOf[entry->handle().value()];
        // Numbers only grow: the lists stay sorted. A handle twice in one group once.
        if (groups.empty() || groups.back() != number)
            groups.push_back(number);
    };
    note(group->head());
    for (const MatchEntry* member : group->members())
        note(member);
}

bool SettledGroups::hold(const MatchGroup& group, MatchScratch& scratch) const {
    const MatchEntry* head = group.head();
    if (!head || head->handle().isNull() || mCount == 0)
        return false;
    const auto found = mGroupsOf.find(head->handle().value());
    if (found == mGroupsOf.end())
        return false;
    // Looked up once per member, not once per member and settled group.
    std::vector<const std::vector<uint32_t>*>& lists = scratch.settledLists;
    lists.clear();
    for (const MatchEntry* member : group.members()) {
        if (!member)
            continue;
        const auto of = mGroupsOf.find(member->handle().value());
        if (of == mGroupsOf.end())
            return false;
        lists.push_back(&of->second);
    }
    for (const uint32_t candidate : found->second) {
        bool all = true;
        for (const std::vector<uint32_t>* list : lists) {
            if (!Holds(list, candidate)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

namespace {

uint64_t Spread(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

} // namespace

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
    for (const uint32_t slot : mUsed)
        mSlots[slot] = 0;
    mUsed.clear();
    // The larger table is kept; a set made while this one lived has its own.
    if (mSlots.size() > mSpareSlots.size()) {
        mSpareSlots.swap(mSlots);
        mSpareUsed.swap(mUsed);
    }
}

size_t HandleSet::slotOf(uint64_t handle) const {
    const size_t mask = mSlots.size() - 1;
    size_t slot = Spread(handle) & mask;
    while (mSlots[slot] != 0 && mSlots[slot] != handle)
        slot = (slot + 1) & mask;
    return slot;
}

bool HandleSet::contains(uint64_t handle) const {
    if (handle == 0)
        return mHasNull;
    return mCount != 0 && mSlots[slotOf(handle)] == handle;
}

void HandleSet::insert(uint64_t handle) {
    if (handle == 0) {
        mHasNull = true;
        return;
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
        return;
    mSlots[slot] = handle;
    mUsed.push_back(static_cast<uint32_t>(slot));
    ++mCount;
}

void HandleSet::addGroup(const MatchGroup& group) {
    if (group.head())
        insert(group.head()->handle().value());
    for (const MatchEntry* member : group.members()) {
        if (member)
            insert(member->handle().value());
    }
}
