#pragma once
// Helpers shared by the details of texts, multiline texts, attributes, hatches,
// polylines, ellipses and block references.
#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGeVector3d.h"
#include "subrules/MemberTable.h"

class DnRxClass;

// A row's object kind: an object of the class or of a class derived from it.
template <class Kind> bool IsKindOf(DnDbObject& object) {
    return Kind::cast(&object) != nullptr;
}

// The name of the record an entity refers to (its text style, its block): opened for
// read, taken only when the record is of the kind, and closed again on every path.
// False, and the name left as it was, when no name was obtained.
bool NameOfRecord(DnDbObjectId id, const DnRxClass* kind, HrString& name);

// The most text a rule-file string carries, in code-page units.
constexpr int kStoredTextLimit = 2047;

// Cuts a text taken from a drawing to what a rule file can store, never inside a
// character, and logs the cut with the detail's name; the detail then compares the
// texts up to the limit on both sides.
void LimitStoredText(HrString& text, const char* detailName);

// Vectors travel in a point slot (the same three doubles) and match as vectors, at
// the geometry library's default tolerance.
void SetVector(MemberValue& value, const DnGeVector3d& vector);
bool VectorsMatch(const MemberValue& exam, const MemberValue& stored);
