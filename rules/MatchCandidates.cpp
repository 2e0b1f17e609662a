// Entries, groups, the combination tree and the group lists of the matching engine.
#include "rules/MatchCandidates.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/MemoryPools.h"
#include "core/RuleEnvironment.h"
#include "rules/CandidateWindows.h"
#include "rules/MatchRun.h"
#include "rules/MatchWorkBudget.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/SettledChains.h"
#include "rules/SettledGroups.h"
#include "rules/VkScoreDrawingRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

// ---- pooled storage ----

void* MatchEntry::operator new(std::size_t size) noexcept {
    return MemoryPools::instance().pool0.alloc(size);
}
void MatchEntry::operator delete(void* block, std::size_t size) noexcept {
    MemoryPools::instance().pool0.free(block, size);
}
void* MatchGroup::operator new(std::size_t size) noexcept {
    return MemoryPools::instance().pool1.alloc(size);
}
void MatchGroup::operator delete(void* block, std::size_t size) noexcept {
    MemoryPools::instance().pool1.free(block, size);
}
void* MatchGroupListNode::operator new(std::size_t size) noexcept {
    return MemoryPools::instance().pool2.alloc(size);
}
void MatchGroupListNode::operator delete(void* block, std::size_t size) noexcept {
    MemoryPools::instance().pool2.free(block, size);
}

// ---- MatchEntry ----

namespace {

// Bounds the shared names: a drawing may name any number of unknown entity kinds.
constexpr size_t kMaxSharedNames = 1024;

// The process-wide copy of a class name, or null when there is no room for it.
// The copies live until the process ends.
const HrString* SharedClassName(const char* name) {
    static std::mutex lock;
    static auto* names = new std::unordered_map<std::string, const HrString*>();
    const std::lock_guard<std::mutex> hold(lock);
    const std::string key(name);
    auto found = names->find(key);
    if (found != names->end())
        return found->second;
    if (names->size() >= kMaxSharedNames)
        return nullptr;
    auto* shared = new HrString(name);
    names->emplace(key, shared);
    return shared;
}

} // namespace

namespace {

void Release(MatchEntity* entity) {
    if (entity && --entity->refs == 0)
        delete entity;
}

} // namespace

void ReleaseMatchEntity(MatchEntity* entity) {
    Release(entity);
}

MatchEntry::~MatchEntry() {
    Release(mEntity);
}

const MatchEntity MatchEntry::kNoEntity;

MatchEntity* MatchEntry::ownEntity() {
    if (mEntity && mEntity->refs == 1)
        return mEntity;
    auto* own =
        mEntity ? new (std::nothrow) MatchEntity(*mEntity) : new (std::nothrow) MatchEntity();
    if (!own)
        return nullptr;
    own->refs = 1;
    Release(mEntity);
    mEntity = own;
    return own;
}

void MatchEntry::setHandle(const DnDbHandle& handle) {
    if (MatchEntity* own = ownEntity())
        own->handle = handle;
}

void MatchEntry::setBox(const SCalExtents& box) {
    if (MatchEntity* own = ownEntity())
        own->box = box;
}

void MatchEntry::setClassName(const char* name) {
    MatchEntity* own = ownEntity();
    if (!own)
        return;
    own->sharedName = name ? SharedClassName(name) : nullptr;
    if (own->sharedName)
        own->className.clear();
    else
        own->className = name;
}

MatchEntry* MatchEntry::clone() const {
    return sharing(mEntity, mObjectRule);
}

MatchEntry* MatchEntry::sharing(MatchEntity* entity, VkScoreObjectRule* object) {
    auto* entry = new MatchEntry();
    if (!entry)
        return nullptr;
    entry->mObjectRule = object;
    entry->mEntity = entity;
    if (entity)
        ++entity->refs;
    return entry;
}

MatchEntity* MatchEntry::takeEntity() {
    MatchEntity* entity = mEntity;
    mEntity = nullptr;
    return entity;
}

HandedEntities::~HandedEntities() {
    for (MatchEntity* entity : entities)
        Release(entity);
}

const std::vector<uint64_t>& HandedEntities::repeats() const {
    if (mRepeatsOf != entities.size()) {
        mRepeats.clear();
        for (const MatchEntity* entity : entities) {
            if (entity && entity->repeat)
                mRepeats.push_back(entity->handle.value());
        }
        mRepeatsOf = entities.size();
    }
    return mRepeats;
}

// ---- MatchGroup ----

DnDbExtents ObjectsBox(VkScoreDrawingRule& drawing) {
    DnDbExtents whole;
    for (VkScoreObjectRule* object : drawing.objectRules()) {
        if (object)
            whole.addExt(object->entityExtents());
    }
    return whole;
}

MatchGroup::~MatchGroup() {
    mHead = nullptr;
    mMembers.clear();
}

bool MatchGroup::containsHandle(const DnDbHandle& handle) const {
    if (handle.isNull())
        return false;
    if (mHead && mHead->handle() == handle)
        return true;
    for (const MatchEntry* member : mMembers) {
        if (member && member->handle() == handle)
            return true;
    }
    return false;
}

MatchEntry* MatchGroup::entryForRule(const VkScoreObjectRule* object) const {
    if (!object)
        return nullptr;
    if (mHead && mHead->objectRule() == object)
        return mHead;
    for (MatchEntry* member : mMembers) {
        if (member && member->objectRule() == object)
            return member;
    }
    return nullptr;
}

DnDbHandle MatchGroup::handleForRule(const VkScoreObjectRule* object) const {
    const MatchEntry* entry = entryForRule(object);
    return entry ? entry->handle() : DnDbHandle();
}

