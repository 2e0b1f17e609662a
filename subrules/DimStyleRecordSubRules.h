#pragma once
// Dimension-style table records: the dimension variables the record reports, with
// the format's defaults where the record lacks one.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(DimStyleTabRecDimExeSubRule, 31)       // DIMEXE
SUBRULE_ROW(DimStyleTabRecDimExoSubRule, 32)       // DIMEXO
SUBRULE_ROW(DimStyleTabRecDimBlkSubRule, 33)       // DIMBLK1, DIMBLK2 block names
SUBRULE_ROW(DimStyleTabRecDimAszSubRule, 34)       // DIMASZ
SUBRULE_ROW(DimStyleTabRecDimTxtstySubRule, 35)    // name of the DIMTXSTY text style
SUBRULE_ROW(DimStyleTabRecDimTxtSubRule, 36)       // DIMTXT
SUBRULE_ROW(DimStyleTabRecDimGapSubRule, 37)       // DIMGAP
SUBRULE_ROW(DimStyleTabRecDimTextAjustSubRule, 38) // DIMTOH, DIMTIH
SUBRULE_ROW(DimStyleTabRecDimFitSubRule, 39)       // DIMATFIT, DIMTIX, DIMSOXD
SUBRULE_ROW(DimStyleTabRecDimTmoveSubRule, 40)     // DIMTMOVE
SUBRULE_ROW(DimStyleTabRecDimScaleSubRule, 41)     // DIMSCALE
SUBRULE_ROW(DimStyleTabRecDimFitTxtSubRule, 42)    // DIMUPT, DIMTOFL

std::span<const MemberCreator> DimStyleRecordCreators();
