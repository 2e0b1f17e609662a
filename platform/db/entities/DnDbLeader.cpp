/*
 * Treats a leader as a chain of straight segments between the vertices in its record. The
 * parameter runs from 0 at the first vertex to n - 1 at the last, with whole numbers on the
 * vertices. Vertex queries, distances and extents all go through leaderVertices, which rescans the
 * record on each call, so edits to the tags show up at once.
 */
#include "platform/db/entities/DnDbLeader.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbLeader, DnDbCurve, "LEADER")
DNDB_REGISTER_CLASS(DnDbLeader, "LEADER")

namespace {
constexpr int kDimclrd = 176;
std::vector<DnGePoint3d> leaderVertices(const DnDbRecord& r) {
    std::vector<DnGePoint3d> out;
    int start = r.findSubclass("AcDbLeader");
    // Starts at the leader's subclass when there is one, else at the first tag, and stops at
    // extended data. Group 10 tags become vertices in file order.
    for (int i = start < 0 ? 0 : start; i < static_cast<int>(r.size()) && r[i].code < 1000; ++i)
        if (r[i].code == 10)
            out.push_back(r.pointAt(i));
    return out;
}
} // namespace

int DnDbLeader::numVertices() const {
    return static_cast<int>(leaderVertices(record()).size());
}
Dn::ErrorStatus DnDbLeader::vertexAt(int index, DnGePoint3d& p) const {
    auto vs = leaderVertices(record());
    if (index < 0 || index >= static_cast<int>(vs.size()))
        return Dn::eInvalidInput;
    p = vs[index];
    return Dn::eOk;
}
bool DnDbLeader::hasArrowHead() const {
    return record().getInt(71, 1) != 0;
}
bool DnDbLeader::isSplined() const {
    return record().getInt(72) != 0;
}
std::string DnDbLeader::dimensionStyleName() const {
    return std::string(record().getString(3, "Standard"));
}
DnDbObjectId DnDbLeader::annotationObjId() const {
    DnDbHandle h = record().getHandle(340);
    DnDbDatabase* db = database();
    DnDbObjectId id;
    // A missing database, a null handle or a failed lookup all give a null id.
    if (!db || h.isNull() || db->getObjectId(id, false, h) != Dn::eOk)
        return DnDbObjectId();
    return id;
}
DnCmColor DnDbLeader::dimclrd() const {
    return styleColor(this, kDimclrd);
}
Dn::ErrorStatus DnDbLeader::setDimclrd(const DnCmColor& c) {
    // Writes an override on this leader alone, keeping just the colour index.
    setDstyleOverride(record(), kDimclrd, c.colorIndex());
    return Dn::eOk;
}

Dn::ErrorStatus DnDbLeader::getStartParam(double& p) const {
    p = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLeader::getEndParam(double& p) const {
    int n = numVertices();
    if (n == 0)
        return Dn::eInvalidInput;
    // A single vertex gives an end parameter of 0, equal to the start.
    p = n - 1;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLeader::getDistAtParam(double param, double& dist) const {
    auto vs = leaderVertices(record());
    int n = static_cast<int>(vs.size());
    // The small tolerance admits parameters that rounding pushed just past an end. Written as a
    // negated range test, it also rejects NaN.
    if (n == 0 || !(param >= -1e-10 && param <= n - 1 + 1e-10))
        return Dn::eInvalidInput;
    dist = 0;
    for (int i = 0; i + 1 < n && param > i; ++i) {
        double len = vs[i].distanceTo(vs[i + 1]);
        // Whole segments add their full length and the last one its fraction. With lengths 4 and
        // 2, parameter 1.5 gives 4 + 0.5 * 2 = 5. The cap at one segment keeps a parameter
        // slightly past the end from exceeding the total.
        dist += param - i >= 1.0 ? len : (param - i) * len;
    }
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLeader::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    auto vs = leaderVertices(record());
    if (vs.empty())
        return Dn::eInvalidExtents;
    // The vertices alone bound straight segments, even after an affine transform; the splined flag
    // is not consulted.
    for (const DnGePoint3d& p : vs)
        DnDbGeom::addPoint(ext, xf, p);
    return Dn::eOk;
}
