/*
 * Describes four details of 2-D and 3-D polylines as tables: slots that take values from an
 * object, and rows that join a type code, names, an object test and the slots. Several getters
 * cast without checking the result, so they must be given only objects that their row's test
 * accepts. PolylineCreators hands the four classes to the lookup in SubRuleFamily.
 */
#include "subrules/PolylineSubRules.h"

#include "platform/db/entities/DnDb2dPolyline.h"
#include "subrules/EntityDetailSupport.h"

namespace {

bool Is2dOr3dPolyline(DnDbObject& object) {
    return IsKindOf<DnDb2dPolyline>(object) || IsKindOf<DnDb3dPolyline>(object);
}

void Kind(DnDbObject& o, MemberValue& v) {
    // Whatever is not 2-D counts as 3-D, which holds only once Is2dOr3dPolyline has accepted the
    // object.
    v.integer = IsKindOf<DnDb2dPolyline>(o) ? 0 : 1;
}

const ValueSlot kVertexKind[] = {
    {ValueClass::Integer, &Kind, -1},
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) {
         // Each kind needs its own cast, as polyType is called on the concrete class; if neither
         // cast fits, the value stays as it was, -1 from the start.
         if (DnDb2dPolyline* poly = DnDb2dPolyline::cast(&o))
             v.integer = poly->polyType();
         else if (DnDb3dPolyline* poly3d = DnDb3dPolyline::cast(&o))
             v.integer = poly3d->polyType();
     },
     -1},
};
const ValueSlot kElevation[] = {{ValueClass::Real, [](DnDbObject& o, MemberValue& v) {
                                     v.real = DnDb2dPolyline::cast(&o)->elevation();
                                 }}};
const ValueSlot kThickness[] = {{ValueClass::Real, [](DnDbObject& o, MemberValue& v) {
                                     v.real = DnDb2dPolyline::cast(&o)->thickness();
                                 }}};
const ValueSlot kLength[] = {
    {ValueClass::Integer, &Kind, -1},
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) {
         double distance = 0.0;
         // On failure the value is left alone, which means 0.0 after InitialValue, as this slot
         // names no other start.
         if (DnDbCurve::cast(&o)->getDistAtParam(1.0, distance) == Dn::eOk)
             v.real = distance;
     }},
};

constexpr auto kCreators = CreatorsOf<PolyVertexDataSubRule, Poly2dElevationDataSubRule,
                                      Poly2dThicknessDataSubRule, PolyLengthDataSubRule>();

} // namespace

const MemberRow PolyVertexDataSubRule::kRow{kType, "多段线顶点",      "多段线顶点",
                                            6,     &Is2dOr3dPolyline, kVertexKind};
const MemberRow Poly2dElevationDataSubRule::kRow{kType, "二维多段线标高",          "二维多段线标高",
                                                 30,    &IsKindOf<DnDb2dPolyline>, kElevation};
const MemberRow Poly2dThicknessDataSubRule::kRow{kType, "二维多段线厚度",          "二维多段线厚度",
                                                 39,    &IsKindOf<DnDb2dPolyline>, kThickness};
const MemberRow PolyLengthDataSubRule::kRow{kType, "多段线长度",      "多段线长度",
                                            -10,   &Is2dOr3dPolyline, kLength};

std::span<const MemberCreator> PolylineCreators() {
    return kCreators;
}
