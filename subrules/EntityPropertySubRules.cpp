/*
 * Reads the layer, colour, lineweight and linetype of an entity, one slot for each. The getters go
 * through Entity, which dereferences its cast unchecked, so the IsEntityObject test named in each
 * row must come first. EntityPropertyCreators hands out the creators.
 */
#include "subrules/EntityPropertySubRules.h"

#include "platform/db/DnDbEntity.h"

namespace {

DnDbEntity& Entity(DnDbObject& object) {
    return *DnDbEntity::cast(&object);
}

const ValueSlot kLayer[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                 v.text = Entity(o).layer().c_str();
                             }}};
const ValueSlot kColour[] = {{ValueClass::PackedColour,
                              [](DnDbObject& o, MemberValue& v) { v.colour = Entity(o).color(); }}};
const ValueSlot kLineWeight[] = {{ValueClass::Integer, [](DnDbObject& o, MemberValue& v) {
                                      v.integer = Entity(o).lineWeight();
                                  }}};
// This slot is IdenticalText while the layer's is SameText, so the two names do not share a
// comparison class.
const ValueSlot kLinetype[] = {{ValueClass::IdenticalText, [](DnDbObject& o, MemberValue& v) {
                                    v.text = Entity(o).linetype().c_str();
                                }}};

constexpr auto kCreators =
    CreatorsOf<LayerNameSubRule, ColorDataSubRule, LineWeightDataSubRule, LtypeDataSubRule>();

} // namespace

// The numbers 8, 62, 370 and 6 in these rows are the DXF group codes of layer, colour, lineweight
// and linetype.
const MemberRow LayerNameSubRule::kRow{kType, "对象图层", "层名", 8, &IsEntityObject, kLayer};
const MemberRow ColorDataSubRule::kRow{kType, "对象颜色", "颜色", 62, &IsEntityObject, kColour};
const MemberRow LineWeightDataSubRule::kRow{kType, "对象线宽",      "对象线宽",
                                            370,   &IsEntityObject, kLineWeight};
const MemberRow LtypeDataSubRule::kRow{kType, "对象线型",      "对象线型",
                                       6,     &IsEntityObject, kLinetype};

std::span<const MemberCreator> EntityPropertyCreators() {
    return kCreators;
}
