#pragma once

#include "platform/win/WinTypes.h"

// Window-message definitions. Delivery to the host window belongs to the host library.
#define WM_COPYDATA 0x004A
#define WM_USER 0x0400
#define WM_APP 0x8000

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;
