/*
 * Runs a program as a child process, collects its standard output and measures its time and
 * memory, then offers helpers to read figures from that output and to sum up repeated runs. The
 * cost starts out as the default value, and ok is set only at the end, from the exit status.
 */
#include "bench/db/BenchProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchdb {

ProcessCost runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ProcessCost c;
    int fds[2];
    if (::pipe(fds) != 0)
        return c;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return c;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // putenv keeps the pointer instead of copying; the strings in env live on until execv
        // replaces the process.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        // Reached only when execv fails. _Exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 makes ok false.
        std::_Exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    // The output is read to its end before waiting, since a child facing a full pipe would block
    // and never exit. The end is seen only because the parent closed its own write end above.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        c.out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    c.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    c.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
    // Linux reports ru_maxrss in KiB, so 2048 becomes 2.0.
    c.peakMiB = double(ru.ru_maxrss) / 1024.0;
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return c;
}

double printed(const std::string& out, const std::string& name) {
    size_t at = 0;
    while ((at = out.find(name + " ", at)) != std::string::npos) {
        // Accepts the name only at the start of a line. Looking for "load" in "preload 5" and then
        // "load 7" skips the first and gives 7; no match gives -1.
        if (at == 0 || out[at - 1] == '\n')
            return std::atof(out.c_str() + at + name.size() + 1);
        at += name.size();
    }
    return -1;
}

Spread spread(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    // Returns the smallest value and the median: 4, 1, 3, 2 gives 1 and 2.5.
    return {v.front(), v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2};
}

double loadAverage() {
    double l[1] = {0};
    return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

} // namespace benchdb
