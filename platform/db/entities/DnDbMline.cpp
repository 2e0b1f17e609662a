/*
 * Reads a multiline from its tag record and measures it. Vertices are counted and found by
 * scanning for group 11 at each call. The extents pass relies on tag order instead, carrying the
 * latest vertex and mitre along to the element offsets that follow them.
 */
#include "platform/db/entities/DnDbMline.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbMline, DnDbEntity, "MLINE")
DNDB_REGISTER_CLASS(DnDbMline, "MLINE")

std::string DnDbMline::styleName() const {
    return std::string(record().getString(2, "Standard"));
}
double DnDbMline::scale() const {
    return record().getDouble(40, 1.0);
}
int DnDbMline::justification() const {
    return record().getInt(70);
}
bool DnDbMline::isClosed() const {
    return record().getInt(71) & 2;
}
DnGeVector3d DnDbMline::normal() const {
    return normalOf(record());
}
int DnDbMline::numVertices() const {
    int n = 0;
    for (const DnDbTag& t : record())
        n += t.code == 11;
    return n;
}
Dn::ErrorStatus DnDbMline::vertexAt(int index, DnGePoint3d& p) const {
    int n = 0;
    for (int i = 0; i < static_cast<int>(record().size()); ++i) {
        if (record()[i].code != 11)
            continue;
        // The counter moves on at each group 11 tag, so a negative or too large index matches none
        // and p stays unchanged.
        if (n++ == index) {
            p = record().pointAt(i);
            return Dn::eOk;
        }
    }
    return Dn::eInvalidInput;
}

Dn::ErrorStatus DnDbMline::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    const DnDbRecord& r = record();
    bool any = false;
    DnGePoint3d vertex;
    DnGeVector3d miter;
    // Extended data is left out, as its tags don't describe the geometry.
    for (int i = 0; i < static_cast<int>(r.size()) && r[i].code < 1000; ++i) {
        int c = r[i].code;
        if (c == 11) {
            vertex = r.pointAt(i);
            DnDbGeom::addPoint(ext, xf, vertex);
            any = true;
        } else if (c == 13) {
            // The mitre holds for the elements that follow, until the next group 13 replaces it.
            miter = r.pointAt(i).asVector();
        } else if (c == 74 && i + 1 < static_cast<int>(r.size()) && r[i + 1].code == 41 && any) {
            // The first parameter of an element is its offset along the mitre.
            DnDbGeom::addPoint(ext, xf, vertex + miter * r.doubleAt(i + 1));
        }
    }
    return any ? Dn::eOk : Dn::eInvalidExtents;
}
