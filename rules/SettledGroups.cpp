// Groups an item keeps while it is matched.
#include "rules/SettledGroups.h"

#include <algorithm>

#include "rules/MatchCandidates.h"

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

bool SettledGroups::hold(const MatchGroup& group) const {
    const MatchEntry* head = group.head();
    if (!head || head->handle().isNull() || mCount == 0)
        return false;
    const auto found = mGroupsOf.find(head->handle().value());
    if (found == mGroupsOf.end())
        return false;
    // Looked up once per member, not once per member and settled group.
    static thread_local std::vector<const std::vector<uint32_t>*> lists;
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

void HandleSet::addGroup(const MatchGroup& group) {
    if (group.head())
        mHandles.insert(group.head()->handle().value());
    for (const MatchEntry* member : group.members()) {
        if (member)
            mHandles.insert(member->handle().value());
    }
}
