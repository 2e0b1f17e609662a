#pragma once

// The drawing database: include this one header.

#include "platform/db/DnCmColor.h"
#include "platform/db/DnDbCore.h"
#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbObject.h"
#include "platform/db/DnDbObjectId.h"
#include "platform/db/DnDbRecord.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/DnResBuf.h"
#include "platform/db/DnRxObject.h"
#include "platform/ge/DnGe.h"
