#pragma once
// Working records of the matching engine: an exam entity offered to a sample
// object (MatchEntry), candidate assignments for a score item (MatchGroup), the
// tree that splits inconsistent groups, and the lists groups pass through.
// Entries, groups and nodes come from their own fixed-size pools; a pool that
// runs dry makes `new` give null.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "platform/db/DnDbCore.h"
#include "platform/ge/DnGePoint3d.h"
#include "rules/EntityRepeats.h"
#include "rules/ExtentBuckets.h"
#include "rules/HandleSet.h"
#include "rules/ScoreTopology.h"
#include "rules/ToleranceVector.h"

class VkScoreDrawingRule;
class VkScoreObjectRule;
class VkScoreRule;
class MatchGroupList;
class MatchWorkBudget;
class ObjectRelationIndex;
struct ObjectLevelClasses;
struct MatchRun;
class SettledChains;
class SettledGroups;

// What an exam entity is to matching: made once per entity of a paper and shared by
// the entries that hand it to each sample object of its size.
struct MatchEntity {
    DnDbHandle handle;
    SCalExtents box;
    // Entries are made by the thousand for each paper from a handful of DXF
    // names: a name is kept once for the process and shared; an entity keeps a
    // copy of its own only when the shared names are full.
    const HrString* sharedName = nullptr;
    HrString className;
    // Drawn over an earlier entity: the same class and box (EntityRepeats.h). Grouping
    // lets the earlier one stand for it.
    bool repeat = false;
    // A repeat whose record differs from every earlier one's at its place (another layer
    // or colour): the first there keeps its handle among `copies`.
    bool ownRecord = false;
    // The entries that share it; they are made and dropped by the thread that
    // grades the paper.
    uint32_t refs = 1;
    // The first entity at its place: its copies of other records, which scoring weighs
    // against it.
    CopyHandles copies;
    // Every entity drawn at its place, itself included, in drawing order; null while it
    // is the only one. Scoring's choice among equal groups offers them all at the place.
    std::shared_ptr<const std::vector<DnDbHandle>> drawnHere;

    const HrString& name() const { return sharedName ? *sharedName : className; }
};

// Drops a reference to `entity`; the last one deletes it.
void ReleaseMatchEntity(MatchEntity* entity);

// The entities one scan hands to every object of one box size, in drawing order, one
// reference each. An object makes its entry of one when grouping first uses it, or all
// of them when its candidate list is read (VkScoreObjectRule): a size that repeats
// across the sample has hundreds of objects, and most of an entry per object would be
// made only to be dropped once the item's groups are kept.
struct HandedEntities {
    HandedEntities() = default;
    ~HandedEntities();
    HandedEntities(const HandedEntities&) = delete;
    HandedEntities& operator=(const HandedEntities&) = delete;

    std::vector<MatchEntity*> entities;

    // The handles of the entities drawn over earlier ones, in list order:
    // worked out once for every object of the size and item that shares the list, after
    // the scan that hands it out (again should the list have grown since).
    const std::vector<uint64_t>& repeats() const;

private:
    mutable std::vector<uint64_t> mRepeats;
    mutable size_t mRepeatsOf = SIZE_MAX; // the list's size when they were found
};

