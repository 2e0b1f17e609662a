// The spreadsheet export read back with openpyxl: sheet names, the "*" layout, text cells,
// a paper without items, and the previous workbook kept after a failure.
#include "tests/results/result_fixture.h"

#include <cstdio>

#include "results/AdoDriver.h"
#include "tests/CommandOutput.h"

using namespace resulttest;

namespace {

// Every sheet as "== name" followed by its rows, cells joined by "|", each cell prefixed
// by its type ("s" text, anything else the Python type's name).
std::string dumpWorkbook(const std::string& path) {
    // The script stands in double quotes for the shell and so uses only single quotes inside. The
    // path is passed in single quotes and must not contain one. Errors go to the same output, so a
    // Python traceback appears in the failed comparison.
    const std::string cmd = "/usr/bin/python3 -c \"import sys, openpyxl\n"
                            "wb = openpyxl.load_workbook(sys.argv[1])\n"
                            "for ws in wb.worksheets:\n"
                            "    print('== ' + ws.title)\n"
                            "    for row in ws.iter_rows(values_only=True):\n"
                            "        print('|'.join(('s' + v) if isinstance(v, str) else "
                            "type(v).__name__ for v in row))\n"
                            "\" '" +
                            path + "' 2>&1";
    std::string out;
    RunCommand(cmd, out);
    return out;
}

bool haveOpenpyxl() {
    // A missing interpreter also gives a nonzero status, so it counts as the module not being
    // there.
    return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0;
}

// The tests need Python's openpyxl to read the workbook back, so they are skipped where it cannot
// be imported.
class Workbook : public ResultTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, as the tests use what it prepares. A skip in SetUp
        // keeps the test body from running.
        ResultTest::SetUp();
        if (!haveOpenpyxl())
            GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup.sh installs it)";
    }
};

// A row is written for each detail. Item cells appear only in the row of the item's first object
// and object cells only in the row of that object's first detail; "*" fills the rest. Scores are
// text cells too, as the "s" before them shows.
TEST_F(Workbook, SheetsRowsAndStarLayout) {
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    AddPaper(
        root, "/e/张三.dxf",
        {{"甲",
          10,
          7.5f,
          {{"o1", 5, 3, {{"d1", 2, 2}, {"d2", 3, 1}}}, {"o2", 5, 2, {{"d3", 2, 1}, {"d4", 3, 1}}}}},
         {"乙",
          4,
          2.25f,
          {{"o3", 2, 1, {{"d5", 1, 1}, {"d6", 1, 0}}},
           {"o4", 2, 1, {{"d7", 1, 1}, {"d8", 1, 0}}}}}});
    AddPaper(root, "/e/nothing.dxf", {}); // no items: header only, the export goes on
    // The first object has no details and so gives no row. The row of o5 belongs to the second
    // object and carries "*" in the item cells, so 丙 does not appear on the sheet.
    AddPaper(root, "/e/late.dxf",
             {{"丙", 1, 1, {{"none", 0, 0, {}}, {"o5", 1, 1, {{"d9", 1, 1}}}}}});
    const std::string path = dir + "r.xlsx";
    ASSERT_TRUE(AdoDriver().exportResult(HrString(path.c_str()), &root));
    // The summary sheet comes first and lists the papers with their totals, such as 7.50 + 2.25 =
    // 9.75.
    EXPECT_EQ(dumpWorkbook(path), "== 成绩总表\n"
                                  "s学生试卷|s分数\n"
                                  "s张三|s9.75\n"
                                  "snothing|s0.00\n"
                                  "slate|s1.00\n"
                                  "== 张三\n"
                                  "s评分项|s得分|s满分|s评分对象|s对象得分|s评分细项|s细项得分\n"
                                  "s甲|s7.50|s10.00|so1|s3.00|sd1|s2.00\n"
                                  "s*|s*|s*|s*|s*|sd2|s1.00\n"
                                  "s*|s*|s*|so2|s2.00|sd3|s1.00\n"
                                  "s*|s*|s*|s*|s*|sd4|s1.00\n"
                                  "s乙|s2.25|s4.00|so3|s1.00|sd5|s1.00\n"
                                  "s*|s*|s*|s*|s*|sd6|s0.00\n"
                                  "s*|s*|s*|so4|s1.00|sd7|s1.00\n"
                                  "s*|s*|s*|s*|s*|sd8|s0.00\n"
                                  "== nothing\n"
                                  "s评分项|s得分|s满分|s评分对象|s对象得分|s评分细项|s细项得分\n"
                                  "== late\n"
                                  "s评分项|s得分|s满分|s评分对象|s对象得分|s评分细项|s细项得分\n"
                                  "s*|s*|s*|so5|s1.00|sd9|s1.00\n");
}