namespace {

// Every non-null member handle of `from` is in `in`.
bool ContainsMembersOf(const MatchGroup& in, const MatchGroup& from) {
    for (const MatchEntry* member : from.members()) {
        if (member && !in.containsHandle(member->handle()))
            return false;
    }
    return true;
}

DnDbHandle HeadHandle(const MatchGroup& group) {
    return group.head() ? group.head()->handle() : DnDbHandle();
}

// A group's exam handles (head and members) sorted, so that whether it holds one is a
// search rather than a walk: the lists compare thousands of groups of tens of members.
// Sorted when first asked for.
class SortedHandles {
public:
    // For `group`, not sorted yet.
    void reset(const MatchGroup* group) {
        mGroup = group;
        mSorted = false;
    }
    const std::vector<uint64_t>& sorted() {
        if (!mSorted) {
            mHandles.clear();
            if (mGroup->head() && !mGroup->head()->handle().isNull())
                mHandles.push_back(mGroup->head()->handle().value());
            for (const MatchEntry* member : mGroup->members()) {
                if (member && !member->handle().isNull())
                    mHandles.push_back(member->handle().value());
            }
            std::sort(mHandles.begin(), mHandles.end());
            mSorted = true;
        }
        return mHandles;
    }

private:
    const MatchGroup* mGroup = nullptr;
    bool mSorted = false;
    std::vector<uint64_t> mHandles;
};

// As MatchGroup::containsHandle on sorted handles: never the null handle.
bool Holds(const std::vector<uint64_t>& sorted, const DnDbHandle& handle) {
    return !handle.isNull() && std::binary_search(sorted.begin(), sorted.end(), handle.value());
}

// As ContainsMembersOf, with the handles of `in` sorted.
bool MembersHeld(const std::vector<uint64_t>& in, const MatchGroup& from) {
    for (const MatchEntry* member : from.members()) {
        if (member && !Holds(in, member->handle()))
            return false;
    }
    return true;
}

// As p.compare(q), each group's handles sorted when the comparison first looks in it.
int CompareSorted(const MatchGroup& p, SortedHandles& ps, const MatchGroup* q, SortedHandles& qs) {
    if (!q)
        return -1;
    const int a = p.size();
    const int b = q->size();
    if (a > b)
        return Holds(ps.sorted(), HeadHandle(*q)) && MembersHeld(ps.sorted(), *q) ? 1 : -1;
    if (a == b)
        return Holds(ps.sorted(), HeadHandle(*q)) && Holds(qs.sorted(), HeadHandle(p)) &&
                       MembersHeld(qs.sorted(), p)
                   ? 0
                   : -1;
    return Holds(qs.sorted(), HeadHandle(p)) && MembersHeld(qs.sorted(), p) ? 2 : -1;
}

// Which of the groups hold an exam handle another of them holds, or one
// twice: two groups MatchGroup::compare does not find unrelated share one, so a group
// apart from all the others needs no comparison. An item of a large paper has tens of
// thousands of groups, each at a place of its own; a list of few (kFewGroups) is marked
// whole, as its pairs cost less than the marking.
void MarkSharing(const std::vector<MatchGroup*>& groups, MatchScratch& scratch) {
    const size_t count = groups.size();
    auto at = [&](size_t i) -> const MatchGroup* { return groups[i]; };
    std::vector<char>& sharing = scratch.sharing;
    const bool few = count <= static_cast<size_t>(MatchGroupList::kFewGroups);
    sharing.assign(count, few);
    if (few)
        return;
    // Sized at once: grown by doubling, the list's old and new storage would stand together
    // at a paper's peak.
    size_t total = 0;
    for (const MatchGroup* group : groups)
        total += group ? 1 + group->members().size() : 0;
    std::vector<uint64_t>& handles = scratch.sharingHandles;
    handles.clear();
    handles.reserve(total);
    auto note = [&](const MatchEntry* entry) {
        if (entry && entry->handle().value() != 0)
            handles.push_back(entry->handle().value());
    };
    for (size_t i = 0; i < count; ++i) {
        if (const MatchGroup* group = at(i)) {
            note(group->head());
            for (const MatchEntry* member : group->members())
                note(member);
        }
    }
    std::sort(handles.begin(), handles.end());
    // The handles held more than once, each once.
    size_t twice = 0;
    for (size_t k = 1; k < handles.size(); ++k) {
        if (handles[k] == handles[k - 1] && (twice == 0 || handles[twice - 1] != handles[k]))
            handles[twice++] = handles[k];
    }
    handles.resize(twice);
    auto shared = [&](const MatchEntry* entry) {
        return entry && std::binary_search(handles.begin(), handles.end(), entry->handle().value());
    };
    for (size_t i = 0; i < count && !handles.empty(); ++i) {
        const MatchGroup* group = at(i);
        if (!group)
            continue;
        bool any = shared(group->head());
        for (size_t m = 0; m < group->members().size() && !any; ++m)
            any = shared(group->members()[m]);
        sharing[i] = any;
    }
}

} // namespace

int MatchGroup::compare(const MatchGroup* other) const {
    if (!other)
        return -1;
    const int a = size();
    const int b = other->size();
    if (a < b)
        return other->containsHandle(HeadHandle(*this)) && ContainsMembersOf(*other, *this) ? 2
                                                                                            : -1;
    // Equal only when each holds the other's head: two groups of one size that share all
    // but one entity each hold the other's members and one head.
    if (a == b)
        return containsHandle(HeadHandle(*other)) && other->containsHandle(HeadHandle(*this)) &&
                       ContainsMembersOf(*other, *this)
                   ? 0
                   : -1;
    return containsHandle(HeadHandle(*other)) && ContainsMembersOf(*this, *other) ? 1 : -1;
}

void MatchGroup::computeCentre() {
    computeCentre(nullptr, DnDbExtents());
}

void MatchGroup::computeCentre(const VkScoreDrawingRule* wholeOf, const DnDbExtents& given) {
    VkScoreObjectRule* headObject = mHead ? mHead->objectRule() : nullptr;
    ScoreRuleBase* parent = headObject ? headObject->parent() : nullptr;
    if (!parent || parent->ruleKind() != Rule_ScoreDrawing)
        return;
    auto* drawing = static_cast<VkScoreDrawingRule*>(parent);
    if (drawing->objectRules().empty())
        return;

    DnDbExtents whole = given;
    if (drawing != wholeOf)
        whole = ObjectsBox(*drawing);
    DnDbExtents sample = headObject->entityExtents();
    DnDbExtents exam = mHead->box().toExtents();
    for (MatchEntry* member : mMembers) {
        if (!member || !member->objectRule())
            continue;
        sample.addExt(member->objectRule()->entityExtents());
        const SCalExtents& box = member->box();
        if (box.isValid())
            exam.addExt(DnDbExtents(box.mMin, box.mMax));
    }
    const DnGeVector3d dmin = whole.minPoint() - sample.minPoint();
    const DnGeVector3d dmax = whole.maxPoint() - sample.maxPoint();
    const DnGePoint3d lo = exam.minPoint() + dmin;
    const DnGePoint3d hi = exam.maxPoint() + dmax;
    mCentre.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    mBox.setFromExtents(exam);
}

void MatchGroup::removeDuplicateMembers() {
    if (!mHead)
        return;
    // One pass, the kept members closing up: a member goes when it is null, when it is
    // an entry of the head's entity, or when such an entry before it had its object.
    const DnDbHandle head = mHead->handle();
    std::vector<const VkScoreObjectRule*> gone; // rarely any
    size_t kept = 0;
    for (MatchEntry* member : mMembers) {
        if (!member)
            continue;
        const VkScoreObjectRule* object = member->objectRule();
        if (!gone.empty() && object && std::find(gone.begin(), gone.end(), object) != gone.end())
            continue;
        if (member->handle() == head) {
            if (object)
                gone.push_back(object);
            continue;
        }
        mMembers[kept++] = member;
    }
    mMembers.resize(kept);
}

MatchGroup* MatchGroup::clone() const {
    auto* copy = new MatchGroup(mHead);
    if (!copy)
        return nullptr;
    copy->mMembers = mMembers;
    copy->mBox = mBox;
    copy->mCentre = mCentre;
    return copy;
}

void MatchGroup::assign(const MatchGroup& other) {
    if (&other == this)
        return;
    mHead = other.mHead;
    mCentre = other.mCentre;
    mBox = other.mBox;
    mMembers.clear();
    for (MatchEntry* member : other.mMembers) {
        if (member)
            mMembers.push_back(member);
    }
}

// ---- relation tests of a score item ----

bool ItemRelationHoldsWith(const MatchEntry* a, const MatchEntry* b, const ToleranceVector& vector,
                           int32_t code) {
    return ItemRelationHoldsWith(a, b, vector, code, CurrentMatchPrecision());
}