// One exam entity handed to one object; owned by that object's candidate array.
// A copy shares the entity with its original: an entity is offered to every object
// of its size, and copying its box for each would cost the paper's largest share of
// time and memory. Setting a value on an entry that shares changes only that entry.
class MatchEntry {
public:
    MatchEntry() = default;
    ~MatchEntry();
    MatchEntry(const MatchEntry&) = delete;
    MatchEntry& operator=(const MatchEntry&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    // Same object, handle, box and class name; null when no storage is left.
    MatchEntry* clone() const;
    // An entry of `object` sharing `entity` (one more reference to it); null when no
    // storage is left.
    static MatchEntry* sharing(MatchEntity* entity, VkScoreObjectRule* object);
    // Gives the caller this entry's reference to its entity (null when it has none);
    // the entry reads as an empty one afterwards.
    MatchEntity* takeEntity();
    const MatchEntity& record() const { return entity(); }

    VkScoreObjectRule* objectRule() const { return mObjectRule; }
    void setObjectRule(VkScoreObjectRule* object) { mObjectRule = object; }
    const DnDbHandle& handle() const { return entity().handle; }
    void setHandle(const DnDbHandle& handle);
    const SCalExtents& box() const { return entity().box; }
    void setBox(const SCalExtents& box);
    const HrString& className() const {
        return entity().sharedName ? *entity().sharedName : entity().className;
    }
    void setClassName(const HrString& name) { setClassName(name.text()); }
    void setClassName(const char* name);
    // The position of its object in the item, as tagged for a grouping run
    // (see ObjectRelationIndex); -1 when untagged. Copies are untagged.
    int32_t objectPosition() const { return mObjectPosition; }
    void setObjectPosition(int32_t position) { mObjectPosition = position; }
    // Where grouping made it in its object's candidate list (candidateAt); -1 for an
    // entry made otherwise. Items of one shape take each other's groups by it.
    int32_t listIndex() const { return mListIndex; }
    void setListIndex(int32_t index) { mListIndex = index; }
    // The entity repeats one earlier in the drawing: the same class and box (see
    // EntityRepeats.h). Grouping lets the earlier one stand for it.
    bool repeatsEarlier() const { return entity().repeat; }

private:
    // An entry without an entity of its own (none made yet, or no storage for one)
    // reads as an empty one.
    const MatchEntity& entity() const { return mEntity ? *mEntity : kNoEntity; }
    static const MatchEntity kNoEntity;
    // The entity this entry alone holds, made or unshared first; null when no
    // storage is left.
    MatchEntity* ownEntity();

    VkScoreObjectRule* mObjectRule = nullptr;
    MatchEntity* mEntity = nullptr;
    int32_t mObjectPosition = -1;
    int32_t mListIndex = -1;
};

using MemberList = std::vector<MatchEntry*>;

// A candidate assignment for one score item: a head entry and member entries of
// other objects of the item. It points to entries and owns none. Its size is
// the number of members.
class MatchGroup {
public:
    MatchGroup() = default;
    explicit MatchGroup(MatchEntry* head) : mHead(head) {}
    ~MatchGroup();
    MatchGroup(const MatchGroup&) = delete;
    MatchGroup& operator=(const MatchGroup&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    MatchEntry* head() const { return mHead; }
    void setHead(MatchEntry* head) { mHead = head; }
    void addMember(MatchEntry* entry) { mMembers.push_back(entry); }
    MemberList& members() { return mMembers; }
    const MemberList& members() const { return mMembers; }
    int size() const { return static_cast<int>(mMembers.size()); }
    bool hasNoHead() const { return mHead == nullptr; }
    bool hasNoMembers() const { return size() < 1; }

    // Exam handles only, head or members; false for the null handle.
    bool containsHandle(const DnDbHandle& handle) const;
    // The group's entry for the object (head first), or null / the null handle.
    MatchEntry* entryForRule(const VkScoreObjectRule* object) const;
    DnDbHandle handleForRule(const VkScoreObjectRule* object) const;

    // -1 unrelated (or null), 0 equal, 1 this contains the other, 2 this lies in the other.
    int compare(const MatchGroup* other) const;
    // Estimates where the centre of the whole item lies in the exam drawing.
    void computeCentre();
    // The same with the box of all the objects of `drawing` given: grouping
    // places many groups of one item. Computed afresh when the head's object
    // belongs to another drawing.
    void computeCentre(const VkScoreDrawingRule* drawing, const DnDbExtents& whole);
    // Drops null members, members with the head's handle and every later member
    // of the object such a member belonged to.
    void removeDuplicateMembers();

    // Same head, box, centre and member pointers; null when no storage is left.
    MatchGroup* clone() const;
    // Takes the other's head, centre, box and non-null members.
    void assign(const MatchGroup& other);

    const SCalExtents& box() const { return mBox; }
    const DnGePoint3d& centre() const { return mCentre; }
    // The box and centre another group over the same exam entities computed.
    void setPlace(const SCalExtents& box, const DnGePoint3d& centre) {
        mBox = box;
        mCentre = centre;
    }

private:
    MatchEntry* mHead = nullptr;
    MemberList mMembers;
    SCalExtents mBox;
    DnGePoint3d mCentre;
};

// A group's handles folded into 256 bits, one bit per handle, to rule out most
// comparisons of two groups: a group that holds a handle has its bit. An item of a
// hundred equal holes has groups of a hundred handles and more.
struct MatchHandleBits {
    static constexpr size_t kWords = 4;
    std::array<uint64_t, kWords> all{}; // head and members
    uint32_t headBit = 0;
    bool hasHead = false;
    int size = 0;

