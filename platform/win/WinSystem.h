#pragma once

#include "platform/win/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1 to 12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// Local date and time.
void GetLocalTime(LPSYSTEMTIME time);

// The name of the account the process runs as. *size is the buffer's size in bytes; on
// success it becomes the name's size with its terminating zero. FALSE when the account has
// no name or it does not fit (then *size is the size needed).
BOOL GetUserName(LPSTR buffer, LPDWORD size);

#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// The module (executable or shared library) that holds an address: call with
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS and the address cast to LPCSTR. Modules are never
// pinned or released by this, whatever the flags say. Lookup by module name is not offered.
BOOL GetModuleHandleEx(DWORD flags, LPCSTR address, HMODULE* module);

// The canonical full path of a module; null module: the running executable.
// A path that does not fit is cut (at a character boundary), the size is returned and
// GetLastError() is ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// The first IPv4 address of an interface that is up and not a loopback, as the four bytes
// of the address in network order (as they are in memory); 0 when the machine has none.
DWORD GetFirstIPv4Address();
// The same as dotted text ("192.168.1.20"); "0.0.0.0" when there is none. FALSE when the
// buffer is too small (16 bytes always do).
BOOL GetFirstIPv4AddressText(LPSTR buffer, DWORD size);

struct MEMORYSTATUSEX {
    DWORD dwLength;         // set to sizeof(MEMORYSTATUSEX) by the caller
    DWORD dwMemoryLoad;     // percent of physical memory in use
    DWORDLONG ullTotalPhys; // bytes of physical memory (or the process's memory limit)
    DWORDLONG ullAvailPhys; // bytes that can be had without swapping, within that limit
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual; // always 0
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

// The machine's memory as the kernel reports it (MemTotal, MemAvailable, swap), kept within
// the memory limit of the process's control group when it has one. FALSE when dwLength is
// wrong or nothing can be read.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);
