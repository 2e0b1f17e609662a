#pragma once

// The host main window. Its handle is a positive integer (the host's process id); it takes
// command texts as WM_COPYDATA, from the host's own process or, through a local socket named
// after the handle, from another process of the same user (the launcher).

#include "platform/win/windows.h"

// The host main window; null when the host is not running in this process.
HWND dqsw_dftnMainWnd();

// WM_COPYDATA to a host main window: lParam is a COPYDATASTRUCT* whose lpData holds a narrow
// text (cbData bytes, the text ends at the first zero byte or after cbData bytes); the text is
// queued on the command line as typed input and 1 is returned. The command runs when the
// command loop takes it, also when the message comes from inside a running command. Every
// other message, a window that is not a host main window, or a text longer than 64 KiB: 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window queries over host windows (in this process or another): the main window has one
// child, the command-line window titled "CmdLineWindow".
typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM data);
BOOL IsWindow(HWND window);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data);
int GetWindowText(HWND window, LPSTR text, int maxCount);

// Number of drawings open in a host (in this process or another) that changed since they
// were read or last saved; -1 when the host cannot be asked.
int dqswModifiedDrawingCount(HWND mainWindow);
