/*
 * Reads three details of a block attribute: its multiline text, its flags and its tag. Getters in
 * the slot tables fill a MemberValue from the drawing object, and each kRow ties a table to its
 * names and to the test for the object's kind. The multiline detail brings its own comparison,
 * because its text counts only when both attributes are multiline. AttributeCreators hands out the
 * creators of the three classes.
 */
#include "subrules/AttributeSubRules.h"

#include <memory>

#include "core/ScoreUtils.h"
#include "platform/db/entities/DnDbMText.h"
#include "platform/db/entities/DnDbText.h"
#include "subrules/EntityDetailSupport.h"

namespace {

// The cast is not checked for null, so the object must already have passed
// IsKindOf<DnDbAttribute>.
DnDbAttribute& Attribute(DnDbObject& object) {
    return *DnDbAttribute::cast(&object);
}

// CompareMultiline takes the flag as entry 0 and the contents as entry 1, so their order is fixed.
const ValueSlot kMultiline[] = {
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).isMTextAttribute(); }},
    {ValueClass::SameText,
     [](DnDbObject& o, MemberValue& v) {
         // The database hands over a new multiline text: ours to delete.
         const std::unique_ptr<DnDbMText> mtext(Attribute(o).getMTextAttribute());
         if (!mtext)
             return;
         v.text = mtext->contents().c_str();
         LimitStoredText(v.text, "属性文字多行文字信息");
     }},
};

double CompareMultiline(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = TableSubRule::of(detail);
    // The kind is tested here because the getters called below dereference the cast.
    if (!self || !examObject || !IsKindOf<DnDbAttribute>(*examObject))
        return 0.0;
    MemberValue multiline, contents;
    kMultiline[0].get(*examObject, multiline);
    if ((multiline.integer != 0) != self->flag(0))
        return 0.0;
    // Both flags agree at this point, so a false stored flag means two single-line attributes with
    // no contents to compare.
    if (!self->flag(0))
        return self->score();
    kMultiline[1].get(*examObject, contents);
    return IsSameString(contents.text, self->text(1)) ? self->score() : 0.0;
}

const ValueSlot kFlags[] = {
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).isConstant() == 1; }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).isInvisible() == 1; }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).isPreset() == 1; }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).lockPositionInBlock(); }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = Attribute(o).isVerifiable() == 1; }},
};
const ValueSlot kTag[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                               v.text = Attribute(o).tag().c_str();
                               LimitStoredText(v.text, "属性文字标签");
                           }}};

// A class left out of this list is not handed out by AttributeCreators, even when its row exists.
constexpr auto kCreators =
    CreatorsOf<AttributeMTextDataSubRule, AttributeFlagDataSubRule, AttributeTagDataSubRule>();

} // namespace

const MemberRow AttributeMTextDataSubRule::kRow{
    kType,   "属性文字多行文字信息",   "属性文字多行文字信息",
    -10,     &IsKindOf<DnDbAttribute>, kMultiline,
    nullptr, &CompareMultiline};
const MemberRow AttributeFlagDataSubRule::kRow{kType, "属性文字标志",           "属性文字标志",
                                               -10,   &IsKindOf<DnDbAttribute>, kFlags};
const MemberRow AttributeTagDataSubRule::kRow{kType, "属性文字标签",           "属性文字标签",
                                              -10,   &IsKindOf<DnDbAttribute>, kTag};

std::span<const MemberCreator> AttributeCreators() {
    return kCreators;
}
