#include "rules/SettledChains.h"

#include <algorithm>

#include "rules/MatchCandidates.h"

void HandleView::assign(uint64_t headHandle, const uint64_t* memberHandles, size_t count) {
    head = headHandle;
    members.clear();
    for (size_t i = 0; i < count; ++i) {
        if (memberHandles[i] != headHandle)
            members.push_back(memberHandles[i]);
    }
    size = static_cast<int>(members.size());
    sorted = members;
    sorted.push_back(head);
    std::sort(sorted.begin(), sorted.end());
}

void HandleView::assign(const MatchGroup& group) {
    head = group.head() ? group.head()->handle().value() : 0;
    members.clear();
    for (const MatchEntry* member : group.members()) {
        if (member)
            members.push_back(member->handle().value());
    }
    sorted = members;
    sorted.push_back(head);
    std::sort(sorted.begin(), sorted.end());
    size = group.size();
}

bool HandleView::contains(uint64_t handle) const {
    return std::binary_search(sorted.begin(), sorted.end(), handle);
}

namespace {

bool HoldsMembersOf(const HandleView& holder, const HandleView& group) {
    for (const uint64_t handle : group.members) {
        if (!holder.contains(handle))
            return false;
    }
    return true;
}

} // namespace

int CompareHandles(const HandleView& a, const HandleView& b) {
    if (a.size < b.size)
        return b.contains(a.head) && HoldsMembersOf(b, a) ? 2 : -1;
    if (a.size == b.size)
        return a.contains(b.head) && b.contains(a.head) && HoldsMembersOf(b, a) ? 0 : -1;
    return a.contains(b.head) && HoldsMembersOf(a, b) ? 1 : -1;
}

int CompareWith(const MatchGroup& group, const HandleView& chain) {
    const int a = group.size();
    const uint64_t head = group.head() ? group.head()->handle().value() : 0;
    auto membersIn = [&](const HandleView& holder) {
        for (const MatchEntry* member : group.members()) {
            if (member && !holder.contains(member->handle().value()))
                return false;
        }
        return true;
    };
    if (a < chain.size)
        return chain.contains(head) && membersIn(chain) ? 2 : -1;
    const bool holdsHead = group.containsHandle(DnDbHandle(chain.head));
    if (a == chain.size)
        return holdsHead && chain.contains(head) && membersIn(chain) ? 0 : -1;
    if (!holdsHead)
        return -1;
    for (const uint64_t handle : chain.members) {
        if (!group.containsHandle(DnDbHandle(handle)))
            return -1;
    }
    return 1;
}

void SettledChains::noteChain(uint64_t head, const uint64_t* members, size_t count) {
    const auto first = static_cast<uint32_t>(mNoted.size());
    mNoted.push_back(head);
    for (size_t i = 0; i < count; ++i)
        mNoted.push_back(members[i]);
    mNotes.push_back({Kind::Chain, first, static_cast<uint32_t>(count + 1), nextOrder(), nullptr});
}

void SettledChains::noteHeld(uint32_t token) {
    mNotes.push_back({Kind::Held, token, 0, nextOrder(), nullptr});
}

void SettledChains::noteAppended(const MatchGroupListNode* node) {
    mNotes.push_back({Kind::Appended, 0, 0, node->mOrder, node});
}

int SettledChains::firstBefore(const MatchGroup& group, uint64_t ends, int& relation) {
    catchUp();
    if (mListed == 0)
        return -1;
    HandleView view;
    view.assign(group);
    return firstRelated(view, ends, relation);
}

void SettledChains::catchUp() {
    // Notes in the order of the list, which they extend: each worked as the plain list
    // would have taken it then. A group appended since is still listed, as only a walk
    // that met a listed group puts one out, and that walk works the notes first.
    while (mNext < mNotes.size()) {
        const Note note = mNotes[mNext++];
        switch (note.kind) {
        case Kind::Chain:
            mView.assign(mNoted[note.token], &mNoted[note.token + 1], note.count - 1);
            offer(mView, note.order);
            break;
        case Kind::Held:
            if (mSource)
                mSource->heldChains(note.token, *this, note.order);
            break;
        case Kind::Appended: {
            if (mListed == 0 || !note.node->mGroup)
                break;
            // Its walk met no listed group: it ended at the first chain lying in it, or
            // at none.
            HandleView view;
            view.assign(*note.node->mGroup);
            int relation = -1;
            const int chain = firstRelated(view, note.order, relation);
            if (chain >= 0 && relation == 2)
                drop(chain);
            break;
        }
        }
    }
    mNotes.clear();
    mNoted.clear();
    mNext = 0;
}

void SettledChains::offerChain(uint64_t head, const uint64_t* members, size_t count,
                               uint64_t order) {
    mView.assign(head, members, count);
    offer(mView, order);
}

void SettledChains::offer(const HandleView& chain, uint64_t order) {
    // The first group listed before it that relates to it: one that equals or holds it
    // (a listed group lying in it would lie in a settled group, and was never listed).
    uint64_t groupOrder = kNone;
    int groupRelation = -1;
    for (const MatchGroupListNode* node = mList.first(); node && node->mOrder < order;
         node = node->mNext) {
        const int relation = node->mGroup ? CompareWith(*node->mGroup, chain) : -1;
        if (relation != -1) {
            groupOrder = node->mOrder;
            groupRelation = relation;
            break;
        }
    }
    int relation = -1;
    const int before = mListed ? firstRelated(chain, std::min(groupOrder, order), relation) : -1;
    if (before >= 0) {
        if (relation == 0 || relation == 1)
            return;
        drop(before);
    } else if (groupRelation == 0 || groupRelation == 1) {
        return;
    }
    add(chain, order);
}

int SettledChains::firstRelated(const HandleView& group, uint64_t before, int& relation) const {
    // A chain that equals or holds the group holds its head; one lying in it has its head
    // among the group's handles. Each list goes in the chains' order: its first that
    // relates is the only one of it that can come first.
    int first = -1;
    uint64_t firstOrder = before;
    auto walk = [&](const std::vector<uint32_t>& chains) {
        for (const uint32_t index : chains) {
            const Chain& chain = mChains[index];
            if (chain.order >= firstOrder)
                return;
            if (!chain.listed)
                continue;
            const int r = CompareHandles(chain.view, group);
            if (r != -1) {
                first = static_cast<int>(index);
                firstOrder = chain.order;
                relation = r;
                return;
            }
        }
    };
    if (auto at = mHolding.find(group.head); at != mHolding.end())
        walk(at->second);
    for (size_t i = 0; i < group.sorted.size(); ++i) {
        if (i > 0 && group.sorted[i] == group.sorted[i - 1])
            continue;
        if (auto at = mHeaded.find(group.sorted[i]); at != mHeaded.end())
            walk(at->second);
    }
    return first;
}

void SettledChains::drop(int chain) {
    Chain& dropped = mChains[static_cast<size_t>(chain)];
    if (dropped.listed) {
        dropped.listed = false;
        --mListed;
    }
}

void SettledChains::add(const HandleView& chain, uint64_t order) {
    const auto index = static_cast<uint32_t>(mChains.size());
    mChains.push_back({chain, order, true});
    ++mListed;
    for (size_t i = 0; i < chain.sorted.size(); ++i) {
        if (i == 0 || chain.sorted[i] != chain.sorted[i - 1])
            mHolding[chain.sorted[i]].push_back(index);
    }
    mHeaded[chain.head].push_back(index);
}
