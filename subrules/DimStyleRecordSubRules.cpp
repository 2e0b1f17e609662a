/*
 * Reads dimension variables from a dimension-style record for twelve details. Small templates turn
 * a record getter into a slot getter for a real, flag, integer or arrow value, and the slot tables
 * group variables that belong to one detail. Each kRow binds a table to its names and to
 * IsDimStyle, and DimStyleRecordCreators hands out the creators. Arrows have a match function of
 * their own, because the default arrow is a null id without a name to compare.
 */
#include "subrules/DimStyleRecordSubRules.h"

#include "core/ScoreUtils.h"
#include "platform/db/DnDbSymbolTable.h"

namespace {

// Also true for derived classes. It must hold before Style is called, which dereferences the same
// cast unchecked.
bool IsDimStyle(DnDbObject& object) {
    return DnDbDimStyleTableRecord::cast(&object) != nullptr;
}
const DnDbDimStyleTableRecord& Style(DnDbObject& object) {
    return *DnDbDimStyleTableRecord::cast(&object);
}

// With the getter as template argument, each variable gets its own plain function whose address
// can stand in a slot table. The pointer type demands a double result, so an integer variable such
// as dimatfit does not compile here.
template <double (DnDbDimStyleTableRecord::*Get)() const>
void RealOf(DnDbObject& o, MemberValue& v) {
    v.real = (Style(o).*Get)();
}
template <bool (DnDbDimStyleTableRecord::*Get)() const> void FlagOf(DnDbObject& o, MemberValue& v) {
    v.integer = (Style(o).*Get)() ? 1 : 0;
}
template <int (DnDbDimStyleTableRecord::*Get)() const>
void IntegerOf(DnDbObject& o, MemberValue& v) {
    v.integer = (Style(o).*Get)();
}

// An arrow: a null id is the default arrow (integer 0), a block record gives its
// name (integer 1), anything else cannot match (integer -1). Only the name is stored.
enum ArrowState : int32_t { kArrowUnresolved = -1, kArrowDefault = 0, kArrowNamed = 1 };
template <DnDbObjectId (DnDbDimStyleTableRecord::*Get)() const>
void ArrowOf(DnDbObject& o, MemberValue& v) {
    const DnDbObjectId id = (Style(o).*Get)();
    // Without this test the default arrow would go through the name lookup and could not be told
    // from a record that fails to open.
    if (id.isNull()) {
        v.integer = kArrowDefault;
        return;
    }
    v.integer =
        NameOfRecord(id, DnDbBlockTableRecord::desc(), v.text) ? kArrowNamed : kArrowUnresolved;
}
// Decides by the drawing's state, as the stored side has only a name. A null id matches an empty
// stored name, a named arrow needs the same name, and an unresolved one (-1) fails even against an
// empty name.
bool ArrowMatches(const MemberValue& exam, const MemberValue& stored) {
    if (exam.integer == kArrowDefault)
        return stored.text.isEmpty();
    return exam.integer == kArrowNamed && IsSameString(exam.text, stored.text);
}

const ValueSlot kDimExe[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimexe>}};
const ValueSlot kDimExo[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimexo>}};
// Each arrow has its own slot, so a style with its two arrows swapped differs. The 0.0 fills the
// field before the match function, as the initialisers go by position.
const ValueSlot kArrows[] = {
    {ValueClass::SameText, &ArrowOf<&DnDbDimStyleTableRecord::dimblk1>, 0.0, &ArrowMatches},
    {ValueClass::SameText, &ArrowOf<&DnDbDimStyleTableRecord::dimblk2>, 0.0, &ArrowMatches},
};
const ValueSlot kDimAsz[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimasz>}};
// The style is taken by name because an object id means nothing in another drawing.
const ValueSlot kTextStyle[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                     NameOfRecord(Style(o).dimtxsty(),
                                                  DnDbTextStyleTableRecord::desc(), v.text);
                                 }}};