    static MatchHandleBits of(const MatchGroup* group);
    // False where MatchGroup::compare of the two groups gives -1 for certain: a handle it
    // looks for in the other group has no bit there. Inline: the lists ask it for millions
    // of pairs.
    static bool mayRelate(const MatchHandleBits& p, const MatchHandleBits& q) {
        if (p.size < q.size)
            return within(p.all, q.all);
        if (p.size == q.size)
            return (!q.hasHead || ((p.all[q.headBit / 64] >> (q.headBit % 64)) & 1)) &&
                   within(p.all, q.all);
        return within(q.all, p.all);
    }

private:
    // Every bit of `a` is in `b`.
    static bool within(const std::array<uint64_t, kWords>& a,
                       const std::array<uint64_t, kWords>& b) {
        uint64_t outside = 0;
        for (size_t i = 0; i < kWords; ++i)
            outside |= a[i] & ~b[i];
        return outside == 0;
    }
};

class MatchCombinationNode;

// A node's children, linked through their `mSibling`: only the root's can be more than
// one, so a node holds no storage of its own for them.
class MatchCombinationChildren {
public:
    class Iterator {
    public:
        explicit Iterator(MatchCombinationNode* node) : mNode(node) {}
        MatchCombinationNode* operator*() const { return mNode; }
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return mNode != other.mNode; }

    private:
        MatchCombinationNode* mNode;
    };
    Iterator begin() const { return Iterator(mFirst); }
    Iterator end() const { return Iterator(nullptr); }
    bool empty() const { return mFirst == nullptr; }

    MatchCombinationNode* mFirst = nullptr;
};

// The tree's nodes are deleted by the tree (MatchCombinationTree::clear), not by
// their parents.
class MatchCombinationNode {
public:
    explicit MatchCombinationNode(MatchEntry* entry, MatchCombinationNode* parent)
        : mEntry(entry), mParent(parent) {}
    MatchCombinationNode(const MatchCombinationNode&) = delete;
    MatchCombinationNode& operator=(const MatchCombinationNode&) = delete;

    MatchEntry* mEntry;
    MatchCombinationNode* mParent;
    MatchCombinationChildren mChildren;
    // The next child of the same parent.
    MatchCombinationNode* mSibling = nullptr;
    // Which entry added to the tree it holds (0 for the root's): a chain split into
    // branches holds one entry at many nodes.
    uint32_t mIndex = 0;
    // Only leaves and the root take children, so below the root every node has one
    // child at most: the tree is the root and its branches. Where the node lies in its
    // branch (the root's child is 1), which branch it is on, and the node made before
    // it that holds the same entry.
    uint32_t mDepth = 0;
    uint32_t mBranch = 0;
    MatchCombinationNode* mNextSame = nullptr;
};

inline MatchCombinationChildren::Iterator& MatchCombinationChildren::Iterator::operator++() {
    mNode = mNode->mSibling;
    return *this;
}

// Splits one group whose entries are not all mutually consistent into groups
// that are: every path from the root to a leaf is a chain of compatible entries.
class MatchCombinationTree {
public:
    // Entries of a regular item gather in at most this many clusters (clusterOf).
    static constexpr size_t kMaxClusters = 32;

    // With a budget, every node visited costs a unit; a spent budget makes add
    // give false like a lack of storage. With an index, the relations of tagged
    // entries are taken from it instead of the item's map.
    explicit MatchCombinationTree(MatchWorkBudget* budget = nullptr,
                                  ObjectRelationIndex* relations = nullptr);
    ~MatchCombinationTree();
    MatchCombinationTree(const MatchCombinationTree&) = delete;
    MatchCombinationTree& operator=(const MatchCombinationTree&) = delete;

