/*
 * Reads the block name, normal, rotation and scale factors of a block reference. Each slot getter
 * takes one value, and each kRow joins a slot table to its names and to the kind test, which must
 * pass before a getter runs because Reference dereferences its cast unchecked.
 * BlockReferenceCreators hands out the creators.
 */
#include "subrules/BlockReferenceSubRules.h"

#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbBlockReference.h"
#include "subrules/EntityDetailSupport.h"

namespace {

DnDbBlockReference& Reference(DnDbObject& object) {
    return *DnDbBlockReference::cast(&object);
}

const ValueSlot kBlockName[] = {
    {ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
         // The limit is applied only to a name that was found; after a failed lookup there is
         // nothing to cut.
         if (NameOfRecord(Reference(o).blockTableRecord(), DnDbBlockTableRecord::desc(), v.text))
             LimitStoredText(v.text, "块引用名称");
     }}};
const ValueSlot kNormal[] = {
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = Reference(o).normal(); }}};
const ValueSlot kRotation[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Reference(o).rotation(); }}};
// One slot for each axis keeps mirrored and uneven scales apart: (1, -1, 1) differs from (1, 1, 1)
// in the second slot alone.
const ValueSlot kScales[] = {
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) { v.real = Reference(o).scaleFactors().sx; }},
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) { v.real = Reference(o).scaleFactors().sy; }},
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) { v.real = Reference(o).scaleFactors().sz; }},
};

constexpr auto kCreators = CreatorsOf<InsertBlockTabRecDataSubRule, InsertNormalDataSubRule,
                                      InsertRotationDataSubRule, InsertScaleFactorsDataSubRule>();

} // namespace

const MemberRow InsertBlockTabRecDataSubRule::kRow{
    kType, "块引用名称", "块引用名称", -10, &IsKindOf<DnDbBlockReference>, kBlockName};
const MemberRow InsertNormalDataSubRule::kRow{
    kType, "块引用法向", "块引用法向", -10, &IsKindOf<DnDbBlockReference>, kNormal};
const MemberRow InsertRotationDataSubRule::kRow{
    kType, "块引用旋转角度", "块引用旋转角度", -10, &IsKindOf<DnDbBlockReference>, kRotation};
const MemberRow InsertScaleFactorsDataSubRule::kRow{
    kType, "块引用缩放比例", "块引用缩放比例", -10, &IsKindOf<DnDbBlockReference>, kScales};

std::span<const MemberCreator> BlockReferenceCreators() {
    return kCreators;
}
