// Buckets of sample objects and the offers of exam entries to them.
#include "rules/ExtentBuckets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"
#include "rules/MatchCandidates.h"
#include "rules/OpenTable.h"
#include "rules/VkScoreObjectRule.h"

namespace {

constexpr double kNearSizeMargin = 5.0;

// The first object that passes gets the entry itself, every later one a copy.
// When a copy cannot be made the remaining objects go without.
bool Offer(MatchEntry* entry, const std::vector<VkScoreObjectRule*>& rules, bool byClass) {
    // False means only that there was no entry. An entry that no object accepts still returns
    // true, having been deleted, so the caller must not touch an entry after offering it.
    if (!entry)
        return false;
    bool given = false;
    for (VkScoreObjectRule* object : rules) {
        if (!object)
            continue;
        if (byClass && !IsSameString(object->className(), entry->className()))
            continue;
        // With three objects of which the second is of another class, the first gets the entry and
        // the third a clone. The entry itself is not null, so the loop can break here only after
        // it has been given away.
        MatchEntry* received = given ? entry->clone() : entry;
        if (!received)
            break;
        received->setObjectRule(object);
        object->addCandidate(received);
        given = true;
    }
    // Once an object has received the entry it belongs to that object, so it is deleted only if
    // nobody took it.
    if (!given)
        delete entry;
    return true;
}

template <class Bucket> void DeleteBuckets(std::vector<Bucket*>& buckets) {
    for (Bucket* bucket : buckets)
        delete bucket;
    // Emptied after the deletes so that a later call, such as the destructor's after an explicit
    // clear(), finds nothing to delete twice.
    buckets.clear();
}

} // namespace

bool ExtentBucket::offerToAll(MatchEntry* entry) {
    return Offer(entry, rules, false);
}

// The first entry of a scan creates one list and gives it to the objects; later entries only
// append to it, and the objects see them through the shared pointer. An object added to `rules`
// after that first entry is not given the list, so the rules must be complete before a scan
// starts.
bool ExtentBucket::handOut(MatchEntry* entry) {
    if (!entry)
        return false;
    if (!handed) {
        handed.reset(new (std::nothrow) HandedEntities());
        bool any = false;
        for (VkScoreObjectRule* object : rules) {
            if (object && handed)
                object->handCandidates(handed);
            // Counted even when the list could not be allocated; either failure leads to the
            // fallback below.
            any = any || object;
        }
        // Nothing to hand to, or no storage: as every entry offered.
        if (!any || !handed) {
            // Left null so that the next entry tries again to set up the list.
            handed.reset();
            return offerToAll(entry);
        }
    }
    // The entity is taken out before the entry is deleted, because the list goes on using it.
    MatchEntity* entity = entry->takeEntity();
    delete entry;
    if (entity)
        handed->entities.push_back(entity);
    return true;
}

bool ExtentBucket::offerByClassName(MatchEntry* entry) {
    return Offer(entry, rules, true);
}

bool XOrYBucket::offerByClassName(MatchEntry* entry) {
    return Offer(entry, rules, true);
}

ExtentBucketArray::~ExtentBucketArray() {
    clear();
}

// The cells hold indices into mBuckets, so the index goes together with the buckets. The precision
// may stay: with mIndexed back at 0, the next lookup files new buckets from the start.
void ExtentBucketArray::clear() {
    DeleteBuckets(mBuckets);
    mCells.clear();
    mCellsUsed = 0;
    mIndexed = 0;
}

void ExtentBucketArray::endHandOut() {
    for (ExtentBucket* bucket : mBuckets) {
        if (!bucket)
            continue;
        // The move leaves `handed` null, which makes the next handOut() start a fresh list. A
        // bucket that got nothing in this scan ends with `scanned` null, so results of an earlier
        // scan do not linger.
        bucket->scanned = std::move(bucket->handed);
        std::vector<MatchEntity*>& byPlace = bucket->scannedByPlace;
        byPlace.clear();
        if (!bucket->scanned)
            continue;
        for (MatchEntity* record : bucket->scanned->entities) {
            if (!record || record->handle.isNull())
                continue;
            // A NaN coordinate would break the ordering that the sort below requires.
            const DnGePoint3d& c = record->box.mCentre;
            if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))
                byPlace.push_back(record);
        }
        // Ordered by x first, because the choice among groups binary-searches this list by x and
        // then walks on while x stays within reach.
        std::sort(byPlace.begin(), byPlace.end(), [](const MatchEntity* a, const MatchEntity* b) {
            const DnGePoint3d &p = a->box.mCentre, &q = b->box.mCentre;
            return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
        });
    }
}

