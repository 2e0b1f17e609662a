// Matching of one score item against an exam paper: its buckets, its candidate
// groups, the re-matching of included-object and centre-line items, and the
// manual choice.
#include <algorithm>
#include <new>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/ScoreUtils.h"
#include "rules/DbHelp.h"
#include "rules/ExtentBuckets.h"
#include "rules/GroupChoice.h"
#include "rules/ItemGrouping.h"
#include "rules/ItemShapes.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/SettledChains.h"
#include "rules/SettledGroups.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

int SlotCount(const std::vector<VkScoreObjectRule*>& objects) {
    return static_cast<int>(objects.size());
}

// Files every object with a valid box into the bucket `find` picks for it, or a new one.
bool FileObjects(const std::vector<VkScoreObjectRule*>& objects, ExtentBucketArray& buckets,
                 ExtentBucket* (ExtentBucketArray::*find)(const DnDbExtents&) const) {
    for (VkScoreObjectRule* object : objects) {
        if (!object)
            continue;
        const DnDbExtents extents = object->entityExtents();
        const SCalExtents box(extents);
        if (!box.isValid())
            continue;
        if (ExtentBucket* bucket = (buckets.*find)(extents)) {
            bucket->rules.push_back(object);
            continue;
        }
        auto* bucket = new (std::nothrow) ExtentBucket();
        if (!bucket)
            return false;
        bucket->box = box;
        bucket->rules.push_back(object);
        buckets.append(bucket);
    }
    return true;
}

// The groups of one object's candidates, from its last candidate back, each made when
// splitting takes it: most candidates of an item of many equal objects lie in a group
// split before them, and seeking their members would be wasted.
class ObjectGroups : public MatchGroupSource {
public:
    ObjectGroups(VkScoreObjectRule* object, int index, bool single, ItemGrouping& grouping,
                 ObjectRelationIndex& relations)
        : mObject(object), mIndex(index), mSingle(single), mGrouping(grouping),
          mRelations(relations), mNext(object->candidateCount()),
          mHeld(grouping.run.scratch.heldHeads) {
        mHeld.clear();
    }