const ValueSlot kDimTxt[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimtxt>}};
const ValueSlot kDimGap[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimgap>}};
const ValueSlot kTextAlign[] = {
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimtoh>},
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimtih>},
};
// The first variable is a choice among several values and stays an integer; the other two are
// switches.
const ValueSlot kFit[] = {
    {ValueClass::Integer, &IntegerOf<&DnDbDimStyleTableRecord::dimatfit>},
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimtix>},
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimsoxd>},
};
const ValueSlot kTmove[] = {{ValueClass::Integer, &IntegerOf<&DnDbDimStyleTableRecord::dimtmove>}};
const ValueSlot kScale[] = {{ValueClass::Real, &RealOf<&DnDbDimStyleTableRecord::dimscale>, 1.0}};
const ValueSlot kFitText[] = {
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimupt>},
    {ValueClass::Flag, &FlagOf<&DnDbDimStyleTableRecord::dimtofl>},
};

// A class missing from this list is not handed out by DimStyleRecordCreators, even when it has a
// row below.
constexpr auto kCreators = CreatorsOf<
    DimStyleTabRecDimExeSubRule, DimStyleTabRecDimExoSubRule, DimStyleTabRecDimBlkSubRule,
    DimStyleTabRecDimAszSubRule, DimStyleTabRecDimTxtstySubRule, DimStyleTabRecDimTxtSubRule,
    DimStyleTabRecDimGapSubRule, DimStyleTabRecDimTextAjustSubRule, DimStyleTabRecDimFitSubRule,
    DimStyleTabRecDimTmoveSubRule, DimStyleTabRecDimScaleSubRule, DimStyleTabRecDimFitTxtSubRule>();

// None of these records a DXF code.
constexpr int32_t kNoCode = -10;

} // namespace

// kType is looked up in the scope of the class whose kRow is being defined, so each row gets its
// own class's number.
const MemberRow DimStyleTabRecDimExeSubRule::kRow{
    kType,  "标注样式尺寸界线超出尺寸线", "标注样式尺寸界线超出尺寸线", kNoCode, &IsDimStyle,
    kDimExe};
const MemberRow DimStyleTabRecDimExoSubRule::kRow{
    kType,  "标注样式尺寸界线起点偏移量", "标注样式尺寸界线起点偏移量", kNoCode, &IsDimStyle,
    kDimExo};
const MemberRow DimStyleTabRecDimBlkSubRule::kRow{kType,   "标注样式箭头", "标注样式箭头",
                                                  kNoCode, &IsDimStyle,    kArrows};
const MemberRow DimStyleTabRecDimAszSubRule::kRow{kType,   "标注样式箭头大小", "标注样式箭头大小",
                                                  kNoCode, &IsDimStyle,        kDimAsz};
const MemberRow DimStyleTabRecDimTxtstySubRule::kRow{
    kType, "标注样式文字样式名", "标注样式文字样式名", kNoCode, &IsDimStyle, kTextStyle};
const MemberRow DimStyleTabRecDimTxtSubRule::kRow{kType,   "标注样式文字高度", "标注样式文字高度",
                                                  kNoCode, &IsDimStyle,        kDimTxt};
const MemberRow DimStyleTabRecDimGapSubRule::kRow{
    kType, "标注样式文字从尺寸线偏移", "标注样式文字从尺寸线偏移", kNoCode, &IsDimStyle, kDimGap};
const MemberRow DimStyleTabRecDimTextAjustSubRule::kRow{
    kType, "标注样式文字对齐", "标注样式文字对齐", kNoCode, &IsDimStyle, kTextAlign};
const MemberRow DimStyleTabRecDimFitSubRule::kRow{kType,   "标注样式调整选项", "标注样式调整选项",
                                                  kNoCode, &IsDimStyle,        kFit};
const MemberRow DimStyleTabRecDimTmoveSubRule::kRow{kType,   "标注样式文字位置", "标注样式文字位置",
                                                    kNoCode, &IsDimStyle,        kTmove};
const MemberRow DimStyleTabRecDimScaleSubRule::kRow{kType,   "标注样式特征比例", "标注样式特征比例",
                                                    kNoCode, &IsDimStyle,        kScale};
const MemberRow DimStyleTabRecDimFitTxtSubRule::kRow{
    kType, "标注样式调整文字", "标注样式调整文字", kNoCode, &IsDimStyle, kFitText};

std::span<const MemberCreator> DimStyleRecordCreators() {
    return kCreators;
}
