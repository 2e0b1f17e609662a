#pragma once
// Helpers shared by the details of texts, multiline texts, attributes, hatches,
// polylines, ellipses and block references.
#include "subrules/MemberTable.h"

// A row's object kind: an object of the class or of a class derived from it.
template <class Kind> bool IsKindOf(DnDbObject& object) {
    return Kind::cast(&object) != nullptr;
}

// The most text a rule-file string carries, in code-page units.
constexpr int kStoredTextLimit = 2047;

// Cuts a text taken from a drawing to what a rule file can store, never inside a
// character, and logs the cut with the detail's name; the detail then compares the
// texts up to the limit on both sides.
void LimitStoredText(HrString& text, const char* detailName);