    // False only when storage runs out.
    bool add(MatchEntry* entry);
    // Adds a group as splitting takes it: the head, then its members, of one object's
    // those the relation from the head places where the sample has the object first
    // (placeMembersFirst). False only when storage runs out.
    bool addGroup(const MatchGroup& group);
    // Splits a group of records that made no entries (a settled group held unsplit, each
    // record at its object's position in the index) as addGroup splits one, offers its
    // chains to `chains` in their order at the places after `order`, and clears the tree.
    using HeldMember = std::pair<const MatchEntity*, size_t>;
    void splitHeld(const MatchEntity& head, size_t position, const std::vector<HeldMember>& members,
                   SettledChains& chains, uint64_t order);
    // One group per leaf (head the leaf, members its ancestors upwards), offered
    // to the list; the tree is cleared afterwards. Once the budget is spent the
    // groups are no longer offered: the largest of them (the first of equals) is
    // left in `largest` when it is larger than the group already there. The entities
    // of each group the list takes in are added to `listed`. A group one of `settled`
    // holds is not offered: the item's list would drop it in the end (SettledGroups.h);
    // its entities are added to `listed` as if the list had taken it.
    // With `chains`, such a group is noted there in its place (SettledChains.h).
    // `apart`: no entity of the tree is in `listed`, so no group listed before relates to
    // its chains and their walks start after them.
    void emitGroups(MatchGroupList& list, MatchGroup** largest = nullptr,
                    HandleSet* listed = nullptr, const SettledGroups* settled = nullptr,
                    SettledChains* chains = nullptr, bool apart = false);
    // Destroys the nodes; the entries are not touched.
    void clear();
    // Clears the tree for another budget and index, keeping the storage of its lists.
    void reset(MatchWorkBudget* budget, ObjectRelationIndex* relations);
    const MatchCombinationNode* root() const { return mRoot; }

private:
    // What the test of two entries reads of each, read once per entry added.
    struct Added {
        MatchEntry* entry;         // null for a held record
        const MatchEntity* record; // null for a missing entry
        const VkScoreObjectRule* object;
        DnDbHandle handle;
        DnGePoint3d centre;
        int64_t position;  // in the index, or -1
        uint32_t level[3]; // its object's level classes (ObjectLevelClasses), when found
    };
    // The entry added along the branches: each branch whose nodes are all compatible
    // with it takes it, found from the nodes of the entries it is not compatible with
    // instead of visiting every node. False when storage or the budget runs short
    // before anything changed; the breadth-first walk then takes over.
    bool addAlongBranches(const Added& adding, uint32_t index);
    // Every node the entries reach, breadth first, as splitting was first written.
    bool addBreadthFirst(MatchEntry* entry, uint32_t index);
    // Nodes come in turn from blocks of kBlockNodes the tree takes from pool3 and keeps,
    // and are all taken back at once when it is cleared: a paper's grouping makes and drops
    // millions, and a node at a time from the pool cost 3% more instructions. Null when
    // storage runs out.
    MatchCombinationNode* makeNode(MatchEntry* entry, MatchCombinationNode* parent);
    // Gives the blocks back to pool3.
    void releaseBlocks();
    static constexpr size_t kBlockNodes = 256;
    static constexpr size_t kBlockBytes = kBlockNodes * sizeof(MatchCombinationNode);
    std::vector<MatchCombinationNode*> mNodeBlocks;
    size_t mNodesMade = 0;
    // Makes the node the last child of the parent.
    void hangUnder(MatchCombinationNode* parent, MatchCombinationNode* node);

