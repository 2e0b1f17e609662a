#pragma once

// Every concrete entity class of the drawing database.

#include "platform/db/entities/DnCmTransparency.h"
#include "platform/db/entities/DnDb2dPolyline.h"
#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbCurve.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/db/entities/DnDbFcf.h"
#include "platform/db/entities/DnDbHatch.h"
#include "platform/db/entities/DnDbLeader.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbMText.h"
#include "platform/db/entities/DnDbMline.h"
#include "platform/db/entities/DnDbPoint.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/db/entities/DnDbSpline.h"
#include "platform/db/entities/DnDbText.h"
#include "platform/db/entities/DnDbTextMetrics.h"
#include "platform/db/entities/DnDbViewport.h"