bool ItemRelationHoldsWith(const MatchEntry* a, const MatchEntry* b, const ToleranceVector& vector,
                           int32_t code, double precision) {
    return a && b &&
           ItemRelationHoldsAt(a->box().mCentre, b->box().mCentre, vector, code, precision);
}

namespace {

// The score item whose object the entry is a candidate of.
VkScoreRule* ItemOfEntry(const MatchEntry* entry) {
    ScoreRuleBase* drawing = entry && entry->objectRule() ? entry->objectRule()->parent() : nullptr;
    if (!drawing || drawing->ruleKind() != Rule_ScoreDrawing)
        return nullptr;
    ScoreRuleBase* item = drawing->parent();
    return item && item->ruleKind() == Rule_Score ? static_cast<VkScoreRule*>(item) : nullptr;
}

// The sample relation from a's object to b's, as the item's topology holds it.
const ScoreTopoBase* ItemRelationOf(VkScoreRule* item, const MatchEntry* a, const MatchEntry* b) {
    if (!item || !a || !b || !a->objectRule() || !b->objectRule() || !item->objectTopology())
        return nullptr;
    return item->objectTopology()->findRelation(TopologyKeyOfHandle(a->objectRule()->handle()),
                                                TopologyKeyOfHandle(b->objectRule()->handle()));
}

} // namespace

bool ItemRelationHolds(VkScoreRule* item, const MatchEntry* a, const MatchEntry* b) {
    const ScoreTopoBase* relation = ItemRelationOf(item, a, b);
    return relation && ItemRelationHoldsWith(a, b, relation->vector(), relation->directionCode());
}

// ---- combination tree ----

namespace {

bool Compatible(const MatchEntry* a, const MatchEntry* b, ObjectRelationIndex* relations) {
    if (!a || !b || a->objectRule() == b->objectRule() || a->handle() == b->handle())
        return false;
    const ScoreTopoBase* relation = nullptr;
    if (relations && relations->find(a, b, relation))
        return relation && ItemRelationHoldsAt(a->box().mCentre, b->box().mCentre,
                                               relation->vector(), relation->directionCode(),
                                               relations->precision(), relations->slack());
    // A test the index does not make leaves no margin to share the grouping by.
    if (relations && relations->slack())
        relations->slack()->least = 0;
    return ItemRelationHolds(ItemOfEntry(a), a, b);
}

void CollectLeaves(MatchCombinationNode* node, std::vector<MatchCombinationNode*>& leaves) {
    if (node->mChildren.empty()) {
        leaves.push_back(node);
        return;
    }
    for (MatchCombinationNode* child : node->mChildren)
        CollectLeaves(child, leaves);
}

} // namespace

MatchCombinationTree::MatchCombinationTree(MatchWorkBudget* budget, ObjectRelationIndex* relations)
    : mBudget(budget), mRelations(relations), mHandles(mHandleSlots, mHandleUsed) {}

MatchCombinationTree::~MatchCombinationTree() {
    clear();
    releaseBlocks();
}

static_assert(std::is_trivially_destructible_v<MatchCombinationNode>,
              "a cleared tree's nodes are taken back without being destroyed");

void MatchCombinationTree::releaseBlocks() {
    for (MatchCombinationNode* block : mNodeBlocks)
        MemoryPools::instance().pool3.free(block, kBlockBytes);
    mNodeBlocks.clear();
}

MatchCombinationNode* MatchCombinationTree::makeNode(MatchEntry* entry,
                                                     MatchCombinationNode* parent) {
    const size_t block = mNodesMade / kBlockNodes;
    if (block == mNodeBlocks.size()) {
        void* made = MemoryPools::instance().pool3.alloc(kBlockBytes);
        if (!made)
            return nullptr;
        mNodeBlocks.push_back(static_cast<MatchCombinationNode*>(made));
    }
    MatchCombinationNode* node = mNodeBlocks[block] + mNodesMade % kBlockNodes;
    ++mNodesMade;
    return ::new (node) MatchCombinationNode(entry, parent);
}

void MatchCombinationTree::hangUnder(MatchCombinationNode* parent, MatchCombinationNode* node) {
    node->mParent = parent;
    node->mSibling = nullptr;
    if (parent == mRoot) {
        if (mRootLast)
            mRootLast->mSibling = node;
        else
            mRoot->mChildren.mFirst = node;
        mRootLast = node;
        return;
    }
    // Below the root only a leaf takes a child.
    assert(parent->mChildren.empty());
    parent->mChildren.mFirst = node;
}

bool MatchCombinationTree::add(MatchEntry* entry) {
    return add(added(entry));
}

bool MatchCombinationTree::add(const Added& adding) {
    if (!mRoot) {
        mRoot = makeNode(adding.entry, nullptr);
        mAdded = mRoot ? 1 : 0;
        if (mRoot) {
            clearClusters();
            mClustering = mRelations && mRelations->regular();
            mLevels = mClustering ? mRelations->levelClasses() : nullptr;
            // The root was read before its item's levels were known.
            mEntries.assign(1, adding);
            withLevels(mEntries.front());
            mRootCluster = clusterOf(mEntries.front());
            mLastOf.assign(1, mRoot);
            mBranchEnds.clear();
            mAlongBranches = true;
        }
        return mRoot != nullptr;
    }
    const uint32_t index = mAdded++;
    if (mAlongBranches && addAlongBranches(adding, index))
        return true;
    mAlongBranches = false;
    mCompatible.assign(index, 0);
    return addBreadthFirst(adding.entry, index);
}

MatchCombinationTree::Added MatchCombinationTree::added(MatchEntry* entry) const {
    Added a{entry, nullptr, nullptr, DnDbHandle(), DnGePoint3d(), -1, {0, 0, 0}};
    if (!entry)
        return a;
    a.record = &entry->record();
    a.object = entry->objectRule();
    a.handle = entry->handle();
    a.centre = entry->box().mCentre;
    const int32_t tag = entry->objectPosition();
    if (mRelations && tag >= 0 && mRelations->owns(static_cast<size_t>(tag), a.object))
        a.position = tag;
    withLevels(a);
    return a;
}

MatchCombinationTree::Added MatchCombinationTree::added(const MatchEntity* record,
                                                        size_t position) const {
    Added a{nullptr, record, nullptr, record->handle, record->box.mCentre, -1, {0, 0, 0}};
    a.object = mRelations ? mRelations->objectAt(position) : nullptr;
    if (a.object && mRelations->owns(position, a.object))
        a.position = static_cast<int64_t>(position);
    withLevels(a);
    return a;
}

MatchCombinationTree::Added& MatchCombinationTree::withLevels(Added& a) const {
    if (mLevels && a.position >= 0) {
        for (size_t axis = 0; axis < 3; ++axis)
            a.level[axis] = mLevels->of[axis][static_cast<size_t>(a.position)];
    }
    return a;
}

namespace {

// The relation a head's object keeps to a member's, as the member search read it.
const ScoreTopoBase* RelationToMember(const MatchEntry* head, const MatchEntry* member,
                                      ObjectRelationIndex* relations) {
    const ScoreTopoBase* relation = nullptr;
    if (relations && relations->find(head, member, relation))
        return relation;
    // As in Compatible: a relation the index does not give leaves no margin.
    if (relations && relations->slack())
        relations->slack()->least = 0;
    return ItemRelationOf(ItemOfEntry(head), head, member);
}

} // namespace

