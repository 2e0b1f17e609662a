#pragma once
// The plug-in's small value types in one include.
#include "core/PathNameArray.h"
#include "core/SCalExtents.h"
#include "core/ScoreLayout.h"
#include "core/ScoreStringArray.h"
