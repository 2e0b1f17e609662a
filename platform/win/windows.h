#pragma once

// The Windows services the system uses, as stand-ins on Linux (narrow texts are UTF-8,
// paths use "/").
#include "platform/win/WinFiles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProfile.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinShell.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinSystem.h"
#include "platform/win/WinTypes.h"
