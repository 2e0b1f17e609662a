/*
 * Turns dimension records into a class per kind, reads their points, text and colours, and
 * measures them. A factory picks the class from the type bits, and after that each accessor reads
 * its group from the record when called. The same group can mean different things in different
 * kinds, so the subclass decides how a point is to be understood. Blocks and styles are kept by
 * name and looked up on demand. Extents come from the dimension's block if it yields a valid box,
 * otherwise from whichever definition points the record has.
 */
#include "platform/db/entities/DnDbDimension.h"

#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbDimension, DnDbEntity, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbAlignedDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbRotatedDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDb2LineAngularDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDb3PointAngularDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbDiametricDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbRadialDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbOrdinateDimension, DnDbDimension, "DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbArcDimension, DnDbDimension, "ARC_DIMENSION")
DNRX_DEFINE_MEMBERS(DnDbRadialDimensionLarge, DnDbDimension, "LARGE_RADIAL_DIMENSION")

namespace {

// The low four bits hold the kind and the higher bits are flags, so they are masked off first. A
// value of 70 is 64 + 6: kind 6, ordinate, with the X axis flag set. The kind is read before the
// record is moved into the new object.
DnDbObject* makeDimension(DnDbRecord&& rec) {
    switch (rec.getInt(70) & 0x0F) {
    case 0:
        return new DnDbRotatedDimension(std::move(rec));
    case 1:
        return new DnDbAlignedDimension(std::move(rec));
    case 2:
        return new DnDb2LineAngularDimension(std::move(rec));
    case 3:
        return new DnDbDiametricDimension(std::move(rec));
    case 4:
        return new DnDbRadialDimension(std::move(rec));
    case 5:
        return new DnDb3PointAngularDimension(std::move(rec));
    case 6:
        return new DnDbOrdinateDimension(std::move(rec));
    // Kinds 7 to 15 still load, as rotated dimensions.
    default:
        return new DnDbRotatedDimension(std::move(rec));
    }
}

constexpr int kDimclrd = 176, kDimclre = 177, kDimclrt = 178;

} // namespace

// One DXF name covers several classes here, so it needs a factory; the two names below map to a
// single class each.
DNDB_REGISTER_FACTORY(dimension, "DIMENSION", makeDimension)
DNDB_REGISTER_CLASS(DnDbArcDimension, "ARC_DIMENSION")
DNDB_REGISTER_CLASS(DnDbRadialDimensionLarge, "LARGE_RADIAL_DIMENSION")

int DnDbDimension::dimensionType() const {
    return record().getInt(70) & 0x0F;
}
std::string DnDbDimension::blockName() const {
    return std::string(record().getString(2));
}
// Resolved by name on each call, so the result follows changes to the name or the block table.
DnDbObjectId DnDbDimension::dimBlockId() const {
    return recordIdByName(this, Table::Block, blockName());
}
std::string DnDbDimension::dimensionStyleName() const {
    // A record without a style name falls back to "Standard".
    return std::string(record().getString(3, "Standard"));
}
DnDbObjectId DnDbDimension::dimensionStyle() const {
    return recordIdByName(this, Table::DimStyle, dimensionStyleName());
}
DnGePoint3d DnDbDimension::dimLinePoint() const {
    return record().getPoint(10);
}
DnGePoint3d DnDbDimension::textPosition() const {
    // Unlike the dimension line point, the text position is stored in the frame of the normal and
    // has to be rotated into world coordinates.
    return DnDbGeom::ocsToWcs(normal()) * record().getPoint(11);
}
std::string DnDbDimension::dimensionText() const {
    return std::string(record().getString(1));
}
double DnDbDimension::measurement() const {
    // -1 marks a record that carries no measurement.
    return record().getDouble(42, -1.0);
}
DnGeVector3d DnDbDimension::normal() const {
    return normalOf(record());
}

DnCmColor DnDbDimension::dimclrd() const {
    return styleColor(this, kDimclrd);
}
DnCmColor DnDbDimension::dimclre() const {
    return styleColor(this, kDimclre);
}
DnCmColor DnDbDimension::dimclrt() const {
    return styleColor(this, kDimclrt);
}
// Writes an override on this dimension alone and leaves the shared style untouched. What is stored
// is the colour index, so nothing else about the colour is kept.
Dn::ErrorStatus DnDbDimension::setDimclrd(const DnCmColor& c) {
    setDstyleOverride(record(), kDimclrd, c.colorIndex());
    return Dn::eOk;
}
Dn::ErrorStatus DnDbDimension::setDimclre(const DnCmColor& c) {
    setDstyleOverride(record(), kDimclre, c.colorIndex());
    return Dn::eOk;
}
Dn::ErrorStatus DnDbDimension::setDimclrt(const DnCmColor& c) {
    setDstyleOverride(record(), kDimclrt, c.colorIndex());
    return Dn::eOk;
}

