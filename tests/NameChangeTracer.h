#pragma once
// Runs a program under a tracer that kills it at the Nth change of a name below a folder (a
// rename, link or unlink of an absolute path there), before that change is made: the program
// is cut short between the steps that put a set of files in place, as a crash or a power cut
// cuts it. Only those calls stop the program (a seccomp filter hands them to the tracer);
// everything else runs at full speed. x86-64 Linux only.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tracer {

struct Run {
    bool started = false;
    bool killed = false; // killed at the change asked for
    int status = -1;     // the exit status when it ended by itself
    int changes = 0;     // changes of names below the folder seen (the one killed at too)
};

#if defined(__x86_64__)
constexpr bool kAvailable = true;

// A text of the traced thread's memory, up to its NUL (at most 4096 bytes).
inline std::string ReadText(pid_t thread, unsigned long long at) {
    const std::string mem = "/proc/" + std::to_string(thread) + "/mem";
    const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char page[4096];
    while (text.size() < 4096) {
        const std::size_t left = 4096 - (at % 4096);
        const ssize_t n = ::pread(fd, page, left, static_cast<off_t>(at));
        if (n <= 0)
            break;
        const std::string_view got(page, std::size_t(n));
        const std::size_t end = got.find('\0');
        text.append(got.substr(0, end));
        if (end != std::string_view::npos)
            break;
        at += std::uint64_t(n);
    }
    ::close(fd);
    return text;
}

// The paths a stopped call names: its old and new name, or the one it removes.
inline std::vector<std::string> PathsOf(pid_t thread, const user_regs_struct& r) {
    switch (r.orig_rax) {
    case SYS_rename:
    case SYS_link:
        return {ReadText(thread, r.rdi), ReadText(thread, r.rsi)};
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
        return {ReadText(thread, r.rsi), ReadText(thread, r.r10)};
    case SYS_unlink:
        return {ReadText(thread, r.rdi)};
    case SYS_unlinkat:
        return {ReadText(thread, r.rsi)};
    default:
        return {};
    }
}

// Runs argv (argv[0] a path) with env, its output into `output`; killAt 0 never kills.
inline Run RunKilledAt(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& below, int killAt, const std::string& output) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    static const int kCalls[] = {SYS_rename, SYS_renameat, SYS_renameat2, SYS_link,
                                 SYS_linkat, SYS_unlink,   SYS_unlinkat};
    constexpr unsigned kCount = sizeof kCalls / sizeof kCalls[0];
    sock_filter filter[kCount + 3];
    filter[0] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (unsigned i = 0; i < kCount; ++i)
        filter[i + 1] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(kCalls[i]),
                                 static_cast<unsigned char>(kCount - i), 0);
    filter[kCount + 1] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    filter[kCount + 2] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE);
    sock_fprog program{static_cast<unsigned short>(kCount + 3), filter};

    Run run;
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(126);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    int st = 0;
    if (::waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        return run;
    }
    run.started = true;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESECCOMP | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK |
                 PTRACE_O_TRACEVFORK | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    for (;;) {
        const pid_t w = ::waitpid(-1, &st, __WALL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break; // every traced process is gone
        }
        if (WIFEXITED(st) || WIFSIGNALED(st)) {
            if (w == pid && WIFEXITED(st))
                run.status = WEXITSTATUS(st);
            continue;
        }
        if (!WIFSTOPPED(st))
            continue;
        const int sig = WSTOPSIG(st);
        const unsigned event = unsigned(st) >> 16;
        int deliver = 0;
        if (sig == SIGTRAP && event == PTRACE_EVENT_SECCOMP) {
            user_regs_struct regs{};
            if (!run.killed && ::ptrace(PTRACE_GETREGS, w, nullptr, &regs) == 0) {
                bool ours = false;
                for (const std::string& p : PathsOf(w, regs))
                    ours = ours || p.rfind(below, 0) == 0;
                if (ours && ++run.changes == killAt) {
                    // The thread's own process first (it may be a child of the program's).
                    ::kill(w, SIGKILL);
                    ::kill(pid, SIGKILL);
                    run.killed = true;
                }
            }
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            deliver = sig; // the program's own signals reach it
        }
        ::ptrace(PTRACE_CONT, w, nullptr, reinterpret_cast<void*>(std::intptr_t(deliver)));
    }
    return run;
}
#else
constexpr bool kAvailable = false;
inline Run RunKilledAt(const std::vector<std::string>&, const std::vector<std::string>&,
                       const std::string&, int, const std::string&) {
    return {};
}
#endif

} // namespace tracer
