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
// Returns a value above 32 on success, else one of the SE_ERR_ codes:
// SE_ERR_NOASSOC (GetLastError() ERROR_NO_ASSOCIATION) when there is no opener, the opener
// fails within two seconds (it found no program for the file) or the request is not
// offered; SE_ERR_FNF for a local file that does not exist. An opener still running after
// two seconds counts as success: it shows the file.
HINSTANCE ShellExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);
