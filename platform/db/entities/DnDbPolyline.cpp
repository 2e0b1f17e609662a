/*
 * Edits and measures a lightweight polyline whose vertices are runs of tags in a flat record. A
 * lazily built cache turns these runs into vertex entries with coordinates, widths, bulge and tag
 * indices, and the queries work on it. Editing methods copy the entries if they need them, drop
 * the cache and then change the record through the stored indices. An index is valid only until a
 * tag before it is inserted or erased, which decides the order of the edits.
 */
#include "platform/db/entities/DnDbPolyline.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbPolyline, DnDbCurve, "LWPOLYLINE")
DNDB_REGISTER_CLASS(DnDbPolyline, "LWPOLYLINE")

DnDbPolyline::DnDbPolyline() {
    record().setDxfName("LWPOLYLINE");
    record().append(100, "AcDbPolyline");
    record().appendInt(90, 0);
    record().appendInt(70, 0);
}

const std::vector<DnDbPolyline::Vertex>& DnDbPolyline::vertices() const {
    const DnDbRecord& r = record();
    // Record size and storage address tell whether the cache still fits. Overwriting a value in
    // place can leave both the same, so the methods that change the record call dropCache()
    // themselves.
    if (mCacheSize == r.size() && mCacheData == r.storage())
        return mCache;
    std::vector<Vertex>& out = mCache;
    out.clear();
    mCacheSize = r.size();
    mCacheData = r.storage();
    int n = static_cast<int>(r.size());
    // Starting at the polyline section passes over any group 10 that stands before it.
    int start = r.findSubclass("AcDbPolyline");
    double constW = r.getDouble(43, 0.0);
    for (int i = start < 0 ? 0 : start; i < n; ++i) {
        if (r[i].code != 10)
            continue;
        Vertex v;
        v.tag = i;
        v.x = r.doubleAt(i);
        // The constant width is the default; groups 40 and 41 of the vertex replace it.
        v.startWidth = v.endWidth = constW;
        int j = i + 1;
        for (; j < n; ++j) {
            int c = r[j].code;
            if (c == 20)
                v.y = r.doubleAt(j);
            else if (c == 40) {
                v.startWidth = r.doubleAt(j);
                v.swTag = j;
            } else if (c == 41) {
                v.endWidth = r.doubleAt(j);
                v.ewTag = j;
            } else if (c == 42) {
                v.bulge = r.doubleAt(j);
                // The tag index lets a later edit overwrite the bulge in place.
                v.bulgeTag = j;
            } else if (c != 91)
                break;
        }
        // end is one past the vertex's last tag, and i steps back because the loop adds one. For
        // codes 10, 20, 42, 10, 20 at indices 5 to 9, the first vertex has tag 5 and end 8, and
        // the next starts at 8.
        v.end = j;
        out.push_back(v);
        i = j - 1;
    }
    return out;
}

void DnDbPolyline::setCount(int n) {
    dropCache();
    int at = record().findSubclass("AcDbPolyline");
    // Keeps the stored count in step with the vertices. numVerts() doesn't read it but counts the
    // parsed runs.
    record().setInt(90, n, at < 0 ? -1 : at + 1);
}

int DnDbPolyline::numVerts() const {
    return static_cast<int>(vertices().size());
}

