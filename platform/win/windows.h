#pragma once

// The Windows services the system uses, as stand-ins on Linux (narrow texts are UTF-8,
// paths use "/").
#include "platform/win/WinProfile.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinTypes.h"
