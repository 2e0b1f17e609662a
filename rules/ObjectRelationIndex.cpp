// Relations between the objects of one score item by position.
#include "rules/ObjectRelationIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/RuleEnvironment.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// Looks up the topology relation between two objects of one score item by their positions, and
// works out facts about the whole set of relations. The constructor ties the index to a table kept
// on the item, so later indexes of the same item reuse lookups until the map, its generation or
// the object keys change. Lookups fill that table lazily, and a flat copy of vectors and codes is
// made from it for the classification. The classification decides whether the relations are plain
// centre translations and, beyond that, regular, with level classes per axis. Entries carry their
// object's position as a tag, which lets a pair of entries be turned into a pair of positions.
constexpr double kLevelSafe = ObjectRelationIndex::kLevelSafe;
constexpr double kSignSafe = ObjectRelationIndex::kSignSafe;
// When both ends of a vector move by up to kOriginJoin, their difference changes by at most twice
// that. A component within kLevelSafe therefore stays below the level bound, and one of at least
// kSignSafe stays above it.
static_assert(kLevelSafe + 2 * ObjectRelationIndex::kOriginJoin < kTopologyLevelBound &&
                  kTopologyLevelBound + 2 * ObjectRelationIndex::kOriginJoin < kSignSafe,
              "the margins of a regular item's codes lie on both sides of the level bound");

// The code term a vector's axis has for every shift within the margins, or -1.
int32_t SafeAxisTerm(double d, int32_t level, int32_t positive, int32_t negative) {
    // Both margins are inclusive. A value between them, or a NaN, which fails both comparisons,
    // falls through to -1.
    if (std::fabs(d) <= kLevelSafe)
        return level;
    if (std::fabs(d) >= kSignSafe)
        return d > 0 ? positive : negative;
    return -1;
}

// The same centres to the last bit (the points' own comparison allows a tolerance).
bool SameCentres(const std::vector<DnGePoint3d>& a, const std::vector<DnGePoint3d>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Written as a negated equality so that a NaN coordinate counts as different and the
        // results kept for the old centres are not reused.
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z))
            return false;
    }
    return true;
}

// Marks a table cell whose relation was not looked up yet.
const ScoreTopoBase* Unknown() {
    // The address of this one object is the mark. Null cannot serve, because a null cell already
    // means that the lookup was made and found no relation.
    static const ScoreTopoBase unknown;
    return &unknown;
}

} // namespace

ObjectRelationIndex::ObjectRelationIndex(VkScoreRule* item)
    : mObjects(item->objectRules()), mMap(item->objectTopology()),
      mPrecision(CurrentMatchPrecision()), mObjectsBox(ObjectsBox(item->drawingRule())) {
    const size_t n = mObjects.size();
    mKeys.resize(n, 0);
    // A null object keeps key 0, so positions still line up with the item's object list.
    for (size_t i = 0; i < n; ++i) {
        if (mObjects[i])
            mKeys[i] = TopologyKeyOfHandle(mObjects[i]->handle());
    }
    // Above the limit no table is attached and no entry is tagged: at() asks the map each time,
    // and both classifications answer no.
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
        // A value chosen to differ from the current edit count, so the block below also clears
        // what was derived from the replaced cells.
        kept.edits = ~uint64_t(0);
    }
    // The cells point at the relations; what was copied or worked out from them goes
    // when any relation changed.
    const uint64_t edits = TopologyRelationEdits();
    if (kept.edits != edits) {
        kept.edits = edits;
        kept.copies.clear();
        kept.copied = 0;
        // Here and in regular, -1 means not worked out yet, 0 means no and 1 means yes.
        kept.translations = -1;
        kept.regular = -1;
        kept.centres.clear();
        kept.levelsFound = false;
        kept.shapeWords.clear();
        kept.shapeVectors.clear();
        kept.shapeWordsMade = false;
    }
    mTable = &kept.cells;
    mKept = &kept;
    // A full copy left by an earlier index of this item is taken over as it stands; the edit check
    // above has already emptied it if a relation changed.
    if (kept.copied == n) {
        mCopies = kept.copies.data();
        mCopied = n;
    }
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

