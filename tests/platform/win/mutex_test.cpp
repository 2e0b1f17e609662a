/*
 * Checks named mutexes through several handles and several processes. The fixture points
 * XDG_RUNTIME_DIR at a folder of its own for each test, so mutexes left by one test or held by a
 * running program do not change another's result. Forked children play the other process and
 * answer through their exit code or a pipe.
 */
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* kName = "OrvelleDrxModule";

class MutexTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    TestFolder dir;
};

// Runs `body` in a child process and returns its exit code.
template <class Body> int inChild(Body body) {
    pid_t pid = fork();
    // The child leaves through _exit, or it would run on into the rest of the test program as a
    // second copy.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MutexTest, ExistsWhileAnyProcessHoldsIt) {
    HANDLE first = CreateMutex(nullptr, FALSE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // Same process, second copy of the plug-in.
    HANDLE second = CreateMutex(nullptr, FALSE, kName);
    ASSERT_NE(second, nullptr);
    // An existing name still gives a valid handle; the last error alone tells opening from making.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(second));

    // Another process sees it.
    EXPECT_EQ(inChild([] {
                  HANDLE h = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kName);
                  if (h == nullptr)
                      return 1;
                  CloseHandle(h);
                  HANDLE c = CreateMutex(nullptr, FALSE, kName);
                  return c != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 2;
              }),
              0);

    // The second handle and the child's are closed by now, so this is the last one and the name
    // goes with it.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CloseHandle(first)) << "closed twice";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(MutexTest, HeldByAnotherProcessUntilItEnds) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE h = CreateMutex(nullptr, FALSE, kName);
        char c = h ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1); // hold it until told; exit without closing
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried to make the mutex, so the creation below cannot come first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    HANDLE seen = CreateMutex(nullptr, FALSE, kName);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Closed before the child is let go, so that the child's handle is the last one.
    CloseHandle(seen);
    (void)!write(done[1], "x", 1);
    waitpid(pid, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);

    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, kName), nullptr)
        << "a process that ends releases its mutexes";
}

TEST_F(MutexTest, NamesStayInsideTheLockFolder) {
    // Separators and parent steps in a name must not lead to a file outside the folder.
    HANDLE h = CreateMutex(nullptr, FALSE, "../../escape/名字");
    ASSERT_NE(h, nullptr);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "drafteon-mutex");
    CloseHandle(h);

    // A lock folder others may write to is not trusted.
    std::string shared = dir.path("drafteon-mutex");
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(CreateMutex(nullptr, FALSE, kName), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

} // namespace
