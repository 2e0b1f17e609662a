/*
 * Compares lightweight polylines by single properties and by their vertices. The properties are
 * plain rows handled by TableSubRule. The vertex list varies in length and so has a class of its
 * own, which fills, stores, reads and compares the points itself. Sample and exam both pass
 * through fillFromPolyline, which shifts the points about a centre computed from them, so that the
 * two lists can be compared directly.
 */
#include "subrules/LwPolylineSubRules.h"

#include "platform/db/entities/DnDbPolyline.h"
#include "rules/VkScoreRuleFiler.h"
#include "subrules/EntityDetailSupport.h"

namespace {

// For use after IsKindOf has accepted the object; the cast is not checked.
DnDbPolyline& Polyline(DnDbObject& object) {
    return *DnDbPolyline::cast(&object);
}

const ValueSlot kElevation[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Polyline(o).elevation(); }}};
const ValueSlot kVertexCount[] = {{ValueClass::Integer, [](DnDbObject& o, MemberValue& v) {
                                       v.integer = Polyline(o).numVerts();
                                   }}};
const ValueSlot kClosed[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Polyline(o).isClosed(); }}};
const ValueSlot kOnlyLines[] = {{ValueClass::Flag, [](DnDbObject& o, MemberValue& v) {
                                     v.integer = Polyline(o).isOnlyLines();
                                 }}};
const ValueSlot kNormal[] = {
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = Polyline(o).normal(); }}};

// LwPolyPointsDataSubRule is not a row, but it can stand in this list because CreatorsOf asks only
// for kType, create and itemName.
constexpr auto kCreators =
    CreatorsOf<LwPolyElevationDataSubRule, LwPolyNumVertsDataSubRule, LwPolyIsClosedDataSubRule,
               LwPolyIsOnlyLinesDataSubRule, LwPolyPointsDataSubRule, LwPolyNormalDataSubRule>();

} // namespace

const MemberRow LwPolyElevationDataSubRule::kRow{kType, "优化多段线标高",        "优化多段线标高",
                                                 30,    &IsKindOf<DnDbPolyline>, kElevation};
const MemberRow LwPolyNumVertsDataSubRule::kRow{kType, "优化多段线顶点数",      "优化多段线顶点数",
                                                -10,   &IsKindOf<DnDbPolyline>, kVertexCount};
const MemberRow LwPolyIsClosedDataSubRule::kRow{
    kType, "优化多段线是否闭合", "优化多段线是否闭合", -10, &IsKindOf<DnDbPolyline>, kClosed};
const MemberRow LwPolyIsOnlyLinesDataSubRule::kRow{
    kType, "优化多段线是否只包含线段", "优化多段线是否只包含线段",
    -10,   &IsKindOf<DnDbPolyline>,    kOnlyLines};
const MemberRow LwPolyNormalDataSubRule::kRow{kType, "优化多段线法向",        "优化多段线法向",
                                              -10,   &IsKindOf<DnDbPolyline>, kNormal};

std::span<const MemberCreator> LwPolylineCreators() {
    return kCreators;
}

// ---- vertex points ----

const char* LwPolyPointsDataSubRule::itemName() {
    return "优化多段线点数据";
}

LwPolyPointsDataSubRule::LwPolyPointsDataSubRule() {
    mTag = "优化多段线点数据";
}
LwPolyPointsDataSubRule::~LwPolyPointsDataSubRule() = default;

// The base part is copied in any case, the points only from a detail of this same class.
void LwPolyPointsDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const LwPolyPointsDataSubRule*>(other))
        mPoints = detail->mPoints;
}

// The record is the member head, the point count, then the points. read takes them in the same
// order, so the two must change together.
bool LwPolyPointsDataSubRule::write(VkScoreRuleFiler* filer) {
    if (!writeMemberHead(filer) || !filer->WriteInt(static_cast<int32_t>(mPoints.size())))
        return false;
    for (const DnGePoint2d& point : mPoints) {
        if (!filer->WriteDnGePoint2d(point))
            return false;
    }
    return true;
}

