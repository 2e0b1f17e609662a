// The exam drawing: its origin matrices and the scans that turn its entities
// into match entries.
#include "rules/DbHelp.h"

#include "core/AllocationFaults.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelpWalk.h"
#include "rules/EntityRepeats.h"
#include "rules/ExtentBuckets.h"
#include "rules/MatchCandidates.h"

#include <new>

namespace {

// Entities may stick out of an included-object range by this much.
constexpr double kRangeMargin = 5.0;

} // namespace

bool DbExamHelp::scannedBoxHolds() const {
    // Same attachment (the token of a closed drawing expires, a new one differs)
    // and no write open since.
    const std::weak_ptr<const void> now = openToken();
    return hasDatabase() && !mScanned.drawing.expired() && !mScanned.drawing.owner_before(now) &&
           !now.owner_before(mScanned.drawing) && database()->changeCount() == mScanned.changes;
}

bool DbExamHelp::prepareOriginMatrices() {
    DnGePoint3d lo, hi;
    if (!hasDatabase())
        return false;
    if (scannedBoxHolds()) {
        if (!mScanned.found)
            return false;
        lo = mScanned.lo;
        hi = mScanned.hi;
    } else if (!modelSpaceExtents(lo, hi)) {
        return false;
    }
    const DnGeVector3d corner = lo.asVector();
    mFromOrigin.setToIdentity();
    mFromOrigin.setToTranslation(corner);
    mToOrigin.setToIdentity();
    mToOrigin.setToTranslation(-corner);
    return true;
}

bool DbExamHelp::scanIntoBuckets(ExtentBucketArray& buckets) {
    return scan(ScanKind::Buckets, &buckets, nullptr, nullptr, nullptr);
}

bool DbExamHelp::scanInBox(ExtentBucketArray& buckets, const SCalExtents& range) {
    return scan(ScanKind::InBox, &buckets, nullptr, &range, nullptr);
}

bool DbExamHelp::scanOnAxes(XOrYBucketArray& buckets, const DnGePoint3d& reference) {
    return scan(ScanKind::OnAxes, nullptr, &buckets, nullptr, &reference);
}

// Only model space itself is scanned: a block reference is one entity.
bool DbExamHelp::scan(ScanKind kind, ExtentBucketArray* extentBuckets, XOrYBucketArray* axisBuckets,
                      const SCalExtents* range, const DnGePoint3d* reference) {
    if (!hasDatabase())
        return false;
    bool outOfStorage = false;
    ModelSpaceBox whole(*this);
    RepeatFinder repeats;
    const bool refuseEntries = AllocationFailsOnPurpose(AllocationSite::ScanEntry, fileName());
    if (kind == ScanKind::Buckets)
        extentBuckets->endHandOut();
    const bool walked = WalkModelSpace(*this, [&](DnDbEntity* entity) {
        DnDbExtents extents;
        if (entity->getGeomExtents(extents) != Dn::eOk)
            return true;
        if (kind == ScanKind::Buckets)
            whole.add(*entity, extents);
        ExtentBucket* bucket = nullptr;
        XOrYBucket* axisBucket = nullptr;
        switch (kind) {
        case ScanKind::Buckets:
            bucket = extentBuckets->findSameSize(extents);
            break;
        case ScanKind::InBox:
            if (range->containsPoint(extents.minPoint(), kRangeMargin) &&
                range->containsPoint(extents.maxPoint(), kRangeMargin))
                bucket = extentBuckets->findNearSize(extents);
            break;
        case ScanKind::OnAxes:
            axisBucket = axisBuckets->findForBox(extents, *reference);
            break;
        }
        if (!bucket && !axisBucket)
            return true;
        const DnDbObjectId id = entity->objectId();
        if (!id.isValid() || entity->handle().isNull())
            return true;
        // The record is filled in, then filed among the copies at its place, before any
        // object shares it.
        MatchEntry made;
        made.setBox(SCalExtents(extents));
        made.setHandle(entity->handle());
        made.setClassName(entity->isA()->dxfName());
        MatchEntity* record = made.takeEntity();
        MatchEntry* entry =
            record && !refuseEntries ? MatchEntry::sharing(record, nullptr) : nullptr;
        if (entry)
            repeats.file(*record, *entity);
        ReleaseMatchEntity(record);
        if (!entry) {
            // Told from a fault of the paper by whoever sees the scan fail.
            NoteAllocationRefused();
            outOfStorage = true;
            return false;
        }
        switch (kind) {
        case ScanKind::Buckets:
            bucket->handOut(entry);
            break;
        case ScanKind::InBox:
            bucket->offerByClassName(entry);
            break;
        case ScanKind::OnAxes:
            axisBucket->offerByClassName(entry);
            break;
        }
        return true;
    });
    // A full walk saw every box; an object still open could yet change unseen.
    if (kind == ScanKind::Buckets) {
        extentBuckets->endHandOut();
        mScanned.drawing.reset();
        if (walked && !outOfStorage && database()->openObjectCount() == 0) {
            mScanned.drawing = openToken();
            mScanned.changes = database()->changeCount();
            mScanned.found = whole.get(mScanned.lo, mScanned.hi);
        }
    }
    return walked && !outOfStorage;
}

DbExamHelp* OpenExamDrawing(const HrString& path, HrString* why) {
    auto* help = new (std::nothrow) DbExamHelp;
    if (help && !help->readDrawing(path)) {
        if (why)
            *why = help->readError();
        delete help;
        help = nullptr;
    }
    return help;
}

void CloseExamDrawing(DbExamHelp* help) {
    delete help;
}
