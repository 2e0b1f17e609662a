/*
 * Describes each kind of symbol table in one static list: its name, its member in the database,
 * factories for the table and its records, a subclass marker and the starting tags. Code that has
 * only a table name finds the row with FindTableKind, or walks all rows through TableKinds.
 * StartNewRecord uses the same rows to fill a record made in code.
 */
#include "platform/db/DnDbTableKinds.h"
#include "platform/db/DnDbSymbolTable.h"

namespace DnDbDetail {

namespace {

// Returns the new object as the base type, so that every kind's factory has the same signature and
// fits one column of the list. The record is moved from, and the caller gets the pointer.
template <class Table> DnDbSymbolTable* MakeTable(DnDbRecord&& r) {
    return new Table(std::move(r));
}
template <class Record> DnDbObject* MakeRecord(DnDbRecord&& r) {
    return new Record(std::move(r));
}

// What a record made in code holds after its name: the values the default drawing's records
// have. Flags (70) come first, as in every record a CAD program writes.
constexpr NewRecordTag kVportTags[] = {
    {70, "0"},    {10, "0.0"},    {20, "0.0"},  {11, "1.0"},  {21, "1.0"},  {12, "0.0"},
    {22, "0.0"},  {13, "0.0"},    {23, "0.0"},  {14, "10.0"}, {24, "10.0"}, {15, "10.0"},
    {25, "10.0"}, {16, "0.0"},    {26, "0.0"},  {36, "1.0"},  {17, "0.0"},  {27, "0.0"},
    {37, "0.0"},  {40, "1000.0"}, {41, "1.34"}, {42, "50.0"}, {43, "0.0"},  {44, "0.0"},
    {50, "0.0"},  {51, "0.0"},    {71, "0"},    {72, "1000"}, {73, "1"},    {74, "3"},
    {75, "0"},    {76, "0"},      {77, "0"},    {78, "0"},
};
// No dashes (73) go with a pattern length (40) of zero; the two must agree.
constexpr NewRecordTag kLtypeTags[] = {{70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"}};
// Colour 7 is positive, so a new layer is on; flags 0 leave it neither frozen nor locked.
constexpr NewRecordTag kLayerTags[] = {{70, "0"}, {62, "7"}, {6, "Continuous"}, {370, "-3"}};
constexpr NewRecordTag kStyleTags[] = {{70, "0"}, {40, "0.0"}, {41, "1.0"}, {50, "0.0"},
                                       {71, "0"}, {42, "2.5"}, {3, "txt"},  {4, ""}};
constexpr NewRecordTag kViewTags[] = {
    {70, "0"},   {40, "1.0"}, {10, "0.0"}, {20, "0.0"}, {41, "1.0"}, {11, "0.0"},
    {21, "0.0"}, {31, "1.0"}, {12, "0.0"}, {22, "0.0"}, {32, "0.0"}, {42, "50.0"},
    {43, "0.0"}, {44, "0.0"}, {50, "0.0"}, {71, "0"},
};
constexpr NewRecordTag kUcsTags[] = {
    {70, "0"},   {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"},
    {21, "0.0"}, {31, "0.0"}, {12, "0.0"}, {22, "1.0"}, {32, "0.0"},
};
// Enough for a dimension style too, since its getters supply a default for a variable that is
// missing.
constexpr NewRecordTag kFlagsOnly[] = {{70, "0"}};
constexpr std::span<const NewRecordTag> kNameOnly; // a block's flags live in its BLOCK entry

// Columns are matched by position, and a marker or tag list taken from another row would still
// compile, so change a row as a whole.
constexpr TableKind kTableKinds[] = {
    {"VPORT", &DatabaseImpl::vportTable, &MakeTable<DnDbViewportTable>,
     &MakeRecord<DnDbViewportTableRecord>, "AcDbViewportTableRecord", kVportTags},
    {"LTYPE", &DatabaseImpl::ltypeTable, &MakeTable<DnDbLinetypeTable>,
     &MakeRecord<DnDbLinetypeTableRecord>, "AcDbLinetypeTableRecord", kLtypeTags},
    {"LAYER", &DatabaseImpl::layerTable, &MakeTable<DnDbLayerTable>,
     &MakeRecord<DnDbLayerTableRecord>, "AcDbLayerTableRecord", kLayerTags},
    {"STYLE", &DatabaseImpl::styleTable, &MakeTable<DnDbTextStyleTable>,
     &MakeRecord<DnDbTextStyleTableRecord>, "AcDbTextStyleTableRecord", kStyleTags},
    {"VIEW", &DatabaseImpl::viewTable, &MakeTable<DnDbViewTable>, &MakeRecord<DnDbViewTableRecord>,
     "AcDbViewTableRecord", kViewTags},
    {"UCS", &DatabaseImpl::ucsTable, &MakeTable<DnDbUCSTable>, &MakeRecord<DnDbUCSTableRecord>,
     "AcDbUCSTableRecord", kUcsTags},
    {"APPID", &DatabaseImpl::appidTable, &MakeTable<DnDbRegAppTable>,
     &MakeRecord<DnDbRegAppTableRecord>, "AcDbRegAppTableRecord", kFlagsOnly},
    {"DIMSTYLE", &DatabaseImpl::dimstyleTable, &MakeTable<DnDbDimStyleTable>,
     &MakeRecord<DnDbDimStyleTableRecord>, "AcDbDimStyleTableRecord", kFlagsOnly},
    {"BLOCK_RECORD", &DatabaseImpl::blockTable, &MakeTable<DnDbBlockTable>,
     &MakeRecord<DnDbBlockTableRecord>, "AcDbBlockTableRecord", kNameOnly},
};

} // namespace

// Exact, case-sensitive match: "LAYER" is found, "Layer" gives null. The pointer is to static data
// and is not to be freed.
const TableKind* FindTableKind(std::string_view name) {
    for (const TableKind& kind : kTableKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

std::span<const TableKind> TableKinds() {
    return kTableKinds;
}

// Expects an empty record, as tags are appended and a second call would repeat them. "LAYER" gives
// 100, 100, 2, 70, 62, 6, 370, in that order.
void StartNewRecord(DnDbRecord& r, std::string_view kindName) {
    const TableKind* kind = FindTableKind(kindName);
    // An unknown kind leaves the record untouched.
    if (!kind)
        return;
    r.setDxfNameRaw(kind->name);
    r.append(100, "AcDbSymbolTableRecord");
    r.append(100, kind->marker);
    r.append(2, "");
    for (const NewRecordTag& t : kind->newTags)
        r.append(t.code, t.value);
}

} // namespace DnDbDetail
