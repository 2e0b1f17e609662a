#pragma once

#include "platform/win/WinTypes.h"

// Files and folders. Paths use "/"; names are UTF-8.

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

// Replaces each %NAME% by the variable's value; unknown names stay as written.
// %APPDATA% is the user's data folder: $XDG_DATA_HOME, else ~/.local/share.
// Returns the size needed including the terminator (the text is only written when it
// fits), 0 on failure.
DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR buffer, DWORD size);

// The temporary folder with a trailing "/": $TMPDIR when it is an absolute path, else
// "/tmp/". Returns the length without the terminator, or the size needed (with it) when
// the buffer is too small.
DWORD GetTempPath(DWORD size, LPSTR buffer);

// Creates one folder (not its parents). ERROR_ALREADY_EXISTS when it exists,
// ERROR_PATH_NOT_FOUND when its parent does not.
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectory(LPCSTR path);
// Deletes a file; a folder gives ERROR_ACCESS_DENIED.
BOOL DeleteFile(LPCSTR path);

// Copies a file with its permission bits. The copy is written beside the target and
// moved into place in one step, so the target is never seen half written. failIfExists:
// an existing target is left alone and the call fails with ERROR_FILE_EXISTS.
BOOL CopyFile(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists);

// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL, plus FILE_ATTRIBUTE_READONLY when
// the entry cannot be written; INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD GetFileAttributes(LPCSTR path);

// Lists the folder part of `pattern` for names matching its last part ("*" any run of
// characters, "?" one character; letters match either case; "name.*" also matches a name
// without extension). Entries come sorted by name (byte order); "." and ".." are never
// listed, nor names of MAX_PATH bytes or more. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND without the folder.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);