    MatchCombinationNode* mRoot = nullptr;
    // The root's last child, where the next branch starts.
    MatchCombinationNode* mRootLast = nullptr;
    MatchWorkBudget* mBudget = nullptr;
    ObjectRelationIndex* mRelations = nullptr;
    // The breadth-first walk's queue, kept between calls.
    std::vector<MatchCombinationNode*> mQueue;
    // Entries added so far, and for an entry added by the breadth-first walk, whether each
    // one before it was found compatible with it (0 not tested yet, 1 yes, 2 no): the test
    // of an entry against every node of a branched tree is made once per entry.
    uint32_t mAdded = 0;
    std::vector<uint8_t> mCompatible;
    // By entry: the entry, and the last node made that holds it. By branch: its end.
    // While `mAlongBranches` holds they describe the tree.
    // The entry's object's level classes are read once the root's add has found the item's.
    Added added(MatchEntry* entry) const;
    Added added(const MatchEntity* record, size_t position) const;
    Added& withLevels(Added& a) const;
    bool add(const Added& adding);
    // Of the head's members of one object (mGroup after the head), those the relation
    // from the head places where the sample has the object go first, of them those of the
    // object's size (kSameSizeBound) before the others, the rest after them, each in their
    // order: the tree hangs a member of an object a chain already holds one of only under
    // the root, so the member listed first would decide the chains (an outline drawn
    // double a fraction apart, its inner lines listed first, kept no group of all its
    // lines; a hole drawn twice, its copy listed before the chamfer circle, kept no group
    // of the chamfer).
    void placeMembersFirst();
    std::vector<Added> mGroup;
    std::vector<Added> mOff;
    std::vector<Added> mOther;
    bool compatible(const Added& a, const Added& b) const;
    // The same for entries of the clusters `from` and `to` (-1: none), answered from the
    // two clusters where their origins decide it.
    bool fits(const Added& a, int32_t from, const Added& b, int32_t to) const;
    // The cluster of an entry being added (ObjectRelationIndex::regular): the entries whose
    // origins lie within kOriginJoin of its first one's and whose objects come in position
    // order; -1 for an entry that joins none, as one whose handle an earlier entry has. Two
    // entries of one cluster stand in their relation for sure, so the test of such a pair
    // is not made; its answer would be yes.
    int32_t clusterOf(const Added& entry);
    void clearClusters();
    std::vector<Added> mEntries;
    // By cluster its first origin and its entries after the root; the entries in none.
    std::vector<DnGePoint3d> mClusterOrigins;
    // By ordered pair of clusters: how their entries' pairs stand (ClusterPairs).
    std::array<uint8_t, kMaxClusters * kMaxClusters> mClusterPairs{};
    const ObjectLevelClasses* mLevels = nullptr; // the regular item's, or null
    std::vector<int64_t> mClusterLast;           // the position of its last entry
    std::vector<std::vector<uint32_t>> mClusterEntries;
    std::vector<uint32_t> mLoneEntries;
    int32_t mRootCluster = -1;
    // The handles of the entries added.
    std::vector<uint64_t> mHandleSlots;
    std::vector<uint32_t> mHandleUsed;
    HandleSet mHandles;
    bool mClustering = false;
    std::vector<MatchCombinationNode*> mLastOf;
    std::vector<MatchCombinationNode*> mBranchEnds;
    bool mAlongBranches = true;
    // For the entry being added: per branch the depth of its first node not compatible
    // with it, the branches that take it, and the nodes made for them.
    std::vector<uint32_t> mBlockedAt;
    std::vector<uint32_t> mTaking;
    std::vector<MatchCombinationNode*> mMade;
    // The handles of the chain being emitted, for the settled groups.
    std::vector<uint64_t> mChainHandles;
    // The leaves emitGroups walks, kept for the next call.
    std::vector<MatchCombinationNode*> mLeaves;
};

// The groups of one object's candidates, made one at a time from its last candidate
// back, as splitting takes them: a candidate whose entity an earlier split group holds
// is dropped before its members are sought, and a group a settled one holds before
// its entries are made.
class MatchGroupSource {
public:
    virtual ~MatchGroupSource() = default;
    // Moves to the candidate before the current one; false when none is left.
    virtual bool previous() = 0;
    // The entity the current candidate would head a group with, or null.
    virtual const MatchEntity* headRecord() const = 0;
    // Finds the members of the current candidate's group, making nothing yet; false
    // when it heads none.
    virtual bool seek() = 0;
    // Whether a settled group holds the group found; if so its handles join `taken`
    // (HandleSet::addGroup), the group is never made, and the source keeps what it needs
    // to split it later as `held`. A source that holds none splits every group.
    virtual bool heldBy(const SettledGroups&, HandleSet&, uint32_t&) { return false; }
    // Whether the group found holds no entity of the set (a source that does not tell
    // says no).
    virtual bool apartFrom(const HandleSet&) const { return false; }
    // Splits the group kept as `held` (MatchCombinationTree::splitHeld) and offers each
    // chain to `chains` at the places after `order`.
    virtual void heldChains(uint32_t, SettledChains&, uint64_t) {}
    // The group found, members cleaned (MatchGroup::removeDuplicateMembers), the source's
    // own until it moves on; null with `failed` set when storage runs out.
    virtual const MatchGroup* take(bool& failed) = 0;
};

struct MatchGroupListNode {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
    ~MatchGroupListNode(); // deletes its group unless detached

