#pragma once

// HATCH with its boundary loops (polyline loops with bulges, or edges: lines, arcs,
// elliptic arcs, splines). Measured by its loops.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGePoint2d.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>
#include <vector>

namespace DnDb {
enum HatchPatternType : int { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
enum HatchStyle : int { kNormal = 0, kOuter = 1, kIgnore = 2 };
} // namespace DnDb

// One edge of a boundary loop, in the hatch's plane, as the file gives it.
struct DnDbHatchEdge {
    enum Type : int { kLine = 1, kArc = 2, kEllipticArc = 3, kSpline = 4 };
    int type = kLine;
    // A line runs from p0 to p1; an arc or elliptic arc has its centre at p0, and an
    // elliptic arc the end of its major axis at p1 (from the centre).
    DnGePoint2d p0, p1;
    double radius = 0;                   // an arc's radius; an elliptic arc's minor to major ratio
    double startAngle = 0, endAngle = 0; // degrees (group 50, 51)
    bool ccw = true;                     // group 73 of arcs
    // Splines.
    int degree = 0;
    std::vector<double> knots, weights;
    std::vector<DnGePoint2d> controls;
};

// One boundary loop: a polyline (flag 2) with bulged vertices, else a chain of edges.
struct DnDbHatchLoop {
    struct Vertex {
        double x = 0, y = 0, bulge = 0;
    };
    int flags = 0;      // group 92
    bool closed = true; // group 73 of a polyline loop
    std::vector<Vertex> vertices;
    std::vector<DnDbHatchEdge> edges;
};

struct DnDbHatchBoundary {
    std::vector<DnDbHatchLoop> loops;
    int end = 0; // the tag after the boundary data: the pattern data follow
};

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
    // The boundary loops, read in the file's order up to the first damaged one (which is
    // kept with what was read of it): what both the extents and the drawing are made of.
    DnDbHatchBoundary boundary() const;

private:
    struct Loop {
        int begin = 0, end = 0, flags = 0;
    }; // tag range of one loop
    std::vector<Loop> loops() const;
};
