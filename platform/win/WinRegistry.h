#pragma once

#include "platform/win/WinTypes.h"

// The key store that stands in for the registry. Each root lives in one file,
// $DRAFTEON_REGISTRY_DIR/<root name> (default $XDG_CONFIG_HOME/drafteon/registry, or
// ~/.config/drafteon/registry), mode 0600. Every change re-reads the file and writes it
// back atomically while holding an exclusive lock on "<root name>.lock", so processes
// never lose each other's values. Handles are per process; every call sees the file as it
// is now. A store file that cannot be parsed is never rewritten: calls on that root
// return ERROR_REGISTRY_CORRUPT until it is repaired or removed.
//
// Key paths separate their parts with "\" (or "/"); names of keys and values compare
// without regard to ASCII letter case. A null or empty value name is the key's default
// value. Value data are kept exactly as given (a REG_SZ of 50 bytes reads back as
// 50 bytes), up to 1 MiB per value. Sub-keys enumerate in case-insensitive name order.
// The key class text is accepted and not stored.
//
// File format (text, one record per line):
//   DRAFTEON-KEYSTORE 1
//   V <name> <type> <data>      values of the root key
//   K <part>\<part>...          a key; the V lines after it are its values
//   END
// Names and data are percent-encoded (bytes up to 0x20, 0x7F, "%", "\", "/", "@" as %XX);
// the default value's name is "@". The type is sz, expand_sz, binary, multi_sz, dword
// (data in decimal) or t<number>.

#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                       REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                       LPDWORD disposition);
LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD byteCount);
// data null: only the type and the size are returned. A buffer too small for the value:
// ERROR_MORE_DATA with *byteCount set to the size needed.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                        LPDWORD byteCount);
// *nameLength: in, the buffer size in bytes with the terminator; out, the name's length.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                     LPSTR keyClass, LPDWORD classLength, LPFILETIME lastWriteTime);
LSTATUS RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                        LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                        LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                        LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey);
LSTATUS RegDeleteValue(HKEY key, LPCSTR valueName);
LSTATUS RegCloseKey(HKEY key);