TEST_F(Workbook, BadAndRepeatedStemsGetValidSheetNames) {
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    // The order matters, since a later name gives way to an earlier one. "A" and "a" count as
    // equal, so the second becomes "a(2)". The summary sheet already holds 成绩总表. The 40 digits are
    // cut to 31 characters, and the repeat to 28 so that "(2)" still fits.
    const char* paths[] = {"/e/a[1]:*?.dxf",
                           "/x/A.dxf",
                           "/y/a.dxf",
                           "/e/成绩总表.dxf",
                           "/e/'quoted'.dxf",
                           "/e/0123456789012345678901234567890123456789.dxf",
                           "/f/0123456789012345678901234567890123456789.dxf",
                           "/e/a\\b.dxf"};
    for (const char* p : paths)
        AddPaper(root, p, {{"i", 1, 1, {{"o", 1, 1, {{"d", 1, 1}}}}}});
    const std::string path = dir + "r.xlsx";
    ASSERT_TRUE(AdoDriver().exportResult(HrString(path.c_str()), &root));
    std::string sheets, totalRows;
    std::istringstream lines(dumpWorkbook(path));
    std::string line;
    bool inTotal = false;
    while (std::getline(lines, line)) {
        if (line.rfind("== ", 0) == 0) {
            sheets += line.substr(3) + "\n";
            // Set again at every sheet title, so only rows of the summary sheet are collected
            // below.
            inTotal = line == "== 成绩总表";
        } else if (inTotal) {
            // Takes the first cell without its type letter: "sA|s1.00" has the bar at 2, so one
            // character from position 1 gives "A".
            totalRows += line.substr(1, line.find('|') - 1) + "\n";
        }
    }
    const std::string expected = "成绩总表\n"
                                 "a_1____\n"
                                 "A\n"
                                 "a(2)\n"
                                 "成绩总表(2)\n"
                                 "_quoted_\n"
                                 "0123456789012345678901234567890\n"
                                 "0123456789012345678901234567(2)\n"
                                 "a_b\n";
    EXPECT_EQ(sheets, expected);
    // The total sheet names each paper by its own file name, whatever its sheet is called.
    std::string stems = "学生试卷\n";
    for (const char* p : paths) {
        // The folder part is three bytes long in all these paths. Cutting at the last dot leaves
        // the stem with its special characters, which are allowed in a cell.
        const std::string file = std::string(p).substr(3);
        stems += file.substr(0, file.rfind('.')) + "\n";
    }
    EXPECT_EQ(totalRows, stems);
}