    bool previous() override {
        while (mNext > 0) {
            --mNext;
            // A copy of an earlier entity: that one stands for it unless the object takes
            // copies. A missing entry relates to nothing.
            mRecord = mObject->candidateRecord(mNext);
            mHead = mNext;
            if (!mRecord)
                continue;
            if (!mRecord->drawnHere ||
                mGrouping.windows.takesCopiesAt(static_cast<size_t>(mIndex), *mRecord) ||
                headsItsPlace())
                return true;
        }
        mRecord = nullptr;
        return false;
    }
    const MatchEntity* headRecord() const override { return mRecord; }
    bool seek() override {
        const std::vector<CandidateWindows::Member>& found = mGrouping.windows.members(*mRecord);
        if (found.empty() && !mSingle)
            return false;
        clean(found, *mRecord, mKept);
        return true;
    }
    bool heldBy(const SettledGroups& settled, HandleSet& taken, uint32_t& held) override {
        // An entity without a handle lies in no settled group.
        const uint64_t head = mRecord->handle.value();
        if (head == 0)
            return false;
        // Sized first, as a push would have the windows' tables read again for each member.
        std::vector<uint64_t>& handles = mHandles;
        handles.resize(mKept.size());
        for (size_t i = 0; i < mKept.size(); ++i) {
            const uint64_t handle = mGrouping.windows.recordOf(mKept[i])->handle.value();
            if (handle == 0)
                return false;
            handles[i] = handle;
        }
        if (!settled.holds(head, handles))
            return false;
        taken.add(head);
        for (const uint64_t handle : handles)
            taken.add(handle);
        // Split only if a walk of the split list needs its chains: its members are sought
        // again then.
        held = static_cast<uint32_t>(mHeld.size());
        mHeld.push_back(mRecord);
        return true;
    }
    bool apartFrom(const HandleSet& listed) const override {
        if (listed.contains(mRecord->handle.value()))
            return false;
        for (const CandidateWindows::Member& member : mKept) {
            if (listed.contains(mGrouping.windows.recordOf(member)->handle.value()))
                return false;
        }
        return true;
    }
    void heldChains(uint32_t held, SettledChains& chains, uint64_t order) override {
        const MatchEntity* head = mHeld[held];
        clean(mGrouping.windows.members(*head), *head, mHeldMembers);
        mHeldRecords.clear();
        for (const CandidateWindows::Member& member : mHeldMembers)
            mHeldRecords.emplace_back(mGrouping.windows.recordOf(member),
                                      mGrouping.windows.positionOf(member));
        if (!mGrouping.heldTree)
            mGrouping.heldTree.emplace(nullptr, &mRelations);
        mGrouping.heldTree->splitHeld(*head, static_cast<size_t>(mIndex), mHeldRecords, chains,
                                      order);
    }
    const MatchGroup* take(bool& failed) override {
        failed = false;
        // One group, filled afresh for each head: splitting only reads it. An entry that
        // cannot be stored is left out, as when it was offered.
        MemberList& members = mGroup.members();
        members.clear();
        for (const CandidateWindows::Member& member : mKept) {
            if (MatchEntry* entry = mGrouping.windows.entryOf(member))
                members.push_back(entry);
        }
        MatchEntry* head = mObject->candidateAt(mHead, mIndex);
        if (!head) {
            failed = true;
            return nullptr;
        }
        mGroup.setHead(head);
        return &mGroup;
    }

private:
    // The members MatchGroup::removeDuplicateMembers keeps of those found for the head: a
    // second entity of the head's handle goes, with the later members of its object.
    void clean(const std::vector<CandidateWindows::Member>& found, const MatchEntity& record,
               std::vector<CandidateWindows::Member>& kept) const {
        kept.clear();
        const uint64_t head = record.handle.value();
        for (size_t i = 0; i < found.size();) {
            if (mGrouping.windows.recordOf(found[i])->handle.value() != head) {
                kept.push_back(found[i++]);
                continue;
            }
            const uint32_t object = found[i].first;
            while (i < found.size() && found[i].first == object)
                ++i;
        }
    }
    // Whether the entity met, one of several drawn at a place, heads a group: the first
    // there heads where the walk meets its last copy, as the copy would head there if it
    // were a choice of its own (a group split before the first's own turn may hold the
    // first and pass it over then), and the others not. Apart from the walk, which meets
    // few such entities.
    [[gnu::noinline]] bool headsItsPlace() {
        const uint64_t first = mRecord->drawnHere->front().value();
        if (!mHeaded.insert(first).second)
            return false;
        if (!mRecord->repeat)
            return true;
        mRecord = firstAt(first);
        return mRecord != nullptr;
    }
    // The record of the first entity at a place, and its position.
    const MatchEntity* firstAt(uint64_t handle) {
        if (!mFirsts)
            mFirsts = &mGrouping.firstsOf(*mObject);
        auto at = mFirsts->find(handle);
        if (at == mFirsts->end())
            return nullptr;
        mHead = at->second;
        return mObject->candidateRecord(mHead);
    }

    VkScoreObjectRule* mObject;
    int mIndex;
    bool mSingle; // the item's only object: a head alone is a group
    ItemGrouping& mGrouping;
    ObjectRelationIndex& mRelations;
    size_t mNext;
    size_t mHead = 0; // the position of the head taken
    const MatchEntity* mRecord = nullptr;
    // The first entities at places of copies already taken as heads, and where they lie.
    std::unordered_set<uint64_t> mHeaded;
    const std::unordered_map<uint64_t, size_t>* mFirsts = nullptr;
    std::vector<CandidateWindows::Member> mKept; // the members of the group found
    MatchGroup mGroup;                           // the group taken
    std::vector<uint64_t> mHandles;              // theirs, for the settled groups
    // The heads of the held groups, and the members of the one being split.
    std::vector<const MatchEntity*>& mHeld;
    std::vector<CandidateWindows::Member> mHeldMembers;
    // A held group being split.
    std::vector<MatchCombinationTree::HeldMember> mHeldRecords;
};

} // namespace

bool VkScoreRule::fillBuckets(ExtentBucketArray& buckets) {
    if (!mGraphic)
        return true;
    return FileObjects(objectRules(), buckets, &ExtentBucketArray::findSameSize);
}

bool VkScoreRule::fillIncludedBuckets(ExtentBucketArray& buckets) {
    if (mItemType != ItemType_Included)
        return false;
    return FileObjects(objectRules(), buckets, &ExtentBucketArray::findNearSize);
}

