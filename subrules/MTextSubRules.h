#pragma once
// Details of multiline texts.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(MTextHeightDataSubRule, 62) // height, ascent, descent (text metric model)
// The name of the style record the text refers to; none when it cannot be opened.
SUBRULE_ROW(MTextStyleDataSubRule, 63)
SUBRULE_ROW(MTextAttachmentDataSubRule, 64)
// Fill on, fill colour and transparency as packed values, scale. Colour and
// transparency stay -1 where the text has none, on both sides; so does the scale
// at 1.
SUBRULE_ROW(MTextBkgndDataSubRule, 65)
SUBRULE_ROW(MTextContentsDataSubRule, 66)
SUBRULE_ROW(MTextDirectionDataSubRule, 67)
SUBRULE_ROW(MTextFlowDirectionDataSubRule, 68)
// Count, auto height, flow reversed, gutter width (embedded or extended data); a
// value the text cannot give keeps its preset.
SUBRULE_ROW(MTextColumnDataSubRule, 69)
SUBRULE_ROW(MTextRotationDataSubRule, 70)

std::span<const MemberCreator> MTextCreators();