    MatchGroupListNode* mPrev = nullptr;
    MatchGroupListNode* mNext = nullptr;
    MatchGroup* mGroup = nullptr;
    MatchHandleBits mBits; // of mGroup
    uint64_t mOrder = 0;   // in the split list's order, shared with its settled chains
};

// A linked list of owned groups, used while an item's groups are resolved.
class MatchGroupList {
public:
    MatchGroupList() = default;
    ~MatchGroupList() { clear(); }
    MatchGroupList(const MatchGroupList&) = delete;
    MatchGroupList& operator=(const MatchGroupList&) = delete;

    // Lists of more groups than this leave out of their walks and comparisons the groups
    // that share no entity (MatchGroup::compare could only find them unrelated).
    static constexpr int32_t kFewGroups = 64;

    int count() const { return mCount; }
    const MatchGroupListNode* first() const { return mFirst; }
    // Takes ownership; null is ignored. False only when no node can be had
    // (the group stays the caller's).
    bool append(MatchGroup* group);
    // Detaches the last group (null when empty); the caller owns it.
    MatchGroup* popBack();
    void clear();
    bool containsHandleOf(const MatchEntry* entry) const;
    // False (the caller keeps the group) when a listed group equals or contains it;
    // a listed group that lies inside it is replaced.
    bool addUnlessSubsumed(MatchGroup* group);

    // With a budget the work is counted; once it is spent the list keeps the
    // largest group found so far (see MatchWorkBudget). The index only saves
    // look-ups, and the settled groups of the item only save splitting groups that
    // one of them holds: the groups the item keeps are the same without them. The lists
    // the steps use are the paper's run's.
    void resolve(MatchRun& run, MatchWorkBudget* budget = nullptr,
                 ObjectRelationIndex* relations = nullptr, const SettledGroups* settled = nullptr);
    // As resolve on the source's groups, taken as they come; false when storage ran
    // out while the source made them.
    bool resolveFrom(MatchGroupSource& source, MatchRun& run, MatchWorkBudget* budget,
                     ObjectRelationIndex* relations, const SettledGroups* settled);
    void cleanMembers();
    void splitConflicts(MatchRun& run, MatchWorkBudget* budget = nullptr,
                        ObjectRelationIndex* relations = nullptr,
                        const SettledGroups* settled = nullptr);
    void removeSubsumed(MatchRun& run, MatchWorkBudget* budget = nullptr);
    void sortBySize();

private:
    void remove(MatchGroupListNode* node);
    // Appends the group, whose handle bits are given, on a node of its own.
    void link(MatchGroupListNode* node, MatchGroup* group, const MatchHandleBits& bits);
    // With `chains`, the walk ends at the first of them or of the list's groups that the
    // plain list, holding both, would end it at.
    // The walk starts after `after`, when given.
    bool addUnlessSubsumed(MatchGroup* group, MatchWorkBudget* budget,
                           SettledChains* chains = nullptr,
                           const MatchGroupListNode* after = nullptr);
    // Splits the source's groups into this list, which must be empty; false when the
    // source ran out of storage.
    bool splitFrom(MatchGroupSource& source, MatchRun& run, MatchWorkBudget* budget,
                   ObjectRelationIndex* relations, const SettledGroups* settled);
    friend class MatchCombinationTree;

    int32_t mCount = 0;
    MatchGroupListNode* mFirst = nullptr;
    MatchGroupListNode* mLast = nullptr;
};

// The owning list of a score item's candidate groups, largest first.
class MatchCandidateList {
public:
    MatchCandidateList() = default;
    virtual ~MatchCandidateList();
    MatchCandidateList(const MatchCandidateList&) = delete;
    MatchCandidateList& operator=(const MatchCandidateList&) = delete;

