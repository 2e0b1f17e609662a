/*
 * Answers Windows-style questions about the process and the machine from Linux sources: the clock,
 * the dynamic loader, the network interfaces, the account database, /proc and the control group
 * files. The functions keep no state between calls and write into memory the caller supplies. Most
 * stand alone, but GetFirstIPv4AddressText formats what GetFirstIPv4Address finds, and
 * GlobalMemoryStatusEx narrows its figures with controlGroupMemory. The module and address text
 * functions report through SetLastError, while GetUserName and GlobalMemoryStatusEx only return
 * FALSE.
 */
#include "platform/win/WinSystem.h"

#include "platform/win/WinInternal.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

void GetLocalTime(LPSYSTEMTIME out) {
    if (out == nullptr)
        return;
    timespec now{};
    // One clock reading supplies both the seconds and the milliseconds, so the two cannot come
    // from different seconds.
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    // tm_sec can be 60 in a leap second; it is given as 59.
    out->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL GetModuleHandleEx(DWORD flags, LPCSTR address, HMODULE* module) {
    if (module == nullptr || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ||
        address == nullptr) {
        if (module)
            *module = nullptr;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dl_info info{};
    // dladdr finds the loaded object that contains the address. Its base address serves as the
    // module handle, which GetModuleFileName can hand to dladdr again because the base lies inside
    // the object.
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
        *module = nullptr;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    *module = static_cast<HMODULE>(info.dli_fbase);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    std::string path;
    if (module != nullptr) {
        Dl_info info{};
        if (dladdr(module, &info) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // The executable itself may be reported by its start-up name; fall back below.
        if (info.dli_fname && std::strchr(info.dli_fname, '/'))
            path = info.dli_fname;
    }
    if (path.empty())
        path = "/proc/self/exe";
    char resolved[PATH_MAX];
    // Resolves symbolic links, /proc/self/exe among them. It needs the file to exist still, so the
    // call fails for a program deleted since it started.
    if (realpath(path.c_str(), resolved) == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    bool cut = false;
    DWORD n = dnwin::copyText(resolved, buffer, size, &cut);
    if (cut) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return n;
}

DWORD GetFirstIPv4Address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    DWORD found = 0;
    for (ifaddrs* a = list; a != nullptr && found == 0; a = a->ifa_next) {
        // An interface may be listed without an address, so the null test has to come before the
        // family is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        in_addr addr = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        std::memcpy(&found, &addr.s_addr, sizeof found);
    }
    freeifaddrs(list);
    return found;
}

BOOL GetFirstIPv4AddressText(LPSTR buffer, DWORD size) {
    DWORD addr = GetFirstIPv4Address();
    unsigned char b[4];
    std::memcpy(b, &addr, 4);
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    if (buffer == nullptr || size < static_cast<DWORD>(n) + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetUserName(LPSTR buffer, LPDWORD size) {
    if (!size)
        return FALSE;
    // sysconf gives -1 when the system names no size; 16384 bytes are used then.
    long scratch = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> space(scratch > 0 ? size_t(scratch) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account is no error to getpwuid_r: it returns 0 and leaves found null. The name
    // points into space, which must live until the copy below.
    if (getpwuid_r(geteuid(), &entry, space.data(), space.size(), &found) != 0 || !found ||
        !found->pw_name || !*found->pw_name)
        return FALSE;
    // Counts the terminating zero: "root" needs 5. A null buffer ends in the same branch as a
    // small one, so it can be used to ask for the size.
    const DWORD needed = DWORD(std::strlen(found->pw_name) + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return FALSE;
    }
    std::memcpy(buffer, found->pw_name, needed);
    *size = needed;
    return TRUE;
}

namespace {

// A number from the first line of a small file; false when there is none ("max" included).
bool readNumberFile(const std::string& path, uint64_t& value) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f)
        return false;
    unsigned long long v = 0;
    // "max" is no number, so nothing is converted and the result is false; value is then 0.
    const bool ok = std::fscanf(f, "%llu", &v) == 1;
    std::fclose(f);
    value = v;
    return ok;
}

// The memory limit and use of the process's control group (v2, else v1); false when it
// has no limit.
bool controlGroupMemory(uint64_t& limit, uint64_t& used) {
    FILE* f = std::fopen("/proc/self/cgroup", "re");
    if (!f)
        return false;
    std::string unified, v1;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        // A v2 line looks like "0::/jobs/a", a v1 line like "9:memory:/jobs/a". The path starts 3
        // characters in for the first and 8 past the match for the second, giving "/jobs/a" both
        // times.
        if (l.rfind("0::", 0) == 0)
            unified = l.substr(3);
        else if (size_t at = l.find(":memory:"); at != std::string::npos)
            v1 = l.substr(at + 8);
    }
    std::fclose(f);
    // Limits this large mean "none".
    constexpr uint64_t kNoLimit = uint64_t(1) << 60;
    const struct {
        std::string folder;
        const char* limitFile;
        const char* usedFile;
    } kinds[] = {
        {"/sys/fs/cgroup" + unified, "/memory.max", "/memory.current"},
        {"/sys/fs/cgroup/memory" + v1, "/memory.limit_in_bytes", "/memory.usage_in_bytes"},
    };
    // v2 is tried first; a missing file, "max" or a huge number moves on to v1. A limit whose use
    // cannot be read still counts, with a use of 0.
    for (const auto& kind : kinds) {
        if (readNumberFile(kind.folder + kind.limitFile, limit) && limit < kNoLimit) {
            if (!readNumberFile(kind.folder + kind.usedFile, used))
                used = 0;
            return true;
        }
    }
    return false;
}

} // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX))
        return FALSE;
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return FALSE;
    uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
    char name[64];
    unsigned long long kb = 0;
    // Lines without "kB", such as HugePages_Total, still fill both fields, so they do not end the
    // loop.
    while (std::fscanf(f, "%63s %llu kB\n", name, &kb) == 2) {
        const std::string n(name);
        if (n == "MemTotal:")
            total = kb * 1024;
        else if (n == "MemAvailable:")
            available = kb * 1024;
        else if (n == "SwapTotal:")
            swapTotal = kb * 1024;
        else if (n == "SwapFree:")
            swapFree = kb * 1024;
    }
    std::fclose(f);
    if (total == 0)
        return FALSE;
    uint64_t limit = 0, used = 0;
    if (controlGroupMemory(limit, used)) {
        // With 16 GiB in the machine, 10 GiB available, a limit of 4 GiB and 1 GiB used, total
        // becomes 4 GiB and available 3 GiB, a load of 25 percent. Use above the limit gives 0
        // available; the unsigned subtraction would wrap round.
        total = std::min(total, limit);
        available = std::min(available, limit > used ? limit - used : 0);
    }
    // Available must not exceed total, or the percentage below would be taken from 100 as more
    // than 100 and wrap.
    available = std::min(available, total);
    status->dwMemoryLoad = DWORD(100 - available * 100 / total);
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    // The page file figures are physical memory and swap together, not swap alone.
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = available + swapFree;
    // Address space is not what runs out on a 64-bit system.
    status->ullTotalVirtual = uint64_t(1) << 47;
    status->ullAvailVirtual = uint64_t(1) << 47;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
