/*
 * Checks how log lines are formatted, named into files, filtered by level and written, also from
 * two threads at once. The fixture points TMPDIR at a fresh folder, where the log files are
 * expected, and restores it afterwards, so a test reads back just what it wrote. Times are built
 * by hand and passed to WriteLogAt, which fixes both the expected text and the expected file;
 * FileFor and Read then locate and load that file.
 */
#include "core/Log.h"
#include "core_test_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A null text becomes a visible marker, because building a std::string from a null pointer is
// undefined.
std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "<null>";
}

// std::tm counts years from 1900 and months from 0, so At(2014, 3, 7, ...) stores 114 and 2.
// Fields not set here, such as the week day, stay zero.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        mOldTmp = old ? old : "";
        // An unset variable and an empty one both leave mOldTmp empty; the flag tells TearDown
        // which of the two to restore.
        mHadTmp = old != nullptr;
        mDir = FreshTestDir("orv_log");
        setenv("TMPDIR", mDir.c_str(), 1);
    }
    void TearDown() override {
        if (mHadTmp)
            setenv("TMPDIR", mOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(mDir);
    }
    // Uses the same address text as the writer, so the tests hold on a machine with any address.
    fs::path FileFor(const std::tm& t) const {
        return mDir / str(LogFileName(LogAddressText(), t));
    }
    std::string Read(const fs::path& p) const {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path mDir;
    std::string mOldTmp;
    bool mHadTmp = false;
};

TEST_F(LogTest, LineFormat) {
    struct Case {
        const char* text;
        int level;
        std::tm time;
        const char* line;
    };
    const Case cases[] = {
        {"load fail", 3, At(2014, 3, 7, 14, 7, 9), "->->->load fail at 14:07:09"},
        {"start", 1, At(2014, 3, 7, 9, 5, 3), "->start at 09:05:03"},
        {"样卷", 2, At(2014, 3, 7, 0, 0, 0), "->->样卷 at 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(FormatLogLine(c.text, c.level, c.time)), c.line);
    // long lines are cut to 258 units, never inside a character
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "样";
    HrString cut = FormatLogLine(wide.c_str(), 1, At(2014, 1, 1, 0, 0, 0));
    // The arrow takes 2 units and each wide character 2 units but 3 bytes. So 258 units hold the
    // arrow and 128 characters, which is 386 bytes, and 386 % 3 is 2.
    EXPECT_EQ(cut.codePageLength(), 258);
    EXPECT_EQ(cut.length() % 3, 2); // "->" then whole characters
}

TEST_F(LogTest, FileNameHoldsAddressAndDate) {
    EXPECT_EQ(str(LogFileName("0.0.0.0", At(2014, 3, 7, 0, 0, 0))),
              "VkOrvelle_0.0.0.0_20140307.log");
    EXPECT_EQ(str(LogFileName("10.1.2.3", At(2015, 12, 31, 23, 59, 59))),
              "VkOrvelle_10.1.2.3_20151231.log");
    std::string address = str(LogAddressText());
    EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3);
}

TEST_F(LogTest, LevelFiltering) {
    std::tm t = At(2020, 5, 6, 7, 8, 9);
    struct Case {
        const char* text;
        int level;
        int logLevel;
        bool written;
    };
    const Case cases[] = {
        {"a", 1, 2, true},  {"b", 2, 2, true}, {"c", 3, 2, false}, {"d", 0, 5, false},
        {"e", 6, 5, false}, {"", 1, 5, false}, {"f", 1, 0, false}, {"g", 5, 5, true},
    };
    // A line is written when its text is not empty and its level lies between 1 and the log level:
    // "d" has level 0, "e" has 6 against 5, "f" has 1 against 0. The accepted lines share one date
    // and so one file, in call order.
    for (const Case& c : cases)
        EXPECT_EQ(WriteLogAt(c.text, c.level, c.logLevel, t), c.written) << c.text;
    EXPECT_EQ(Read(FileFor(t)), "->a at 07:08:09\n->->b at 07:08:09\n->->->->->g at 07:08:09\n");
    // without a context nothing is written
    WriteLog("no context", 1);
    EXPECT_EQ(Read(FileFor(t)).find("no context"), std::string::npos);
}

TEST_F(LogTest, LinesAcrossMidnightGoToTwoFiles) {
    std::tm before = At(2014, 12, 31, 23, 59, 59), after = At(2015, 1, 1, 0, 0, 1);
    ASSERT_TRUE(WriteLogAt("old year", 1, 1, before));
    ASSERT_TRUE(WriteLogAt("new year", 1, 1, after));
    EXPECT_NE(FileFor(before), FileFor(after));
    EXPECT_EQ(Read(FileFor(before)), "->old year at 23:59:59\n");
    EXPECT_EQ(Read(FileFor(after)), "->new year at 00:00:01\n");
}

TEST_F(LogTest, FileIsPrivateAndNeverFollowsALink) {
    std::tm t = At(2021, 2, 3, 4, 5, 6);
    ASSERT_TRUE(WriteLogAt("x", 1, 1, t));
    struct stat st;
    ASSERT_EQ(stat(FileFor(t).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::tm other = At(2021, 2, 4, 4, 5, 6);
    fs::path victim = mDir / "victim.txt";
    std::ofstream(victim) << "keep";
    // The link carries the very name the writer will use for this date, so a writer that followed
    // it would change victim.txt.
    fs::create_symlink(victim, FileFor(other));
    EXPECT_FALSE(WriteLogAt("through a link", 1, 1, other));
    EXPECT_EQ(Read(victim), "keep");
}

TEST_F(LogTest, LinesOfTwoThreadsNeverMix) {
    std::tm t = At(2022, 1, 1, 1, 1, 1);
    auto work = [&t](const char* text) {
        for (int i = 0; i < 200; ++i)
            WriteLogAt(text, 1, 1, t);
    };
    // Both threads append 200 lines to one file. Comparing whole lines catches a torn or merged
    // line, and the count of 400 catches a lost one; the join must come before the file is read.
    std::thread other(work, "worker line");
    work("main line");
    other.join();
    std::istringstream lines(Read(FileFor(t)));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line == "->worker line at 01:01:01" || line == "->main line at 01:01:01")
            << line;
        ++count;
    }
    EXPECT_EQ(count, 400);
}

} // namespace
