#include "platform/win/WinShell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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

// An opener that finds no program for the file ends at once with a failure; one that shows
// it may keep running until the program is closed (a browser it started and waits for). So
// its status is awaited a while: a failure within that time is one, running on is success.
constexpr int kVerdictChecks = 100;
constexpr long kVerdictPauseNs = 20L * 1000 * 1000;

// Runs in the forked child: only calls that are safe there.
int openerVerdict(pid_t opener) {
    for (int check = 0; check < kVerdictChecks; ++check) {
        int status = 0;
        pid_t done = ::waitpid(opener, &status, WNOHANG);
        if (done == opener)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        if (done < 0 && errno != EINTR)
            return 0;
        timespec pause{0, kVerdictPauseNs};
        ::nanosleep(&pause, nullptr);
    }
    return 0;
}

bool isUrl(const std::string& s) {
    size_t colon = s.find("://");
    return colon != std::string::npos && colon > 0 &&
           s.find_first_of("/\\") > colon; // the scheme comes before any path separator
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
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

    // Everything the child needs is prepared before fork(): it may only exec or exit.
    const char* argv[] = {opener.c_str(), target.c_str(), nullptr};
    const char* workDir = directory && *directory ? directory : nullptr;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failure(SE_ERR_ACCESSDENIED, ERROR_NOT_ENOUGH_MEMORY);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return failure(SE_ERR_ACCESSDENIED, ERROR_NOT_ENOUGH_MEMORY);
    }
    if (child == 0) {
        // Detach: the opener runs in a grandchild; this child only waits for its verdict and
        // leaves it to init, so nothing is left to reap.
        ::setsid();
        pid_t opener = ::fork();
        if (opener < 0)
            ::_exit(1);
        if (opener == 0) {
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
        ::_exit(openerVerdict(opener));
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    SetLastError(ERROR_SUCCESS);
    return result(42);
}
