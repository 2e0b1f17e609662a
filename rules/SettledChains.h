#pragma once
// The chains of one object's splitting that lie in a settled group (SettledGroups.h). The
// item's list drops every one of them in the end, so none is made; but the split list of
// the plain algorithm holds them on the way, and a later group's walk along that list ends
// at the first of them lying in it. They are noted as they come, at their place in the
// split list's order: a chain by its handles, a held group by the source's token, split
// only when needed. The list they form is worked out only where a walk could end otherwise
// for them: where a group offered relates to a listed group, so that without them its walk
// would refuse it or put that group out. Elsewhere the group is appended either way.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

class MatchGroup;
class MatchGroupList;
class MatchGroupSource;
struct MatchGroupListNode;

// A group by its exam handles, as MatchGroup::compare reads it.
struct HandleView {
    uint64_t head = 0;
    std::vector<uint64_t> members;
    std::vector<uint64_t> sorted; // head and members
    int size = 0;                 // the members'

    // Members of the head's handle are left out, as removeDuplicateMembers leaves a chain.
    void assign(uint64_t headHandle, const uint64_t* memberHandles, size_t count);
    void assign(const MatchGroup& group);
    bool contains(uint64_t handle) const;
};

// MatchGroup::compare (a, b) on handles: 2 a lies in b, 0 equal, 1 a contains b, -1 none.
int CompareHandles(const HandleView& a, const HandleView& b);
// MatchGroup::compare (group, chain).
int CompareWith(const MatchGroup& group, const HandleView& chain);

// A chain, a held group or a group appended, noted at its place in the split list's order.
struct SettledChainNote {
    enum class Kind : uint8_t { Chain, Held, Appended };
    Kind kind;
    uint32_t token; // a chain's first handle in the noted handles, or the held group's token
    uint32_t count; // a chain's handles
    uint64_t order;
    const MatchGroupListNode* node;
};

// The notes' storage, kept by the run from object to object (MatchScratch).
struct SettledChainNotes {
    std::vector<SettledChainNote> notes;
    std::vector<uint64_t> handles;
};

class SettledChains {
public:
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

    // The split list the chains lie among, and the source whose held groups are noted.
    SettledChains(const MatchGroupList& list, MatchGroupSource* source, SettledChainNotes& notes)
        : mList(list), mSource(source), mNotes(notes.notes), mNoted(notes.handles) {
        mNotes.clear();
        mNoted.clear();
    }

    // The place of the next group or note in the split list's order; a held group's
    // chains take the places right after its own.
    uint64_t nextOrder() { return mOrders += kStep; }
    // Nothing noted and no chain listed: no walk can meet one.
    bool idle() const { return mNext == mNotes.size() && mListed == 0; }

    // A settled chain, its leaf's handle and the members' upwards, as the tree gives it.
    void noteChain(uint64_t head, const uint64_t* members, size_t count);
    // A settled group the source keeps as `token`, not split (MatchGroupSource::heldChains).
    void noteHeld(uint32_t token);
    // A group appended to the split list where its walk met no listed group.
    void noteAppended(const MatchGroupListNode* node);

    // The walk of a group that relates to the listed `ends`: the first chain before it
    // that relates to the group, -1 for none (the answer in `relation`), after working
    // out the list of chains so far.
    int firstBefore(const MatchGroup& group, uint64_t ends, int& relation);
    // The chain leaves the list (it lies in the group appended).
    void drop(int chain);

    // A chain of a held group, split when a walk needs it (MatchCombinationTree::splitHeld),
    // offered at its place `order` as the plain list offers a group.
    void offerChain(uint64_t head, const uint64_t* members, size_t count, uint64_t order);

private:
    static constexpr uint64_t kStep = uint64_t(1) << 32;
    using Note = SettledChainNote;
    using Kind = SettledChainNote::Kind;
    struct Chain {
        HandleView view;
        uint64_t order;
        bool listed;
    };
    // Works the notes into the list of chains.
    void catchUp();
    // The first listed chain before `before` that relates to the group.
    int firstRelated(const HandleView& group, uint64_t before, int& relation) const;
    void offer(const HandleView& chain, uint64_t order);
    void add(const HandleView& chain, uint64_t order);

    const MatchGroupList& mList;
    MatchGroupSource* mSource;
    uint64_t mOrders = 0;
    std::vector<Note>& mNotes;
    size_t mNext = 0; // the first note not worked in
    std::vector<uint64_t>& mNoted;
    std::vector<Chain> mChains;
    size_t mListed = 0;
    // Handle -> the chains holding it, and the chains it heads, in their order.
    std::unordered_map<uint64_t, std::vector<uint32_t>> mHolding;
    std::unordered_map<uint64_t, std::vector<uint32_t>> mHeaded;
    HandleView mView;
};
