#pragma once

#include "platform/win/WinTypes.h"

#include <string>

// Named mutexes mark that something is running; nothing waits on them. A named mutex
// exists while any handle to it is open, in any process of the user: each handle holds a
// shared lock on a lock file in $XDG_RUNTIME_DIR/drafteon-mutex (or
// /tmp/drafteon-mutex-<uid>, which must be the user's own, private folder). The
// initial-owner flag is accepted and has no effect.

// What keeps named mutexes from being had here, for a message that says so.
enum class MutexFolderProblem {
    None,
    CannotMake,     // the folder could not be made (error holds the errno)
    NotAFolder,     // something else has its name
    NotOwn,         // another user's folder
    OthersMayWrite, // others may write to it
};
struct MutexFolderState {
    std::string folder; // the folder of the lock files
    MutexFolderProblem problem = MutexFolderProblem::None;
    int error = 0;
};
// Makes the folder when missing and checks it.
MutexFolderState CheckMutexFolder();

// Always returns a handle when the lock file can be had; GetLastError() is then
// ERROR_ALREADY_EXISTS when the mutex existed before this call, else ERROR_SUCCESS.
// Null on failure.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);

#define MUTEX_ALL_ACCESS 0x1F0001
#define SYNCHRONIZE 0x00100000L

// A handle to an existing mutex; null with ERROR_FILE_NOT_FOUND when none exists.
HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCSTR name);

// Closes a handle of CreateMutex or OpenMutex.
BOOL CloseHandle(HANDLE handle);

void Sleep(DWORD milliseconds);
