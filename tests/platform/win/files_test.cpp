/*
 * Checks the Win32 style calls for files, folders, environment variables, modules and the machine
 * against a real Linux system. File tests build their content in a TestFolder and go through
 * tables of cases, comparing both the result and the code from GetLastError, which has to be read
 * before another call can replace it. The environment tests change variables of the whole process,
 * so they share a fixture that puts the old values back.
 */
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Collects the names a pattern finds, in the order they are delivered, with "/" added to folders.
// Without a match the list is empty, and error, if given, tells why.
std::vector<std::string> list(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern.c_str(), &data);
    // Read right after the search call, before anything else can set the code.
    if (error)
        *error = GetLastError();
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFile has already delivered the first entry, so the body runs before FindNextFile is
    // asked.
    do {
        std::string name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            name += "/";
        names.push_back(name);
    } while (FindNextFile(h, &data));
    // The loop ends on any failure; this code tells the true end of the list from an error. It is
    // checked before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(FolderListing, MatchesPatternsWithoutCaseAndSorts) {
    TestFolder dir;
    for (const char* f : {"b.DXF", "a.dxf", "c.txt", "noext", "中文.dxf", "BLINFO", ".hidden"})
        TestFolder::write(dir.path(f), "x");
    fs::create_directory(dir.path("Sub"));
    fs::create_directory(dir.path("班级1"));

    using Names = std::vector<std::string>;
    struct Case {
        std::string pattern;
        Names expected;
    };
    // The order is by bytes: "." first, then capitals, small letters and Chinese names. "?" stands
    // for one character and not one byte, so "中?.dxf" finds 中文.dxf. "*.*" finds names without a
    // dot as well, as on Windows, and the entries "." and ".." do not appear.
    const std::vector<Case> cases = {
        {"*.dxf", {"a.dxf", "b.DXF", "中文.dxf"}},
        {"*.DXF", {"a.dxf", "b.DXF", "中文.dxf"}},
        {"?.dxf", {"a.dxf", "b.DXF"}},
        {"中?.dxf", {"中文.dxf"}},
        {"blinfo", {"BLINFO"}},
        {"*",
         {".hidden", "BLINFO", "Sub/", "a.dxf", "b.DXF", "c.txt", "noext", "中文.dxf", "班级1/"}},
        {"*.*",
         {".hidden", "BLINFO", "Sub/", "a.dxf", "b.DXF", "c.txt", "noext", "中文.dxf", "班级1/"}},
        {"*.dwg", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list(dir.path(c.pattern)), c.expected) << c.pattern;

    // Two different failures: the folder exists but nothing in it matches, or the folder itself is
    // missing.
    DWORD error = 0;
    list(dir.path("*.dwg"), &error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    list(dir.path("missing/*.*"), &error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The last column is what the target holds afterwards: a refused copy must leave "old" in place.
TEST(FileCopy, OverwriteRulesAndNothingLeftBehind) {
    struct Case {
        bool targetExists;
        BOOL failIfExists;
        BOOL result;
        std::string content;
    };
    const std::vector<Case> cases = {
        {false, TRUE, TRUE, "new"},
        {false, FALSE, TRUE, "new"},
        {true, FALSE, TRUE, "new"},
        {true, TRUE, FALSE, "old"},
    };
    for (const auto& c : cases) {
        TestFolder dir;
        std::string src = dir.path("src.dxf"), dst = dir.path("dst.dxf");
        TestFolder::write(src, "new");
        // A mode that new files do not usually get, so finding 0640 on the target shows that the
        // copy took it from the source.
        chmod(src.c_str(), 0640);
        if (c.targetExists)
            TestFolder::write(dst, "old");
        EXPECT_EQ(CopyFile(src.c_str(), dst.c_str(), c.failIfExists), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
        }
        EXPECT_EQ(TestFolder::read(dst), c.content);
        if (c.result) {
            struct stat st;
            stat(dst.c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
        // Source and target make two entries, also when the copy was refused; a third would be a
        // leftover of the copying.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
            << "no temporary file left";
    }
    // A missing source and a missing target folder are told apart by their codes.
    TestFolder dir;
    TestFolder::write(dir.path("src"), "x");
    EXPECT_FALSE(CopyFile(dir.path("none").c_str(), dir.path("dst").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyFile(dir.path("src").c_str(), dir.path("no/dst").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The steps build on each other: the folder is made, refused a second time, filled with one file,
// and can be removed only after that file is deleted.
TEST(Folders, CreateRemoveDeleteAndAttributes) {
    TestFolder dir;
    std::string sub = dir.path("样卷库");
    EXPECT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory(dir.path("a/b").c_str(), nullptr)) << "parents are not made";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    std::string file = sub + "/BLINFO";
    TestFolder::write(file, "1.0.0.31");
    // A folder has exactly this attribute; for a file only the absence of the folder bit is
    // checked, as other bits may be set.
    EXPECT_EQ(GetFileAttributes(sub.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributes(dir.path("none").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFile(sub.c_str())) << "a folder is not a file";
    EXPECT_TRUE(DeleteFile(file.c_str()));
    EXPECT_FALSE(DeleteFile(file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectory(sub.c_str()));
}

// Keeps the three variables these tests change. Only those that were set are saved, and TearDown
// unsets all three before restoring, so a variable that was absent at the start is absent again at
// the end.
class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"XDG_DATA_HOME", "HOME", "TMPDIR"})
            if (const char* s = getenv(v))
                saved.emplace_back(v, s);
    }
    void TearDown() override {
        for (const char* v : {"XDG_DATA_HOME", "HOME", "TMPDIR"})
            unsetenv(v);
        for (const auto& [k, v] : saved)
            setenv(k.c_str(), v.c_str(), 1);
    }
    // Names and values as copies, since the text getenv points to may change with a later setenv.
    std::vector<std::pair<std::string, std::string>> saved;
};

// The call returns the length with the terminator, so the text is n - 1 long. Zero means failure,
// and more than the buffer is the size that would be needed; both give "<fail>".
std::string expand(const char* text) {
    char buf[512];
    DWORD n = ExpandEnvironmentStrings(text, buf, sizeof buf);
    return n == 0 || n > sizeof buf ? "<fail>" : std::string(buf, n - 1);
}

// %APPDATA%, in any case, is XDG_DATA_HOME, or .local/share under HOME when that is unset. Unknown
// names and single percent signs stay as written, and backslashes are not turned into slashes.
TEST_F(EnvTest, AppDataAndOtherVariables) {
    setenv("XDG_DATA_HOME", "/data/home", 1);
    setenv("HOME", "/home/t", 1);
    setenv("DNWIN_TEST_VAR", "值", 1);
    struct Case {
        const char* in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"%APPDATA%\\Orvelle", "/data/home\\Orvelle"},
        {"%appdata%/Orvelle", "/data/home/Orvelle"},
        {"a%DNWIN_TEST_VAR%b", "a值b"},
        {"%NO_SUCH_VAR_X%", "%NO_SUCH_VAR_X%"},
        {"100% sure %", "100% sure %"},
        {"%%", "%%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.in), c.out) << c.in;

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(expand("%APPDATA%"), "/home/t/.local/share");
    unsetenv("HOME");
    EXPECT_EQ(expand("%APPDATA%"), "%APPDATA%") << "no data folder: left as written";

    // The result "a值b" takes 1 + 3 + 1 bytes in UTF-8, so 6 with the terminator, more than the 4
    // offered.
    char small[4];
    EXPECT_EQ(ExpandEnvironmentStrings("a%DNWIN_TEST_VAR%b", small, sizeof small), 6u)
        << "size needed with the terminator";
    // The fixture does not know this variable, so the test removes it itself.
    unsetenv("DNWIN_TEST_VAR");
}

// A relative TMPDIR is ignored in favour of /tmp, and a slash is added only where none is there.
// The result does not count the terminator when the buffer suffices, but does when it is too
// small: for "/tmp/" 5, then 6.
TEST_F(EnvTest, TemporaryFolderEndsWithSlash) {
    struct Case {
        const char* tmpdir;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/x/", "/x/"}, {"relative", "/tmp/"}};
    for (const auto& c : cases) {
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        char buf[MAX_PATH];
        DWORD n = GetTempPath(sizeof buf, buf);
        EXPECT_EQ(std::string(buf, n), c.expected);
        EXPECT_EQ(GetTempPath(3, buf), c.expected.size() + 1);
    }
}

// The address of a function in the library is enough to find its module. A null module stands for
// the running program, which /proc/self/exe names as well.
TEST(Module, FileOfTheModuleHoldingAnAddress) {
    HMODULE lib = nullptr;
    ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCSTR>(&GetModuleFileName), &lib));
    char path[MAX_PATH];
    DWORD n = GetModuleFileName(lib, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(path).filename(), "libdnwin.so");
    EXPECT_TRUE(fs::path(path).is_absolute());

    n = GetModuleFileName(nullptr, path, sizeof path);
    EXPECT_EQ(fs::path(std::string(path, n)), fs::canonical("/proc/self/exe"));

    // Room for four characters and the terminator: the path is cut there, the buffer size is
    // returned, and the error code tells this from a path that fits.
    char small[5];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path).substr(0, 4));
}

TEST(Machine, FirstIPv4AddressAsText) {
    char text[16];
    ASSERT_TRUE(GetFirstIPv4AddressText(text, sizeof text));
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, text, &parsed), 1) << text;
    DWORD addr = GetFirstIPv4Address();
    // The number holds its bytes in network order like s_addr, so both are compared as memory
    // without conversion.
    EXPECT_EQ(memcmp(&parsed.s_addr, &addr, 4), 0);
    EXPECT_NE(std::string(text).rfind("127.", 0), 0u)
        << "loopback is not an address of the machine";
    char small[7];
    EXPECT_FALSE(GetFirstIPv4AddressText(small, sizeof small));

    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour < 24);
}

} // namespace
