// Groups an item keeps while it is matched.
#include "rules/SettledGroups.h"

#include <algorithm>

#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"

namespace {

// Keeps the numbers of `common` that `list` holds; both sorted. Each number is sought by
// strides that double from where the one before it was found: a short `common` against a
// long list costs a few look-ups a number, two lists of one length a walk.
void KeepCommon(std::vector<uint32_t>& common, const std::vector<uint32_t>& list) {
    auto kept = common.begin();
    auto at = list.begin();
    const auto end = list.end();
    for (const uint32_t number : common) {
        size_t stride = 1;
        auto from = at;
        while (static_cast<size_t>(end - from) > stride && from[stride] < number) {
            from += stride;
            stride *= 2;
        }
        const auto to = static_cast<size_t>(end - from) > stride ? from + stride + 1 : end;
        at = std::lower_bound(from, to, number);
        if (at == end)
            break;
        if (*at == number)
            *kept++ = number;
    }
    common.erase(kept, common.end());
}

} // namespace

void SettledGroups::add(const MatchGroup* group) {
    if (!group || !group->head())
        return;
    const uint32_t number = mCount++;
    uint32_t entities = 0;
    auto note = [&](const MatchEntry* entry) {
        if (!entry || entry->handle().isNull())
            return;
        std::vector<uint32_t>& groups = mGroupsOf[entry->handle().value()];
        // Numbers only grow: the lists stay sorted. A handle twice in one group once.
        if (groups.empty() || groups.back() != number) {
            groups.push_back(number);
            ++entities;
        }
    };
    note(group->head());
    for (const MatchEntry* member : group->members())
        note(member);
    mEntities.push_back(entities);
    mLargest = std::max(mLargest, entities);
}

bool SettledGroups::hold(const MatchGroup& group, MatchScratch& scratch) const {
    const MatchEntry* head = group.head();
    if (!head || head->handle().isNull() || mCount == 0)
        return false;
    // Each entity's list of the settled groups that hold it, looked up once.
    std::vector<const std::vector<uint32_t>*>& lists = scratch.settledLists;
    lists.clear();
    auto listOf = [&](const MatchEntry* entry) {
        const auto found = mGroupsOf.find(entry->handle().value());
        if (found == mGroupsOf.end())
            return false;
        lists.push_back(&found->second);
        return true;
    };
    if (!listOf(head))
        return false;
    for (const MatchEntry* member : group.members()) {
        if (member && !listOf(member))
            return false;
    }
    // A group that holds them all holds at least as many entities. A pattern drawn twice
    // over gives a group both entities at each place, which no settled group (one entity
    // an object) has: the lists are tested in the group's order, where the two lie side
    // by side, so such a group is told apart at its first place.
    std::vector<const std::vector<uint32_t>*>& distinct = scratch.settledDistinct;
    distinct.assign(lists.begin(), lists.end());
    std::sort(distinct.begin(), distinct.end());
    const auto entities =
        static_cast<uint32_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    if (entities > mLargest)
        return false;
    const auto* shortest =
        *std::min_element(lists.begin(), lists.end(),
                          [](const auto* a, const auto* b) { return a->size() < b->size(); });
    std::vector<uint32_t>& common = scratch.settledCommon;
    common.clear();
    for (const uint32_t candidate : *shortest) {
        if (mEntities[candidate] >= entities)
            common.push_back(candidate);
    }
    for (size_t i = 0; i < lists.size() && !common.empty(); ++i) {
        if (lists[i] != shortest)
            KeepCommon(common, *lists[i]);
    }
    return !common.empty();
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
