// The streamed workbook writer read back by python's zipfile and openpyxl: the archive
// whole, awkward texts as written, blank cells in their columns, empty and many sheets; the
// archive's limits refused, and a write that fails keeps the earlier workbook.
#include "tests/results/result_fixture.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>

#include "core/ReasonText.h"
#include "platform/win/Utf8.h"
#include "results/AdoDriver.h"
#include "results/XlsxStreamWriter.h"
#include "results/ZipStreamWriter.h"

using namespace resulttest;

namespace {

// Prints whether every member of the zip reads back with its CRC, then every sheet as
// "== name" and its rows, a cell as the hex of its UTF-8 text as openpyxl reads it, "-" for
// a blank one; a long text by its first three characters and its length.
constexpr const char* kReadBack = R"(
import sys, zipfile, openpyxl
print('bad member:', zipfile.ZipFile(sys.argv[1]).testzip())
for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:
    print('== ' + ws.title)
    for row in ws.iter_rows(values_only=True):
        print(' '.join('-' if v is None else type(v).__name__ if not isinstance(v, str) else
                       v[:3].encode().hex().upper() + '*' + str(len(v)) if len(v) > 100 else
                       v.encode().hex().upper() for v in row))
)";

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (const char c : bytes) {
        hex.push_back(dnwin::hexDigit(static_cast<unsigned char>(c) >> 4));
        hex.push_back(dnwin::hexDigit(static_cast<unsigned char>(c)));
    }
    return hex;
}

class XlsxWriter : public ResultTest {
protected:
    void SetUp() override {
        ResultTest::SetUp();
        if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup.sh installs it)";
    }
    std::string readBack(const std::string& book) {
        WriteFile(dir + "read.py", kReadBack);
        std::string out;
        if (FILE* p =
                ::popen(("/usr/bin/python3 " + dir + "read.py '" + book + "' 2>&1").c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }
    // Writes a workbook through the writer into dir/name; false when it failed.
    template <typename Fill> bool write(const std::string& name, Fill fill) {
        const int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        XlsxStreamWriter book(fd);
        fill(book);
        const bool ok = book.finish();
        ::close(fd);
        return ok;
    }
};

TEST_F(XlsxWriter, AwkwardTextsComeBackAsWritten) {
    const std::string cjk = "成绩表";
    const struct {
        std::string written, read;
    } cases[] = {
        {"<a & b> </t></is>", "<a & b> </t></is>"},
        {"say \"hi\" & 'bye'", "say \"hi\" & 'bye'"},
        // Spreadsheets show the control characters; openpyxl leaves them as written.
        {"\x01\x08\x1f end", "_x0001__x0008__x001F_ end"},
        {"a\tb\nc\r\nd", "a\tb\nc_x000D_\nd"},
        {"_x0041_ and _x00zz_", "_x0041_ and _x00zz_"},
        {"评分项 细项得分 ｜全角", "评分项 细项得分 ｜全角"},
        {"  padded  ", "  padded  "},
        {"1.00", "1.00"},
        {"*", "*"},
        {"bad \xff\xfe end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"cut \xE6\x88", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80 \xC0\xAF", "\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},
    };
    std::string longCjk;
    for (int i = 0; i < 32767 / 3; ++i)
        longCjk += cjk;
    ASSERT_TRUE(write("t.xlsx", [&](XlsxStreamWriter& book) {
        book.beginSheet("a&b<c> \"q\"");
        for (const auto& c : cases)
            book.addRow({c.written, "", c.written});
        book.addRow({"", longCjk, std::string(32767, 'x')});
    }));
    std::string expected = "bad member: None\n== a&b<c> \"q\"\n";
    for (const auto& c : cases)
        expected += Hex(c.read) + " - " + Hex(c.read) + "\n";
    expected += "- " + Hex(cjk) + "*32766 " + Hex("xxx") + "*32767\n";
    EXPECT_EQ(readBack(dir + "t.xlsx"), expected);
}

TEST_F(XlsxWriter, EmptyAndManySheetsInTheirOrder) {
    ASSERT_TRUE(write("m.xlsx", [](XlsxStreamWriter& book) {
        for (int s = 0; s < 300; ++s) {
            book.beginSheet("第" + std::to_string(s) + "页");
            for (int r = 0; r < s % 3; ++r)
                book.addRow({std::to_string(s), "同"});
        }
    }));
    std::string expected = "bad member: None\n";
    for (int s = 0; s < 300; ++s) {
        expected += "== 第" + std::to_string(s) + "页\n";
        for (int r = 0; r < s % 3; ++r)
            expected += Hex(std::to_string(s)) + " " + Hex("同") + "\n";
    }
    EXPECT_EQ(readBack(dir + "m.xlsx"), expected);
}

// A sheet name a reader would read as another one fails the workbook instead.
TEST_F(XlsxWriter, ASheetNameWithAControlCharacterIsRefused) {
    for (const char* name : {"a\tb", "a\nb", "a\x01", "\x7f"}) {
        std::string failure;
        EXPECT_FALSE(write("c.xlsx", [&](XlsxStreamWriter& book) {
            EXPECT_TRUE(book.beginSheet("ok"));
            EXPECT_FALSE(book.beginSheet(name));
            failure = book.failure();
        })) << name;
        EXPECT_NE(failure.find("控制字符"), std::string::npos) << name;
    }
}

// More members than a zip without its 64-bit extensions holds: refused, not written broken.
TEST_F(XlsxWriter, AnArchivePastItsLimitsIsRefused) {
    const int fd = ::open("/dev/null", O_WRONLY);
    ZipStreamWriter zip(fd);
    int accepted = 0;
    while (accepted < 70000 && zip.beginEntry("p" + std::to_string(accepted))) {
        zip.put("x");
        ++accepted;
    }
    EXPECT_EQ(accepted, 65534);
    EXPECT_FALSE(zip.finish());
    EXPECT_EQ(zip.error(), EOVERFLOW);
    ::close(fd);
    // A full disk is told by its reason.
    const int full = ::open("/dev/full", O_WRONLY);
    if (full >= 0) {
        XlsxStreamWriter book(full);
        book.beginSheet("s");
        book.addRow({"a"});
        EXPECT_FALSE(book.finish());
        EXPECT_EQ(book.failure(), ErrnoText(ENOSPC).text()); // said in Chinese
        ::close(full);
    }
}

// A workbook that cannot be written whole (the file size limit stops it part way) keeps the
// earlier one, leaves no temporary file and says why.
TEST_F(XlsxWriter, AFailedWriteKeepsTheEarlierWorkbook) {
    const std::string path = dir + "r.xlsx";
    WriteFile(path, "previous");
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    for (int p = 0; p < 3; ++p)
        AddPaper(root, ("/e/p" + std::to_string(p) + ".dxf").c_str(),
                 {{"甲", 1, 1, {{"o", 1, 1, {{"d", 1, 1}, {"e", 1, 0}}}}}});
    const auto exportPastTheLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 512;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        const bool written = AdoDriver().exportResult(HrString(path.c_str()), &root, &reason);
        const bool kept = ReadFile(path) == "previous" &&
                          std::distance(std::filesystem::directory_iterator(dir), {}) == 1;
        // The reason goes to the caller, in Chinese; nothing is shown from here.
        const bool told = reason == ErrnoText(EFBIG).text() && transcript.isEmpty();
        return !written && kept && told;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(exportPastTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
