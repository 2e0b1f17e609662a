/*
 * Turns one diagnostic text into one line appended to the day's log file. The WriteLog calls check
 * the level and take the local time, then WriteLogAt opens a LogFile for that single line, whose
 * destructor closes it again. The day is part of the file name, so the first line after midnight
 * starts a new file. Between calls only the cached address and the mutex stay alive.
 */
#include "core/Log.h"

#include "core/ScoreAppContext.h"
#include "platform/win/windows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxPath = 260;
constexpr int kMaxLine = 258;

HrString TempFolderText() {
    char buffer[kMaxPath + 1] = {};
    DWORD n = GetTempPath(sizeof buffer, buffer);
    // GetTempPath returns 0 on failure and the needed size when the buffer is too small, so
    // neither result leaves a usable path.
    if (n == 0 || n > kMaxPath)
        return HrString();
    return HrString(buffer);
}

HrString MakeAddressText() {
    char text[32] = {};
    if (!GetFirstIPv4AddressText(text, sizeof text))
        return HrString("0.0.0.0");
    return HrString(text);
}

} // namespace

std::mutex& LogLock::mutex() {
    // Never destroyed, so static objects that log while the process exits still find a live mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

HrString LogAddressText() {
    static std::once_flag once;
    static HrString* address = nullptr;
    std::call_once(once, [] { address = new HrString(MakeAddressText()); });
    return *address;
}

HrString LogFileName(const HrString& address, const std::tm& now) {
    char name[kMaxPath + 64];
    // tm_year counts from 1900 and tm_mon from 0: tm_mon 2 with tm_mday 7 ends the name in 0307.
    std::snprintf(name, sizeof name, "VkOrvelle_%s_%04d%02d%02d.log",
                  address.text() ? address.text() : "", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday);
    return HrString(name);
}

HrString FormatLogLine(const HrString& text, int level, const std::tm& now) {
    std::string line;
    for (int i = 0; i < level; ++i)
        line += "->";
    if (text.text())
        line.append(text.text(), static_cast<std::size_t>(text.length()));
    char time[32];
    std::snprintf(time, sizeof time, " at %02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    line += time;
    HrString result;
    // The time stands last, so an overlong line loses it first: " at 09:05:03" takes 12 units,
    // leaving 246 for arrows and text.
    result.assign(line.data(), HrString::fitBytes(line.data(), line.size(), kMaxLine));
    return result;
}

// Each early return leaves mFd at -1, so callers learn of a failure only through isOpen().
LogFile::LogFile(const std::tm& now) {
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

LogFile::~LogFile() {
    close();
}

bool LogFile::open() {
    // Never through a symbolic link, readable by the owner only, and never into a
    // file that another user prepared in the shared temporary folder.
    int fd = ::open(mPath.text(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // written.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

bool LogFile::writeTimed(const HrString& text, const std::tm& now) {
    if (!isOpen())
        return false;
    // Level 0, because WriteLogAt has already put the arrows before the text.
    return writeLine(FormatLogLine(text, 0, now));
}

bool LogFile::writeLine(const HrString& line) {
    std::string bytes(line.text() ? line.text() : "", static_cast<std::size_t>(line.length()));
    bytes += '\n';
    // Every LogFile has its own descriptor, so this shared lock is what keeps a line written in
    // several pieces whole among threads.
    std::lock_guard<std::mutex> guard(LogLock::mutex());
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write() may take only part of the bytes or be interrupted by a signal; a result of 0 counts
    // as failure, so the loop cannot spin.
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

void LogFile::close() {
    if (mFd >= 0)
        ::close(mFd);
    // Makes a second close harmless, as the destructor calls this again.
    mFd = -1;
}

bool WriteLogAt(const HrString& text, int level, int logLevel, const std::tm& now) {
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

bool LogWanted(int level) {
    const ScoreAppContext* context = ScoreAppContext::get();
    return level >= 1 && level <= 5 && context && level <= context->logLevel();
}

void WriteLog(const char* text, int level) {
    // The level is tested before the HrString is built, so an unwanted line costs no allocation.
    if (text && *text && LogWanted(level))
        WriteLog(HrString(text), level);
}

void WriteLog(const HrString& text, int level) {
    if (text.isEmpty() || !LogWanted(level))
        return;
    ScoreAppContext* context = ScoreAppContext::get();
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    WriteLogAt(text, level, context->logLevel(), now);
}

void WriteLogAlways(const HrString& text) {
    if (text.isEmpty())
        return;
    const ScoreAppContext* context = ScoreAppContext::get();
    const int level = context ? context->logLevel() : 0;
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    // Raised to at least 1, or WriteLogAt would refuse the level-1 line when the log is off.
    WriteLogAt(text, 1, level < 1 ? 1 : level, now);
}
