/*
 * Reads the radius ratio, axis vectors, start and end angles and normal of an ellipse. The kind
 * test in each kRow has to pass before a getter runs, since Ellipse dereferences its cast without
 * a check. EllipseCreators hands out the creators.
 */
#include "subrules/EllipseSubRules.h"

#include "platform/db/entities/DnDbCircle.h"
#include "subrules/EntityDetailSupport.h"

namespace {

DnDbEllipse& Ellipse(DnDbObject& object) {
    return *DnDbEllipse::cast(&object);
}

// The ratio says nothing about size: axes of 10 and 5 give 0.5, and so do axes of 20 and 10.
const ValueSlot kRatio[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Ellipse(o).radiusRatio(); }}};
// The vectors carry length as well as direction, so they tell apart ellipses whose ratios are
// equal.
const ValueSlot kAxes[] = {
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = Ellipse(o).majorAxis(); }},
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = Ellipse(o).minorAxis(); }},
};
const ValueSlot kAngles[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Ellipse(o).startAngle(); }},
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Ellipse(o).endAngle(); }},
};
const ValueSlot kNormal[] = {
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = Ellipse(o).normal(); }}};

constexpr auto kCreators = CreatorsOf<EllipseRadiusDataSubRule, EllipseAxisDataSubRule,
                                      EllipseAngleDataSubRule, EllipseNormalDataSubRule>();

} // namespace

const MemberRow EllipseRadiusDataSubRule::kRow{
    kType, "椭圆半径", "椭圆半径", -10, &IsKindOf<DnDbEllipse>, kRatio};
const MemberRow EllipseAxisDataSubRule::kRow{kType, "椭圆轴", "椭圆轴", -10, &IsKindOf<DnDbEllipse>,
                                             kAxes};
const MemberRow EllipseAngleDataSubRule::kRow{kType, "椭圆起终角度",         "椭圆起终角度",
                                              -10,   &IsKindOf<DnDbEllipse>, kAngles};
const MemberRow EllipseNormalDataSubRule::kRow{
    kType, "椭圆法向", "椭圆法向", -10, &IsKindOf<DnDbEllipse>, kNormal};

std::span<const MemberCreator> EllipseCreators() {
    return kCreators;
}