bool VkScoreRule::fillAxisBuckets(XOrYBucketArray& buckets) {
    if (mItemType != ItemType_CentreLine)
        return false;
    for (VkScoreObjectRule* object : objectRules()) {
        if (!object || !SCalExtents(object->entityExtents()).isValid())
            continue;
        if (XOrYBucket* bucket =
                buckets.find(object->centreLineOffset(), object->isCentreLineHorizontal())) {
            bucket->rules.push_back(object);
            continue;
        }
        auto* bucket = new (std::nothrow) XOrYBucket();
        if (!bucket)
            return false;
        bucket->horizontal = object->isCentreLineHorizontal();
        bucket->offset = object->centreLineOffset();
        bucket->rules.push_back(object);
        buckets.append(bucket);
    }
    return true;
}

bool VkScoreRule::matchTopology(MatchRun& run) {
    if (!mGraphic)
        return true;
    freeCandidates();
    ItemShapes* shapes = run.shareShapes ? &run.shapes : nullptr;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    ObjectRelationIndex relations(this);
    ItemShapeKey key;
    const bool shaped = shapes && ItemShapes::keyOf(*this, relations, key);
    // The earlier item of this shape it may take groups from; without one, this item's
    // groups may be kept for the later ones.
    const std::shared_ptr<const ItemShapeGroups> earlier = shaped ? shapes->find(key) : nullptr;
    if (earlier && earlier->before == mBudget && takeGroups(earlier, relations, run))
        return true;
    const bool firstOfShape = shaped && !earlier;
    const MatchWorkBudget before = mBudget;
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    ItemGrouping grouping(objects, relations, relations.precision(), run);
    // A grouping the later items of its shape may take notes how near each of its tests
    // came to the precision, and looks as much further for members as their relations may
    // lie apart from its own: parts of one size drawn at other places, whose relations are
    // centre translations rounded otherwise. Others share it by equal relations only.
    RelationSlack slack;
    const bool nearShared = firstOfShape && relations.translations();
    if (nearShared) {
        relations.noteSlack(&slack);
        grouping.windows.noteSlack(&slack, ItemShapes::kNearRelations);
    }
    for (int i = 0; i < SlotCount(objects); ++i) {
        VkScoreObjectRule* object = objects[static_cast<size_t>(i)];
        if (object && object->kind() == ObjectKind_SysVar) {
            freeCandidates();
            return false;
        }
        if (!combineObjectCandidates(object, i, relations, grouping))
            return false;
    }
    removeSubsumedGroups(relations, run);
    // An item that spent its budget is grouped again by each item of its shape, so
    // that each one's log line stays.
    ItemShapeGroups shape;
    const bool kept =
        firstOfShape && !mBudget.exhausted() && ItemShapes::takeGroups(*this, *mCandidates, shape);
    distributeCandidates(run);
    if (kept && ItemShapes::takeKept(*this, shape)) {
        if (!ItemShapes::placingOf(*this, relations.objectsBox(), shape.placing))
            shape.placing.clear();
        shape.before = before;
        shape.after = mBudget;
        shape.vectors = *key.vectors;
        // What rounding may take from a margin, many times over.
        shape.near = nearShared ? slack.least - 1e-12 * (1.0 + relations.precision()) : 0.0;
        shapes->keep(key, shape);
    }
    return true;
}