void MatchCombinationTree::placeMembersFirst() {
    const Added& head = mGroup.front();
    RelationSlack* slack = mRelations ? mRelations->slack() : nullptr;
    const size_t count = mGroup.size();
    for (size_t start = 1; start < count;) {
        size_t end = start + 1;
        if (mGroup[start].record) {
            while (end < count && mGroup[end].record && mGroup[end].object == mGroup[start].object)
                ++end;
        }
        const ToleranceVector* vector = nullptr;
        if (end - start > 1 && head.record) {
            const Added& first = mGroup[start];
            if (head.position >= 0 && first.position >= 0) {
                const ObjectRelationCopy* relation = mRelations->relationAt(
                    static_cast<size_t>(head.position), static_cast<size_t>(first.position));
                vector = relation ? &relation->vector : nullptr;
            } else if (head.entry && first.entry) {
                const ScoreTopoBase* relation =
                    RelationToMember(head.entry, first.entry, mRelations);
                vector = relation ? &relation->vector() : nullptr;
            }
        }
        if (vector) {
            // At the place, those of the object's own size first: a hole drawn twice lies in
            // its chamfer circle's bucket, and a chain that took the copy for the chamfer
            // would move the group's centre off the other items'.
            const DnDbExtents own =
                mGroup[start].object ? mGroup[start].object->entityBox() : DnDbExtents();
            const DnGeVector3d size = own.maxPoint() - own.minPoint();
            auto ownSize = [&](const SCalExtents& box) {
                const double dw = std::fabs(box.mWidth - size.x),
                             dh = std::fabs(box.mHeight - size.y);
                if (slack)
                    slack->note(std::max(dw, dh), kSameSizeBound);
                return !mGroup[start].object || (dw < kSameSizeBound && dh < kSameSizeBound);
            };
            mOff.clear();
            mOther.clear();
            size_t first = start;
            for (size_t k = start; k < end; ++k) {
                if (!ItemRelationPlacesAt(head.centre, mGroup[k].centre, *vector, slack))
                    mOff.push_back(mGroup[k]);
                else
                    (ownSize(mGroup[k].record->box) ? mGroup[first++] : mOther.emplace_back()) =
                        mGroup[k];
            }
            mOther.insert(mOther.end(), mOff.begin(), mOff.end());
            std::copy(mOther.begin(), mOther.end(), mGroup.begin() + static_cast<ptrdiff_t>(first));
        }
        start = end;
    }
}

bool MatchCombinationTree::addGroup(const MatchGroup& group) {
    if (!add(group.head()))
        return false;
    // Most groups hold one member of each object: they go in as they are.
    const MemberList& members = group.members();
    bool runs = false;
    const MatchEntry* previous = nullptr;
    for (const MatchEntry* member : members) {
        runs = member && previous && member->objectRule() == previous->objectRule();
        if (runs)
            break;
        previous = member;
    }
    if (!runs) {
        for (MatchEntry* member : members) {
            if (!add(member))
                return false;
        }
        return true;
    }
    mGroup.clear();
    mGroup.push_back(mEntries.front());
    for (MatchEntry* member : group.members())
        mGroup.push_back(added(member));
    placeMembersFirst();
    for (size_t k = 1; k < mGroup.size(); ++k) {
        if (!add(mGroup[k]))
            return false;
    }
    return true;
}

void MatchCombinationTree::splitHeld(const MatchEntity& head, size_t position,
                                     const std::vector<HeldMember>& members, SettledChains& chains,
                                     uint64_t order) {
    add(added(&head, position));
    mGroup.clear();
    mGroup.push_back(mEntries.front());
    for (const HeldMember& member : members)
        mGroup.push_back(added(member.first, member.second));
    placeMembersFirst();
    for (size_t k = 1; k < mGroup.size(); ++k)
        add(mGroup[k]);
    // A chain's leaf heads it, the entries above it upwards are its members; entries go
    // by the order they were added in.
    auto offer = [&](const MatchCombinationNode* leaf) {
        mChainHandles.clear();
        for (const MatchCombinationNode* up = leaf->mParent; up; up = up->mParent)
            mChainHandles.push_back(mGroup[up->mIndex].handle.value());
        chains.offerChain(mGroup[leaf->mIndex].handle.value(), mChainHandles.data(),
                          mChainHandles.size(), ++order);
    };
    if (mAlongBranches && !mBranchEnds.empty()) {
        for (const MatchCombinationNode* leaf : mBranchEnds)
            offer(leaf);
    } else if (mRoot) {
        std::vector<MatchCombinationNode*> leaves;
        CollectLeaves(mRoot, leaves);
        for (const MatchCombinationNode* leaf : leaves)
            offer(leaf);
    }
    clear();
}

// Inline: splitting an item of a part drawn twice over tests most pairs of a group.
inline bool MatchCombinationTree::compatible(const Added& a, const Added& b) const {
    if (a.object == b.object || a.handle == b.handle || !a.record || !b.record)
        return false;
    if (a.position < 0 || b.position < 0)
        return Compatible(a.entry, b.entry, mRelations);
    const ObjectRelationIndex::Relation* relation =
        mRelations->relationAt(static_cast<size_t>(a.position), static_cast<size_t>(b.position));
    return relation && ItemRelationHoldsAt(a.centre, b.centre, relation->vector, relation->code,
                                           mRelations->precision(), mRelations->slack());
}

namespace {

// How the entries of two clusters stand in their relations, for entries of objects in
// position order and of two handles (ClusterPairs): the test's answer for every such pair
// follows from the two clusters' origins alone.
constexpr uint8_t kPairsTested = 0;  // it does not: each pair is tested
constexpr uint8_t kPairsRefused = 1; // no pair stands in its relation
// A pair stands in its relation unless its objects lie level with each other on an axis
// of the bits above (1 << (2 + axis)).
constexpr uint8_t kPairsDecided = 2;

// What the pairs of an entry of a cluster at origin `from` and a later one of a cluster
// at `to` give, in a regular item. Such a pair's centres differ by its relation's vector
// and the clusters' shift, to within kMaxSlip (the relation's offset from its objects'
// centre difference, two origins' join and the roundings): where the shift on an axis
// stays inside the margins of every code, no pair's term changes there; where it takes a
// level axis past 0.0001 but leaves every signed one on its side, exactly the level pairs
// lose their term; anything nearer a boundary is tested.
uint8_t ClusterPairs(const DnGePoint3d& from, const DnGePoint3d& to, double precision,
                     const ObjectLevelClasses& levels) {
    constexpr double kMaxSlip = 2e-7;
    static_assert(ObjectRelationIndex::kTranslationOffset + 2 * ObjectRelationIndex::kOriginJoin <
                      kMaxSlip,
                  "a regular item's relations are centre translations");
    constexpr double kDecides = kTopologyLevelBound;
    constexpr double kLevelReach = ObjectRelationIndex::kLevelSafe + kMaxSlip;
    const double shift[3] = {from.x - to.x, from.y - to.y, from.z - to.z};
    uint8_t flips = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = std::fabs(shift[axis]);
        if (!(d + kMaxSlip < precision))
            return d - kMaxSlip > precision ? kPairsRefused : kPairsTested;
        if (d + kLevelReach < kDecides)
            continue;
        if (d - kLevelReach >= kDecides && levels.leastSigned[axis] - d - kMaxSlip > kDecides) {
            flips = static_cast<uint8_t>(flips | (1u << (2 + axis)));
            continue;
        }
        return kPairsTested;
    }
    return static_cast<uint8_t>(kPairsDecided | flips);
}

} // namespace

