// How the launcher reaches the host: process start without a shell, the host's socket for
// window queries, command texts and its modified drawings, and ending the process.
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/host/dnMainWnd.h"
#include "platform/ui/DqModal.h"

#include <QProcess>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace {

int64_t startHost(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    qint64 pid = 0;
    // Detached: the host keeps running after the launcher ends.
    if (!process.startDetached(&pid))
        return 0;
    return pid;
}

// A process that is gone, or left as a zombie nobody has reaped yet.
bool hasEnded(int64_t pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

void endHost(int64_t pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return;
    while (!hasEnded(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct ChildSearch {
    const std::string* title;
    HWND found;
};

BOOL matchChild(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (search->found)
        return FALSE;
    char text[512] = {};
    GetWindowText(window, text, sizeof text);
    if (strcasecmp(text, search->title->c_str()) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

intptr_t findChild(intptr_t mainWindow, const std::string& title) {
    ChildSearch search{&title, nullptr};
    EnumChildWindows(reinterpret_cast<HWND>(mainWindow), matchChild,
                     reinterpret_cast<LPARAM>(&search));
    return reinterpret_cast<intptr_t>(search.found);
}

bool sendCommand(intptr_t mainWindow, const std::string& text) {
    HWND window = reinterpret_cast<HWND>(mainWindow);
    COPYDATASTRUCT data{1, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    return SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                       reinterpret_cast<LPARAM>(&data)) != 0;
}

} // namespace

HostProcessOps DefaultHostProcessOps() {
    HostProcessOps ops;
    ops.start = startHost;
    ops.modifiedDrawings = [](int64_t pid) {
        return dqswModifiedDrawingCount(reinterpret_cast<HWND>(static_cast<intptr_t>(pid)));
    };
    ops.end = endHost;
    ops.findChildWindow = findChild;
    ops.sendCommand = sendCommand;
    ops.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    return ops;
}

CVkOrvelleRunDlg::CVkOrvelleRunDlg() : mOps(DefaultHostProcessOps()) {}

void ShowLauncherMessage(const QString& text, const char* caption) {
    DqModal::messageBox(nullptr, text, QString::fromUtf8(caption), DqModal::kOkOnly);
}