bool VkScoreRule::takeGroups(const std::shared_ptr<const ItemShapeGroups>& shape,
                             const ObjectRelationIndex& relations, MatchRun& run) {
    const ItemShapeGroups& earlier = *shape;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    // Groups over the same exam entities lie where the earlier item's lie when this
    // item's objects lie in their box as that item's do.
    std::vector<uint64_t>& placing = run.scratch.placing;
    const bool samePlaces = !earlier.placing.empty() &&
                            ItemShapes::placingOf(*this, relations.objectsBox(), placing) &&
                            placing == earlier.placing;
    // Most of an item's groups are dropped between items: their entries are made only
    // for those that stay.
    if (run.leavePending && samePlaces && takePendingGroups(shape))
        return true;
    // Each object's kept candidates first, the earlier item's object's at the same
    // positions: what keeping the candidates of these groups would keep. Nothing changes
    // until every entry is stored.
    std::vector<std::vector<MatchEntry*>>& lists = run.scratch.perSlot;
    if (lists.size() < n)
        lists.resize(n);
    auto dropLists = [&] {
        for (size_t slot = 0; slot < n; ++slot) {
            for (MatchEntry* entry : lists[slot])
                delete entry;
            lists[slot].clear();
        }
    };
    bool made = earlier.kept.count() == n;
    for (size_t slot = 0; made && slot < n; ++slot) {
        const std::span<const uint32_t> kept = earlier.kept[slot];
        VkScoreObjectRule* object = objects[slot];
        made = object ? object->makeListed(kept.data(), kept.size(), static_cast<int32_t>(slot),
                                           lists[slot])
                      : kept.empty();
    }
    mCandidates = made ? new (std::nothrow) MatchCandidateList() : nullptr;
    if (!mCandidates) {
        dropLists();
        return false;
    }
    auto entryAt = [&](const ShapeEntry& at) -> MatchEntry* {
        return at.slot < n && at.place < lists[at.slot].size() ? lists[at.slot][at.place] : nullptr;
    };
    for (size_t g = 0; g < earlier.groups.count(); ++g) {
        const std::span<const ShapeEntry> entries = earlier.groups[g];
        MatchEntry* head = entries.empty() ? nullptr : entryAt(entries.front());
        auto* group = head ? new MatchGroup(head) : nullptr;
        if (!group) {
            // No storage: the item groups on its own.
            freeCandidates();
            dropLists();
            return false;
        }
        mCandidates->append(group);
        group->members().reserve(entries.size() - 1);
        for (const ShapeEntry& at : entries.subspan(1)) {
            MatchEntry* member = entryAt(at);
            if (!member) {
                freeCandidates();
                dropLists();
                return false;
            }
            group->addMember(member);
        }
        if (samePlaces && g < earlier.places.size())
            group->setPlace(earlier.places[g].first, earlier.places[g].second);
        else
            group->computeCentre(&mDrawingRule, relations.objectsBox());
    }
    for (size_t slot = 0; slot < n; ++slot) {
        if (objects[slot])
            objects[slot]->takeListed(lists[slot]);
        lists[slot].clear();
    }
    mBudget = earlier.after;
    return true;
}

bool VkScoreRule::combineObjectCandidates(VkScoreObjectRule* object, int index,
                                          ObjectRelationIndex& relations, ItemGrouping& grouping) {
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const int n = SlotCount(objects);
    if (!object || !mCandidates || object->candidateCount() == 0 || index < 0 || index >= n ||
        objects[static_cast<size_t>(index)] != object)
        return true;
    // The relations to the later objects, looked up once for all heads.
    std::vector<std::pair<size_t, const ScoreTopoBase*>>& later = grouping.run.scratch.later;
    later.clear();
    for (int j = index + 1; j < n; ++j) {
        if (const ScoreTopoBase* relation =
                relations.at(static_cast<size_t>(index), static_cast<size_t>(j)))
            later.emplace_back(static_cast<size_t>(j), relation);
    }
    grouping.windows.beginObject(static_cast<size_t>(index), later);
    MatchGroupList groups;
    ObjectGroups source(object, index, n <= 1, grouping, relations);
    if (!groups.resolveFrom(source, grouping.run, &mBudget, &relations, &grouping.settled))
        return false;
    while (MatchGroup* group = groups.popBack()) {
        if (group->hasNoHead()) {
            delete group;
            continue;
        }
        mCandidates->append(group);
        grouping.settled.add(group);
    }
    return true;
}

void VkScoreRule::removeSubsumedGroups(const ObjectRelationIndex& relations, MatchRun& run) {
    mCandidates->removeSubsumed(run);
    // A group's place follows from its entries alone, and most groups grouping makes are
    // dropped above: each kept one is placed once here.
    for (MatchGroup* group : mCandidates->groups()) {
        if (group)
            group->computeCentre(&mDrawingRule, relations.objectsBox());
    }
}

bool VkScoreRule::combineCentreLineCandidates(VkScoreObjectRule* object, int /*index*/) {
    if (!object || !mCandidates)
        return true;
    MatchGroup* first = mCandidates->at(0);
    std::vector<MatchEntry*>& candidates = object->candidates();
    std::vector<MatchEntry*> kept;
    for (MatchEntry* entry : candidates) {
        if (!entry)
            continue;
        const SCalExtents& box = entry->box();
        const bool flat = object->isCentreLineHorizontal() ? IsNearlyEqual(box.mHeight, 0.0)
                                                           : IsNearlyEqual(box.mWidth, 0.0);
        if (!IsSameString(entry->className(), object->className()) || !flat) {
            delete entry;
            continue;
        }
        if (!kept.empty()) {
            delete entry; // one line per object
            continue;
        }
        kept.push_back(entry);
    }
    candidates.swap(kept);
    if (candidates.empty())
        return true;
    const bool made = !first;
    if (made) {
        first = new MatchGroup(candidates.front());
        if (!first)
            return false;
    } else {
        first->addMember(candidates.front());
    }
    first->computeCentre();
    if (made)
        mCandidates->append(first);
    return true;
}

