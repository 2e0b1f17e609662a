#pragma once

// DIMENSION and its kinds (picked by the type in group 70), ARC_DIMENSION and
// LARGE_RADIAL_DIMENSION. A dimension is measured through its block (group 2); when the
// drawing has no such block, by its definition points.
//
// Own colours of the dimension line (DIMCLRD), extension lines (DIMCLRE) and text
// (DIMCLRT) are style overrides in the extended data of application "ACAD"; without an
// override the dimension style's value holds (ByBlock when the style does not say).

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbDimension : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbDimension)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbDimension(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    int dimensionType() const;              // group 70, low four bits
    std::string blockName() const;          // group 2
    DnDbObjectId dimBlockId() const;        // null when the block is missing
    std::string dimensionStyleName() const; // group 3
    DnDbObjectId dimensionStyle() const;
    DnGePoint3d dimLinePoint() const;  // group 10
    DnGePoint3d textPosition() const;  // group 11
    std::string dimensionText() const; // group 1
    double measurement() const;        // group 42
    DnGeVector3d normal() const;

    DnCmColor dimclrd() const;
    DnCmColor dimclre() const;
    DnCmColor dimclrt() const;
    Dn::ErrorStatus setDimclrd(const DnCmColor& c);
    Dn::ErrorStatus setDimclre(const DnCmColor& c);
    Dn::ErrorStatus setDimclrt(const DnCmColor& c);

protected:
    // Definition points used when the block is missing.
    virtual void addDefinitionPoints(DnDbExtents& ext, const DnGeMatrix3d& xform) const;
};

#define DNDB_DIMENSION_KIND(Cls)                                                                   \
    class Cls : public DnDbDimension {                                                             \
        DNRX_DECLARE_MEMBERS(Cls)                                                                  \
    public:                                                                                        \
        explicit Cls(DnDbRecord&& rec) : DnDbDimension(std::move(rec)) {}

DNDB_DIMENSION_KIND(DnDbAlignedDimension)
DnGePoint3d xLine1Point() const; // group 13
DnGePoint3d xLine2Point() const; // group 14
}
;
DNDB_DIMENSION_KIND(DnDbRotatedDimension)
DnGePoint3d xLine1Point() const;
DnGePoint3d xLine2Point() const;
double rotation() const; // group 50, radians
}
;
DNDB_DIMENSION_KIND(DnDb2LineAngularDimension)
DnGePoint3d xLine1Start() const; // group 13
DnGePoint3d xLine1End() const;   // group 14
DnGePoint3d xLine2Start() const; // group 15
DnGePoint3d xLine2End() const;   // group 10
DnGePoint3d arcPoint() const;    // group 16
}
;
DNDB_DIMENSION_KIND(DnDb3PointAngularDimension)
DnGePoint3d xLine1Point() const; // group 13
DnGePoint3d xLine2Point() const; // group 14
DnGePoint3d centerPoint() const; // group 15
}
;
DNDB_DIMENSION_KIND(DnDbDiametricDimension)
DnGePoint3d chordPoint() const;    // group 15
DnGePoint3d farChordPoint() const; // group 10
double leaderLength() const;       // group 40
}
;
DNDB_DIMENSION_KIND(DnDbRadialDimension)
DnGePoint3d center() const;     // group 10
DnGePoint3d chordPoint() const; // group 15
double leaderLength() const;    // group 40
}
;
DNDB_DIMENSION_KIND(DnDbOrdinateDimension)
bool isUsingXAxis() const;          // flag 64 of group 70
DnGePoint3d origin() const;         // group 10
DnGePoint3d definingPoint() const;  // group 13
DnGePoint3d leaderEndPoint() const; // group 14
}
;
DNDB_DIMENSION_KIND(DnDbArcDimension)
DnGePoint3d xLine1Point() const; // group 13
DnGePoint3d xLine2Point() const; // group 14
DnGePoint3d centerPoint() const; // group 15
}
;
DNDB_DIMENSION_KIND(DnDbRadialDimensionLarge)
DnGePoint3d center() const;     // group 10
DnGePoint3d chordPoint() const; // group 13
}
;
#undef DNDB_DIMENSION_KIND
