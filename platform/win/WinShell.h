#pragma once

#include "platform/win/WinTypes.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// Opens a file, folder or URL with the desktop's default program (xdg-open found on PATH),
// without waiting for the program. Only the verbs null, "open" and "explore" are offered, and
// no parameters. The name goes to the opener as one argument, never through a shell.
// Returns a value above 32 once the opener runs, else one of the SE_ERR_ codes:
// SE_ERR_NOASSOC (GetLastError() ERROR_NO_ASSOCIATION) when there is no opener, it cannot be
// started or the request is not offered; SE_ERR_FNF for a local file that does not exist.
// Whether the opener found a program that shows the file only its exit status tells, which
// may come seconds later or, while it waits for the program it started, much later:
// ShellExecuteWatched hands it over.
HINSTANCE ShellExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);
// As ShellExecute; on success *ended is a descriptor (non-blocking, close-on-exec) that turns
// readable when the opener has ended, else -1. Give it to ShellOpenerShowedIt then.
HINSTANCE ShellExecuteWatched(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                              LPCSTR directory, INT showCommand, int* ended);
// Reads the outcome from a readable descriptor of ShellExecuteWatched and closes it: true when
// the opener ended with status 0 (it showed the file).
bool ShellOpenerShowedIt(int ended);