inline bool MatchCombinationTree::fits(const Added& a, int32_t from, const Added& b,
                                       int32_t to) const {
    const uint8_t pairs =
        from >= 0 && to >= 0
            ? mClusterPairs[static_cast<size_t>(from) * kMaxClusters + static_cast<size_t>(to)]
            : kPairsTested;
    if (pairs == kPairsTested || a.position >= b.position)
        return compatible(a, b);
    if (a.object == b.object || a.handle == b.handle || !a.record || !b.record ||
        pairs == kPairsRefused)
        return false;
    return !((pairs & 4) != 0 && a.level[0] == b.level[0]) &&
           !((pairs & 8) != 0 && a.level[1] == b.level[1]) &&
           !((pairs & 16) != 0 && a.level[2] == b.level[2]);
}

void MatchCombinationTree::clearClusters() {
    for (size_t c = 0; c < mClusterOrigins.size(); ++c)
        mClusterEntries[c].clear();
    mClusterOrigins.clear();
    mClusterLast.clear();
    mLoneEntries.clear();
    mRootCluster = -1;
    mHandles.clear();
    mClustering = false;
}

int32_t MatchCombinationTree::clusterOf(const Added& entry) {
    // Every entry's handle counts, whether it joins a cluster or not.
    const bool seen = !mHandles.add(entry.handle.value());
    DnGePoint3d origin;
    if (!mClustering || seen || !entry.record ||
        !mRelations->originOf(static_cast<size_t>(entry.position), entry.centre, origin))
        return -1;
    // A cluster takes objects in position order only; an entry of an object a cluster
    // already passed tries the next cluster of its origin, or starts one: a paper that
    // draws a part twice over gives each object two entries at one place.
    constexpr double join = ObjectRelationIndex::kOriginJoin;
    for (size_t c = 0; c < mClusterOrigins.size(); ++c) {
        const DnGePoint3d& first = mClusterOrigins[c];
        if (mClusterLast[c] < entry.position && std::fabs(origin.x - first.x) <= join &&
            std::fabs(origin.y - first.y) <= join && std::fabs(origin.z - first.z) <= join) {
            mClusterLast[c] = entry.position;
            return static_cast<int32_t>(c);
        }
    }
    if (mClusterOrigins.size() >= kMaxClusters)
        return -1;
    const size_t made = mClusterOrigins.size();
    for (size_t c = 0; c < made; ++c) {
        const DnGePoint3d& other = mClusterOrigins[c];
        mClusterPairs[c * kMaxClusters + made] =
            mLevels ? ClusterPairs(other, origin, mRelations->precision(), *mLevels) : kPairsTested;
        mClusterPairs[made * kMaxClusters + c] =
            mLevels ? ClusterPairs(origin, other, mRelations->precision(), *mLevels) : kPairsTested;
    }
    mClusterOrigins.push_back(origin);
    mClusterLast.push_back(entry.position);
    if (mClusterEntries.size() < mClusterOrigins.size())
        mClusterEntries.resize(mClusterOrigins.size());
    return static_cast<int32_t>(mClusterOrigins.size() - 1);
}

bool MatchCombinationTree::addAlongBranches(const Added& adding, uint32_t index) {
    MatchEntry* entry = adding.entry;
    const int32_t cluster = clusterOf(adding);
    // The walk visits the root, and past a compatible root each branch down to its end
    // or to its first node that is not compatible, whichever comes first.
    const size_t branches = mBranchEnds.size();
    int64_t visits = 1;
    mTaking.clear();
    const bool rootFits = branches > 0 && ((cluster >= 0 && cluster == mRootCluster) ||
                                           fits(mEntries.front(), mRootCluster, adding, cluster));
    if (rootFits) {
        constexpr uint32_t kOpen = UINT32_MAX;
        mBlockedAt.assign(branches, kOpen);
        // `from`: the cluster of entry k, or -1.
        auto block = [&](uint32_t k, int32_t from) {
            if (fits(mEntries[k], from, adding, cluster))
                return;
            for (const MatchCombinationNode* node = mLastOf[k]; node; node = node->mNextSame) {
                uint32_t& at = mBlockedAt[node->mBranch];
                at = std::min(at, node->mDepth);
            }
        };
        // An entry of the adding one's cluster fits it without a test.
        if (cluster < 0) {
            for (uint32_t k = 1; k < index; ++k)
                block(k, -1);
        } else {
            for (uint32_t k : mLoneEntries)
                block(k, -1);
            // The lists keep their storage from tree to tree: only this tree's clusters.
            for (size_t c = 0; c < mClusterOrigins.size(); ++c) {
                if (c != static_cast<size_t>(cluster)) {
                    for (uint32_t k : mClusterEntries[c])
                        block(k, static_cast<int32_t>(c));
                }
            }
        }
        for (uint32_t b = 0; b < branches; ++b) {
            const uint32_t at = mBlockedAt[b];
            visits += at == kOpen ? mBranchEnds[b]->mDepth : at;
            if (at == kOpen)
                mTaking.push_back(b);
        }
    }
    // A walk the budget would cut short is walked, so that it stops where it did.
    if (mBudget && (mBudget->exhausted() || MatchWorkBudget::kUnits - mBudget->used() < visits))
        return false;
    // Storage first: without it the tree is left as it was.
    mMade.clear();
    for (size_t made = 0; made < std::max<size_t>(1, mTaking.size()); ++made) {
        auto* node = makeNode(entry, nullptr);
        if (!node) {
            mNodesMade -= mMade.size(); // the last made
            mMade.clear();
            return false;
        }
        node->mIndex = index;
        mMade.push_back(node);
    }
    if (mBudget)
        mBudget->spend(visits);
    auto hang = [&](MatchCombinationNode* node, MatchCombinationNode* parent, uint32_t branch) {
        node->mDepth = parent->mDepth + 1;
        node->mBranch = branch;
        node->mNextSame = mLastOf.back();
        mLastOf.back() = node;
        hangUnder(parent, node);
    };
    mEntries.push_back(adding);
    if (cluster < 0)
        mLoneEntries.push_back(index);
    else
        mClusterEntries[static_cast<size_t>(cluster)].push_back(index);
    mLastOf.push_back(nullptr);
    if (mTaking.empty()) {
        const auto branch = static_cast<uint32_t>(branches);
        hang(mMade.front(), mRoot, branch);
        mBranchEnds.push_back(mMade.front());
    } else {
        for (size_t t = 0; t < mTaking.size(); ++t) {
            const uint32_t branch = mTaking[t];
            hang(mMade[t], mBranchEnds[branch], branch);
            mBranchEnds[branch] = mMade[t];
        }
    }
    mMade.clear();
    return true;
}

