/*
 * Reads a tolerance frame from its record and measures it as a rectangle. Text height and colours
 * are resolved through the style helpers, so an override on the entity wins over its dimension
 * style. The extents combine that height with the text's rows, then place the rectangle by
 * location, direction and normal.
 */
#include "platform/db/entities/DnDbFcf.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbTextMetrics.h"

#include <algorithm>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbFcf, DnDbEntity, "TOLERANCE")
DNDB_REGISTER_CLASS(DnDbFcf, "TOLERANCE")

namespace {
constexpr int kDimclrd = 176, kDimclrt = 178, kDimtxt = 140;
}

DnGePoint3d DnDbFcf::location() const {
    return record().getPoint(10);
}
DnGeVector3d DnDbFcf::direction() const {
    DnGeVector3d d = record().getPoint(11, DnGePoint3d(1, 0, 0)).asVector();
    // The result is a unit vector, so the extents can scale it by the frame's width in drawing
    // units.
    return d.isZeroLength() ? DnGeVector3d::kXAxis : d.normal();
}
DnGeVector3d DnDbFcf::normal() const {
    return normalOf(record());
}
std::string DnDbFcf::text() const {
    return std::string(record().getString(1));
}
std::string DnDbFcf::dimensionStyleName() const {
    return std::string(record().getString(3, "Standard"));
}
double DnDbFcf::textHeight() const {
    return styleDouble(this, kDimtxt, 0.18);
}
DnCmColor DnDbFcf::dimclrd() const {
    return styleColor(this, kDimclrd);
}
DnCmColor DnDbFcf::dimclrt() const {
    return styleColor(this, kDimclrt);
}
Dn::ErrorStatus DnDbFcf::setDimclrd(const DnCmColor& c) {
    // Only the colour index is stored, as an override on this entity; the shared dimension style
    // is not changed.
    setDstyleOverride(record(), kDimclrd, c.colorIndex());
    return Dn::eOk;
}
Dn::ErrorStatus DnDbFcf::setDimclrt(const DnCmColor& c) {
    setDstyleOverride(record(), kDimclrt, c.colorIndex());
    return Dn::eOk;
}

// Rows are separated by "^J"; each row is 2h tall and its text is padded by h/2 on
// either side; the location is the middle of the first row's left edge.
Dn::ErrorStatus DnDbFcf::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    double h = textHeight();
    std::string t = text();
    int rows = 0;
    double widest = 0;
    size_t start = 0;
    // Empty text still yields one row, since the row is counted before the search result is
    // tested.
    while (true) {
        size_t br = t.find("^J", start);
        std::string row = t.substr(start, br == std::string::npos ? std::string::npos : br - start);
        widest =
            std::max(widest, DnDbTextMetrics::lineAdvance(DnDbTextMetrics::plainText(row)) * h);
        ++rows;
        if (br == std::string::npos)
            break;
        start = br + 2;
    }
    // The first row is centred on the location, so it reaches h above it, and the rest hang below.
    // With h = 0.18 and two rows, top is 0.18 and bottom is -0.54.
    double w = widest + h, top = h, bottom = h - 2 * h * rows;
    DnGeVector3d xd = direction();
    DnGeVector3d yd = normal().crossProduct(xd).normal();
    DnGePoint3d o = location();
    // The low bit of k picks the left or right edge and k < 2 the bottom. All four corners are
    // needed because the transform may rotate the frame.
    for (int k = 0; k < 4; ++k)
        DnDbGeom::addPoint(ext, xf, o + xd * (k % 2 ? w : 0.0) + yd * (k < 2 ? bottom : top));
    return Dn::eOk;
}