void VkScoreRule::resolveIncludedItem(VkScoreRule* reference, DbExamHelp* exam, MatchRun& run) {
    mReferenceBox = SCalExtents();
    freeCandidates();
    clearObjectCandidates();
    if (!reference || !exam)
        return;
    const SCalExtents matched = reference->matchedBox();
    // A stored range that is no box places nothing.
    if (!matched.isValid() || !mReferencedExtents.isValid())
        return;
    SCalExtents box = mReferencedExtents;
    const DnGePoint3d& c = matched.mCentre;
    box.translate(c.x, c.y, c.z);
    box.normalize();
    mReferenceBox = box;
    ExtentBucketArray buckets;
    if (fillIncludedBuckets(buckets) && exam->scanInBox(buckets, mReferenceBox) &&
        resolveIncludedCandidates(run))
        pruneSmallerGroups(run);
}

void VkScoreRule::resolveCentreLineItem(VkScoreRule* reference, DbExamHelp* exam, MatchRun& run) {
    freeCandidates();
    clearObjectCandidates();
    if (!reference || !exam)
        return;
    const SCalExtents matched = reference->matchedBox();
    if (!matched.isValid())
        return;
    XOrYBucketArray buckets;
    if (fillAxisBuckets(buckets) && exam->scanOnAxes(buckets, matched.mCentre) &&
        resolveCentreLineCandidates(run))
        pruneSmallerGroups(run);
}

bool VkScoreRule::resolveIncludedCandidates(MatchRun& run) {
    if (mItemType != ItemType_Included)
        return false;
    freeCandidates();
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    ObjectRelationIndex relations(this);
    ItemGrouping grouping(objects, relations, relations.precision(), run);
    for (int i = 0; i < SlotCount(objects); ++i) {
        if (!combineObjectCandidates(objects[static_cast<size_t>(i)], i, relations, grouping)) {
            freeCandidates();
            return false;
        }
    }
    removeSubsumedGroups(relations, run);
    distributeCandidates(run);
    return true;
}

bool VkScoreRule::resolveCentreLineCandidates(MatchRun& run) {
    if (mItemType != ItemType_CentreLine)
        return false;
    freeCandidates();
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    for (int i = 0; i < SlotCount(objects); ++i) {
        if (!combineCentreLineCandidates(objects[static_cast<size_t>(i)], i)) {
            freeCandidates();
            return false;
        }
    }
    mCandidates->removeSubsumed(run);
    distributeCandidates(run);
    return true;
}

