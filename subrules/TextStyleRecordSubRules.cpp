/*
 * Describes five details of text-style records, each with a single slot and a row that ties it to
 * its type code, names and object test. All rows use IsTextStyle, and the getters reach the record
 * through Style, which relies on that test having passed. TextStyleRecordCreators offers the
 * classes to the lookup in SubRuleFamily.
 */
#include "subrules/TextStyleRecordSubRules.h"

#include "platform/db/DnDbSymbolTable.h"

namespace {

bool IsTextStyle(DnDbObject& object) {
    return DnDbTextStyleTableRecord::cast(&object) != nullptr;
}
// Dereferences the cast unchecked, so it may be called only on an object that IsTextStyle accepts.
DnDbTextStyleTableRecord& Style(DnDbObject& object) {
    return *DnDbTextStyleTableRecord::cast(&object);
}

const ValueSlot kFileName[] = {{ValueClass::IdenticalText, [](DnDbObject& o, MemberValue& v) {
                                    std::string name;
                                    // If the name cannot be read, the text keeps its starting
                                    // value, and IdenticalText treats an absent text as empty.
                                    if (Style(o).fileName(name) == Dn::eOk)
                                        v.text = name.c_str();
                                }}};
const ValueSlot kBigFont[] = {{ValueClass::IdenticalText, [](DnDbObject& o, MemberValue& v) {
                                   std::string name;
                                   if (Style(o).bigFontFileName(name) == Dn::eOk)
                                       v.text = name.c_str();
                               }}};
// Real allows a difference of 0.00001, so 0.7 matches 0.700005 but not 0.7001.
const ValueSlot kWidth[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = Style(o).xScale(); }}};
const ValueSlot kShape[] = {{ValueClass::Flag, [](DnDbObject& o, MemberValue& v) {
                                 // Only a result of exactly 1 sets the flag; anything else is
                                 // stored as 0.
                                 v.integer = Style(o).isShapeFile() == 1;
                             }}};
const ValueSlot kCharset[] = {
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) {
         std::string typeface;
         bool bold = false, italic = false;
         int charset = 0, pitch = 0;
         // font fills five values at once, of which only the character set is kept. A failed call
         // gives 0, the same as a font whose character set is 0.
         v.integer = Style(o).font(typeface, bold, italic, charset, pitch) == Dn::eOk ? charset : 0;
     }}};

constexpr auto kCreators =
    CreatorsOf<TextStyleTabRecFileNameSubRule, TextStyleTabRecBigFontFnameSubRule,
               TextStyleTabRecXScaleSubRule, TextStyleTabRecIsShapeFileSubRule,
               TextStyleTabRecFontSubRule>();

} // namespace

// The two names differ in this row (文字 against 文本), while the other rows here repeat one name.
const MemberRow TextStyleTabRecFileNameSubRule::kRow{kType, "文字样式文件名", "文本样式文件名",
                                                     3,     &IsTextStyle,     kFileName};
const MemberRow TextStyleTabRecBigFontFnameSubRule::kRow{
    kType, "文本样式大字体文件名", "文本样式大字体文件名", 4, &IsTextStyle, kBigFont};
const MemberRow TextStyleTabRecXScaleSubRule::kRow{kType, "文本样式宽度因子", "文本样式宽度因子",
                                                   41,    &IsTextStyle,       kWidth};
const MemberRow TextStyleTabRecIsShapeFileSubRule::kRow{kType, "文本样式字型", "文本样式字型",
                                                        70,    &IsTextStyle,   kShape};
const MemberRow TextStyleTabRecFontSubRule::kRow{kType, "文本样式语言", "文本样式语言",
                                                 1017,  &IsTextStyle,   kCharset};

std::span<const MemberCreator> TextStyleRecordCreators() {
    return kCreators;
}