// Gives null for a position out of range, a null object, a missing map or a pair without a
// relation. The table is row by row: with 4 objects, the pair (1, 2) is cell 1 * 4 + 2 = 6.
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
    // The copy is made once, at the first request in range, and covers all n * n ordered pairs, so
    // it also fills the cells of the table not looked up before.
    if (mTagged && mCopied == 0 && n <= kMaxCopiedObjects && i < n && j < n) {
        std::vector<Relation>& copies = mKept->copies;
        copies.assign(n * n, Relation());
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                if (const ScoreTopoBase* relation = this->at(a, b))
                    copies[a * n + b] = {relation->vector(), relation->directionCode(), true};
            }
        }
        mKept->copied = n;
        mCopies = copies.data();
        mCopied = n;
        return relationAt(i, j);
    }
    const ScoreTopoBase* relation = at(i, j);
    if (!relation)
        return nullptr;
    // Without a copy the answer sits in a single member, so the returned pointer holds its values
    // only until the next such call overwrites them.
    mLoose = {relation->vector(), relation->directionCode(), true};
    return &mLoose;
}

bool ObjectRelationIndex::translations() {
    if (mTranslations < 0)
        classify();
    return mTranslations == 1;
}

bool ObjectRelationIndex::regular() {
    if (mRegular < 0)
        classify();
    return mRegular == 1;
}

void ObjectRelationIndex::classify() {
    // Both answers are set to no first, so that each early return below leaves a settled result
    // and the callers do not classify again.
    mTranslations = 0;
    mRegular = 0;
    const size_t n = mObjects.size();
    if (!mTagged)
        return;
    std::vector<DnGePoint3d> centres(n);
    for (size_t i = 0; i < n; ++i) {
        if (!mObjects[i])
            return;
        centres[i] = extentsCentre(mObjects[i]->entityExtents());
    }
    // The relations are the kept table's; the precision and the centres are asked again.
    ObjectRelationTable& kept = *mKept;
    // Regularity and the level classes depend on the centres too, so a moved centre resets regular
    // along with the translation answer.
    if (kept.translations < 0 || !SameCentres(kept.centres, centres)) {
        kept.translations = relationsTranslate(centres) ? 1 : 0;
        kept.regular = -1;
        kept.centres = centres;
    }
    mTranslations = kept.translations;
    if (kept.translations != 1 || n < 2 || n > kMaxCopiedObjects ||
        !(mPrecision >= kLeastPrecision))
        return;
    relationAt(0, 0); // copies the table
    // relationsRegular() and findLevels() read mCopies directly, so they must not run without a
    // full copy.
    if (mCopied != n)
        return;
    if (kept.regular < 0 || kept.regularPrecision != mPrecision) {
        kept.regular = relationsRegular() ? 1 : 0;
        kept.regularPrecision = mPrecision;
        kept.levelsFound = kept.regular == 1 && findLevels(centres, kept.levels);
    }
    if (kept.regular != 1)
        return;
    mCentres = std::move(centres);
    mRegular = 1;
}

bool ObjectRelationIndex::relationsTranslate(const std::vector<DnGePoint3d>& centres) {
    const size_t n = mObjects.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const ScoreTopoBase* relation = at(i, j);
            // Missing and removed relations do not count against translation here, whereas
            // relationsRegular() refuses both.
            if (relation && !relation->vector().isRemoved() &&
                !centreTranslation(relation->vector(), centres[i], centres[j]))
                return false;
        }
    }
    return true;
}

