// Matching of one score item against an exam paper: its buckets, its candidate
// groups, the re-matching of included-object and centre-line items, and the
// manual choice.
#include <new>
#include <utility>

#include "core/ScoreUtils.h"
#include "rules/DbHelp.h"
#include "rules/ExtentBuckets.h"
#include "rules/ItemGrouping.h"
#include "rules/ItemShapes.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// Centre-line candidates must be level (or plumb) lines.
constexpr double kFlatTolerance = 0.00001;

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

namespace {

// Where each slot's kept positions start in ItemShapeGroups::kept; false when the
// description does not fit `n` slots.
bool KeptStarts(const std::vector<uint32_t>& kept, size_t n, std::vector<size_t>& starts) {
    starts.assign(n, 0);
    size_t at = 0;
    for (size_t slot = 0; slot < n; ++slot) {
        if (at >= kept.size() || kept[at] > kept.size() - at - 1)
            return false;
        starts[slot] = at + 1;
        at += 1 + kept[at];
    }
    return true;
}

} // namespace

bool VkScoreRule::matchTopology(ItemShapes* shapes, bool leavePending) {
    if (!mGraphic)
        return true;
    freeCandidates();
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    ObjectRelationIndex relations(this);
    ItemShapeKey key;
    const bool shaped = shapes && ItemShapes::keyOf(*this, relations, key);
    if (shaped) {
        const ItemShapeGroups* earlier = shapes->find(key);
        if (earlier && earlier->before == mBudget && takeGroups(*earlier, relations, leavePending))
            return true;
    }
    const MatchWorkBudget before = mBudget;
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    ItemGrouping grouping(objects, relations.precision());
    for (int i = 0; i < SlotCount(objects); ++i) {
        VkScoreObjectRule* object = objects[static_cast<size_t>(i)];
        if (object && object->kind() == ObjectKind_SysVar) {
            freeCandidates();
            return false;
        }
        if (!combineObjectCandidates(object, i, relations, grouping))
            return false;
    }
    mCandidates->removeSubsumed();
    // An item that spent its budget is grouped again by each item of its shape, so
    // that each one's log line stays.
    ItemShapeGroups shape;
    const bool kept = shaped && !mBudget.exhausted() && !shapes->find(key) &&
                      ItemShapes::takeGroups(*this, *mCandidates, shape);
    distributeCandidates();
    if (kept && ItemShapes::takeKept(*this, shape)) {
        if (!ItemShapes::placingOf(*this, relations.objectsBox(), shape.placing))
            shape.placing.clear();
        shape.distinct = true;
        for (VkScoreObjectRule* object : objects) {
            if (object && !object->candidatesDistinct())
                shape.distinct = false;
        }
        shape.before = before;
        shape.after = mBudget;
        shapes->keep(key, shape);
    }
    return true;
}

