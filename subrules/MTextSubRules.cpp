/*
 * Describes multiline text as rows of value slots: metrics, style, contents, direction, background
 * and columns. TableSubRule runs the same getters on the sample and on the exam text, so a preset
 * or a text limit applied here acts on both sides. Several getters can fail; they fetch into a
 * local and assign only on success, which leaves the slot at its starting value.
 */
#include "subrules/MTextSubRules.h"

#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbMText.h"
#include "subrules/EntityDetailSupport.h"

namespace {

// Unchecked cast: the rows below test with IsKindOf before a getter runs.
DnDbMText& MText(DnDbObject& object) {
    return *DnDbMText::cast(&object);
}

// Three values under one detail: if the ascent alone differs, the whole detail scores nothing.
const ValueSlot kHeights[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = MText(o).textHeight(); }},
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = MText(o).ascent(); }},
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = MText(o).descent(); }},
};
const ValueSlot kStyle[] = {
    {ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
         // The style is compared by name, because an object id has meaning only inside its own
         // drawing. The limit is applied only when a name was found.
         if (NameOfRecord(MText(o).textStyle(), DnDbTextStyleTableRecord::desc(), v.text))
             LimitStoredText(v.text, "多行文字文字样式");
     }}};
// The trailing -1 is the value the slot starts with, before the getter runs.
const ValueSlot kAttachment[] = {
    {ValueClass::Integer, [](DnDbObject& o, MemberValue& v) { v.integer = MText(o).attachment(); },
     -1}};
// The slot order is also the record order, so inserting or moving a slot changes how saved details
// are read.
const ValueSlot kBackground[] = {
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) { v.integer = MText(o).backgroundFillOn(); }},
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) {
         DnCmColor colour;
         // A text without a fill colour keeps -1. Two such texts agree on this slot, while a text
         // with a colour differs from one without unless the packed value is itself -1.
         if (MText(o).getBackgroundFillColor(colour) == Dn::eOk)
             v.integer = static_cast<int32_t>(colour.color());
     },
     -1},
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) {
         // The packed form carries the whole transparency setting in one integer, so one slot is
         // enough.
         DnCmTransparency transparency;
         if (MText(o).getBackgroundTransparency(transparency) == Dn::eOk)
             v.integer = static_cast<int32_t>(transparency.serializeOut());
     },
     -1},
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) { MText(o).getBackgroundScaleFactor(v.real); }, 1.0},
};
const ValueSlot kContents[] = {{ValueClass::SameText, [](DnDbObject& o, MemberValue& v) {
                                    // The exam's contents pass through the same limit before the
                                    // comparison, so a long text is compared in the form in which
                                    // it was stored.
                                    v.text = MText(o).contents().c_str();
                                    LimitStoredText(v.text, "多行文字内容");
                                }}};
const ValueSlot kDirection[] = {
    {ValueClass::Vector, [](DnDbObject& o, MemberValue& v) { v.vector = MText(o).direction(); }}};
const ValueSlot kFlowDirection[] = {
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) { v.integer = MText(o).flowDirection(); }, -1}};
// The slots have no explicit preset, so a text that cannot give a column value keeps the plain
// start of the slot's class. Each value is fetched separately: a failure in one does not stop the
// others.
const ValueSlot kColumns[] = {
    {ValueClass::Integer,
     [](DnDbObject& o, MemberValue& v) {
         int count = 0;
         if (MText(o).getColumnCount(count) == Dn::eOk)
             v.integer = count;
     }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) {
         // The host fills a bool while the slot stores an integer, hence the local and the
         // conversion on assignment.
         bool autoHeight = false;
         if (MText(o).getColumnAutoHeight(autoHeight) == Dn::eOk)
             v.integer = autoHeight;
     }},
    {ValueClass::Flag,
     [](DnDbObject& o, MemberValue& v) {
         bool reversed = false;
         if (MText(o).getColumnFlowReversed(reversed) == Dn::eOk)
             v.integer = reversed;
     }},
    {ValueClass::Real,
     [](DnDbObject& o, MemberValue& v) {
         // The local also keeps a failed call from writing into the slot.
         double gutter = 0.0;
         if (MText(o).getColumnGutterWidth(gutter) == Dn::eOk)
             v.real = gutter;
     }},
};
const ValueSlot kRotation[] = {
    {ValueClass::Real, [](DnDbObject& o, MemberValue& v) { v.real = MText(o).rotation(); }}};

// Connects the classes to their creators; a new row has to be added here as well as defined below.
constexpr auto kCreators =
    CreatorsOf<MTextHeightDataSubRule, MTextStyleDataSubRule, MTextAttachmentDataSubRule,
               MTextBkgndDataSubRule, MTextContentsDataSubRule, MTextDirectionDataSubRule,
               MTextFlowDirectionDataSubRule, MTextColumnDataSubRule, MTextRotationDataSubRule>();

} // namespace

const MemberRow MTextHeightDataSubRule::kRow{kType, "多行文字高度信息",   "多行文字高度信息",
                                             -10,   &IsKindOf<DnDbMText>, kHeights};
// Group 7 is the DXF group for a text style name, as group 1 below is for the text itself.
const MemberRow MTextStyleDataSubRule::kRow{kType, "多行文字文字样式",   "多行文字文字样式",
                                            7,     &IsKindOf<DnDbMText>, kStyle};
const MemberRow MTextAttachmentDataSubRule::kRow{kType, "多行文字附着点信息", "多行文字附着点信息",
                                                 -10,   &IsKindOf<DnDbMText>, kAttachment};
const MemberRow MTextBkgndDataSubRule::kRow{kType, "多行文字背景信息",   "多行文字背景信息",
                                            -10,   &IsKindOf<DnDbMText>, kBackground};
const MemberRow MTextContentsDataSubRule::kRow{kType, "多行文字内容",       "多行文字内容",
                                               1,     &IsKindOf<DnDbMText>, kContents};
const MemberRow MTextDirectionDataSubRule::kRow{kType, "多行文字X轴方向",    "多行文字X轴方向",
                                                -10,   &IsKindOf<DnDbMText>, kDirection};
const MemberRow MTextFlowDirectionDataSubRule::kRow{kType, "多行文字图形方向",   "多行文字图形方向",
                                                    -10,   &IsKindOf<DnDbMText>, kFlowDirection};
const MemberRow MTextColumnDataSubRule::kRow{kType, "多行文字列信息",     "多行文字列信息",
                                             -10,   &IsKindOf<DnDbMText>, kColumns};
const MemberRow MTextRotationDataSubRule::kRow{kType, "多行文字旋转角度",   "多行文字旋转角度",
                                               -10,   &IsKindOf<DnDbMText>, kRotation};

// Returns a view of the static list, not a copy.
std::span<const MemberCreator> MTextCreators() {
    return kCreators;
}