void VkScoreRule::distributeCandidates(MatchRun& run) {
    mDistributionDeferred = false;
    if (!makePendingEntries(false) || !mCandidates)
        return;
    MatchScratch& scratch = run.scratch;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const std::vector<MatchGroup*>& groups = mCandidates->groups();
    // Every object's entry in each group (MatchGroup::entryForRule: the head, else the
    // first member of the object), read in one pass over the groups rather than in one
    // per object: an item of a hundred objects has thousands of groups.
    std::vector<std::pair<const VkScoreObjectRule*, uint32_t>>& slotOf = scratch.slotOf;
    slotOf.clear();
    for (size_t slot = 0; slot < objects.size(); ++slot) {
        if (objects[slot])
            slotOf.emplace_back(objects[slot], static_cast<uint32_t>(slot));
    }
    std::stable_sort(slotOf.begin(), slotOf.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Per slot the first slot of its object, whose list of entries the others read.
    std::vector<int32_t>& firstOf = scratch.firstSlot;
    firstOf.assign(objects.size(), -1);
    for (size_t k = 0; k < slotOf.size(); ++k) {
        const bool first = k == 0 || slotOf[k - 1].first != slotOf[k].first;
        firstOf[slotOf[k].second] =
            first ? static_cast<int32_t>(slotOf[k].second) : firstOf[slotOf[k - 1].second];
    }
    auto slotOfObject = [&](const VkScoreObjectRule* object) -> int32_t {
        auto at = std::lower_bound(
            slotOf.begin(), slotOf.end(), object,
            [](const auto& entry, const VkScoreObjectRule* key) { return entry.first < key; });
        return at != slotOf.end() && at->first == object ? firstOf[at->second] : -1;
    };
    std::vector<std::vector<const MatchEntry*>>& wanted = scratch.wantedBySlot;
    if (wanted.size() < objects.size())
        wanted.resize(objects.size());
    for (size_t slot = 0; slot < objects.size(); ++slot) {
        if (firstOf[slot] == static_cast<int32_t>(slot))
            wanted[slot].assign(groups.size(), nullptr);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const MatchGroup* group = groups[g];
        if (!group)
            continue;
        auto offer = [&](const MatchEntry* entry) {
            const VkScoreObjectRule* object = entry ? entry->objectRule() : nullptr;
            if (!object)
                return;
            // Grouping tags an entry with its slot; any other is looked up.
            const int32_t tag = entry->objectPosition();
            const int32_t slot = tag >= 0 && static_cast<size_t>(tag) < objects.size() &&
                                         objects[static_cast<size_t>(tag)] == object
                                     ? firstOf[static_cast<size_t>(tag)]
                                     : slotOfObject(object);
            if (slot >= 0 && !wanted[static_cast<size_t>(slot)][g])
                wanted[static_cast<size_t>(slot)][g] = entry;
        };
        offer(group->head());
        for (const MatchEntry* member : group->members())
            offer(member);
    }
    for (size_t slot = 0; slot < objects.size(); ++slot) {
        if (objects[slot])
            objects[slot]->keepCandidatesOfEntries(wanted[static_cast<size_t>(firstOf[slot])], run);
    }
}

int VkScoreRule::groupCount() const {
    return mPending.active() ? mPending.count() : mCandidates ? mCandidates->count() : 0;
}

const DnGePoint3d* VkScoreRule::groupCentre(int index) const {
    if (mPending.active())
        return index >= 0 && index < mPending.count() ? &mPending.centre(index) : nullptr;
    const MatchGroup* group = mCandidates ? mCandidates->at(index) : nullptr;
    return group ? &group->centre() : nullptr;
}

void VkScoreRule::keepPendingGroupsAt(const std::vector<int>& indices) {
    std::vector<int> unique;
    for (int index : indices) {
        if (std::find(unique.begin(), unique.end(), index) == unique.end())
            unique.push_back(index);
    }
    if (static_cast<int>(unique.size()) == mPending.count())
        return;
    std::vector<uint32_t> kept;
    for (auto it = unique.rbegin(); it != unique.rend(); ++it) {
        if (*it >= 0 && *it < mPending.count())
            kept.push_back(mPending.groupAt(*it));
    }
    mPending.groups().swap(kept);
}

bool VkScoreRule::pruneSmallerGroups(MatchRun& run, bool deferDistribution) {
    if (mPending.active()) {
        // Dropping a pending group drops nothing made.
        std::vector<uint32_t>& groups = mPending.groups();
        int largest = 0;
        for (int g = 0; g < mPending.count(); ++g)
            largest = std::max(largest, mPending.size(g));
        if (largest < 1)
            return false;
        const size_t before = groups.size();
        std::erase_if(groups, [&](uint32_t group) {
            return static_cast<int>(mPending.shape().groups[group].size()) - 1 < largest;
        });
        if (groups.size() == before)
            return false;
        // No object holds two candidates of one handle: a scan hands each entity of the
        // paper, whose handles the reader made distinct, to an object once.
        if (deferDistribution)
            mDistributionDeferred = true;
        else
            distributeCandidates(run);
        return true;
    }
    if (!mCandidates)
        return false;
    int largest = 0;
    for (const MatchGroup* group : mCandidates->groups()) {
        if (group && group->size() > largest)
            largest = group->size();
    }
    if (largest < 1)
        return false;
    bool removed = false;
    for (int i = mCandidates->count() - 1; i >= 0; --i) {
        MatchGroup* group = mCandidates->at(i);
        if (group && group->size() >= largest)
            continue;
        mCandidates->removeAt(i);
        delete group;
        removed = true;
    }
    if (!removed)
        return false;
    // Keeping the candidates of the groups left, then of fewer of them, keeps what
    // keeping those alone would, once no object has two candidates of one handle.
    if (deferDistribution && !mDistributionDeferred) {
        mDistributionDeferred = true;
        for (VkScoreObjectRule* object : objectRules()) {
            if (object && !object->candidatesDistinct(run)) {
                mDistributionDeferred = false;
                break;
            }
        }
    }
    if (!deferDistribution || !mDistributionDeferred)
        distributeCandidates(run);
    return true;
}

SCalExtents VkScoreRule::matchedBox() const {
    // The first group is the one scoring keeps; placing referenced items
    // against any other would make manual and automatic scoring disagree.
    const MatchGroup* group = mCandidates ? mCandidates->at(0) : nullptr;
    return group ? group->box() : SCalExtents();
}

void VkScoreRule::clearObjectCandidates() {
    freeCandidates();
    for (VkScoreObjectRule* object : objectRules()) {
        if (object)
            object->clearCandidates();
    }
}

void VkScoreRule::resetMatching() {
    freeCandidates();
    mDrawingRule.clearCandidates();
}

bool VkScoreRule::chooseCandidate(int index) {
    // Pending groups are groups too: only an item without any has no list.
    if (!hasGroups())
        return true;
    if (!makePendingEntries(true) || !mCandidates)
        return false;
    MatchGroup* chosen = mCandidates->at(index);
    if (!chosen)
        return false;
    mCandidates->removeAt(index);
    mCandidates->deleteAll();
    mCandidates->append(chosen);
    return true;
}

void VkScoreRule::collectCandidateBoxes(std::vector<IndexedExtents>& boxes) const {
    if (!mCandidates)
        return;
    for (int k = 0; k < mCandidates->count(); ++k) {
        const MatchGroup* group = mCandidates->at(k);
        if (!group)
            continue;
        IndexedExtents box;
        box.mExtents.copyFrom(group->box());
        box.mIndex = k;
        boxes.push_back(box);
    }
}

void VkScoreRule::drawCandidateBoxes(DbHelp* drawing, int colourIndex) const {
    if (!drawing || !mCandidates)
        return;
    for (const MatchGroup* group : mCandidates->groups()) {
        if (group)
            DrawBoxOnScreen(group->box().toExtents(), colourIndex);
    }
}

// ---- scoring ----

void VkScoreRule::keepFirstCandidate() {
    keepBestCandidate(nullptr, nullptr);
}

void VkScoreRule::keepBestCandidate(DbHelp* exam, const ExtentBucketArray* buckets) {
    // Pending groups are groups too: they are made first.
    if (!hasGroups() || !makePendingEntries(true) || !mCandidates)
        return;
    if (exam && mCandidates->count() > 0) {
        const int best = ChooseBestGroup(*mCandidates, *this, exam,
                                         mItemType == ItemType_Entity ? buckets : nullptr);
        if (best > 0) {
            MatchGroup* chosen = mCandidates->at(best);
            mCandidates->removeAt(best);
            mCandidates->deleteAll();
            mCandidates->append(chosen);
        }
    }
    while (mCandidates->count() > 1) {
        MatchGroup* last = mCandidates->at(mCandidates->count() - 1);
        mCandidates->removeAt(mCandidates->count() - 1);
        delete last;
    }
}

void VkScoreRule::resetAchievedScore() {
    mDrawingRule.resetAchievedScores();
    mAchievedScore = 0.0f;
}

void VkScoreRule::computeScore(DbExamHelp* exam) {
    mAchievedScore = 0.0f;
    makePendingEntries(true);
    MatchGroup* group = nullptr;
    if (mCandidates) {
        // A list matched again after the choice (an item placed around another) still
        // holds several groups: the best of its largest is scored and comes first.
        if (mCandidates->count() > 1) {
            const int best = ChooseBestGroup(*mCandidates, *this, exam, nullptr);
            if (best > 0) {
                MatchGroup* chosen = mCandidates->at(best);
                mCandidates->removeAt(best);
                std::vector<MatchGroup*> rest = mCandidates->groups();
                mCandidates->detachAll();
                mCandidates->append(chosen);
                for (MatchGroup* other : rest)
                    mCandidates->append(other);
            }
        }
        group = mCandidates->at(0);
        if (!group && mItemType == ItemType_Entity)
            return;
    }
    mDrawingRule.scoreObjects(exam, group, mIsObjectived);
    const double possible = mDrawingRule.fullScore();
    if (!(possible > 0.0)) {
        if (!mGraphic)
            mAchievedScore = static_cast<float>(mDefaultScore);
        return;
    }
    const double got = mDrawingRule.achievedScore();
    if (!(got > 0.0))
        return;
    mAchievedScore = static_cast<float>(mDefaultScore / possible * got);
}

bool VkScoreRule::takePendingGroups(const std::shared_ptr<const ItemShapeGroups>& shape) {
    const ItemShapeGroups& earlier = *shape;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    if (earlier.kept.count() != n || earlier.groups.count() != earlier.places.size())
        return false;
    // Every entry must be one this item's objects can make later, as takeGroups makes it.
    for (size_t slot = 0; slot < n; ++slot) {
        const std::span<const uint32_t> kept = earlier.kept[slot];
        if (kept.empty())
            continue;
        VkScoreObjectRule* object = objects[slot];
        const std::shared_ptr<const HandedEntities>* handed =
            object ? object->untouchedHanded() : nullptr;
        if (!handed)
            return false;
        for (uint32_t position : kept) {
            if (position >= (*handed)->entities.size())
                return false;
        }
    }
    for (size_t g = 0; g < earlier.groups.count(); ++g) {
        const std::span<const ShapeEntry> entries = earlier.groups[g];
        if (entries.empty())
            return false;
        for (const ShapeEntry& at : entries) {
            if (at.slot >= n || at.place >= earlier.kept[at.slot].size())
                return false;
        }
    }
    mPending.take(shape);
    mBudget = earlier.after;
    return true;
}

void VkScoreRule::makeEntries() {
    makePendingEntries(true);
    for (VkScoreObjectRule* object : objectRules()) {
        if (object)
            object->makeCandidates();
    }
}

bool VkScoreRule::makePendingEntries(bool everyKept) {
    if (!mPending.active())
        return true;
    PendingGroups pending = std::move(mPending);
    mPending.clear();
    const ItemShapeGroups& shape = pending.shape();
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    // The entry at each kept place once made, slot after slot (slot s from `from[s]`): in
    // lists of their own, as an item's pending groups are made once a paper, also outside
    // its run (a choice, the scoring).
    std::vector<size_t> from(n + 1, 0);
    for (size_t slot = 0; slot < n; ++slot)
        from[slot + 1] = from[slot] + shape.kept[slot].size();
    std::vector<MatchEntry*> made(from[n], nullptr);
    auto entryAt = [&](const ShapeEntry& at) -> MatchEntry* {
        MatchEntry*& entry = made[from[at.slot] + at.place];
        if (!entry && objects[at.slot])
            entry = objects[at.slot]->makeListedAt(shape.kept[at.slot][at.place],
                                                   static_cast<int32_t>(at.slot));
        return entry;
    };
    bool ok = true;
    if (everyKept) {
        for (uint32_t slot = 0; ok && slot < n; ++slot) {
            for (uint32_t place = 0; ok && place < shape.kept[slot].size(); ++place)
                ok = entryAt({slot, place}) != nullptr;
        }
    }
    auto* list = ok ? new (std::nothrow) MatchCandidateList() : nullptr;
    ok = list != nullptr;
    for (int g = 0; ok && g < pending.count(); ++g) {
        const uint32_t taken = pending.groupAt(g);
        const std::span<const ShapeEntry> entries = shape.groups[taken];
        MatchEntry* head = entryAt(entries.front());
        auto* group = head ? new MatchGroup(head) : nullptr;
        ok = group != nullptr;
        if (!ok)
            break;
        list->append(group);
        group->members().reserve(entries.size() - 1);
        for (const ShapeEntry& at : entries.subspan(1)) {
            MatchEntry* member = entryAt(at);
            ok = member != nullptr;
            if (!ok)
                break;
            group->addMember(member);
        }
        group->setPlace(shape.places[taken].first, shape.places[taken].second);
    }
    std::vector<MatchEntry*> listed;
    for (size_t slot = 0; slot < n; ++slot) {
        listed.clear();
        for (size_t i = from[slot]; i < from[slot + 1]; ++i) {
            if (made[i])
                listed.push_back(made[i]);
        }
        if (!ok) {
            for (MatchEntry* entry : listed)
                delete entry;
            listed.clear();
        }
        // The objects' lists as taking the groups leaves them: the handed ones go.
        if (objects[slot])
            objects[slot]->takeListed(listed);
    }
    if (!ok) {
        delete list;
        freeCandidates();
        return false;
    }
    mCandidates = list;
    return true;
}