// The old points go first, so a failed read leaves only those read before the failure. A count of
// zero or less reads no points and still succeeds.
bool LwPolyPointsDataSubRule::read(VkScoreRuleFiler* filer) {
    mPoints.clear();
    int32_t count = 0;
    if (!readMemberHead(filer) || !filer->ReadInt(count))
        return false;
    // The count comes from the file: nothing is reserved by it, and a damaged count
    // fails at the first point that is not there.
    for (int32_t i = 0; i < count; ++i) {
        DnGePoint2d point;
        if (!filer->ReadDnGePoint2d(point))
            return false;
        mPoints.push_back(point);
    }
    // The compare function is not part of the record and has to be attached again after loading. A
    // failed read returns before this.
    appendCompareFn(&compare);
    return true;
}

// The points are first collected in the polyline's own coordinates and then shifted as a whole.
void LwPolyPointsDataSubRule::fillFromPolyline(const DnDbPolyline* polyline) {
    mPoints.clear();
    if (!polyline)
        return;
    const int count = polyline->numVerts();
    for (int i = 0; i < count; ++i) {
        DnGePoint2d point;
        if (polyline->getPointAt(i, point) == Dn::eOk)
            mPoints.push_back(point);
    }
    // Must be taken before the loop: runningCentre reads mPoints, so calling it while points are
    // being shifted would give a different centre each time.
    const DnGePoint2d centre = runningCentre();
    for (DnGePoint2d& point : mPoints)
        point = DnGePoint2d(point.x - centre.x, point.y - centre.y);
}

// Later points weigh more, so this is not the mean and it depends on the vertex order. For (0,0),
// (4,0), (4,4) the centre goes (0,0), (2,0), (3,2), and the stored points become (-3,-2), (1,-2),
// (1,2). Moving all the points moves the centre by the same amount, which cancels out. An empty
// list gives the origin.
DnGePoint2d LwPolyPointsDataSubRule::runningCentre() const {
    DnGePoint2d centre(0.0, 0.0);
    for (size_t i = 0; i < mPoints.size(); ++i) {
        centre = i == 0 ? mPoints[0]
                        : DnGePoint2d((centre.x + mPoints[i].x) / 2, (centre.y + mPoints[i].y) / 2);
    }
    return centre;
}

// Expects exam points already shifted about their own centre. Stored A, A, B matches exam A, B, B,
// since each stored point may find the same exam point again. Two empty lists match. How close two
// points must be is left to the == of DnGePoint2d.
bool LwPolyPointsDataSubRule::matchesVertexList(const std::vector<DnGePoint2d>& exam) const {
    if (exam.size() != mPoints.size())
        return false;
    for (const DnGePoint2d& stored : mPoints) {
        bool found = false;
        for (const DnGePoint2d& point : exam) {
            if (point == stored) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// An object of another kind leaves the detail without points, DXF code or compare function. The
// box is not touched.
void LwPolyPointsDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbPolyline* polyline = DnDbPolyline::cast(object);
    if (!polyline)
        return;
    fillFromPolyline(polyline);
    mDxfCode = -10;
    appendCompareFn(&compare);
}

// A null object is accepted and gives an empty detail, which read or copyFrom can fill.
VkScoreCmpSubRule* LwPolyPointsDataSubRule::create(DnDbObject* object) {
    if (object && !DnDbPolyline::cast(object))
        return nullptr;
    return new LwPolyPointsDataSubRule();
}
bool LwPolyPointsDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double LwPolyPointsDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject,
                                        DbHelp*) {
    auto* self = dynamic_cast<LwPolyPointsDataSubRule*>(detail);
    DnDbPolyline* exam = DnDbPolyline::cast(examObject);
    if (!self || !exam)
        return 0.0;
    // A temporary detail puts the exam through the same filling and shifting as the sample.
    // Changing fillFromPolyline therefore changes both sides, but points already saved in files
    // keep the old form.
    LwPolyPointsDataSubRule examPoints;
    examPoints.fillFromPolyline(exam);
    return self->matchesVertexList(examPoints.mPoints) ? self->score() : 0.0;
}