bool MatchCombinationTree::addBreadthFirst(MatchEntry* entry, uint32_t index) {
    bool placed = false;
    // Breadth first.
    std::vector<MatchCombinationNode*>& queue = mQueue;
    queue.assign(1, mRoot);
    for (size_t next = 0; next < queue.size(); ++next) {
        MatchCombinationNode* node = queue[next];
        if (mBudget && !mBudget->spend(1))
            return false;
        uint8_t& known = mCompatible[node->mIndex];
        if (known == 0)
            known = Compatible(node->mEntry, entry, mRelations) ? 1 : 2;
        if (known == 2)
            continue;
        if (!node->mChildren.empty()) {
            for (MatchCombinationNode* child : node->mChildren)
                queue.push_back(child);
            continue;
        }
        auto* leaf = makeNode(entry, node);
        if (!leaf)
            return false;
        leaf->mIndex = index;
        hangUnder(node, leaf);
        placed = true;
    }
    if (!placed) {
        auto* leaf = makeNode(entry, mRoot);
        if (!leaf)
            return false;
        leaf->mIndex = index;
        hangUnder(mRoot, leaf);
    }
    return true;
}

namespace {

// Whether one settled group holds every entity of the chain that ends at `leaf`; the
// members' handles, leaf upwards, are left in `members`. A chain with an entry of no
// entity or no handle is left to the group made of it.
bool ChainSettled(const SettledGroups& settled, const MatchCombinationNode* leaf,
                  std::vector<uint64_t>& members) {
    members.clear();
    bool whole = true;
    for (const MatchCombinationNode* up = leaf->mParent; up; up = up->mParent) {
        const uint64_t handle = up->mEntry ? up->mEntry->handle().value() : 0;
        whole = whole && handle != 0;
        members.push_back(handle);
    }
    return whole && settled.holds(leaf->mEntry->handle().value(), members);
}

// Keeps the larger of the two groups in `largest` (the one there of equals).
void KeepLarger(MatchGroup** largest, MatchGroup* group) {
    if (!*largest || group->size() > (*largest)->size()) {
        delete *largest;
        *largest = group;
    } else {
        delete group;
    }
}

} // namespace

void MatchCombinationTree::emitGroups(MatchGroupList& list, MatchGroup** largest, HandleSet* listed,
                                      const SettledGroups* settled, SettledChains* chains,
                                      bool apart) {
    // The groups listed before a tree apart from them relate to none of its chains.
    const MatchGroupListNode* before = apart ? list.mLast : nullptr;
    // Every entry lies in a chain, and every chain ends in the list, in a group of it that
    // holds it, or in a settled group: each entry's entity is listed once, not once a chain.
    const bool entriesListed = listed && mAlongBranches && !(mBudget && mBudget->exhausted());
    if (mRoot && entriesListed) {
        for (const Added& entry : mEntries)
            listed->add(entry.handle.value());
    }
    if (mRoot) {
        // Along the branches the leaves are the branches' ends, in the order the walk
        // below the root meets them.
        std::vector<MatchCombinationNode*>& leaves = mLeaves;
        leaves.clear();
        if (mAlongBranches && !mBranchEnds.empty())
            leaves.assign(mBranchEnds.begin(), mBranchEnds.end());
        else
            CollectLeaves(mRoot, leaves);
        for (MatchCombinationNode* leaf : leaves) {
            if (!leaf->mEntry)
                continue;
            const bool spent = mBudget && mBudget->exhausted();
            // Most chains lie in a settled group: asked first of the chain's handles, so
            // that no group is made for them.
            const bool askSettled = !spent && listed && settled;
            if (askSettled && ChainSettled(*settled, leaf, mChainHandles)) {
                if (!entriesListed) {
                    listed->add(leaf->mEntry->handle().value());
                    for (const uint64_t handle : mChainHandles)
                        listed->add(handle);
                }
                if (chains)
                    chains->noteChain(leaf->mEntry->handle().value(), mChainHandles.data(),
                                      mChainHandles.size());
                continue;
            }
            auto* group = new MatchGroup(leaf->mEntry);
            if (!group)
                break;
            size_t depth = 0;
            for (const MatchCombinationNode* up = leaf->mParent; up; up = up->mParent)
                ++depth;
            group->members().reserve(depth);
            for (MatchCombinationNode* up = leaf->mParent; up; up = up->mParent)
                group->addMember(up->mEntry);
            group->removeDuplicateMembers();
            // Every chain of the tree is consistent, also of one cut short.
            if (!spent && list.addUnlessSubsumed(group, mBudget, chains, before)) {
                if (listed && !entriesListed)
                    listed->addGroup(*group);
                continue;
            }
            if (largest && mBudget && mBudget->exhausted())
                KeepLarger(largest, group);
            else
                delete group;
        }
    }
    clear();
}

void MatchCombinationTree::reset(MatchWorkBudget* budget, ObjectRelationIndex* relations) {
    clear();
    mBudget = budget;
    mRelations = relations;
}

void MatchCombinationTree::clear() {
    mNodesMade = 0;
    // The sanitizer build gives the blocks back, so that a stale pointer into a cleared
    // tree is reported.
    if (!BlockPool::kReuseBlocks)
        releaseBlocks();
    mRoot = nullptr;
    mRootLast = nullptr;
    mLevels = nullptr;
    mAdded = 0;
    mEntries.clear();
    mLastOf.clear();
    mBranchEnds.clear();
    mAlongBranches = true;
}

// ---- handle bits ----

namespace {

uint32_t HandleBit(const DnDbHandle& handle) {
    return static_cast<uint32_t>((handle.value() * 0x9E3779B97F4A7C15ull) >> 56);
}

void SetBit(std::array<uint64_t, MatchHandleBits::kWords>& words, uint32_t bit) {
    words[bit / 64] |= uint64_t(1) << (bit % 64);
}

} // namespace

MatchHandleBits MatchHandleBits::of(const MatchGroup* group) {
    MatchHandleBits bits;
    if (!group)
        return bits;
    if (group->head()) {
        bits.headBit = HandleBit(group->head()->handle());
        bits.hasHead = true;
        SetBit(bits.all, bits.headBit);
    }
    for (const MatchEntry* member : group->members()) {
        if (member)
            SetBit(bits.all, HandleBit(member->handle()));
    }
    bits.size = group->size();
    return bits;
}

// ---- MatchGroupList ----

MatchGroupListNode::~MatchGroupListNode() {
    delete mGroup;
}

bool MatchGroupList::append(MatchGroup* group) {
    if (!group)
        return true;
    auto* node = new MatchGroupListNode();
    if (!node)
        return false;
    link(node, group, MatchHandleBits::of(group));
    return true;
}

void MatchGroupList::link(MatchGroupListNode* node, MatchGroup* group,
                          const MatchHandleBits& bits) {
    node->mGroup = group;
    node->mBits = bits;
    node->mPrev = mLast;
    if (mLast)
        mLast->mNext = node;
    else
        mFirst = node;
    mLast = node;
    ++mCount;
}

void MatchGroupList::remove(MatchGroupListNode* node) {
    if (node->mPrev)
        node->mPrev->mNext = node->mNext;
    else
        mFirst = node->mNext;
    if (node->mNext)
        node->mNext->mPrev = node->mPrev;
    else
        mLast = node->mPrev;
    --mCount;
    delete node;
}

MatchGroup* MatchGroupList::popBack() {
    if (!mLast)
        return nullptr;
    MatchGroup* group = mLast->mGroup;
    mLast->mGroup = nullptr;
    remove(mLast);
    return group;
}

