/*
 * Reads eleven details of a hatch, among them its pattern, fill and number of loops. Each detail
 * has a table with a single slot whose getter takes one value from the hatch. HATCH_ROW then
 * builds the row that joins the table to its name and to the kind test, and HatchCreators hands
 * out the creators.
 */
#include "subrules/HatchSubRules.h"

#include "platform/db/entities/DnDbHatch.h"
#include "subrules/EntityDetailSupport.h"

namespace {

// Dereferences the cast without a check, so the row's IsKindOf<DnDbHatch> must have passed first.
DnDbHatch& Hatch(DnDbObject& object) {
    return *DnDbHatch::cast(&object);
}

const ValueSlot kAssociative[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Hatch(o).associative(); }}};
const ValueSlot kElevation[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Hatch(o).elevation(); }}};
const ValueSlot kAngle[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Hatch(o).patternAngle(); }}};
const ValueSlot kName[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                v.text = Hatch(o).patternName().c_str();
                                LimitStoredText(v.text, "填充图案名称");
                            }}};
const ValueSlot kDouble[] = {{ValueClass::Flag, [](DnDbObject& o, MemberValue& v) {
                                  v.integer = Hatch(o).patternDouble();
                              }}};
const ValueSlot kPatternType[] = {
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) { v.integer = Hatch(o).patternType(); },
     -1}};
const ValueSlot kScale[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Hatch(o).patternScale(); },
     1.0}};
const ValueSlot kSpace[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Hatch(o).patternSpace(); },
     1.0}};
const ValueSlot kStyle[] = {
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) { v.integer = Hatch(o).hatchStyle(); },
     -1}};
// Asked of the hatch itself, not worked out from the pattern name.
const ValueSlot kSolid[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Hatch(o).isSolidFill(); }}};
// Only the count is taken: an outer boundary with one island gives 2, whatever the shape of the
// loops.
const ValueSlot kLoops[] = {
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) { v.integer = Hatch(o).numLoops(); }}};

// A new hatch detail needs its class in the header, a slot table, a HATCH_ROW line and an entry
// here; without the entry HatchCreators does not hand it out.
constexpr auto kCreators =
    CreatorsOf<HatchAssociativeDataSubRule, HatchElevationDataSubRule, HatchPatternAngleDataSubRule,
               HatchPatternNameDataSubRule, HatchIsPatternDoubleDataSubRule,
               HatchPatternTypeDataSubRule, HatchPatternScaleDataSubRule,
               HatchPatternSpaceDataSubRule, HatchStyleDataSubRule, HatchIsSolidFillDataSubRule,
               HatchNumLoopsDataSubRule>();

} // namespace

// A hatch member's option item is named as its detail.
#define HATCH_ROW(Class, name, slots)                                                              \
    const MemberRow Class::kRow{kType, name, name, -10, &IsKindOf<DnDbHatch>, slots};
// The macro brings its own semicolon, so its uses take none. kType is resolved inside the named
// class, which gives each row that class's number.
HATCH_ROW(HatchAssociativeDataSubRule, "填充是否关联对象", kAssociative)
HATCH_ROW(HatchElevationDataSubRule, "填充标高", kElevation)
HATCH_ROW(HatchPatternAngleDataSubRule, "填充图案角度", kAngle)
HATCH_ROW(HatchPatternNameDataSubRule, "填充图案名称", kName)
HATCH_ROW(HatchIsPatternDoubleDataSubRule, "填充图案是否双向", kDouble)
HATCH_ROW(HatchPatternTypeDataSubRule, "填充图案类型", kPatternType)
HATCH_ROW(HatchPatternScaleDataSubRule, "填充图案比例", kScale)
HATCH_ROW(HatchPatternSpaceDataSubRule, "填充图案间距", kSpace)
HATCH_ROW(HatchStyleDataSubRule, "填充风格", kStyle)
HATCH_ROW(HatchIsSolidFillDataSubRule, "是否实体图案填充", kSolid)
HATCH_ROW(HatchNumLoopsDataSubRule, "填充边界数", kLoops)
#undef HATCH_ROW

std::span<const MemberCreator> HatchCreators() {
    // The array lives for the whole run, so the span stays valid after the return.
    return kCreators;
}