bool VkScoreRule::takeGroups(const ItemShapeGroups& earlier, const ObjectRelationIndex& relations,
                             bool leavePending) {
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    // Groups over the same exam entities lie where the earlier item's lie when this
    // item's objects lie in their box as that item's do.
    static thread_local std::vector<uint64_t> placing;
    const bool samePlaces = !earlier.placing.empty() &&
                            ItemShapes::placingOf(*this, relations.objectsBox(), placing) &&
                            placing == earlier.placing;
    // Most of an item's groups are dropped between items: their entries are made only
    // for those that stay.
    if (leavePending && samePlaces && earlier.distinct && takePendingGroups(earlier))
        return true;
    // Each object's kept candidates first, the earlier item's object's at the same
    // positions: what keeping the candidates of these groups would keep. Nothing changes
    // until every entry is stored.
    static thread_local std::vector<std::vector<MatchEntry*>> lists;
    if (lists.size() < n)
        lists.resize(n);
    auto dropLists = [&] {
        for (size_t slot = 0; slot < n; ++slot) {
            for (MatchEntry* entry : lists[slot])
                delete entry;
            lists[slot].clear();
        }
    };
    const std::vector<uint32_t>& kept = earlier.kept;
    static thread_local std::vector<size_t> starts;
    bool made = KeptStarts(kept, n, starts);
    for (size_t slot = 0; made && slot < n; ++slot) {
        const size_t count = kept[starts[slot] - 1];
        VkScoreObjectRule* object = objects[slot];
        made = object ? object->makeListed(kept.data() + starts[slot], count,
                                           static_cast<int32_t>(slot), lists[slot])
                      : count == 0;
    }
    mCandidates = made ? new (std::nothrow) MatchCandidateList() : nullptr;
    if (!mCandidates) {
        dropLists();
        return false;
    }
    const std::vector<uint32_t>& entries = earlier.entries;
    auto entryAt = [&](size_t at) -> MatchEntry* {
        const uint32_t slot = entries[at], place = entries[at + 1];
        return slot < n && place < lists[slot].size() ? lists[slot][place] : nullptr;
    };
    for (size_t at = 0, g = 0; at < entries.size(); ++g) {
        const size_t members = entries[at++];
        MatchEntry* head = members + 1 <= (entries.size() - at) / 2 ? entryAt(at) : nullptr;
        auto* group = head ? new MatchGroup(head) : nullptr;
        if (!group) {
            // No storage: the item groups on its own.
            freeCandidates();
            dropLists();
            return false;
        }
        mCandidates->append(group);
        at += 2;
        group->members().reserve(members);
        for (size_t m = 0; m < members; ++m, at += 2) {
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
    // Members are gathered first, so that each group takes its storage once.
    static thread_local std::vector<MatchEntry*> members;
    // The relations to the later objects, looked up once for all heads.
    static thread_local std::vector<std::pair<size_t, const ScoreTopoBase*>> later;
    later.clear();
    for (int j = index + 1; j < n; ++j) {
        if (const ScoreTopoBase* relation =
                relations.at(static_cast<size_t>(index), static_cast<size_t>(j)))
            later.emplace_back(static_cast<size_t>(j), relation);
    }
    grouping.windows.beginObject(static_cast<size_t>(index), later);
    MatchGroupList groups;
    const size_t count = object->candidateCount();
    for (size_t k = 0; k < count; ++k) {
        // A copy of an earlier entity: that one stands for it. A missing entry
        // relates to nothing.
        const MatchEntity* record = object->candidateRecord(k);
        if (!record || record->repeat)
            continue;
        members.clear();
        grouping.windows.appendMembers(*record, members);
        if (members.empty() && n > 1)
            continue;
        MatchEntry* head = object->candidateAt(k, index);
        auto* group = head ? new MatchGroup(head) : nullptr;
        if (!group)
            return false;
        group->members().assign(members.begin(), members.end());
        if (!groups.append(group)) {
            delete group;
            return false;
        }
    }
    groups.resolve(&mBudget, &relations, &grouping.settled);
    while (MatchGroup* group = groups.popBack()) {
        if (group->hasNoHead()) {
            delete group;
            continue;
        }
        group->computeCentre(&mDrawingRule, relations.objectsBox());
        mCandidates->append(group);
        grouping.settled.add(group);
    }
    return true;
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

void VkScoreRule::resolveIncludedItem(VkScoreRule* reference, DbExamHelp* exam) {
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
        resolveIncludedCandidates())
        pruneSmallerGroups();
}

void VkScoreRule::resolveCentreLineItem(VkScoreRule* reference, DbExamHelp* exam) {
    freeCandidates();
    clearObjectCandidates();
    if (!reference || !exam)
        return;
    const SCalExtents matched = reference->matchedBox();
    if (!matched.isValid())
        return;
    XOrYBucketArray buckets;
    if (fillAxisBuckets(buckets) && exam->scanOnAxes(buckets, matched.mCentre) &&
        resolveCentreLineCandidates())
        pruneSmallerGroups();
}

bool VkScoreRule::resolveIncludedCandidates() {
    if (mItemType != ItemType_Included)
        return false;
    freeCandidates();
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    ObjectRelationIndex relations(this);
    ItemGrouping grouping(objects, relations.precision());
    for (int i = 0; i < SlotCount(objects); ++i) {
        if (!combineObjectCandidates(objects[static_cast<size_t>(i)], i, relations, grouping)) {
            freeCandidates();
            return false;
        }
    }
    mCandidates->removeSubsumed();
    distributeCandidates();
    return true;
}

bool VkScoreRule::resolveCentreLineCandidates() {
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
    mCandidates->removeSubsumed();
    distributeCandidates();
    return true;
}

void VkScoreRule::distributeCandidates() {
    mDistributionDeferred = false;
    if (!mCandidates || !makePendingEntries(false))
        return;
    for (VkScoreObjectRule* object : objectRules()) {
        if (object)
            object->keepCandidatesOfGroups(mCandidates->groups());
    }
}

bool VkScoreRule::pruneSmallerGroups(bool deferDistribution) {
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
    // The groups of an earlier item of the shape kept distinct handles.
    if (deferDistribution && mPendingShape)
        mDistributionDeferred = true;
    if (deferDistribution && !mDistributionDeferred) {
        mDistributionDeferred = true;
        for (VkScoreObjectRule* object : objectRules()) {
            if (object && !object->candidatesDistinct()) {
                mDistributionDeferred = false;
                break;
            }
        }
    }
    if (!deferDistribution || !mDistributionDeferred)
        distributeCandidates();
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
    if (!mCandidates)
        return true;
    if (!makePendingEntries(true))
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
    if (!mCandidates || !makePendingEntries(true))
        return;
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

bool VkScoreRule::takePendingGroups(const ItemShapeGroups& earlier) {
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    static thread_local std::vector<size_t> starts;
    if (!KeptStarts(earlier.kept, n, starts))
        return false;
    // Every entry must be one this item's objects can make later, as takeGroups makes it.
    for (size_t slot = 0; slot < n; ++slot) {
        const uint32_t count = earlier.kept[starts[slot] - 1];
        if (count == 0)
            continue;
        VkScoreObjectRule* object = objects[slot];
        const std::shared_ptr<const HandedEntities>* handed =
            object ? object->untouchedHanded() : nullptr;
        if (!handed)
            return false;
        for (uint32_t k = 0; k < count; ++k) {
            if (earlier.kept[starts[slot] + k] >= (*handed)->entities.size())
                return false;
        }
    }
    const std::vector<uint32_t>& entries = earlier.entries;
    size_t groups = 0;
    for (size_t at = 0; at < entries.size(); ++groups) {
        const size_t members = entries[at++];
        if (members + 1 > (entries.size() - at) / 2)
            return false;
        for (size_t e = 0; e <= members; ++e, at += 2) {
            const uint32_t slot = entries[at], place = entries[at + 1];
            if (slot >= n || place >= earlier.kept[starts[slot] - 1])
                return false;
        }
    }
    if (groups != earlier.places.size())
        return false;
    mCandidates = new (std::nothrow) MatchCandidateList();
    if (!mCandidates)
        return false;
    for (size_t at = 0, g = 0; at < entries.size(); ++g) {
        const size_t members = entries[at];
        auto* group = new MatchGroup();
        if (!group) {
            freeCandidates();
            return false;
        }
        group->setPending(static_cast<int32_t>(members), static_cast<uint32_t>(at + 1));
        group->setPlace(earlier.places[g].first, earlier.places[g].second);
        mCandidates->append(group);
        at += 1 + 2 * (members + 1);
    }
    mPendingShape = &earlier;
    mBudget = earlier.after;
    return true;
}

bool VkScoreRule::makePendingEntries(bool everyKept) {
    const ItemShapeGroups* shape = mPendingShape;
    if (!shape)
        return true;
    mPendingShape = nullptr;
    const std::vector<VkScoreObjectRule*>& objects = objectRules();
    const size_t n = objects.size();
    static thread_local std::vector<size_t> starts;
    // Per slot, the entry at each kept place once made.
    static thread_local std::vector<std::vector<MatchEntry*>> made;
    bool ok = mCandidates && KeptStarts(shape->kept, n, starts);
    if (made.size() < n)
        made.resize(n);
    for (size_t slot = 0; ok && slot < n; ++slot)
        made[slot].assign(shape->kept[starts[slot] - 1], nullptr);
    auto entryAt = [&](uint32_t slot, uint32_t place) -> MatchEntry* {
        MatchEntry*& entry = made[slot][place];
        if (!entry && objects[slot])
            entry = objects[slot]->makeListedAt(shape->kept[starts[slot] + place],
                                                static_cast<int32_t>(slot));
        return entry;
    };
    if (ok && everyKept) {
        for (uint32_t slot = 0; ok && slot < n; ++slot) {
            for (uint32_t place = 0; ok && place < made[slot].size(); ++place)
                ok = entryAt(slot, place) != nullptr;
        }
    }
    const std::vector<uint32_t>& entries = shape->entries;
    for (int g = 0; ok && g < mCandidates->count(); ++g) {
        MatchGroup* group = mCandidates->at(g);
        if (!group || !group->isPending())
            continue;
        size_t at = group->pendingAt();
        const int members = group->size();
        MatchEntry* head = entryAt(entries[at], entries[at + 1]);
        ok = head != nullptr;
        if (!ok)
            break;
        at += 2;
        group->members().reserve(static_cast<size_t>(members));
        for (int m = 0; ok && m < members; ++m, at += 2) {
            MatchEntry* member = entryAt(entries[at], entries[at + 1]);
            ok = member != nullptr;
            if (ok)
                group->members().push_back(member);
        }
        group->clearPending();
        group->setHead(head);
    }
    static thread_local std::vector<MatchEntry*> listed;
    for (size_t slot = 0; slot < n; ++slot) {
        listed.clear();
        for (MatchEntry* entry : made[slot]) {
            if (entry)
                listed.push_back(entry);
        }
        made[slot].clear();
        if (!ok) {
            for (MatchEntry* entry : listed)
                delete entry;
            listed.clear();
        }
        // The objects' lists as taking the groups leaves them: the handed ones go.
        if (objects[slot])
            objects[slot]->takeListed(listed);
    }
    if (!ok)
        freeCandidates();
    return ok;
}
