// Buckets of sample objects and the offers of exam entries to them.
#include "rules/ExtentBuckets.h"

#include "core/ScoreUtils.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"

namespace {

constexpr double kNearSizeMargin = 5.0;

// The first object that passes gets the entry itself, every later one a copy.
// When a copy cannot be made the remaining objects go without.
bool Offer(MatchEntry* entry, const std::vector<VkScoreObjectRule*>& rules, bool byClass) {
    if (!entry)
        return false;
    bool given = false;
    for (VkScoreObjectRule* object : rules) {
        if (!object)
            continue;
        if (byClass && !IsSameString(object->className(), entry->className()))
            continue;
        MatchEntry* received = given ? entry->clone() : entry;
        if (!received)
            break;
        received->setObjectRule(object);
        object->candidates().push_back(received);
        given = true;
    }
    if (!given)
        delete entry;
    return true;
}

template <class Bucket> void DeleteBuckets(std::vector<Bucket*>& buckets) {
    for (Bucket* bucket : buckets)
        delete bucket;
    buckets.clear();
}

} // namespace

bool ExtentBucket::offerToAll(MatchEntry* entry) {
    return Offer(entry, rules, false);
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

void ExtentBucketArray::clear() {
    DeleteBuckets(mBuckets);
}

ExtentBucket* ExtentBucketArray::at(int index) const {
    return index >= 0 && index < count() ? mBuckets[static_cast<size_t>(index)] : nullptr;
}

ExtentBucket* ExtentBucketArray::findSameSize(const DnDbExtents& extents) const {
    const SCalExtents box(extents);
    if (!box.isValid())
        return nullptr;
    for (ExtentBucket* bucket : mBuckets) {
        if (bucket && IsSameBoxSize(bucket->box, box))
            return bucket;
    }
    return nullptr;
}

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

XOrYBucket* XOrYBucketArray::find(double offset, bool horizontal) const {
    for (XOrYBucket* bucket : mBuckets) {
        if (bucket && bucket->horizontal == horizontal && IsNearlyEqual(bucket->offset, offset))
            return bucket;
    }
    return nullptr;
}
