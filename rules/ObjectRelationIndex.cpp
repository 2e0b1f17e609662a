// Relations between the objects of one score item by position.
#include "rules/ObjectRelationIndex.h"

#include <algorithm>
#include <cmath>

#include "core/RuleEnvironment.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// Coordinates up to this size keep every rounding in an origin or a difference
// below a few 1e-9, well inside the margins of a regular item.
constexpr double kFar = 1e7;
// A relation's vector may differ from its objects' centre difference by this much.
constexpr double kOffset = 1e-7;
// An axis of a code is level for a vector within kLevelSafe of 0 and signed for one
// kSignSafe or more away: 0.0001 decides, and no pair within the margins crosses it.
constexpr double kLevelSafe = 1e-5;
constexpr double kSignSafe = 2e-4;

bool Near(const DnGePoint3d& p) {
    return std::fabs(p.x) <= kFar && std::fabs(p.y) <= kFar && std::fabs(p.z) <= kFar;
}

// The code term a vector's axis has for every shift within the margins, or -1.
int32_t SafeAxisTerm(double d, int32_t level, int32_t positive, int32_t negative) {
    if (std::fabs(d) <= kLevelSafe)
        return level;
    if (std::fabs(d) >= kSignSafe)
        return d > 0 ? positive : negative;
    return -1;
}

// Marks a table cell whose relation was not looked up yet.
const ScoreTopoBase* Unknown() {
    static const ScoreTopoBase unknown;
    return &unknown;
}

} // namespace

ObjectRelationIndex::ObjectRelationIndex(VkScoreRule* item, std::vector<Relation>* storage)
    : mObjects(item->objectRules()), mMap(item->objectTopology()),
      mRelations(storage ? *storage : mOwnRelations), mPrecision(CurrentMatchPrecision()),
      mObjectsBox(ObjectsBox(item->drawingRule())) {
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

bool ObjectRelationIndex::regular() {
    if (mRegular >= 0)
        return mRegular == 1;
    mRegular = 0;
    const size_t n = mObjects.size();
    if (!mTagged || n < 2 || n > kMaxCopiedObjects || !(mPrecision >= kLeastPrecision))
        return false;
    relationAt(0, 0); // copies the table
    if (mCopied != n)
        return false;
    std::vector<const VkScoreObjectRule*> distinct(mObjects.begin(), mObjects.end());
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
        return false;
    std::vector<DnGePoint3d> centres(n);
    for (size_t i = 0; i < n; ++i) {
        if (!mObjects[i])
            return false;
        centres[i] = extentsCentre(mObjects[i]->entityExtents());
        if (!Near(centres[i]))
            return false;
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const Relation& relation = mRelations[i * n + j];
            if (!relation.present || relation.vector.isRemoved())
                return false;
            const double vx = relation.vector.dx, vy = relation.vector.dy, vz = relation.vector.dz;
            if (!(std::fabs(vx - (centres[i].x - centres[j].x)) <= kOffset &&
                  std::fabs(vy - (centres[i].y - centres[j].y)) <= kOffset &&
                  std::fabs(vz - (centres[i].z - centres[j].z)) <= kOffset))
                return false;
            const int32_t x =
                SafeAxisTerm(vx, TopoDir_XLevel, TopoDir_XPositive, TopoDir_XNegative);
            const int32_t y =
                SafeAxisTerm(vy, TopoDir_YLevel, TopoDir_YPositive, TopoDir_YNegative);
            const int32_t z =
                SafeAxisTerm(vz, TopoDir_ZLevel, TopoDir_ZPositive, TopoDir_ZNegative);
            if (x < 0 || y < 0 || z < 0 || x + y + z != relation.code)
                return false;
        }
    }
    mCentres = std::move(centres);
    mRegular = 1;
    return true;
}

bool ObjectRelationIndex::originOf(size_t position, const DnGePoint3d& centre,
                                   DnGePoint3d& origin) const {
    if (mRegular != 1 || position >= mCentres.size() || !Near(centre))
        return false;
    const DnGePoint3d& object = mCentres[position];
    origin = DnGePoint3d(centre.x - object.x, centre.y - object.y, centre.z - object.z);
    return true;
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
