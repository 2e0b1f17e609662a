#include "core/Log.h"

#include "core/ScoreAppContext.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxPath = 260;
constexpr int kMaxLine = 258;

HrString TempFolderText()
{
    const char* tmp = std::getenv("TMPDIR");
    HrString folder(tmp && *tmp ? tmp : "/tmp");
    return folder.length() > kMaxPath ? HrString() : folder;
}

// The first IPv4 address of the machine's interfaces, the loopback address only
// when there is no other.
HrString MakeAddressText()
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    bool found = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (int pass = 0; pass < 2 && !found; ++pass)
            for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
                if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                    continue;
                const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
                std::memcpy(bytes, &in->sin_addr.s_addr, 4);
                found = pass == 1 || bytes[0] != 127;
            }
        freeifaddrs(list);
    }
    if (!found)
        std::memset(bytes, 0, sizeof bytes);
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return HrString(text);
}

} // namespace

std::mutex& LogLock::mutex()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

HrString LogAddressText()
{
    static std::once_flag once;
    static HrString* address = nullptr;
    std::call_once(once, [] { address = new HrString(MakeAddressText()); });
    return *address;
}

HrString LogFileName(const HrString& address, const std::tm& now)
{
    char name[kMaxPath + 64];
    std::snprintf(name, sizeof name, "VkOrvelle_%s_%04d%02d%02d.log", address.text() ? address.text() : "",
                  now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    return HrString(name);
}

HrString FormatLogLine(const HrString& text, int level, const std::tm& now)
{
    std::string line;
    for (int i = 0; i < level; ++i)
        line += "->";
    if (text.text())
        line.append(text.text(), static_cast<std::size_t>(text.length()));
    char time[32];
    std::snprintf(time, sizeof time, " at %02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    line += time;
    HrString result;
    result.assign(line.data(), HrString::fitBytes(line.data(), line.size(), kMaxLine));
    return result;
}

LogFile::LogFile(const std::tm& now)
{
    HrString folder = TempFolderText();
    if (folder.isEmpty())
        return;
    if (folder.text()[folder.length() - 1] != '/')
        folder += HrString("/");
    HrString path = folder + LogFileName(LogAddressText(), now);
    if (path.length() > kMaxPath)
        return;
    mPath = path;
    open();
}

LogFile::~LogFile()
{
    close();
}

bool LogFile::open()
{
    // Never through a symbolic link, readable by the owner only, and never into a
    // file that another user prepared in the shared temporary folder.
    int fd = ::open(mPath.text(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

bool LogFile::writeTimed(const HrString& text, const std::tm& now)
{
    if (!isOpen())
        return false;
    return writeLine(FormatLogLine(text, 0, now));
}

bool LogFile::writeLine(const HrString& line)
{
    std::string bytes(line.text() ? line.text() : "", static_cast<std::size_t>(line.length()));
    bytes += '\n';
    std::lock_guard<std::mutex> guard(LogLock::mutex());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(mFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void LogFile::close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

bool WriteLogAt(const HrString& text, int level, int logLevel, const std::tm& now)
{
    if (text.isEmpty() || level < 1 || level > 5 || level > logLevel)
        return false;
    LogFile file(now);
    if (!file.isOpen())
        return false;
    std::string prefixed;
    for (int i = 0; i < level; ++i)
        prefixed += "->";
    prefixed.append(text.text(), static_cast<std::size_t>(text.length()));
    return file.writeTimed(HrString(prefixed.c_str()), now);
}

void WriteLog(const HrString& text, int level)
{
    if (text.isEmpty() || level < 1 || level > 5)
        return;
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context || level > context->logLevel())
        return;
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    WriteLogAt(text, level, context->logLevel(), now);
}
