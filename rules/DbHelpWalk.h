#pragma once
// The one model-space walk of the drawing access: from the start, erased
// entities skipped, each entity open for read only while `visit` runs.
// `visit` returns false to stop; the walk then returns false too, as it does
// when model space cannot be walked.
#include <cstddef>
#include <functional>

#include "core/Log.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGePoint3d.h"

class DbHelp;
class DnDbEntity;

// The box around the boxes of a walk's entities in x and y; the first box
// sets z for good. An entity too far out to be matched at the match precision
// is left out, with a line in the log: the drawing is aligned by this box's
// lower-left, and such a corner would move every other entity off its place.
class ModelSpaceBox {
public:
    explicit ModelSpaceBox(DbHelp& drawing);
    ~ModelSpaceBox();
    ModelSpaceBox(const ModelSpaceBox&) = delete;
    ModelSpaceBox& operator=(const ModelSpaceBox&) = delete;
    // False when the entity's box was left out.
    bool add(const DnDbEntity& entity, const DnDbExtents& box);
    // False when no box was added or the box is a single point.
    bool get(DnGePoint3d& minPoint, DnGePoint3d& maxPoint) const;

private:
    DbHelp& mDrawing;
    double mPrecision;
    CappedLogLines mLeftOut;
    DnGePoint3d mLo, mHi;
    bool mAny = false;
};

bool WalkModelSpace(DbHelp& drawing, const std::function<bool(DnDbEntity*)>& visit);
