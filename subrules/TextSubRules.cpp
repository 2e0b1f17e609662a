/*
 * Describes eight details of single-line texts, with the slots holding the getters and the rows
 * tying them to type codes, names and the test for DnDbText. The getters go through Text, which
 * relies on that test. Lengths and angles are Real slots and so compare within 0.00001, modes and
 * mirror flags compare exactly, and the style name and content compare as texts in which letter
 * case counts.
 */
#include "subrules/TextSubRules.h"

#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbText.h"
#include "subrules/EntityDetailSupport.h"

namespace {

// Dereferences the cast unchecked, so the row's IsKindOf test must have accepted the object first.
DnDbText& Text(DnDbObject& object) {
    return *DnDbText::cast(&object);
}

// With the position at (0,0,0), alignment points (3,4,0) and (5,0,0) both give 5 and so match each
// other.
const ValueSlot kAlignmentDistance[] = {{ValueClass::Real, [](DnDbObject& o, MemberValue& v) {
                                             v.real = Text(o).alignmentPoint().distanceTo(
                                                 Text(o).position());
                                         }}};
const ValueSlot kHeight[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Text(o).height(); }}};
// Both modes start at -1, so a slot that was never filled differs from one holding mode 0.
const ValueSlot kModes[] = {
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) { v.integer = Text(o).horizontalMode(); }, -1},
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) { v.integer = Text(o).verticalMode(); },
     -1},
};
// Two slots rather than one combined value, so a text mirrored in x is told apart from one
// mirrored in y.
const ValueSlot kMirrored[] = {
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Text(o).isMirroredInX(); }},
    {ValueClass::Flag, [](DnDbObject& o, MemberValue& v) { v.integer = Text(o).isMirroredInY(); }},
};
const ValueSlot kOblique[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Text(o).oblique(); }}};
// Compared as plain numbers, with no reduction of full turns.
const ValueSlot kRotation[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Text(o).rotation(); }}};
const ValueSlot kStyle[] = {
    {ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
         // The limit is applied only when a name was found; otherwise the text is left without
         // one. Doing it in the getter means a name is limited before it is stored or compared.
         if (NameOfRecord(Text(o).textStyle(), DnDbTextStyleTableRecord::desc(), v.text))
             LimitStoredText(v.text, "文字所用文字样式");
     }}};
const ValueSlot kString[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                  v.text = Text(o).textString().c_str();
                                  LimitStoredText(v.text, "文字内容");
                              }}};

// Lookup goes by type code, so the order of this list does not matter, but a class left out of it
// would have no creator.
constexpr auto kCreators =
    CreatorsOf<TextAlignmentPointDataSubRule, TextHeightDataSubRule, TextAlignmentModeDataSubRule,
               TextMirroredDataSubRule, TextObliqueDataSubRule, TextRotationDataSubRule,
               TextTextStyleDataSubRule, TextTextStringDataSubRule>();

} // namespace

const MemberRow TextAlignmentPointDataSubRule::kRow{kType, "文字对齐点",        "文字对齐点",
                                                    10,    &IsKindOf<DnDbText>, kAlignmentDistance};
const MemberRow TextHeightDataSubRule::kRow{kType, "文字高度",          "文字高度",
                                            40,    &IsKindOf<DnDbText>, kHeight};
const MemberRow TextAlignmentModeDataSubRule::kRow{kType, "文字对正类型",      "文字对正类型",
                                                   72,    &IsKindOf<DnDbText>, kModes};
const MemberRow TextMirroredDataSubRule::kRow{kType, "文字镜像方式",      "文字镜像方式",
                                              71,    &IsKindOf<DnDbText>, kMirrored};
const MemberRow TextObliqueDataSubRule::kRow{kType, "文字倾斜角",        "文字倾斜角",
                                             51,    &IsKindOf<DnDbText>, kOblique};
const MemberRow TextRotationDataSubRule::kRow{kType, "文字旋转角",        "文字旋转角",
                                              50,    &IsKindOf<DnDbText>, kRotation};
const MemberRow TextTextStyleDataSubRule::kRow{kType, "文字所用文字样式",  "文字所用文字样式",
                                               7,     &IsKindOf<DnDbText>, kStyle};
const MemberRow TextTextStringDataSubRule::kRow{kType, "文字内容",          "文字内容",
                                                1,     &IsKindOf<DnDbText>, kString};

// The span refers to kCreators, which lasts as long as the program, so entries found through it
// stay valid.
std::span<const MemberCreator> TextCreators() {
    return kCreators;
}