    int count() const { return static_cast<int>(mGroups.size()); }
    // The groups in order (the list keeps owning them).
    const std::vector<MatchGroup*>& groups() const { return mGroups; }
    void append(MatchGroup* group);
    MatchGroup* at(int index) const;
    MatchGroup* firstGroup() const { return at(0); }
    // Neither deletes the group it replaces or removes.
    void setAt(int index, MatchGroup* group);
    void removeAt(int index);
    void detachAll() { mGroups.clear(); }
    void deleteAll();
    // A copy of every group in order, or null when storage runs out.
    MatchCandidateList* clone() const;
    // Stable: groups of equal size keep their order.
    void sortBySize();
    void removeSubsumed(MatchRun& run);

private:
    std::vector<MatchGroup*> mGroups;
};

// The box of every object of a drawing rule, as groups place their item by it.
DnDbExtents ObjectsBox(VkScoreDrawingRule& drawing);

// The relation tests of a score item on two entries. With: the relation from
// the centre of a's exam box to that of b's has vector V and code C. Without:
// against the relation the item stores for the two objects (either order).
bool ItemRelationHoldsWith(const MatchEntry* a, const MatchEntry* b, const ToleranceVector& vector,
                           int32_t code);
// The same with the match precision given (the other reads it on every call).
bool ItemRelationHoldsWith(const MatchEntry* a, const MatchEntry* b, const ToleranceVector& vector,
                           int32_t code, double precision);
bool ItemRelationHolds(VkScoreRule* item, const MatchEntry* a, const MatchEntry* b);

// The least distance of a test's axis from the precision over the tests one grouping
// made (ItemShapes): an item whose relations' vectors differ from these by less would
// have got every answer alike.
struct RelationSlack {
    double least = std::numeric_limits<double>::infinity();
    void note(double off, double precision) {
        const double margin = std::fabs(off - precision);
        least = margin < least ? margin : (margin >= 0 ? least : 0.0); // NaN: no margin
    }
};
// The relation test of ItemRelationHoldsWith between two centres; inline, as splitting
// tests every pair of a group.
// With `slack`, the margin of each axis from the precision is noted in it.
inline bool ItemRelationHoldsAt(const DnGePoint3d& from, const DnGePoint3d& to,
                                const ToleranceVector& vector, int32_t code, double precision,
                                RelationSlack* slack = nullptr) {
    // As a relation set from the two centres and compared, without making one:
    // a fresh relation is active, so an inactive one never equals it.
    if (vector.isRemoved())
        return false;
    const double dx = from.x - to.x, dy = from.y - to.y, dz = from.z - to.z;
    const double ox = std::fabs(dx - vector.dx), oy = std::fabs(dy - vector.dy),
                 oz = std::fabs(dz - vector.dz);
    if (slack) {
        slack->note(ox, precision);
        slack->note(oy, precision);
        slack->note(oz, precision);
    }
    // A difference of exactly the precision still counts; NaN never does.
    return ox <= precision && oy <= precision && oz <= precision &&
           TopologyDirectionCode(dx, dy, dz) == code;
}
// Whether `to` lies where the relation places it from `from`, to within the level bound
// on every axis: an entity drawn where the sample has its object, not one of near size a
// fraction off. With `slack`, each axis's margin from that bound is noted in it.
inline bool ItemRelationPlacesAt(const DnGePoint3d& from, const DnGePoint3d& to,
                                 const ToleranceVector& vector, RelationSlack* slack = nullptr) {
    const double ox = std::fabs(from.x - to.x - vector.dx),
                 oy = std::fabs(from.y - to.y - vector.dy),
                 oz = std::fabs(from.z - to.z - vector.dz);
    if (slack) {
        slack->note(ox, kTopologyLevelBound);
        slack->note(oy, kTopologyLevelBound);
        slack->note(oz, kTopologyLevelBound);
    }
    return ox < kTopologyLevelBound && oy < kTopologyLevelBound && oz < kTopologyLevelBound;
}
