// Relations between the objects of one score item by position.
#include "rules/ObjectRelationIndex.h"

#include "core/RuleEnvironment.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// Marks a table cell whose relation was not looked up yet.
const ScoreTopoBase* Unknown() {
    static const ScoreTopoBase unknown;
    return &unknown;
}

} // namespace

ObjectRelationIndex::ObjectRelationIndex(VkScoreRule* item)
    : mObjects(item->objectRules()), mMap(item->objectTopology()),
      mPrecision(CurrentMatchPrecision()), mObjectsBox(ObjectsBox(item->drawingRule())) {
    const size_t n = mObjects.size();
    mKeys.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (mObjects[i])
            mKeys[i] = TopologyKeyOfHandle(mObjects[i]->handle());
    }
    if (n > kMaxObjects)
        return;
    mTagged = true;
    ObjectRelationTable& kept = item->objectRelationTable();
    const uint64_t generation = mMap ? mMap->generation() : 0;
    if (kept.map != mMap || kept.generation != generation || kept.keys != mKeys ||
        kept.cells.size() != n * n) {
        kept.map = mMap;
        kept.generation = generation;
        kept.keys = mKeys;
        kept.cells.assign(n * n, Unknown());
    }
    mTable = &kept.cells;
    mOwned.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        VkScoreObjectRule* object = mObjects[i];
        // Only objects of this item: another item's object would be looked up
        // in its own item's map.
        if (!object || object->owningItem() != item)
            continue;
        mOwned[i] = true;
        // Entries made later are tagged as they are made.
        for (size_t k = 0; k < object->candidateCount(); ++k) {
            if (MatchEntry* entry = object->madeCandidate(k))
                entry->setObjectPosition(static_cast<int32_t>(i));
        }
    }
}

const ScoreTopoBase* ObjectRelationIndex::at(size_t i, size_t j) {
    const size_t n = mObjects.size();
    if (i >= n || j >= n || !mObjects[i] || !mObjects[j] || !mMap)
        return nullptr;
    if (!mTagged)
        return mMap->findRelation(mKeys[i], mKeys[j]);
    const ScoreTopoBase*& cell = (*mTable)[i * n + j];
    if (cell == Unknown())
        cell = mMap->findRelation(mKeys[i], mKeys[j]);
    return cell;
}

const ObjectRelationIndex::Relation* ObjectRelationIndex::relationAtFirst(size_t i, size_t j) {
    const size_t n = mObjects.size();
    if (mTagged && mCopied == 0 && n <= kMaxCopiedObjects && i < n && j < n) {
        mRelations.assign(n * n, Relation());
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                if (const ScoreTopoBase* relation = this->at(a, b))
                    mRelations[a * n + b] = {relation->vector(), relation->directionCode(), true};
            }
        }
        mCopied = n;
        return relationAt(i, j);
    }
    const ScoreTopoBase* relation = at(i, j);
    if (!relation)
        return nullptr;
    mLoose = {relation->vector(), relation->directionCode(), true};
    return &mLoose;
}

bool ObjectRelationIndex::position(const MatchEntry* entry, size_t& at) const {
    const int32_t tag = entry->objectPosition();
    if (!mTagged || tag < 0 || static_cast<size_t>(tag) >= mObjects.size())
        return false;
    at = static_cast<size_t>(tag);
    // A tag from an earlier run or another item does not name this object.
    return mOwned[at] && mObjects[at] == entry->objectRule();
}

bool ObjectRelationIndex::find(const MatchEntry* a, const MatchEntry* b,
                               const ScoreTopoBase*& relation) {
    size_t i = 0, j = 0;
    if (!a || !b || !position(a, i) || !position(b, j))
        return false;
    relation = at(i, j);
    return true;
}
