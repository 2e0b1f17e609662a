#pragma once

// HATCH with its boundary loops (polyline loops with bulges, or edges: lines, arcs,
// elliptic arcs, splines). Measured by its loops.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

namespace DnDb {
enum HatchPatternType : int { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
enum HatchStyle : int { kNormal = 0, kOuter = 1, kIgnore = 2 };
} // namespace DnDb

class DnDbHatch : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbHatch)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbHatch(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    bool associative() const;                   // group 71
    double elevation() const;                   // z of group 10
    DnGeVector3d normal() const;                // group 210
    std::string patternName() const;            // group 2
    bool isSolidFill() const;                   // group 70
    DnDb::HatchPatternType patternType() const; // group 76
    double patternAngle() const;                // group 52, radians
    // Group 41 holds the scale of a predefined or custom pattern and the spacing of a
    // user-defined one: patternScale() is 1 for user-defined patterns, patternSpace() is
    // 1 for the others.
    double patternScale() const;
    double patternSpace() const;
    bool patternDouble() const;          // group 77
    DnDb::HatchStyle hatchStyle() const; // group 75
    int numLoops() const;                // group 91 (bounded by the loops actually present)
    // Loop type flags (group 92) of loop i; -1 when out of range.
    int loopTypeAt(int index) const;

private:
    struct Loop {
        int begin = 0, end = 0, flags = 0;
    }; // tag range of one loop
    std::vector<Loop> loops() const;
};
