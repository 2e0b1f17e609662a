/*
 * Checks how ShellExecute and ShellExecuteWatched hand a file to xdg-open, using small shell
 * scripts in place of the real opener. The fixture points PATH at a temporary folder, so a test
 * decides whether an opener exists and what it does. One script records its arguments in a file
 * that the test waits for and reads back. The watched launches instead give a descriptor, which is
 * polled and then passed to ShellOpenerShowedIt.
 */
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* p = getenv("PATH"))
            savedPath = p;
        std::filesystem::create_directory(dir.path("bin"));
        // PATH is replaced, not extended, so an xdg-open installed on the host cannot be found.
        // The scripts must therefore name programs such as /bin/mv by full path.
        setenv("PATH", dir.path("bin").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // An opener that records its arguments.
    void installOpener() {
        std::string script = dir.path("bin/xdg-open");
        // Each argument is written followed by "|", so two arguments a and b give "a|b|". The
        // record is written under another name and then renamed, so a reader that sees "opened"
        // finds it complete.
        TestFolder::write(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dir.path("opened.tmp") +
                                      "\"\n/bin/mv \"" + dir.path("opened.tmp") + "\" \"" +
                                      dir.path("opened") + "\"\n");
        chmod(script.c_str(), 0755);
    }
    // The opener runs detached; wait (bounded) for its record.
    std::string opened() {
        // At most 1000 waits of 10 ms, about 10 seconds.
        for (int i = 0; i < 1000 && !std::filesystem::exists(dir.path("opened")); ++i)
            usleep(10000);
        return TestFolder::read(dir.path("opened"));
    }
    static intptr_t code(HINSTANCE h) { return reinterpret_cast<intptr_t>(h); }

    TestFolder dir;
    std::string savedPath;
};

TEST_F(ShellTest, NoOpenerIsAClearFailure) {
    // The file exists, so the failure can only come from the missing opener.
    TestFolder::write(dir.path("help.chm"), "x");
    EXPECT_EQ(code(ShellExecute(nullptr, "open", dir.path("help.chm").c_str(), nullptr, nullptr,
                                SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
}

TEST_F(ShellTest, RefusesWhatItCannotDo) {
    // With an opener in place, a refusal cannot be put down to a missing one.
    installOpener();
    TestFolder::write(dir.path("a.txt"), "x");
    struct Case {
        const char* verb;
        std::string file;
        const char* params;
        intptr_t expected;
    };
    const std::vector<Case> cases = {
        {"print", dir.path("a.txt"), nullptr, SE_ERR_NOASSOC},
        {"open", dir.path("a.txt"), "--evil", SE_ERR_NOASSOC},
        {"open", dir.path("missing.txt"), nullptr, SE_ERR_FNF},
        {nullptr, "", nullptr, SE_ERR_FNF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code(ShellExecute(nullptr, c.verb, c.file.c_str(), c.params, nullptr, SW_SHOW)),
                  c.expected)
            << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.path("opened")));
}

TEST_F(ShellTest, OpensOneArgumentNeverAnOption) {
    installOpener();
    std::filesystem::create_directory(dir.path("样卷 库"));
    TestFolder::write(dir.path("样卷 库/-rf"), "x");
    EXPECT_GT(code(ShellExecute(nullptr, "open", "-rf", nullptr, dir.path("样卷 库").c_str(),
                                SW_SHOWNORMAL)),
              32);
    // A single "|" at the end shows that the space in the folder name did not split the path, and
    // the full path keeps the leading dash from reading as an option.
    EXPECT_EQ(opened(), dir.path("样卷 库/-rf") + "|");
}

// Only the opener's exit status tells whether the file was shown, however long it takes: one
// that finds no program may give up after seconds; one that shows it may run until the program
// closes.
TEST_F(ShellTest, TheOpenersExitStatusTellsWhetherTheFileWasShown) {
    TestFolder::write(dir.path("help.html"), "x");
    struct Case {
        const char* name;
        const char* body;
        bool shown;
        // Stays -1 unless the launch stores a descriptor here.
        int ended = -1;
    } cases[] = {
        {"no program for the file", "echo 'no method available' >&2\nexit 3\n", false},
        {"killed", "kill -9 $$\n", false},
        {"shown and closed", "exit 0\n", true},
        {"gives up after seconds", "/bin/sleep 4\nexit 4\n", false},
        {"shows it after seconds", "/bin/sleep 4\nexit 0\n", true},
    };
    // Each its own opener, all run at once.
    for (Case& c : cases) {
        // The index gives bin-0 to bin-4.
        const std::string bin = dir.path(std::string("bin-") + std::to_string(&c - cases));
        std::filesystem::create_directory(bin);
        TestFolder::write(bin + "/xdg-open", std::string("#!/bin/sh\n") + c.body);
        chmod((bin + "/xdg-open").c_str(), 0755);
        setenv("PATH", bin.c_str(), 1);
        // Above 32 even for the openers that fail later: the result covers only the launch.
        EXPECT_GT(code(ShellExecuteWatched(nullptr, "open", dir.path("help.html").c_str(), nullptr,
                                           nullptr, SW_SHOWNORMAL, &c.ended)),
                  32)
            << c.name;
    }
    // Still running, an opener has said nothing yet.
    pollfd running{cases[3].ended, POLLIN, 0};
    // This opener sleeps 4 seconds, so half a second of polling must time out with 0.
    EXPECT_EQ(poll(&running, 1, 500), 0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // poll ignores a negative descriptor, so a missing one would otherwise show only as a
        // timeout.
        ASSERT_GE(c.ended, 0);
        pollfd ended{c.ended, POLLIN, 0};
        ASSERT_EQ(poll(&ended, 1, 20000), 1);
        EXPECT_EQ(ShellOpenerShowedIt(c.ended), c.shown);
    }
}

} // namespace