bool ObjectRelationIndex::relationsRegular() const {
    const size_t n = mObjects.size();
    std::vector<const VkScoreObjectRule*> distinct(mObjects.begin(), mObjects.end());
    // Sorting the pointers brings repeats together, so an object listed at two positions makes the
    // item not regular.
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
        return false;
    // Reads the kept centres, which classify() must have stored before this call.
    if (!std::all_of(mKept->centres.begin(), mKept->centres.end(), withinFar))
        return false;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const Relation& relation = mCopies[i * n + j];
            if (!relation.present || relation.vector.isRemoved())
                return false;
            const double vx = relation.vector.dx, vy = relation.vector.dy, vz = relation.vector.dz;
            const int32_t x =
                SafeAxisTerm(vx, TopoDir_XLevel, TopoDir_XPositive, TopoDir_XNegative);
            const int32_t y =
                SafeAxisTerm(vy, TopoDir_YLevel, TopoDir_YPositive, TopoDir_YNegative);
            const int32_t z =
                SafeAxisTerm(vz, TopoDir_ZLevel, TopoDir_ZPositive, TopoDir_ZNegative);
            // The stored code must equal the sum of the three terms exactly. A vector level in x
            // and z and clearly positive in y needs TopoDir_XLevel + TopoDir_YPositive +
            // TopoDir_ZLevel; a component between the margins gives -1 and refuses the item.
            if (x < 0 || y < 0 || z < 0 || x + y + z != relation.code)
                return false;
        }
    }
    return true;
}

// Writes `at` as soon as the entry has a tag, even if the ownership test then fails, so callers
// may use it only when this returns true.
bool ObjectRelationIndex::position(const MatchEntry* entry, size_t& at) const {
    const int32_t tag = entry->objectPosition();
    if (tag < 0)
        return false;
    at = static_cast<size_t>(tag);
    // A tag from an earlier run or another item does not name this object.
    return owns(at, entry->objectRule());
}

bool ObjectRelationIndex::findLevels(const std::vector<DnGePoint3d>& centres,
                                     ObjectLevelClasses& levels) const {
    const size_t n = centres.size();
    constexpr int32_t kLevel[3] = {TopoDir_XLevel, TopoDir_YLevel, TopoDir_ZLevel};
    std::vector<uint32_t> order(n);
    for (size_t axis = 0; axis < 3; ++axis) {
        // Sorted along the axis, a class ends where the next centre lies beyond a level
        // relation's reach; the codes are asked below whether they part the objects so.
        for (size_t i = 0; i < n; ++i)
            order[i] = static_cast<uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return centres[a][static_cast<int>(axis)] < centres[b][static_cast<int>(axis)];
        });
        std::vector<uint32_t>& of = levels.of[axis];
        of.assign(n, 0);
        uint32_t cls = 0;
        for (size_t k = 1; k < n; ++k) {
            const double gap = centres[order[k]][static_cast<int>(axis)] -
                               centres[order[k - 1]][static_cast<int>(axis)];
            // Neighbours in sorted order are compared, so classes chain. With a bound B, centres
            // at 0, B and 3B get classes 0, 0 and 1, while 0, B and 2B all get class 0 although
            // the ends lie 2B apart.
            if (!(gap <= kTopologyLevelBound))
                ++cls;
            of[order[k]] = cls;
        }
        // Stays infinite when no pair is signed on this axis.
        levels.leastSigned[axis] = std::numeric_limits<double>::infinity();
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const Relation& relation = mCopies[i * n + j];
            const double v[3] = {relation.vector.dx, relation.vector.dy, relation.vector.dz};
            for (size_t axis = 0; axis < 3; ++axis) {
                const bool level = (relation.code & kLevel[axis]) != 0;
                // Each pair's code must agree with the classes, which rejects a chain whose ends
                // are not level with each other. On false the levels are left partly filled, and
                // classify() records them as not found.
                if (level != (levels.of[axis][i] == levels.of[axis][j]))
                    return false;
                // Keeps the smallest size among the signed components: 5, -3 and 8 leave 3.
                if (!level)
                    levels.leastSigned[axis] =
                        std::min(levels.leastSigned[axis], std::fabs(v[axis]));
            }
        }
    }
    return true;
}

// False means an entry is null or cannot be placed among this item's objects, and `relation` is
// left untouched. True with a null relation means both were placed but the pair has none.
bool ObjectRelationIndex::find(const MatchEntry* a, const MatchEntry* b,
                               const ScoreTopoBase*& relation) {
    size_t i = 0, j = 0;
    if (!a || !b || !position(a, i) || !position(b, j))
        return false;
    relation = at(i, j);
    return true;
}
