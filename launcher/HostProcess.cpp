// How the launcher reaches the host: process start without a shell and its end, the host's socket
// for window queries, command texts and its modified drawings, and ending the process.
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/host/dnMainWnd.h"
#include "platform/ui/DqModal.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Started as the launcher's child in a session of its own: the host keeps running after the
// launcher ends (the launcher's descriptors are all closed on exec), and while the launcher
// waits it learns at once, and how, the host ended.
int64_t startHost(const QString& program, const QStringList& arguments) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> texts{path};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return 0;
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, path.constData(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : 0;
}

// How a host ended, as the teacher reads it: the signals a host dies of, by name.
struct EndingSignal {
    int signal;
    const char* how;
};
constexpr EndingSignal kEndingSignals[] = {
    {SIGKILL, "被强行结束"},   {SIGTERM, "被要求结束"},
    {SIGSEGV, "内存访问出错"}, {SIGBUS, "读取文件出错，文件可能不完整"},
    {SIGABRT, "异常中止"},
};

QString howEnded(int status) {
    if (WIFEXITED(status))
        return QString::fromUtf8("退出码 %1").arg(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    for (const EndingSignal& row : kEndingSignals)
        if (row.signal == signal)
            return QString::fromUtf8("%1，信号 %2").arg(QString::fromUtf8(row.how)).arg(signal);
    return QString::fromUtf8("信号 %1").arg(signal);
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

bool hostExited(int64_t pid, QString* how) {
    int status = 0;
    const pid_t reaped = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (reaped == static_cast<pid_t>(pid)) {
        if (how)
            *how = howEnded(status);
        return true;
    }
    // Not a child of this process: only that it ended can be known.
    if (reaped < 0 && errno == ECHILD && hasEnded(pid)) {
        if (how)
            *how = QString::fromUtf8("原因不明");
        return true;
    }
    return false;
}

void endHost(int64_t pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return;
    while (!hostExited(pid, nullptr))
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
    ops.exited = hostExited;
    ops.findChildWindow = findChild;
    ops.sendCommand = sendCommand;
    ops.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    return ops;
}

CVkOrvelleRunDlg::CVkOrvelleRunDlg() : mOps(DefaultHostProcessOps()) {}

void ShowLauncherMessage(const QString& text, const char* caption) {
    DqModal::messageBox(nullptr, text, QString::fromUtf8(caption), DqModal::kOkOnly);
}
