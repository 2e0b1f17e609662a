#include "platform/win/WinShell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

HINSTANCE result(intptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

HINSTANCE failure(intptr_t code, DWORD error) {
    SetLastError(error);
    return result(code);
}

std::string findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return std::string();
    std::string all = path;
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find(':', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string dir = all.substr(pos, end - pos);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + program;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        pos = end + 1;
    }
    return std::string();
}

// The opener's outcome, written by the process that waits for it.
constexpr char kShown = 'y';
constexpr char kNotShown = 'n';

// Runs in a forked child: only calls that are safe there.
void awaitOpener(pid_t opener, int verdict) {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(opener, &status, 0)) < 0 && errno == EINTR) {
    }
    if (verdict < 0)
        return;
    const char outcome =
        done == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kShown : kNotShown;
    (void)!::write(verdict, &outcome, 1);
}

bool isUrl(const std::string& s) {
    size_t colon = s.find("://");
    return colon != std::string::npos && colon > 0 &&
           s.find_first_of("/\\") > colon; // the scheme comes before any path separator
}

} // namespace

HINSTANCE ShellExecuteWatched(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                              INT, int* ended) {
    if (ended)
        *ended = -1;
    if (file == nullptr || *file == '\0')
        return failure(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (verb && *verb && std::strcmp(verb, "open") != 0 && std::strcmp(verb, "explore") != 0)
        return failure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (parameters && *parameters)
        return failure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);

    std::string target = file;
    if (!isUrl(target)) {
        if (target[0] != '/' && directory && *directory)
            target = std::string(directory) + "/" + target;
        if (::access(target.c_str(), F_OK) != 0)
            return failure(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        if (target[0] == '-')
            target = "./" + target; // never read as an option of the opener
    }
    std::string opener = findOnPath("xdg-open");
    if (opener.empty())
        return failure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);

    // Everything the children need is prepared before fork(): they may only exec, wait,
    // write or exit.
    const char* argv[] = {opener.c_str(), target.c_str(), nullptr};
    const char* workDir = directory && *directory ? directory : nullptr;
    int report[2];
    int verdict[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failure(SE_ERR_ACCESSDENIED, ERROR_NOT_ENOUGH_MEMORY);
    if (ended && ::pipe2(verdict, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return failure(SE_ERR_ACCESSDENIED, ERROR_NOT_ENOUGH_MEMORY);
    }
    auto closeAll = [&] {
        for (int fd : {report[0], report[1], verdict[0], verdict[1]})
            if (fd >= 0)
                ::close(fd);
    };
    pid_t child = ::fork();
    if (child < 0) {
        closeAll();
        return failure(SE_ERR_ACCESSDENIED, ERROR_NOT_ENOUGH_MEMORY);
    }
    if (child == 0) {
        // Detach: this child leaves at once; a grandchild starts the opener and waits for
        // its end, however long the program it started keeps it, and then tells its outcome.
        // Both are left to init, so nothing is left to reap here.
        ::setsid();
        pid_t waiter = ::fork();
        if (waiter != 0)
            ::_exit(waiter < 0 ? 1 : 0);
        pid_t run = ::fork();
        if (run < 0)
            ::_exit(1); // the verdict pipe closes unwritten: not shown
        if (run == 0) {
            if (workDir && ::chdir(workDir) != 0) {
                int err = errno;
                (void)!::write(report[1], &err, sizeof err);
                ::_exit(127);
            }
            ::execv(argv[0], const_cast<char* const*>(argv));
            int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(report[1]); // the parent's read ends once the opener has started
        awaitOpener(run, verdict[1]);
        ::_exit(0);
    }
    ::close(report[1]);
    if (verdict[1] >= 0)
        ::close(verdict[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (verdict[0] >= 0)
            ::close(verdict[0]);
        return failure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    if (ended)
        *ended = verdict[0];
    SetLastError(ERROR_SUCCESS);
    return result(42);
}

HINSTANCE ShellExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand) {
    return ShellExecuteWatched(window, verb, file, parameters, directory, showCommand, nullptr);
}

bool ShellOpenerShowedIt(int ended) {
    char outcome = kNotShown;
    ssize_t got;
    while ((got = ::read(ended, &outcome, 1)) < 0 && errno == EINTR) {
    }
    ::close(ended);
    return got == 1 && outcome == kShown;
}