void MatchGroupList::clear() {
    while (mLast)
        remove(mLast);
}

bool MatchGroupList::containsHandleOf(const MatchEntry* entry) const {
    if (!entry)
        return false;
    for (const MatchGroupListNode* node = mFirst; node; node = node->mNext) {
        if (node->mGroup && node->mGroup->containsHandle(entry->handle()))
            return true;
    }
    return false;
}

bool MatchGroupList::addUnlessSubsumed(MatchGroup* group) {
    return addUnlessSubsumed(group, nullptr);
}

namespace {

// A comparison of two groups costs one unit per member of the larger.
int64_t CompareCost(const MatchGroup* a, const MatchGroup* b) {
    const int sa = a ? a->size() : 0;
    const int sb = b ? b->size() : 0;
    return 1 + (sa > sb ? sa : sb);
}

} // namespace

bool MatchGroupList::addUnlessSubsumed(MatchGroup* group, MatchWorkBudget* budget,
                                       SettledChains* chains, const MatchGroupListNode* after) {
    if (!group)
        return true;
    if (group->hasNoHead())
        return false;
    MatchGroupListNode* ends = nullptr; // the listed group the walk ends at
    int endsWith = -1;
    const MatchHandleBits bits = MatchHandleBits::of(group);
    for (MatchGroupListNode* node = after ? after->mNext : mFirst; node; node = node->mNext) {
        // A spent budget refuses the group: it was not checked against the list.
        const bool may = MatchHandleBits::mayRelate(node->mBits, bits);
        if (budget && !budget->spend(may ? CompareCost(node->mGroup, group) : 1))
            return false;
        const int relation = may && node->mGroup ? node->mGroup->compare(group) : -1;
        if (relation != -1) {
            ends = node;
            endsWith = relation;
            break;
        }
    }
    // A settled chain listed before that group, lying in this one, ends the walk there
    // instead. Without a group met the group is appended either way; which chain it puts
    // out is worked out when a later walk needs it.
    int chain = -1;
    if (chains && ends && !chains->idle()) {
        int relation = -1;
        chain = chains->firstBefore(*group, ends->mOrder, relation);
        if (chain >= 0) {
            if (relation == 0 || relation == 1)
                return false;
            ends = nullptr;
        }
    }
    if (ends && (endsWith == 0 || endsWith == 1))
        return false;
    // The node first: without one the list stays as it was, and keeps its entities.
    auto* node = new MatchGroupListNode();
    if (!node)
        return false;
    if (ends)
        remove(ends);
    if (chain >= 0)
        chains->drop(chain);
    link(node, group, bits);
    if (chains) {
        node->mOrder = chains->nextOrder();
        if (!ends && chain < 0 && !chains->idle())
            chains->noteAppended(node);
    }
    return true;
}

void MatchGroupList::resolve(MatchRun& run, MatchWorkBudget* budget, ObjectRelationIndex* relations,
                             const SettledGroups* settled) {
    cleanMembers();
    splitConflicts(run, budget, relations, settled);
    removeSubsumed(run, budget);
}

void MatchGroupList::cleanMembers() {
    for (MatchGroupListNode* node = mFirst; node;) {
        MatchGroupListNode* next = node->mNext;
        if (!node->mGroup) {
            remove(node);
        } else {
            node->mGroup->removeDuplicateMembers();
            node->mBits = MatchHandleBits::of(node->mGroup);
        }
        node = next;
    }
}

namespace {

// The groups of a list, taken from its back.
class ListedGroups : public MatchGroupSource {
public:
    explicit ListedGroups(MatchGroupList& list) : mList(list) {}
    ~ListedGroups() override { delete mGroup; }
    bool previous() override {
        delete mGroup;
        mGroup = mList.popBack();
        return mGroup != nullptr;
    }
    const MatchEntity* headRecord() const override {
        return mGroup && mGroup->head() ? &mGroup->head()->record() : nullptr;
    }
    bool seek() override { return mGroup != nullptr; }
    const MatchGroup* take(bool& failed) override {
        failed = false;
        return mGroup;
    }

private:
    MatchGroupList& mList;
    MatchGroup* mGroup = nullptr;
};

} // namespace

bool MatchGroupList::resolveFrom(MatchGroupSource& source, MatchRun& run, MatchWorkBudget* budget,
                                 ObjectRelationIndex* relations, const SettledGroups* settled) {
    clear();
    const bool made = splitFrom(source, run, budget, relations, settled);
    removeSubsumed(run, budget);
    return made;
}

void MatchGroupList::splitConflicts(MatchRun& run, MatchWorkBudget* budget,
                                    ObjectRelationIndex* relations, const SettledGroups* settled) {
    MatchGroupList groups;
    // The nodes move as they are.
    groups.mFirst = mFirst;
    groups.mLast = mLast;
    groups.mCount = mCount;
    mFirst = mLast = nullptr;
    mCount = 0;
    ListedGroups source(groups);
    splitFrom(source, run, budget, relations, settled);
}

bool MatchGroupList::splitFrom(MatchGroupSource& source, MatchRun& run, MatchWorkBudget* budget,
                               ObjectRelationIndex* relations, const SettledGroups* settled) {
    MatchScratch& scratch = run.scratch;
    MatchGroupList split;
    // The entities of groups a settled group holds: not split, but taken as if they were.
    HandleSet taken(scratch.spareSlots, scratch.spareUsed);
    // The entities of the split list's groups, looked up instead of walking the list: a
    // group it drops lies in the one that replaces it, so they only ever grow.
    HandleSet inSplit(scratch.listedSlots, scratch.listedUsed);
    // Once the budget is spent: the largest group found that the split list lacks.
    MatchGroup* largest = nullptr;
    // The run's tree, so that its lists are not grown afresh for each object.
    if (scratch.tree)
        scratch.tree->reset(budget, relations);
    else
        scratch.tree.emplace(budget, relations);
    MatchCombinationTree& tree = *scratch.tree;
    // The settled chains the plain split list would hold among its groups.
    SettledChains chains(split, &source, scratch.chainNotes);
    bool made = true;
    while (source.previous()) {
        const MatchEntity* head = source.headRecord();
        const bool listed =
            head && !head->handle.isNull() && inSplit.contains(head->handle.value());
        // Dropped unsplit, and not charged: the budget bounds the work done, and a head
        // dropped here costs a look-up.
        if (listed || (head && taken.contains(head->handle.value())))
            continue;
        if (!source.seek())
            continue;
        // A group that holds no entity of the split list relates to none of its groups
        // (MatchGroup::compare): it costs a look-up, not a walk of the list, and its chains
        // are compared with each other only. A large paper has tens of thousands of such;
        // a short list is walked, as asking costs more.
        const bool apart = split.count() > kFewGroups && source.apartFrom(inSplit);
        if (budget && !budget->spend(apart ? 1 : 1 + split.count()))
            break;
        uint32_t held = 0;
        if (settled && source.heldBy(*settled, taken, held)) {
            chains.noteHeld(held);
            continue;
        }
        bool failed = false;
        const MatchGroup* group = source.take(failed);
        if (failed) {
            made = false;
            break;
        }
        if (!group)
            continue;
        tree.addGroup(*group);
        tree.emitGroups(split, &largest, &inSplit, settled, settled ? &chains : nullptr, apart);
        if (budget && budget->exhausted())
            break;
    }
    // Back in reverse order of the split list; the nodes move as they are.
    while (MatchGroupListNode* node = split.mLast) {
        split.mLast = node->mPrev;
        if (split.mLast)
            split.mLast->mNext = nullptr;
        else
            split.mFirst = nullptr;
        --split.mCount;
        node->mPrev = mLast;
        node->mNext = nullptr;
        if (mLast)
            mLast->mNext = node;
        else
            mFirst = node;
        mLast = node;
        ++mCount;
    }
    if (largest) {
        bool found = false;
        for (const MatchGroupListNode* node = mFirst; node && !found; node = node->mNext)
            found = node->mGroup && node->mGroup->size() >= largest->size();
        if (found || !append(largest))
            delete largest;
    }
    return made;
}

