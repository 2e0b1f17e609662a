#pragma once
// Reads a binary result file (".vko") back into a result tree, so that an export merged
// into an earlier result set keeps the earlier papers with their score items. The file is
// untrusted: every count and length is bounded by what the file can still hold.
#include "core/HrString.h"

class CScoreResultData;

// False when the file is missing, not a regular file, or not a whole result file of
// version 1; the result then holds what was read before the fault.
bool ReadBinaryResult(const HrString& path, CScoreResultData* result);