void DnDbDimension::addDefinitionPoints(DnDbExtents& ext, const DnGeMatrix3d& xf) const {
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    for (int code : {10, 11, 13, 14, 15, 16}) {
        // Kinds use different subsets of these groups; an absent one must not add a point that
        // would stretch the box.
        if (!record().has(code))
            continue;
        DnGePoint3d p = record().getPoint(code);
        // The text position and the arc point are object coordinates.
        if (code == 11 || code == 16)
            p = ocs * p;
        DnDbGeom::addPoint(ext, xf, p);
    }
}

// Tries the picture block first, then the definition points. The caller's box grows only on
// success, so a failure leaves it as it was.
Dn::ErrorStatus DnDbDimension::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf,
                                         int depth) const {
    DnDbObjectId blk = dimBlockId();
    if (!blk.isNull()) {
        // A separate box keeps a failed or partial block measurement out of the caller's extents.
        DnDbExtents box;
        // The block holds the dimension's picture in world coordinates.
        if (dnDbBlockExtentsIn(blk, box, xf, depth + 1) == Dn::eOk && box.isValid()) {
            ext.addExt(box);
            return Dn::eOk;
        }
    }
    DnDbExtents pts;
    addDefinitionPoints(pts, xf);
    // None of the definition groups was present, so there is nothing to measure.
    if (!pts.isValid())
        return Dn::eInvalidExtents;
    ext.addExt(pts);
    return Dn::eOk;
}

DnGePoint3d DnDbAlignedDimension::xLine1Point() const {
    return record().getPoint(13);
}
DnGePoint3d DnDbAlignedDimension::xLine2Point() const {
    return record().getPoint(14);
}
DnGePoint3d DnDbRotatedDimension::xLine1Point() const {
    return record().getPoint(13);
}
DnGePoint3d DnDbRotatedDimension::xLine2Point() const {
    return record().getPoint(14);
}
double DnDbRotatedDimension::rotation() const {
    // Stored in degrees, returned in radians.
    return record().getDouble(50) * kDegToRad;
}
DnGePoint3d DnDb2LineAngularDimension::xLine1Start() const {
    return record().getPoint(13);
}
DnGePoint3d DnDb2LineAngularDimension::xLine1End() const {
    return record().getPoint(14);
}
DnGePoint3d DnDb2LineAngularDimension::xLine2Start() const {
    return record().getPoint(15);
}
DnGePoint3d DnDb2LineAngularDimension::xLine2End() const {
    // The second line ends at group 10, the same group dimLinePoint returns, so for this kind that
    // call gives an extension line end.
    return record().getPoint(10);
}
DnGePoint3d DnDb2LineAngularDimension::arcPoint() const {
    // The arc point is in object coordinates, unlike the four line points, which are returned as
    // stored.
    return DnDbGeom::ocsToWcs(normal()) * record().getPoint(16);
}
DnGePoint3d DnDb3PointAngularDimension::xLine1Point() const {
    return record().getPoint(13);
}
DnGePoint3d DnDb3PointAngularDimension::xLine2Point() const {
    return record().getPoint(14);
}
DnGePoint3d DnDb3PointAngularDimension::centerPoint() const {
    return record().getPoint(15);
}
DnGePoint3d DnDbDiametricDimension::chordPoint() const {
    return record().getPoint(15);
}
DnGePoint3d DnDbDiametricDimension::farChordPoint() const {
    // Group 10 again: here it is the far end of the chord, while the radial kinds read their
    // centre from it.
    return record().getPoint(10);
}
double DnDbDiametricDimension::leaderLength() const {
    return record().getDouble(40);
}
DnGePoint3d DnDbRadialDimension::center() const {
    return record().getPoint(10);
}
DnGePoint3d DnDbRadialDimension::chordPoint() const {
    return record().getPoint(15);
}
double DnDbRadialDimension::leaderLength() const {
    return record().getDouble(40);
}
bool DnDbOrdinateDimension::isUsingXAxis() const {
    // This flag sits above the four type bits, so dimensionType never shows it: 70 gives true and
    // 6 gives false, yet both are kind 6.
    return record().getInt(70) & 64;
}
DnGePoint3d DnDbOrdinateDimension::origin() const {
    return record().getPoint(10);
}
DnGePoint3d DnDbOrdinateDimension::definingPoint() const {
    return record().getPoint(13);
}
DnGePoint3d DnDbOrdinateDimension::leaderEndPoint() const {
    return record().getPoint(14);
}
DnGePoint3d DnDbArcDimension::xLine1Point() const {
    return record().getPoint(13);
}
DnGePoint3d DnDbArcDimension::xLine2Point() const {
    return record().getPoint(14);
}
DnGePoint3d DnDbArcDimension::centerPoint() const {
    return record().getPoint(15);
}
DnGePoint3d DnDbRadialDimensionLarge::center() const {
    return record().getPoint(10);
}
DnGePoint3d DnDbRadialDimensionLarge::chordPoint() const {
    // The chord point comes from group 13 here, not from group 15 as in the plain radial
    // dimension.
    return record().getPoint(13);
}
