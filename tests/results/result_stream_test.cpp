// Result files written as they are made: the binary file chunk by chunk, the detail tables
// row by row, the workbook sheet by sheet with one open file each.
#include "tests/results/result_fixture.h"

#include <cstdio>
#include <sys/resource.h>

#include "results/AdoDriver.h"
#include "results/ScoreResultFile.h"
#include "results/ScoreResultFileHelper.h"
#include "results/VkBinaryResultFiler.h"

using namespace resulttest;

namespace {

// Compares output written piece by piece with the same data built up in memory, then exports a
// workbook under a low open-file limit. The binary test runs one writer through both routes and
// compares the bytes. The detail table test looks for the in-memory rows inside the written text.
// The workbook test lowers the limit in a child process, so the other tests keep theirs.
class ResultStream : public ResultTest {};

// Ints, strings of several lengths and handles, enough to fill several small chunks.
void WriteValues(VkBinaryResultFiler& f) {
    // The string lengths run from 0 to 10, so empty strings are covered too. The handles lie above
    // 32 bits and would show a cut to an int. Quarters are exact in a float.
    for (int i = 0; i < 40; ++i) {
        f.WriteInt(i);
        f.WriteScoreString(HrString(std::string(std::size_t(i % 11), char('a' + i % 26)).c_str()));
        if (i % 3 == 0)
            f.WriteDnDbHandle(DnDbHandle(0x100000000ULL + unsigned(i)));
        f.WriteFloat(float(i) / 4);
    }
}

TEST_F(ResultStream, TheBinaryFileWrittenAsItIsMadeIsTheStagedFile) {
    // Odd sizes such as 19 and 31 shift where values fall against the chunk ends, so values get
    // split at different places.
    for (int32_t capacity : {16, 19, 31, 32, 100, 4096}) {
        VkBinaryResultFiler staged(capacity);
        WriteValues(staged);
        const std::vector<unsigned char> bytes = staged.bytes();
        VkBinaryResultFiler streamed(capacity);
        const std::string path = dir + "streamed.vko";
        ASSERT_TRUE(streamed.saveAsWritten(HrString(path.c_str()), [](VkBinaryResultFiler& f) {
            WriteValues(f);
            return true;
        }));
        EXPECT_EQ(ReadFile(path), std::string(bytes.begin(), bytes.end())) << capacity;
    }
    // A write that fails leaves the previous file.
    const std::string path = dir + "kept.vko";
    WriteFile(path, "previous");
    // The strings alone come to 186 characters, so a capacity of 32 is used up well before the
    // callback returns false.
    VkBinaryResultFiler failing(32);
    EXPECT_FALSE(failing.saveAsWritten(HrString(path.c_str()), [](VkBinaryResultFiler& f) {
        WriteValues(f);
        return false;
    }));
    EXPECT_EQ(ReadFile(path), "previous");
}

TEST_F(ResultStream, ADetailTableWrittenRowByRowHoldsTheFilledRows) {
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    CScorePaperData* paper =
        AddPaper(root, "/e/a.dxf",
                 {{"=甲", 10, 7.5f, {{"o,1", 5, 3, {{"d1", 2, 2}, {"d\"2", 3, 1}}}}},
                  {"乙", 4, 2.25f, {{"o2", 4, 2, {{"d3", 4, 2}}}}},
                  {"主观", 3, 3, {}}});
    // The names hold a leading "=", a comma and a quote, which need care in a CSV. Both routes
    // must treat them alike.
    SingleScoreResultFile filled;
    ASSERT_TRUE(filled.fillFromPaper(paper));
    const std::string path = dir + "a_得分明细.csv";
    ASSERT_TRUE(ScoreResultFileHelper().writePaperDetail(HrString(path.c_str()), paper));
    const std::string text = ReadFile(path);
    std::string rows;
    for (int i = 0; i < filled.lines().count(); ++i)
        rows += std::string(filled.lines().getAt(i).text()) + "\r\n";
    // Rows come from details: two under 甲, one under 乙 and none for 主观, which has no objects. The
    // fixed count keeps the search below from passing on an empty string.
    ASSERT_EQ(filled.lines().count(), 3);
    EXPECT_NE(text.find("\r\n" + rows + "[样卷名称]"), std::string::npos) << text;
}

// A workbook of more sheets than the process may open files: the limit is raised.
TEST_F(ResultStream, AWorkbookOfMoreSheetsThanOpenFiles) {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The 300 papers need one open file each, and 400 leaves room for the others the process
    // holds.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 400)
        GTEST_SKIP() << "the hard limit of open files is below the test's papers";
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    for (int i = 0; i < 300; ++i)
        AddPaper(root, ("/e/p" + std::to_string(i) + ".dxf").c_str(),
                 {{"甲", 1, 1, {{"o", 1, 1, {{"d", 1, 1}}}}}});
    const std::string path = dir + "many.xlsx";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. Only the soft limit drops to 64, so the export can
    // still raise it up to the hard limit. Exit code 0 needs both a successful export and a file
    // above 30,000 bytes.
    EXPECT_EXIT(
        {
            struct rlimit low = limit;
            low.rlim_cur = 64;
            ::setrlimit(RLIMIT_NOFILE, &low);
            const bool written = AdoDriver().exportResult(HrString(path.c_str()), &root);
            std::exit(written && ReadFile(path).size() > 300u * 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
