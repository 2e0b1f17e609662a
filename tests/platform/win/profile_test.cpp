/*
 * Checks reading and writing of profile (INI) files through the private profile calls. A test puts
 * exact bytes into a file in its own temporary folder or builds the file with the write calls,
 * then compares the values read back, the last error or the whole text of the file. Small helpers
 * turn the filled buffers and NUL-separated lists into strings. The last test lets two processes
 * write to one file at the same time.
 */
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The string is built from the returned count, not up to the first NUL, so a wrong count fails the
// comparison. Tests read GetLastError after this returns, so nothing added here may change it.
std::string readValue(const std::string& file, const char* section, const char* key,
                      const char* def = "", DWORD size = 4096) {
    std::vector<char> buf(size + 1, 'X');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file.c_str());
    return std::string(buf.data(), n);
}

// Splits a NUL-separated list ended by an empty entry.
std::vector<std::string> splitList(const char* p) {
    std::vector<std::string> out;
    // Each step passes an entry and its NUL: "b\0a\0\0" gives b and a. A list that starts with a
    // NUL is empty. The list must end with two NULs, or the loop reads past the buffer.
    for (; *p; p += out.back().size() + 1)
        out.emplace_back(p);
    return out;
}

std::vector<std::string> sectionLines(const std::string& file, const char* section) {
    // The buffer starts as zeros, so a call that writes nothing reads as an empty list. Anything
    // beyond 4096 bytes would be cut.
    std::vector<char> buf(4096);
    GetPrivateProfileSection(section, buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    return splitList(buf.data());
}

std::vector<std::string> sectionNames(const std::string& file) {
    std::vector<char> buf(4096);
    GetPrivateProfileSectionNames(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    return splitList(buf.data());
}

class ProfileTest : public ::testing::Test {
protected:
    TestFolder dir;
    // Built from dir, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    std::string ini = dir.path("Orvelle.ini");
};

TEST_F(ProfileTest, LookupIgnoresCaseAndFallsBackToDefault) {
    TestFolder::write(ini, "; settings\n"
                           "stray=before any section\n"
                           "[CAD启动版本]\n"
                           "CAD版本 = Host 2014 \n"
                           "Empty=\n"
                           "[Match]\n"
                           "Precision=1.000000\n"
                           "bare line\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    };
    // A key with nothing after its equals sign, or a line without one, counts as found and gives
    // an empty value. The default is for a missing section or key, and a null default reads as
    // empty. The stray line stands before the first header, so no section has it. Spaces around
    // names and values are dropped: "CAD版本 = Host 2014 " gives "Host 2014".
    const std::vector<Case> cases = {
        {"cad启动版本", "cad版本", "", "Host 2014"}, {"CAD启动版本", "CAD版本", "x", "Host 2014"},
        {"MATCH", "precision", "", "1.000000"},      {"CAD启动版本", "empty", "dflt", ""},
        {"Match", "missing", "dflt", "dflt"},        {"Match", "missing", nullptr, ""},
        {"Nowhere", "Precision", "dflt", "dflt"},    {"Match", "stray", "dflt", "dflt"},
        {"Match", "bare line", "dflt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readValue(ini, c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, WriteReplacesOrAddsAndCreatesSectionAndFile) {
    ASSERT_TRUE(WritePrivateProfileString("术语设置", "样卷", "样卷", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("术语设置", "试卷", "试卷", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("匹配设置", "匹配精度", "1.000000", ini.c_str()));
    // Replaces the value where it stands: the key stays the first line of its section.
    ASSERT_TRUE(WritePrivateProfileString("术语设置", "样卷", "A", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("匹配设置", "MatchKey", "1", ini.c_str()));
    // Finds MatchKey in spite of the case, and the spelling already in the file is kept.
    ASSERT_TRUE(WritePrivateProfileString("匹配设置", "matchkey", "2", ini.c_str()));
    EXPECT_EQ(TestFolder::read(ini), "[术语设置]\n"
                                     "样卷=A\n"
                                     "试卷=试卷\n"
                                     "[匹配设置]\n"
                                     "匹配精度=1.000000\n"
                                     "MatchKey=2\n");
}

TEST_F(ProfileTest, EditsKeepCommentsBlankLinesAndLineEnds) {
    TestFolder::write(ini, "\xEF\xBB\xBF; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // The new key goes after the last line with text in its section, before the blank line that
    // parts it from [B], and takes the CRLF ending of the lines around it.
    ASSERT_TRUE(WritePrivateProfileString("a", "z", "3", ini.c_str()));
    EXPECT_EQ(TestFolder::read(ini),
              "\xEF\xBB\xBF; keep me\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    EXPECT_EQ(readValue(ini, "A", "x"), "1") << "the byte-order mark is not part of a name";
}

TEST_F(ProfileTest, NullValueDeletesKeyNullKeyDeletesSection) {
    TestFolder::write(ini, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "X", nullptr, ini.c_str()));
    EXPECT_EQ(TestFolder::read(ini), "[A]\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WritePrivateProfileString("b", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(TestFolder::read(ini), "[A]\ny=2\n");

    std::string absent = dir.path("absent.ini");
    // Deleting from a file that is not there counts as done.
    EXPECT_TRUE(WritePrivateProfileString("A", "x", nullptr, absent.c_str()));
    EXPECT_FALSE(std::filesystem::exists(absent)) << "deleting creates no file";
}

TEST_F(ProfileTest, SectionLinesAndReplacement) {
    TestFolder::write(
        ini, "[系统变量]\nLUNITS=长度单位\n; note\n\n A=B=C \nnoequals\n=x\n[Next]\nk=v\n");
    // Comments and blank lines are left out and outer spaces dropped, but lines without a key or
    // an equals sign are kept as they are.
    EXPECT_EQ(sectionLines(ini, "系统变量"),
              (std::vector<std::string>{"LUNITS=长度单位", "A=B=C", "noequals", "=x"}));

    // Clearing keeps the header, and the section is still found.
    ASSERT_TRUE(WritePrivateProfileSection("系统变量", "\0", ini.c_str()));
    // The comment and blank line inside the section went with its entries; edits of a single key
    // keep them.
    EXPECT_EQ(TestFolder::read(ini), "[系统变量]\n[Next]\nk=v\n");
    EXPECT_EQ(sectionNames(ini), (std::vector<std::string>{"系统变量", "Next"}));
    EXPECT_TRUE(sectionLines(ini, "系统变量").empty());

    // The literal's own closing NUL is the second of the two that end the list. The entries keep
    // the order given.
    ASSERT_TRUE(WritePrivateProfileSection("next", "b=2\0a=1\0", ini.c_str()));
    EXPECT_EQ(sectionLines(ini, "Next"), (std::vector<std::string>{"b=2", "a=1"}));
    ASSERT_TRUE(WritePrivateProfileSection("New", "q=1\0", ini.c_str()));
    EXPECT_EQ(TestFolder::read(ini), "[系统变量]\n[Next]\nb=2\na=1\n[New]\nq=1\n");
}

TEST_F(ProfileTest, SectionNamesInFileOrderOnce) {
    TestFolder::write(ini, "[One]\n[二]\n[one]\n  [ Three ]  \n");
    // [one] repeats [One] in another case, so the first spelling stands for both.
    EXPECT_EQ(sectionNames(ini), (std::vector<std::string>{"One", "二", "Three"}));
    std::vector<char> keys(64);
    TestFolder::write(ini, "[S]\nb=1\na=2\n");
    // A null key asks for the names of the section's keys, which come in file order, not sorted.
    GetPrivateProfileString("S", nullptr, "", keys.data(), 64, ini.c_str());
    EXPECT_EQ(splitList(keys.data()), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ProfileTest, ListsThatDoNotFitAreCutAndReportMoreData) {
    // Each name is 7 bytes and its NUL; the whole list with the final NUL is 25 bytes.
    TestFolder::write(ini, "[名字1]\n[名字2]\n[名字3]\n");
    struct Case {
        DWORD size;
        DWORD returned;
        DWORD error;
    };
    // A cut list returns size - 2, even when fewer bytes are kept. With 24 bytes, 22 are left for
    // text: two whole names (16) and 名字 (6). With 12, 10 are left: one name (8) and 2 bytes, too
    // few for the 3 of 名, so the second name is dropped whole, yet 10 is returned.
    const std::vector<Case> cases = {{25, 24, ERROR_SUCCESS},
                                     {24, 22, ERROR_MORE_DATA},
                                     {12, 10, ERROR_MORE_DATA},
                                     {2, 0, ERROR_MORE_DATA}};
    for (const auto& c : cases) {
        std::vector<char> buf(c.size, 'X');
        // No case expects this value, so a call that leaves the last error alone fails, even where
        // success is expected.
        SetLastError(12345);
        DWORD n = GetPrivateProfileSectionNames(buf.data(), c.size, ini.c_str());
        EXPECT_EQ(n, c.returned) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
        EXPECT_EQ(buf[c.size - 1], '\0');
        if (c.size >= 2) {
            EXPECT_EQ(buf[c.size - 2], '\0') << "list ends with two NULs";
        }
        // Whatever was kept is whole characters.
        for (const auto& name : splitList(buf.data()))
            EXPECT_TRUE(name == "名字1" || name == "名字2" || name == "名字3" || name == "名字" ||
                        name == "名")
                << c.size << ": " << name;
    }
}

TEST_F(ProfileTest, ValuesAreCutAtCharacterBoundaries) {
    std::string longValue(5000, 'a');
    ASSERT_TRUE(WritePrivateProfileString("S", "long", longValue.c_str(), ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("S", "cn", "中文字", ini.c_str()));
    struct Case {
        const char* key;
        DWORD size;
        std::string expected;
        DWORD error;
    };
    // One byte is kept for the NUL, and each Chinese character takes three. 中文字 needs 10 bytes; a
    // size of 9 leaves 8, enough for two characters, and a size of 3 leaves 2, enough for none.
    // Unlike the lists, a cut value returns the length really kept.
    const std::vector<Case> cases = {
        {"long", 4094, std::string(4093, 'a'), ERROR_MORE_DATA},
        {"long", 5001, longValue, ERROR_SUCCESS},
        {"cn", 10, "中文字", ERROR_SUCCESS},
        {"cn", 9, "中文", ERROR_MORE_DATA},
        {"cn", 5, "中", ERROR_MORE_DATA},
        {"cn", 3, "", ERROR_MORE_DATA},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readValue(ini, "S", c.key, "", c.size), c.expected) << c.key << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.key << c.size;
    }
}

TEST_F(ProfileTest, RefusesTextThatWouldChangeTheFileStructure) {
    TestFolder::write(ini, "[S]\nk=v\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Written as they are, these would add lines, end a section name early, move the split between
    // key and value, or turn a key into a comment or a header.
    const std::vector<Case> cases = {
        {"S", "k", "two\nlines"}, {"S", "k", "cr\rhere"}, {"S", "a\nb", "v"},
        {"S\n[T]", "k", "v"},     {"S]x", "k", "v"},      {"S", "a=b", "v"},
        {"S", ";k", "v"},         {"S", "[T]", "v"},      {nullptr, "k", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, ini.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\0b\n[X]\0", ini.c_str()));
    EXPECT_FALSE(WritePrivateProfileSection("S", "[X]\0", ini.c_str()));
    // One comparison covers all the refused calls: a bad entry also keeps the good a=1 before it
    // out of the file.
    EXPECT_EQ(TestFolder::read(ini), "[S]\nk=v\n");
}

TEST_F(ProfileTest, IntegerValues) {
    TestFolder::write(ini, "[S]\na=42\nb=-7\nc=12abc\nd=abc\ne=\nf=+3\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    // Digits are read up to the first other character, so 12abc gives 12. A value without digits
    // gives 0, not the default of 99, which is for a missing key. A negative number wraps: -7
    // comes back as 4294967289.
    const std::vector<Case> cases = {
        {"a", 42}, {"b", static_cast<UINT>(-7)}, {"c", 12}, {"d", 0}, {"e", 0}, {"f", 3},
        {"zz", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("s", c.key, 99, ini.c_str()), c.expected) << c.key;
}

TEST_F(ProfileTest, MissingFileReadsDefaultsAndReportsIt) {
    std::string absent = dir.path("none.ini");
    EXPECT_EQ(readValue(absent, "S", "k", "dflt"), "dflt");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(sectionNames(absent).empty());
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(ProfileTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
    constexpr int kKeys = 40;
    // Both processes run the loop below on the same file and section, with key names of their own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    bool ok = true;
    for (int i = 0; i < kKeys; ++i) {
        std::string key = std::string(who) + std::to_string(i);
        // The write stands before && so that it still runs after an earlier failure.
        ok = WritePrivateProfileString("Shared", key.c_str(), "1", ini.c_str()) && ok;
    }
    if (child == 0)
        _exit(ok ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked after the wait, so that a failure does not leave the child still writing.
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A missing line means that one process saved over the other's change. The 80 lines take 820
    // bytes, so sectionLines does not cut them.
    EXPECT_EQ(sectionLines(ini, "Shared").size(), 2u * kKeys);
}

} // namespace