// Names a reader would read as one, or would refuse, become distinct valid names: control
// characters are replaced before names are compared, the length is counted in UTF-16 units
// (a character outside the basic plane is two, never cut in half), "History" is reserved.
TEST_F(Workbook, HostileStemsReadBackAsDistinctSheetNames) {
    const std::string smile = "\xF0\x9F\x98\x80"; // two UTF-16 units
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += smile;
    const auto times = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += smile;
        return s;
    };
    // The cases depend on their order, because a number is added only when an earlier sheet has
    // the name. Twenty characters of two units are cut to 15, which is 30 units; the repeat keeps
    // 14, and 28 + 3 for "(2)" is exactly 31. "History" is reserved and gets a number at once, and
    // "HISTORY" then gets the next one, as case is ignored.
    const struct {
        std::string stem, sheet;
    } cases[] = {
        {"a\nb", "a_b"},
        {"a b", "a b"},
        {"a\tb", "a_b(2)"},
        {"a\rb\x7f", "a_b_"},
        {twenty, times(15)}, // 31 units would end inside a pair
        {twenty, times(14) + "(2)"},
        {"History", "History(2)"},
        {"HISTORY", "HISTORY(3)"},
        {std::string(30, 'x') + smile, std::string(30, 'x')},
    };
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    int folder = 0;
    // A folder of its own gives each paper a different path, even where two stems are the same.
    for (const auto& c : cases)
        AddPaper(root, ("/e" + std::to_string(folder++) + "/" + c.stem + ".dxf").c_str(),
                 {{"i", 1, 1, {{"o", 1, 1, {{"d", 1, 1}}}}}});
    const std::string path = dir + "r.xlsx";
    ASSERT_TRUE(AdoDriver().exportResult(HrString(path.c_str()), &root));
    // Each name as the reader gives it, by its UTF-8 bytes, with its length in UTF-16 units.
    const std::string cmd = "/usr/bin/python3 -c \"import sys, openpyxl\n"
                            "for t in openpyxl.load_workbook(sys.argv[1]).sheetnames:\n"
                            "    print(len(t.encode('utf-16-le')) // 2, t.encode().hex())\n"
                            "\" '" +
                            path + "' 2>&1";
    std::string out;
    RunCommand(cmd, out);
    const auto hex = [](const std::string& s) {
        std::string h;
        char two[3];
        // The bytes are read as unsigned char, since a negative char would be widened to an int
        // and print as more than two digits.
        for (unsigned char c : s) {
            std::snprintf(two, sizeof two, "%02x", c);
            h += two;
        }
        return h;
    };
    // QString stores UTF-16, so its size counts the same units as the script does.
    const auto units = [](const std::string& s) { return QString::fromStdString(s).size(); };
    std::string expected = "4 " + hex("成绩总表") + "\n";
    for (const auto& c : cases) {
        // Checks the table itself: an expected name longer than 31 units would be a mistake in the
        // test.
        ASSERT_LE(units(c.sheet), 31) << c.sheet;
        expected += std::to_string(units(c.sheet)) + " " + hex(c.sheet) + "\n";
    }
    EXPECT_EQ(out, expected);
}

TEST_F(Workbook, AFailureKeepsThePreviousWorkbookAndShowsTheReason) {
    const std::string path = dir + "r.xlsx";
    WriteFile(path, "previous");
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    // The item name becomes a cell text, and 40,000 characters exceed the 32,767 that a
    // spreadsheet cell can hold, so the export fails while there is already a workbook to keep.
    AddPaper(root, "/e/a.dxf",
             {{std::string(40000, 'x').c_str(), 1, 1, {{"o", 1, 1, {{"d", 1, 1}}}}}});
    std::string reason;
    EXPECT_FALSE(AdoDriver().exportResult(HrString(path.c_str()), &root, &reason));
    EXPECT_EQ(ReadFile(path), "previous");
    EXPECT_NE(reason.find("32,767"), std::string::npos) << reason;
    EXPECT_TRUE(transcript.isEmpty()) << "shown from the export itself";
    // Only the old workbook may remain in the folder. A leftover temporary file would raise the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    CScoreResultData empty;
    // A result without papers is refused as well, and again the old file stays.
    EXPECT_FALSE(AdoDriver().exportResult(HrString(path.c_str()), &empty));
    EXPECT_EQ(ReadFile(path), "previous");
}

} // namespace
