// Another process of the same user: sends a command text to a host main window and lists
// its child windows, as the launcher does.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/dnMainWnd.h"

namespace {
BOOL printChild(HWND child, LPARAM) {
    char title[512];
    GetWindowText(child, title, sizeof title);
    std::printf("child %s\n", title);
    return TRUE;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    HWND main = reinterpret_cast<HWND>(std::strtol(argv[1], nullptr, 10));
    COPYDATASTRUCT cds{1, DWORD(std::strlen(argv[2]) + 1), argv[2]};
    std::printf("sent %ld\n", long(SendMessage(main, WM_COPYDATA, WPARAM(main), LPARAM(&cds))));
    EnumChildWindows(main, printChild, 0);
    return 0;
}
