#pragma once
// The diagnostic log: one line per call, appended to a per-machine, per-day file
// in the temporary folder, written only when the level is within the running
// context's log level (0, nothing, until the diagnostic command raises it).
//   1 user actions and stages, 2 file reading and writing steps,
//   3 failure details and engine trace; 4 and 5 are accepted.
#include "core/HrString.h"

#include <ctime>
#include <mutex>

void WriteLog(const HrString& text, int level);
// The same for a fixed text, made into a string only when its line is written: a result
// file writes a line for every value, mostly with the log off.
void WriteLog(const char* text, int level);
// True when lines of this level are written now.
bool LogWanted(int level);
// A level-1 line written whatever the log level, for what a teacher must learn even with
// the log left off: a paper whose matching was cut short.
void WriteLogAlways(const HrString& text);

// The same with the log level and the time given; true when a line was written.
bool WriteLogAt(const HrString& text, int level, int logLevel, const std::tm& now);
// "->" once per level, the text, " at " and the time as 09:05:03; at most 258 units.
HrString FormatLogLine(const HrString& text, int level, const std::tm& now);
// VkOrvelle_<address>_<yyyymmdd>.log
HrString LogFileName(const HrString& address, const std::tm& now);
// The machine's first IPv4 address as dotted text, 0.0.0.0 without one; made once.
HrString LogAddressText();

// Serialises the writing of one line; lines of different threads never mix.
class LogLock {
public:
    static void init() {}
    static void destroy() {}
    static std::mutex& mutex();
};

// One open log file for one line.
class LogFile {
public:
    explicit LogFile(const std::tm& now);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return mFd >= 0; }
    HrString path() const { return mPath; }
    bool writeTimed(const HrString& text, const std::tm& now);
    void close();

private:
    bool writeLine(const HrString& line);
    bool open();

    int mFd = -1;
    HrString mPath;
};
