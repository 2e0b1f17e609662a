#pragma once
// The diagnostic log: one line per call, appended to a per-machine, per-day file
// in the temporary folder, written only when the level is within the running
// context's log level (0, nothing, until the diagnostic command raises it).
//   1 user actions and stages, 2 file reading and writing steps,
//   3 failure details and engine trace; 4 and 5 are accepted.
#include "core/HrString.h"

#include <cstddef>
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

// Lines of one kind about one drawing that cost it marks: the first few are written
// whatever the log level, the rest at level 2, so that a paper of thousands of them does not
// fill the log; the caller then says how many went unwritten.
class CappedLogLines {
public:
    static constexpr size_t kAlwaysWritten = 20;
    // Counts the next line; false when it would not be written, so it need not be made.
    bool next() {
        ++mCount;
        return mCount <= kAlwaysWritten || LogWanted(2);
    }
    // Writes the line just counted.
    void write(const HrString& line) const {
        if (mCount <= kAlwaysWritten)
            WriteLogAlways(line);
        else
            WriteLog(line, 2);
    }
    // How many of the counted lines were not written.
    size_t unwritten() const {
        return mCount > kAlwaysWritten && !LogWanted(2) ? mCount - kAlwaysWritten : 0;
    }

private:
    size_t mCount = 0;
};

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
