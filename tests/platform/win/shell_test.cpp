#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* p = getenv("PATH"))
            savedPath = p;
        std::filesystem::create_directory(dir.path("bin"));
        setenv("PATH", dir.path("bin").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // An opener that records its arguments.
    void installOpener() {
        std::string script = dir.path("bin/xdg-open");
        TestFolder::write(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dir.path("opened.tmp") +
                                      "\"\n/bin/mv \"" + dir.path("opened.tmp") + "\" \"" +
                                      dir.path("opened") + "\"\n");
        chmod(script.c_str(), 0755);
    }
    // The opener runs detached; wait (bounded) for its record.
    std::string opened() {
        for (int i = 0; i < 1000 && !std::filesystem::exists(dir.path("opened")); ++i)
            usleep(10000);
        return TestFolder::read(dir.path("opened"));
    }
    static intptr_t code(HINSTANCE h) { return reinterpret_cast<intptr_t>(h); }

    TestFolder dir;
    std::string savedPath;
};

TEST_F(ShellTest, NoOpenerIsAClearFailure) {
    TestFolder::write(dir.path("help.chm"), "x");
    EXPECT_EQ(code(ShellExecute(nullptr, "open", dir.path("help.chm").c_str(), nullptr, nullptr,
                                SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
}

TEST_F(ShellTest, RefusesWhatItCannotDo) {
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
    EXPECT_EQ(opened(), dir.path("样卷 库/-rf") + "|");
}

// An opener that finds no program for the file fails at once; one whose program shows the file
// may run until the program closes.
TEST_F(ShellTest, AnOpenerThatFindsNoProgramFailsOneThatKeepsShowingTheFileDoesNot) {
    TestFolder::write(dir.path("help.html"), "x");
    struct Case {
        const char* name;
        const char* body;
        bool opened;
    } cases[] = {
        {"no program for the file", "echo 'no method available' >&2\nexit 3\n", false},
        {"killed", "kill -9 $$\n", false},
        {"shown and closed", "exit 0\n", true},
        {"still showing it", "exec /bin/sleep 4\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = dir.path("bin/xdg-open");
        TestFolder::write(script, std::string("#!/bin/sh\n") + c.body);
        chmod(script.c_str(), 0755);
        intptr_t result = code(ShellExecute(nullptr, "open", dir.path("help.html").c_str(), nullptr,
                                            nullptr, SW_SHOWNORMAL));
        if (c.opened) {
            EXPECT_GT(result, 32);
        } else {
            EXPECT_EQ(result, SE_ERR_NOASSOC);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
        }
    }
}

} // namespace
