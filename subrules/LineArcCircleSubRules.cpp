/*
 * Takes the geometry of lines, circles and arcs as value slots and scores an exam entity against
 * it. Circles and arcs use the generic path of TableSubRule, which matches value by value. A line
 * adds two steps of its own: after its points are taken they are moved into the sample's frame,
 * and an exam line is then judged by length instead of by its points.
 */
#include "subrules/LineArcCircleSubRules.h"

#include <cmath>

#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreConfigRule.h"

namespace {

template <class Kind> bool IsKind(DnDbObject& object) {
    return Kind::cast(&object) != nullptr;
}
// Needs an object that IsKind of the same class has accepted, since a failed cast would be
// dereferenced.
template <class Kind> Kind& As(DnDbObject& object) {
    return *Kind::cast(&object);
}

// The order is fixed: slot 0 is the start and slot 1 the end. PlaceLineInSampleFrame and
// CompareLineLength address them by index, and records are written in this order.
const ValueSlot kLinePoints[] = {
    {ValueClass::Point,
     [](DnDbObject& o, MemberValue& v) { v.point = As<DnDbLine>(o).startPoint(); }},
    {ValueClass::Point,
     [](DnDbObject& o, MemberValue& v) { v.point = As<DnDbLine>(o).endPoint(); }},
};
const ValueSlot kCircleRadius[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = As<DnDbCircle>(o).radius(); }}};
const ValueSlot kArcRadius[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = As<DnDbArc>(o).radius(); }}};
const ValueSlot kArcAngles[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = As<DnDbArc>(o).startAngle(); }},
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = As<DnDbArc>(o).endAngle(); }},
};

// The end points are kept relative to the sample's base point, with their box.
void PlaceLineInSampleFrame(TableSubRule& detail, DnDbObject&, DnDbExtents& detailBox) {
    // The cast relies on Rule_ScoreConfig being the kind of VkScoreConfigRule. Without such an
    // ancestor the points stay in drawing coordinates and neither box is set.
    auto* frame = static_cast<VkScoreConfigRule*>(detail.findAncestor(Rule_ScoreConfig));
    if (!frame)
        return;
    // These are references into the stored values, so the transform changes what is later written
    // and compared.
    DnGePoint3d& start = detail.valueForUpdate(0).point;
    DnGePoint3d& end = detail.valueForUpdate(1).point;
    start.transformBy(frame->matrix());
    end.transformBy(frame->matrix());
    DnGePoint3d low, high;
    // Sorts each axis by itself, as a line may run in any direction: from (5,1,0) to (2,4,0) gives
    // low (2,1,0) and high (5,4,0), neither of which is an end point.
    for (int i = 0; i < 3; ++i) {
        const bool endBelow = end[i] < start[i];
        low[i] = endBelow ? end[i] : start[i];
        high[i] = endBelow ? start[i] : end[i];
    }
    // The detail keeps its own box, and the caller receives the same one through detailBox.
    detail.setBox(low, high);
    detailBox.set(low, high);
}

double CompareLineLength(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing) {
    auto* self = TableSubRule::of(detail);
    DnDbLine* exam = DnDbLine::cast(examObject);
    if (!self || !exam || !examDrawing)
        return 0.0;
    // The exam's end points are taken in its own frame; only the length counts, so
    // where the exam line lies and which way it runs play no part.
    DnGePoint3d examStart = exam->startPoint();
    DnGePoint3d examEnd = exam->endPoint();
    // A helper that is not an exam leaves the points in drawing coordinates. A matrix that scales
    // would change the length, so the frame matters even though position does not.
    if (DbExamHelp* examFrame = examDrawing->asExam()) {
        examStart.transformBy(examFrame->toOriginMatrix());
        examEnd.transformBy(examFrame->toOriginMatrix());
    }
    // A stored line from (0,0) to (3,4) has length 5 and matches an exam line from (10,10) to
    // (13,14). The difference must stay below 0.00001: 5.000005 still scores in full, 5.00002
    // scores nothing.
    const double examLength = examEnd.distanceTo(examStart);
    const double storedLength = self->point(0).distanceTo(self->point(1));
    return std::fabs(examLength - storedLength) < 0.00001 ? self->score() : 0.0;
}

constexpr auto kCreators = CreatorsOf<LineScoreCmpSubRule, CircleRadiusDataSubRule,
                                      ArcRadiusDataSubRule, ArcAngleDataSubRule>();

} // namespace

// The last two entries replace the defaults: compareFn returns CompareLineLength for this row, so
// compareValues is not used for lines.
const MemberRow LineScoreCmpSubRule::kRow{kType,
                                          "直线点",
                                          "直线点",
                                          10,
                                          &IsKind<DnDbLine>,
                                          kLinePoints,
                                          &PlaceLineInSampleFrame,
                                          &CompareLineLength};
const MemberRow CircleRadiusDataSubRule::kRow{
    kType, "圆半径", "圆半径", 40, &IsKind<DnDbCircle>, kCircleRadius};
const MemberRow ArcRadiusDataSubRule::kRow{kType, "圆弧半径",       "圆弧半径",
                                           40,    &IsKind<DnDbArc>, kArcRadius};
const MemberRow ArcAngleDataSubRule::kRow{kType, "圆弧角度",       "圆弧角度",
                                          50,    &IsKind<DnDbArc>, kArcAngles};

std::span<const MemberCreator> LineArcCircleCreators() {
    return kCreators;
}