// Both members go together: scannedByPlace holds bare pointers to entities listed in `scanned` and
// keeps nothing alive itself.
void ExtentBucketArray::forgetScanned() {
    for (ExtentBucket* bucket : mBuckets) {
        if (bucket) {
            bucket->scanned.reset();
            bucket->scannedByPlace.clear();
        }
    }
}

ExtentBucket* ExtentBucketArray::at(int index) const {
    return index >= 0 && index < count() ? mBuckets[static_cast<size_t>(index)] : nullptr;
}

// Every paper entity looks up four cells.
size_t ExtentBucketArray::cellSlot(const Cell& cell) const {
    // An empty bucket list is what marks a slot as free, so whoever takes a free slot must add a
    // bucket to it at once, as fileInCell() does. The table must not be empty here; both callers
    // see to that.
    return ProbeSlot(mCells, HashKey(KeyBits(cell.w), KeyBits(cell.h)), [&](const CellSlot& slot) {
        return slot.buckets.empty() || slot.cell == cell;
    });
}

const std::vector<int>* ExtentBucketArray::bucketsOfCell(const Cell& cell) const {
    if (mCells.empty())
        return nullptr;
    const CellSlot& slot = mCells[cellSlot(cell)];
    return slot.buckets.empty() ? nullptr : &slot.buckets;
}

void ExtentBucketArray::fileInCell(const Cell& cell, int bucket) const {
    // Keeps at least half the slots free, so that a probe finds an end. With 16 slots the ninth
    // cell makes (8 + 1) * 2 = 18 and grows the table to 32.
    if ((mCellsUsed + 1) * 2 > mCells.size()) {
        std::vector<CellSlot> old(std::max<size_t>(16, mCells.size() * 2));
        // After the swap mCells is the larger empty table, so cellSlot() below already finds the
        // new positions. The same cells move over, and mCellsUsed stays as it is.
        old.swap(mCells);
        for (CellSlot& slot : old) {
            if (!slot.buckets.empty())
                mCells[cellSlot(slot.cell)] = std::move(slot);
        }
    }
    CellSlot& slot = mCells[cellSlot(cell)];
    if (slot.buckets.empty()) {
        slot.cell = cell;
        ++mCellsUsed;
    }
    // Buckets are filed in rising index order, so each cell's list is sorted; findSameSize()
    // relies on that to stop early.
    slot.buckets.push_back(bucket);
}

// The plain search in order of appending, for precisions and sizes the cells cannot handle. The
// indexed search must give the same bucket as this one.
ExtentBucket* ExtentBucketArray::scanSameSize(const SCalExtents& box) const {
    for (ExtentBucket* bucket : mBuckets) {
        if (bucket && IsSameBoxSize(bucket->box, box))
            return bucket;
    }
    return nullptr;
}

void ExtentBucketArray::indexBuckets(double precision) const {
    // The cell width depends on the precision, so a change makes the filed cells useless and they
    // are built anew.
    if (precision != mIndexPrecision) {
        mCells.clear();
        mCellsUsed = 0;
        mIndexed = 0;
        mIndexPrecision = precision;
    }
    // Continues where the last call stopped, so only buckets appended since are filed. Skipped
    // buckets count as done too.
    for (; mIndexed < mBuckets.size(); ++mIndexed) {
        const ExtentBucket* bucket = mBuckets[mIndexed];
        // A size that is not finite is never closer than a finite precision.
        if (!bucket || !std::isfinite(bucket->box.mWidth) || !std::isfinite(bucket->box.mHeight))
            continue;
        // With a precision of 0.5 the cells are 1 wide, and a box of 10.3 by 4 is filed in cell
        // (10, 4).
        const Cell cell{std::floor(bucket->box.mWidth / (2.0 * precision)),
                        std::floor(bucket->box.mHeight / (2.0 * precision))};
        fileInCell(cell, static_cast<int>(mIndexed));
    }
}

