/*
 * Supplies the rows that take a record's name and a layer's settings from a drawing object. Each
 * row joins a DXF code, a kind test and a slot list; TableSubRule runs the getters once on the
 * sample and again on each exam object it compares. The kind test comes before the getters on both
 * paths, which is why the getters can cast without checking.
 */
#include "subrules/LayerRecordSubRules.h"

#include "platform/db/DnDbSymbolTable.h"

namespace {

bool IsSymbolTableRecord(DnDbObject& object) {
    return DnDbSymbolTableRecord::cast(&object) != nullptr;
}
bool IsLayer(DnDbObject& object) {
    return DnDbLayerTableRecord::cast(&object) != nullptr;
}
// Dereferences the cast unchecked, so the object must already have passed IsLayer. A row that uses
// these getters with a wider test would dereference null.
DnDbLayerTableRecord& Layer(DnDbObject& object) {
    return *DnDbLayerTableRecord::cast(&object);
}

const ValueSlot kName[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                std::string name;
                                // On failure the text stays as the slot started it.
                                if (DnDbSymbolTableRecord::cast(&o)->getName(name) == Dn::eOk)
                                    v.text = name.c_str();
                            }}};
const ValueSlot kOff[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Layer(o).isOff(); }}};
const ValueSlot kColour[] = {
    {ValueClass::ColourNumber, [](DnDbObject& o, MemberValue& v) { v.colour = Layer(o).color(); }}};
// Resolved through the layer's linetype id; absent when that does not lead to a
// linetype record.
const ValueSlot kLinetype[] = {{ValueClass::IdenticalText, [](DnDbObject& o, MemberValue& v) {
                                    // The result can be ignored because NameOfRecord writes the
                                    // text only on success.
                                    NameOfRecord(Layer(o).linetypeObjectId(),
                                                 DnDbLinetypeTableRecord::desc(), v.text);
                                }}};
const ValueSlot kFrozen[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Layer(o).isFrozen(); }}};
const ValueSlot kLocked[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Layer(o).isLocked(); }}};
const ValueSlot kLineWeight[] = {{ValueClass::Integer, [](DnDbObject& o, MemberValue& v) {
                                      v.integer = Layer(o).lineWeight();
                                  }}};

// A row defined below but not listed here is missing from LayerRecordCreators.
constexpr auto kCreators =
    CreatorsOf<SymbolTabRecNameSubRule, LayerTabRecIsoffSubRule, LayerTabRecColorSubRule,
               LayerTabRecLineTypeSubRule, LayerTabRecFrozenSubRule, LayerTabRecLockedSubRule,
               LayerTabRecLineWeightSubRule>();

} // namespace

const MemberRow SymbolTabRecNameSubRule::kRow{kType, "符号表记录名称",     "符号表记录名称",
                                              2,     &IsSymbolTableRecord, kName};
const MemberRow LayerTabRecIsoffSubRule::kRow{kType, "层表关闭", "图层开关", 62, &IsLayer, kOff};
const MemberRow LayerTabRecColorSubRule::kRow{kType, "层表颜色", "图层颜色", 62, &IsLayer, kColour};
const MemberRow LayerTabRecLineTypeSubRule::kRow{kType, "层表线型", "图层线型",
                                                 6,     &IsLayer,   kLinetype};
// Frozen and locked share group 70, where DXF packs them as bits 1 and 4. The getters ask the
// layer for each flag separately, so no masking is needed.
const MemberRow LayerTabRecFrozenSubRule::kRow{kType, "层表冻结", "图层冻结",
                                               70,    &IsLayer,   kFrozen};
const MemberRow LayerTabRecLockedSubRule::kRow{kType, "层表锁定", "图层锁定",
                                               70,    &IsLayer,   kLocked};
const MemberRow LayerTabRecLineWeightSubRule::kRow{kType, "层表线宽", "图层线宽",
                                                   370,   &IsLayer,   kLineWeight};

// The span views a static array, so callers may keep it.
std::span<const MemberCreator> LayerRecordCreators() {
    return kCreators;
}
