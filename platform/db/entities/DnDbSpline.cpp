/*
 * Answers queries about a SPLINE straight from its tag record: flags come from group 70, the
 * degree from 71, and points and knots are counted or picked by scanning for their group codes.
 * Nothing is cached, so each call walks the record again, and the stored groups 72 to 74 are not
 * consulted. The extents use the defining points without evaluating the curve.
 */
#include "platform/db/entities/DnDbSpline.h"

#include "platform/db/entities/DnDbEntityGeom.h"

DNRX_DEFINE_MEMBERS(DnDbSpline, DnDbCurve, "SPLINE")
DNDB_REGISTER_CLASS(DnDbSpline, "SPLINE")

namespace {
int countCode(const DnDbRecord& rec, int code) {
    int n = 0;
    for (const DnDbTag& t : rec)
        n += t.code == code;
    return n;
}
// Counts matching tags in record order, so index 2 skips two and returns the third. A negative
// index, or one past the last match, gives eInvalidInput and leaves p alone.
Dn::ErrorStatus nthPoint(const DnDbRecord& rec, int code, int index, DnGePoint3d& p) {
    if (index < 0)
        return Dn::eInvalidInput;
    int n = 0;
    for (int i = 0; i < static_cast<int>(rec.size()); ++i) {
        if (rec[i].code != code)
            continue;
        if (n++ == index) {
            p = rec.pointAt(i);
            return Dn::eOk;
        }
    }
    return Dn::eInvalidInput;
}
} // namespace

DnDbSpline::DnDbSpline() {
    record().setDxfName("SPLINE");
    record().append(100, "AcDbSpline");
    record().appendInt(70, 8);
    record().appendInt(71, 3);
    record().appendInt(72, 0);
    record().appendInt(73, 0);
    record().appendInt(74, 0);
}

int DnDbSpline::degree() const {
    return record().getInt(71, 3);
}
bool DnDbSpline::isClosed() const {
    return record().getInt(70) & 1;
}
bool DnDbSpline::isPeriodic() const {
    return record().getInt(70) & 2;
}
bool DnDbSpline::isRational() const {
    return record().getInt(70) & 4;
}
int DnDbSpline::numControlPoints() const {
    return countCode(record(), 10);
}
int DnDbSpline::numFitPoints() const {
    return countCode(record(), 11);
}
int DnDbSpline::numKnots() const {
    return countCode(record(), 40);
}
Dn::ErrorStatus DnDbSpline::getControlPointAt(int index, DnGePoint3d& p) const {
    return nthPoint(record(), 10, index, p);
}
Dn::ErrorStatus DnDbSpline::getFitPointAt(int index, DnGePoint3d& p) const {
    return nthPoint(record(), 11, index, p);
}

Dn::ErrorStatus DnDbSpline::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    // The two kinds of point are never mixed. With neither present, ext stays untouched and the
    // result is eInvalidExtents.
    int code = numControlPoints() > 0 ? 10 : 11;
    bool any = false;
    for (int i = 0; i < static_cast<int>(record().size()); ++i) {
        if (record()[i].code != code)
            continue;
        DnDbGeom::addPoint(ext, xf, record().pointAt(i));
        any = true;
    }
    return any ? Dn::eOk : Dn::eInvalidExtents;
}