Dn::ErrorStatus DnDbPolyline::getPointAt(int index, DnGePoint2d& p) const {
    const auto& vs = vertices();
    if (index < 0 || index >= static_cast<int>(vs.size()))
        return Dn::eInvalidInput;
    p.set(vs[index].x, vs[index].y);
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::getPointAt(int index, DnGePoint3d& p) const {
    DnGePoint2d q;
    Dn::ErrorStatus es = getPointAt(index, q);
    if (es != Dn::eOk)
        return es;
    // The stored pair is planar; elevation gives it a z before the normal's coordinate system
    // takes it to the world.
    p = DnDbGeom::ocsToWcs(normal()) * DnGePoint3d(q.x, q.y, elevation());
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::getBulgeAt(int index, double& bulge) const {
    const auto& vs = vertices();
    if (index < 0 || index >= static_cast<int>(vs.size()))
        return Dn::eInvalidInput;
    bulge = vs[index].bulge;
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::getWidthsAt(int index, double& sw, double& ew) const {
    const auto& vs = vertices();
    if (index < 0 || index >= static_cast<int>(vs.size()))
        return Dn::eInvalidInput;
    sw = vs[index].startWidth;
    ew = vs[index].endWidth;
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::addVertexAt(int index, const DnGePoint2d& p, double bulge, double sw,
                                          double ew) {
    // A copy, since vertices() returns the cache itself, which a later call rebuilds.
    std::vector<Vertex> vs = vertices();
    dropCache();
    int n = static_cast<int>(vs.size());
    if (index < 0 || index > n)
        return Dn::eInvalidInput;
    int cw = record().find(43);
    // Negative widths mean not given. If just one is given, the other counts as 0: with a constant
    // width of 2, sw = 2 and ew = -1 still differ from it and end it.
    if ((sw >= 0.0 || ew >= 0.0) && cw >= 0 &&
        ((sw < 0 ? 0.0 : sw) != record().doubleAt(cw) ||
         (ew < 0 ? 0.0 : ew) != record().doubleAt(cw))) {
        // Own widths end the constant width: the other vertices keep it as their own.
        double c = record().doubleAt(cw);
        // Going from the last vertex to the first keeps the tag indices of the vertices still to
        // come valid. Vertices with a width of their own are passed over.
        for (int k = n - 1; k >= 0; --k) {
            if (vs[k].swTag >= 0 || vs[k].ewTag >= 0)
                continue;
            // The widths go after the y value and any group 91, within the run of the vertex.
            int j = vs[k].tag + 1;
            while (j < vs[k].end && (record()[j].code == 20 || record()[j].code == 91))
                ++j;
            record().insertDouble(j, 40, c);
            record().insertDouble(j + 1, 41, c);
        }
        record().erase(record().find(43));
        // The inserted widths and the erased group 43 have shifted the tags, so the indices are
        // read afresh before the insertion point is chosen. The count n is still right.
        vs = vertices();
        dropCache();
    }
    int at;
    // Inserting before an existing vertex uses its group 10 tag, and appending uses the end of the
    // last run, so no run is split.
    if (index < n) {
        at = vs[index].tag;
    } else if (n > 0) {
        at = vs[n - 1].end;
    } else {
        // After the header tags of the polyline section, before the normal and extended data.
        int i = record().findSubclass("AcDbPolyline");
        if (i < 0) {
            int x = record().find(1001);
            // Without the section marker, i is set one before the extended data or the record's
            // end, so that at = i + 1 lands right there: with five tags and no 1001, at is 5.
            i = (x < 0 ? static_cast<int>(record().size()) : x) - 1;
        }
        at = i + 1;
        while (at < static_cast<int>(record().size()) &&
               (record()[at].code == 90 || record()[at].code == 70 || record()[at].code == 43 ||
                record()[at].code == 38 || record()[at].code == 39))
            ++at;
    }
    // x has to come first, because group 10 opens a run when the record is parsed.
    record().insertDouble(at++, 10, p.x);
    record().insertDouble(at++, 20, p.y);
    if (sw >= 0.0 || ew >= 0.0) {
        record().insertDouble(at++, 40, sw < 0 ? 0.0 : sw);
        record().insertDouble(at++, 41, ew < 0 ? 0.0 : ew);
    }
    if (bulge != 0.0)
        record().insertDouble(at, 42, bulge);
    setCount(n + 1);
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::removeVertexAt(int index) {
    std::vector<Vertex> vs = vertices();
    dropCache();
    int n = static_cast<int>(vs.size());
    if (index < 0 || index >= n)
        return Dn::eInvalidInput;
    // Removes the whole run, so the widths and bulge of the vertex go with it.
    record().erase(vs[index].tag, vs[index].end - vs[index].tag);
    setCount(n - 1);
    return Dn::eOk;
}

Dn::ErrorStatus DnDbPolyline::setBulgeAt(int index, double bulge) {
    std::vector<Vertex> vs = vertices();
    dropCache();
    if (index < 0 || index >= static_cast<int>(vs.size()))
        return Dn::eInvalidInput;
    if (vs[index].bulgeTag >= 0)
        record().setDoubleAt(vs[index].bulgeTag, bulge);
    else
        record().insertDouble(vs[index].end, 42, bulge);
    return Dn::eOk;
}

bool DnDbPolyline::isClosed() const {
    return record().getInt(70) & 1;
}
void DnDbPolyline::setClosed(bool closed) {
    dropCache();
    int f = record().getInt(70);
    // Only bit 1 changes and other flags survive: 128 becomes 129 when closed and 128 again when
    // opened.
    f = closed ? (f | 1) : (f & ~1);
    int at = record().findSubclass("AcDbPolyline");
    record().setInt(70, f, at < 0 ? -1 : at + 1);
}
bool DnDbPolyline::isOnlyLines() const {
    for (const Vertex& v : vertices())
        if (v.bulge != 0.0)
            return false;
    return true;
}
double DnDbPolyline::elevation() const {
    return record().getDouble(38);
}
void DnDbPolyline::setElevation(double e) {
    dropCache();
    int at = record().find(10);
    record().setDouble(38, e, at);
}
double DnDbPolyline::thickness() const {
    return record().getDouble(39);
}
double DnDbPolyline::constantWidth() const {
    return record().getDouble(43);
}
DnGeVector3d DnDbPolyline::normal() const {
    return normalOf(record());
}
void DnDbPolyline::setNormal(const DnGeVector3d& n) {
    dropCache();
    int x = record().find(1001);
    // The normal is stored with unit length. Adding it to the origin only turns the vector into
    // the point type that setPoint() takes.
    record().setPoint(210, DnGePoint3d::kOrigin + n.normal(), x);
}

Dn::ErrorStatus DnDbPolyline::getStartParam(double& p) const {
    p = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbPolyline::getEndParam(double& p) const {
    int n = numVerts();
    if (n == 0)
        return Dn::eInvalidInput;
    // One unit of parameter per segment: four vertices give 4 when closed, as the closing segment
    // counts, and 3 when open.
    p = isClosed() ? n : n - 1;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbPolyline::getDistAtParam(double param, double& dist) const {
    const auto& vs = vertices();
    int n = static_cast<int>(vs.size());
    int segs = n == 0 ? 0 : (isClosed() ? n : n - 1);
    // The negated test refuses NaN as well as values out of range.
    if (n == 0 || !(param >= -1e-10 && param <= segs + 1e-10))
        return Dn::eInvalidInput;
    dist = 0.0;
    // Whole segments add their full length and the last one its fraction, measured along the arc
    // if it has a bulge. On a closed square of side 10, parameter 2.5 gives 10 + 10 + 5 = 25.
    for (int i = 0; i < segs && param > i; ++i) {
        const Vertex& a = vs[i];
        // The remainder leads the closing segment back to vertex 0.
        const Vertex& b = vs[(i + 1) % n];
        double len = DnDbGeom::bulgeLength(a.x, a.y, b.x, b.y, a.bulge);
        double f = param - i;
        dist += f >= 1.0 ? len : f * len;
    }
    return Dn::eOk;
}
Dn::ErrorStatus DnDbPolyline::getStartPoint(DnGePoint3d& p) const {
    return getPointAt(0, p);
}
Dn::ErrorStatus DnDbPolyline::getEndPoint(DnGePoint3d& p) const {
    // A closed polyline ends where it starts. When empty, the index is 0 or -1, and getPointAt()
    // refuses both.
    return isClosed() ? getPointAt(0, p) : getPointAt(numVerts() - 1, p);
}

Dn::ErrorStatus DnDbPolyline::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    const auto& vs = vertices();
    int n = static_cast<int>(vs.size());
    if (n == 0)
        return Dn::eInvalidExtents;
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    double z = elevation();
    // An open polyline with one vertex has no segments, so its point is added directly.
    if (n == 1) {
        DnDbGeom::addPoint(ext, xf * ocs, DnGePoint3d(vs[0].x, vs[0].y, z));
        return Dn::eOk;
    }
    int segs = isClosed() ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        const Vertex& a = vs[i];
        const Vertex& b = vs[(i + 1) % n];
        // The bulge is passed along because an arc can reach beyond the box of its two end points.
        DnDbGeom::addBulgeSegment(ext, xf, ocs, a.x, a.y, b.x, b.y, a.bulge, z);
    }
    return Dn::eOk;
}
