#pragma once
// The picks the included-object and centre-line items share with their edits:
// entities, centre lines, and a rectangle dragged from a first point.
#include "platform/db/DnDbCore.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/host/DnEdJig.h"
#include "platform/host/dned.h"

#include <memory>

class DnDbPolyline;
class SCalExtents;

// The rubber band of a rectangle from its first corner.
class DnEdRectJig : public DnEdJig {
public:
    explicit DnEdRectJig(const DnGePoint3d& base);
    ~DnEdRectJig() override;

    DragStatus doDrag();
    const DnGePoint3d& corner() const { return mCorner; }

    DragStatus sampler() override;
    bool update() override;
    DnDbEntity* entity() const override;

private:
    DnGePoint3d mBase;
    DnGePoint3d mCorner;
    // The last corner of this drag only: a new drag starts afresh.
    DnGePoint3d mLast;
    bool mHasLast = false;
    std::unique_ptr<DnDbPolyline> mOutline;
};

// Entities (or centre lines) into the set; 5100 with a selection, -5002 cancelled,
// another host code on error. The set stays the caller's.
int SelectIncludedEntities(dn_name set, bool& holdsSet);
int SelectCentreLines(dn_name set, bool& holdsSet);
// A range from two corners, in world coordinates, either way round; 5100 with the
// range set, else the code of the failed input or drag.
int PickWindowRect(SCalExtents& range);
