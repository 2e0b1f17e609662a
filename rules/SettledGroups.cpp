// Groups an item keeps while it is matched.
#include "rules/SettledGroups.h"

#include <algorithm>
#include <vector>

#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"

namespace {

// A handle's bit of 64, the same for every group: a handle whose bit a group lacks is
// not in it. One multiplication, as every member of every group asked about takes one
// and most groups are told apart at their first member.
uint64_t BitOf(uint64_t handle) {
    return uint64_t(1) << ((handle * 0x9E3779B97F4A7C15ull) >> 58);
}

} // namespace

void SettledGroups::add(const MatchGroup* group) {
    if (!group || !group->head())
        return;
    const uint32_t number = static_cast<uint32_t>(mGroups.size());
    // A table at most half full, so a free slot always ends a probe.
    int log = 1;
    while ((size_t(1) << log) < 2 * (group->members().size() + 1))
        ++log;
    const Group added{mSlots.size(), size_t(1) << log};
    mSlots.resize(mSlots.size() + added.size, 0);
    mAdded.clear();
    uint64_t bits = 0;
    auto note = [&](const MatchEntry* entry) {
        if (!entry || entry->handle().isNull())
            return;
        const uint64_t handle = entry->handle().value();
        const uint64_t hash = HashKey(handle);
        uint64_t* table = &mSlots[added.table];
        const size_t slot = ProbeSlot(table, added.size, hash, [handle](uint64_t held) {
            return held == 0 || held == handle;
        });
        // A handle twice in one group once.
        if (table[slot] == handle)
            return;
        table[slot] = handle;
        mAdded.push_back(handle);
        bits |= BitOf(handle);
    };
    note(group->head());
    for (const MatchEntry* member : group->members())
        note(member);
    mGroups.push_back(added);
    for (const uint64_t handle : mAdded) {
        if (2 * (mKeyCount + 1) > mKeys.size())
            growKeys();
        const size_t key = keyOf(handle);
        if (mKeys[key] == 0) {
            mKeys[key] = handle;
            mListOf[key] = static_cast<uint32_t>(mKeyCount);
            if (mKeyCount == mLists.size())
                mLists.emplace_back();
            mKeySlot.push_back(static_cast<uint32_t>(key));
            ++mKeyCount;
        }
        mLists[mListOf[key]].push_back({bits, number});
    }
}

size_t SettledGroups::keyOf(uint64_t handle) const {
    return ProbeHandleSlot(mKeys, handle);
}

void SettledGroups::growKeys() {
    std::vector<uint64_t> keys(std::max<size_t>(64, 2 * mKeys.size()), 0);
    std::vector<uint32_t> lists(keys.size(), 0);
    keys.swap(mKeys);
    lists.swap(mListOf);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 0)
            continue;
        const size_t slot = keyOf(keys[i]);
        mKeys[slot] = keys[i];
        mListOf[slot] = lists[i];
        mKeySlot[lists[i]] = static_cast<uint32_t>(slot);
    }
}

void SettledGroups::clear() {
    mGroups.clear();
    mSlots.clear();
    for (size_t list = 0; list < mKeyCount; ++list) {
        mKeys[mKeySlot[list]] = 0;
        mLists[list].clear();
    }
    mKeySlot.clear();
    mKeyCount = 0;
}

bool SettledGroups::inGroup(const Group& group, uint64_t handle, uint64_t hash) const {
    const uint64_t* table = &mSlots[group.table];
    return table[ProbeSlot(table, group.size, hash, [handle](uint64_t held) {
               return held == 0 || held == handle;
           })] == handle;
}

bool SettledGroups::hold(const MatchGroup& group) const {
    const MatchEntry* head = group.head();
    if (!head || head->handle().isNull())
        return false;
    mMembers.clear();
    // An entity without a handle lies in no settled group.
    for (const MatchEntry* member : group.members()) {
        if (!member)
            continue;
        if (member->handle().isNull())
            return false;
        mMembers.push_back(member->handle().value());
    }
    return holds(head->handle().value(), mMembers);
}

bool SettledGroups::holds(uint64_t head, const std::vector<uint64_t>& members) const {
    if (head == 0 || mKeyCount == 0)
        return false;
    const size_t key = keyOf(head);
    if (mKeys[key] == 0)
        return false;
    // The settled groups that hold the head, passed over where a handle of the group has
    // no bit, else searched for each member from the last: the members come by object, and
    // a group that lacks one mostly lacks one of the last objects'. A pattern drawn twice
    // over gives a group both entities at each place, which no settled group (one entity
    // an object) has: the two lie side by side in the group's order, so such a group is
    // told apart at the first place searched.
    uint64_t bits = BitOf(head);
    for (const uint64_t member : members)
        bits |= BitOf(member);
    for (const Link& link : mLists[mListOf[key]]) {
        if ((bits & ~link.bits) != 0)
            continue;
        const Group& group = mGroups[link.group];
        if (std::all_of(members.rbegin(), members.rend(),
                        [&](uint64_t member) { return inGroup(group, member, HashKey(member)); }))
            return true;
    }
    return false;
}