void MatchGroupList::sortBySize() {
    // A stable sort of the nodes, larger groups first: the order the swaps of neighbours
    // this replaced gave, without their quadratic cost.
    if (mCount < 2)
        return;
    std::vector<MatchGroupListNode*> nodes;
    nodes.reserve(static_cast<size_t>(mCount));
    for (MatchGroupListNode* node = mFirst; node; node = node->mNext)
        nodes.push_back(node);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const MatchGroupListNode* a, const MatchGroupListNode* b) {
                         return a->mGroup->size() > b->mGroup->size();
                     });
    MatchGroupListNode* prev = nullptr;
    for (MatchGroupListNode* node : nodes) {
        node->mPrev = prev;
        if (prev)
            prev->mNext = node;
        prev = node;
    }
    prev->mNext = nullptr;
    mFirst = nodes.front();
    mLast = prev;
}

void MatchGroupList::removeSubsumed(MatchRun& run, MatchWorkBudget* budget) {
    for (MatchGroupListNode* node = mFirst; node;) {
        MatchGroupListNode* next = node->mNext;
        if (!node->mGroup || node->mGroup->hasNoHead())
            remove(node);
        node = next;
    }
    sortBySize();
    // Only the groups that share an entity with another are compared, in list order: a
    // group apart from the others is neither dropped nor grows, so it stays where it is.
    MatchScratch& scratch = run.scratch;
    std::vector<MatchGroupListNode*>& nodes = scratch.sharingNodes;
    std::vector<MatchGroup*>& groups = scratch.sharingGroups;
    nodes.clear();
    groups.clear();
    for (MatchGroupListNode* node = mFirst; node; node = node->mNext) {
        nodes.push_back(node);
        groups.push_back(node->mGroup);
    }
    MarkSharing(groups, scratch);
    size_t kept = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (scratch.sharing[i])
            nodes[kept++] = nodes[i];
    }
    nodes.resize(kept);
    SortedHandles ps;
    SortedHandles rs;
    for (size_t i = 0; i < nodes.size(); ++i) {
        MatchGroupListNode* p = nodes[i];
        if (!p)
            continue;
        ps.reset(p->mGroup);
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            MatchGroupListNode* r = nodes[j];
            if (!r)
                continue;
            const bool may = MatchHandleBits::mayRelate(p->mBits, r->mBits);
            if (budget && !budget->spend(may ? CompareCost(p->mGroup, r->mGroup) : 1)) {
                // The groups before p are resolved; p is the largest of the rest
                // and stays as the best found so far.
                while (p->mNext)
                    remove(p->mNext);
                return;
            }
            if (may)
                rs.reset(r->mGroup);
            const int relation = may ? CompareSorted(*p->mGroup, ps, r->mGroup, rs) : -1;
            if (relation == 2) {
                p->mGroup->assign(*r->mGroup);
                p->mBits = MatchHandleBits::of(p->mGroup);
                ps.reset(p->mGroup);
            }
            if (relation != -1) {
                remove(r);
                nodes[j] = nullptr;
            }
        }
    }
}

// ---- MatchCandidateList ----

MatchCandidateList::~MatchCandidateList() {
    deleteAll();
}

void MatchCandidateList::append(MatchGroup* group) {
    if (group)
        mGroups.push_back(group);
}

MatchGroup* MatchCandidateList::at(int index) const {
    return index >= 0 && index < count() ? mGroups[static_cast<size_t>(index)] : nullptr;
}

void MatchCandidateList::setAt(int index, MatchGroup* group) {
    if (index >= 0 && index < count())
        mGroups[static_cast<size_t>(index)] = group;
}

void MatchCandidateList::removeAt(int index) {
    if (index >= 0 && index < count())
        mGroups.erase(mGroups.begin() + index);
}

void MatchCandidateList::deleteAll() {
    for (MatchGroup* group : mGroups)
        delete group;
    mGroups.clear();
}

MatchCandidateList* MatchCandidateList::clone() const {
    auto* copy = new MatchCandidateList();
    for (const MatchGroup* group : mGroups) {
        MatchGroup* twin = group ? group->clone() : nullptr;
        if (group && !twin) {
            delete copy;
            return nullptr;
        }
        copy->mGroups.push_back(twin);
    }
    return copy;
}

void MatchCandidateList::sortBySize() {
    auto larger = [](const MatchGroup* a, const MatchGroup* b) {
        return (a ? a->size() : 0) > (b ? b->size() : 0);
    };
    std::stable_sort(mGroups.begin(), mGroups.end(), larger);
}

void MatchCandidateList::removeSubsumed(MatchRun& run) {
    sortBySize();
    MatchScratch& scratch = run.scratch;
    std::vector<MatchHandleBits>& bits = scratch.bits;
    bits.clear();
    for (const MatchGroup* group : mGroups)
        bits.push_back(MatchHandleBits::of(group));
    // Only the groups that share an entity with another are compared (MarkSharing).
    std::vector<uint32_t>& sharing = scratch.sharingAt;
    sharing.clear();
    MarkSharing(mGroups, scratch);
    for (size_t i = 0; i < mGroups.size(); ++i) {
        if (scratch.sharing[i])
            sharing.push_back(static_cast<uint32_t>(i));
    }
    // A group dropped is marked and the list closed up once at the end: an item of
    // repeated features drops thousands.
    std::vector<char>& dropped = scratch.dropped;
    dropped.assign(mGroups.size(), 0);
    SortedHandles ps;
    SortedHandles qs;
    for (size_t a = 0; a < sharing.size(); ++a) {
        const size_t i = sharing[a];
        MatchGroup* p = mGroups[i];
        if (!p || dropped[i])
            continue;
        ps.reset(p);
        for (size_t b = a + 1; b < sharing.size(); ++b) {
            const size_t j = sharing[b];
            if (dropped[j] || !MatchHandleBits::mayRelate(bits[i], bits[j]))
                continue;
            MatchGroup* q = mGroups[j];
            qs.reset(q);
            const int relation = CompareSorted(*p, ps, q, qs);
            if (relation == -1)
                continue;
            if (relation == 2) {
                p->assign(*q);
                bits[i] = MatchHandleBits::of(p);
                ps.reset(p);
            }
            dropped[j] = 1;
            delete q;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < mGroups.size(); ++i) {
        if (!dropped[i])
            mGroups[kept++] = mGroups[i];
    }
    mGroups.resize(kept);
}
