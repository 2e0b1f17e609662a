#pragma once
// Details of 2-D and 3-D polylines (POLYLINE). Members that take both kinds store
// the kind beside their value (0 for 2-D, 1 for 3-D, -1 before they are filled), so a
// 2-D sample never matches a 3-D exam polyline or the other way round.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(PolyVertexDataSubRule, 46) // kind, then the kind's polyline type
SUBRULE_ROW(Poly2dElevationDataSubRule, 47)
SUBRULE_ROW(Poly2dThicknessDataSubRule, 48)
// Kind, then the distance along the polyline at parameter 1 (0 on the exam side
// when the polyline cannot give it).
SUBRULE_ROW(PolyLengthDataSubRule, 50)

std::span<const MemberCreator> PolylineCreators();
