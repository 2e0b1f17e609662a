#pragma once

// Everything of the geometry library in one include.
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint2d.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/ge/DnGeTol.h"
#include "platform/ge/DnGeVector3d.h"
