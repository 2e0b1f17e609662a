#pragma once
// Small helpers shared by the whole plug-in: string and path tests, number texts,
// the near-equality of scores and the empty diagnostic hook.
#include "core/HrString.h"

// Called where an invariant fails; the caller then takes its own failure path.
void NoteUnexpected();

// Both hold a buffer, equal lengths, equal bytes (letter case counts).
bool IsSameString(const HrString& a, const HrString& b);
// Both hold a buffer and a orders after b in byte order.
bool IsStringGreater(const HrString& a, const HrString& b);
// Byte order of two texts (null reads as empty): negative, 0 or positive.
int CompareMbString(const char* a, const char* b);

// Paths use '/'.
HrString GetFileNameOfPath(const HrString& path);
HrString GetFileNameWithoutExt(const HrString& path);
HrString GetFolderOfPath(const HrString& path);

// Strict decimal reader: digits on both sides of the point; value untouched on false.
bool ParseDouble(const HrString& text, double& value);
// "%.Nf" for 1..6 decimals, "%.7f" for any other count.
bool FormatFloat(float value, HrString& out, int decimals);
// |a - b| <= 0.00001; false for a NaN.
bool IsNearlyEqual(double a, double b);

// At least 5 bytes, ending in .dwg, .dxf, .DWG or .DXF.
bool IsDrawingFileName(const HrString& name);
// Icon index of a score item type.
int RuleTypeToIndex(int itemType);