ExtentBucket* ExtentBucketArray::findSameSize(const DnDbExtents& extents) const {
    const SCalExtents box(extents);
    if (!box.isValid())
        return nullptr;
    const double precision = CurrentMatchPrecision();
    // Written as a negation so that a NaN precision also goes to the plain search.
    if (!(precision > 0.0) || !std::isfinite(precision))
        return scanSameSize(box);
    if (!std::isfinite(box.mWidth) || !std::isfinite(box.mHeight))
        return nullptr;
    // A size closer than the precision lies in (size - precision, size + precision);
    // rounding is monotonic, so its cell lies between the cells of those bounds.
    // Cells twice the precision wide: that range touches two of them, not three.
    const double cell = 2.0 * precision;
    // With a precision of 0.5 a width of 10.2 reaches from 9.7 to 10.7, so cells 9 and 10 are
    // searched.
    const double w0 = std::floor((box.mWidth - precision) / cell);
    const double w1 = std::floor((box.mWidth + precision) / cell);
    const double h0 = std::floor((box.mHeight - precision) / cell);
    const double h1 = std::floor((box.mHeight + precision) / cell);
    // Sizes far beyond the precision's reach: the cells no longer count by one.
    if (!(w1 - w0 <= 4.0) || !(h1 - h0 <= 4.0) || w0 + 1.0 == w0 || h0 + 1.0 == h0)
        return scanSameSize(box);
    indexBuckets(precision);
    // The lowest matching index over the searched cells, which is the bucket appended first,
    // whatever order the cells are visited in.
    int first = -1;
    for (double w = w0; w <= w1; w += 1.0) {
        for (double h = h0; h <= h1; h += 1.0) {
            const std::vector<int>* found = bucketsOfCell(Cell{w, h});
            if (!found)
                continue;
            for (int index : *found) {
                // The list is in rising order, so nothing after this can beat the match held. If
                // bucket 7 matched in one cell and the next lists 3 and 9, only 3 is still
                // compared.
                if (first >= 0 && index >= first)
                    break;
                // Sharing a cell does not yet mean being close enough, so the sizes are compared
                // here. The pointer is not null, because indexBuckets() files no null bucket.
                if (IsSameBoxSize(mBuckets[static_cast<size_t>(index)]->box, box)) {
                    first = index;
                    break;
                }
            }
        }
    }
    return first >= 0 ? mBuckets[static_cast<size_t>(first)] : nullptr;
}

// Goes through the buckets in order of appending and takes the first that is near, not the
// nearest. An invalid box finds none.
ExtentBucket* ExtentBucketArray::findNearSize(const DnDbExtents& extents) const {
    const SCalExtents box(extents);
    if (!box.isValid())
        return nullptr;
    for (ExtentBucket* bucket : mBuckets) {
        if (bucket && IsBoxSizeNear(bucket->box, box, kNearSizeMargin))
            return bucket;
    }
    return nullptr;
}

XOrYBucketArray::~XOrYBucketArray() {
    clear();
}

void XOrYBucketArray::clear() {
    DeleteBuckets(mBuckets);
}

XOrYBucket* XOrYBucketArray::at(int index) const {
    return index >= 0 && index < count() ? mBuckets[static_cast<size_t>(index)] : nullptr;
}

// Offsets are relative to the reference point, so it is added back before comparing. A horizontal
// bucket with offset 25 and a reference y of 100 takes a box whose centre has y 125; the centre's
// x plays no part. The first bucket that fits wins.
XOrYBucket* XOrYBucketArray::findForBox(const DnDbExtents& extents,
                                        const DnGePoint3d& reference) const {
    const SCalExtents box(extents);
    if (!box.isValid())
        return nullptr;
    for (XOrYBucket* bucket : mBuckets) {
        if (!bucket)
            continue;
        const bool passes = bucket->horizontal
                                ? IsNearlyEqual(bucket->offset + reference.y, box.mCentre.y)
                                : IsNearlyEqual(bucket->offset + reference.x, box.mCentre.x);
        if (passes)
            return bucket;
    }
    return nullptr;
}

// Compares stored offsets directly, without a reference point. The direction must agree as well,
// since the same offset along X and along Y means two different lines.
XOrYBucket* XOrYBucketArray::find(double offset, bool horizontal) const {
    for (XOrYBucket* bucket : mBuckets) {
        if (bucket && bucket->horizontal == horizontal && IsNearlyEqual(bucket->offset, offset))
            return bucket;
    }
    return nullptr;
}
