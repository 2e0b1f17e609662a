// The binary result file byte for byte, and the CSV tables: layout, RFC 4180 cells,
// hostile names, and tables of older writers.
#include "tests/results/result_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "results/BinaryResultReader.h"
#include "results/ScoreResultFile.h"
#include "results/ScoreResultFileHelper.h"
#include "results/VkBinaryResultFiler.h"

using namespace resulttest;

namespace {

// Expected little-endian bytes, value by value.
struct Bytes {
    // The setters append here and return the object itself, so an expected file reads as one chain
    // of calls.
    std::string b;
    // The value's bytes are copied in the host's own order, which gives the little-endian layout
    // only on a little-endian machine. No tag is written, so this also serves for lengths and for
    // the halves of a handle.
    Bytes& i32(int32_t v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& f32(float v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // A text is the tag 2, one zero byte, a length and the characters. The length counts the
    // terminating NUL, so "abc" gives 4 and takes 4 + 1 + 4 + 4 = 13 bytes. An empty text has
    // length 0 and no characters, not even the NUL, and so takes 9 bytes.
    Bytes& str(const char* s) {
        i32(2);
        b += '\0';
        const int32_t n = *s ? int32_t(std::strlen(s)) + 1 : 0;
        i32(n);
        if (n)
            b.append(s, std::size_t(n));
        return *this;
    }
    // A number is a four-byte tag and four bytes of value, 8 in all: tag 3 for integers, 12 for
    // floats.
    Bytes& integer(int32_t v) { return i32(3).i32(v); }
    Bytes& real(float v) { return i32(12).f32(v); }
    // Stands for the unused end of a chunk, which the filer fills with zeros when the next piece
    // does not fit.
    Bytes& zeros(std::size_t n) {
        b.append(n, '\0');
        return *this;
    }
};

std::string filerBytes(const VkBinaryResultFiler& f) {
    std::vector<unsigned char> v = f.bytes();
    return std::string(v.begin(), v.end());
}

class ResultFiles : public ResultTest {};

// The size adds up as 18 for the opening text, 8 for the integer, then 9 + 25 + 8 + 8 + 9 + 9 + 8
// for the root record: 102. A change to any of these fields or their order breaks the format.
TEST_F(ResultFiles, ResetRootGivesThe102ByteFile) {
    CScoreResultData root;
    Name(root, "/s/a.dxf", "r");
    AddPaper(root, "/e/a.dxf", {});
    // The names and the paper are set first so that the test shows reset() clearing them: the
    // texts come out empty and the child count 0.
    root.reset();
    const std::string path = dir + "r.vko";
    ASSERT_TRUE(root.saveBinary(HrString(path.c_str())));
    Bytes expected;
    expected.str("OVRF2014")
        .integer(1)
        .str("")
        .str("ScoreResultData")
        .real(0)
        .real(0)
        .str("")
        .str("")
        .integer(0);
    EXPECT_EQ(expected.b.size(), 102u);
    EXPECT_EQ(ReadFile(path), expected.b);
}

// Each record is followed at once by its children, and the count that ends a record tells how many
// follow. The score stands before the full score, the reverse of the order in the specs given to
// AddPaper.
TEST_F(ResultFiles, RecordsNestDepthFirstWithTheExamHandle) {
    CScoreResultData root;
    Name(root, "/s/样.dxf", "r");
    CScorePaperData* p = AddPaper(root, "/e/a.dxf", {{"i", 2, 1, {{"o", 2, 1, {{"d", 2, 1}}}}}});
    p->childAt(0)->setKind(104);
    // The value needs more than 32 bits, so both halves show in the file: 0x34567890 first, then
    // 0x12, after the tag 6.
    p->childAt(0)->childAt(0)->setExamHandle(DnDbHandle(0x1234567890ULL));
    p->childAt(0)->childAt(0)->setSampleHandle(DnDbHandle(0x99)); // not stored
    const std::string path = dir + "r.vko";
    ASSERT_TRUE(root.saveBinary(HrString(path.c_str())));
    Bytes e;
    e.str("OVRF2014").integer(1);
    // The root's score is 0 although its paper has 1, because AddPaper sets only the root's full
    // score.
    e.str("样.dxf").str("ScoreResultData").real(0).real(2).str("/s/样.dxf").str("r").integer(1);
    e.str("a.dxf").str("ScorePaperData").real(1).real(2).str("/e/a.dxf").integer(1);
    e.str("i").str("ScoreBigitemData").real(1).real(2).integer(104).integer(1);
    e.str("o")
        .str("ScoreObjectData")
        .real(1)
        .real(2)
        .real(1)
        .i32(6)
        .i32(0x34567890)
        .i32(0x12)
        .integer(1);
    // A detail is a leaf, so its record ends without a child count.
    e.str("d").str("ScoreDetailData").real(1).real(2).real(1);
    EXPECT_EQ(ReadFile(path), e.b);
}

// The filer collects its output in chunks of a fixed capacity. A piece that does not fit in what
// is left of a chunk goes whole into the next one, and the gap stays in the output as zeros. The
// last chunk is not padded, as the expected bytes end with the last piece written.
TEST_F(ResultFiles, PiecesNeverStraddleChunks) {
    struct Case {
        const char* what;
        int32_t capacity;
        std::function<void(VkBinaryResultFiler&)> write;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"data exactly fills two chunks", 16,
         [](VkBinaryResultFiler& f) {
             // Four integers of 8 bytes make 32, so two chunks of 16 fill up without a gap.
             for (int i = 0; i < 4; ++i)
                 f.WriteInt(i);
         },
         Bytes().integer(0).integer(1).integer(2).integer(3).b},
        {"an int that does not fit in the last 7 bytes moves with its tag", 31,
         [](VkBinaryResultFiler& f) {
             // Three integers take 24 of 31 bytes. The fourth needs 8 and finds 7, so 7 zeros come
             // before it.
             for (int i = 0; i < 4; ++i)
                 f.WriteInt(i);
         },
         Bytes().integer(0).integer(1).integer(2).zeros(7).integer(3).b},
        {"a string's text moves on, its tag, flag and length stay", 32,
         [](VkBinaryResultFiler& f) {
             // Two integers and the 9 bytes before the text take 25 of 32. The text with its NUL
             // needs 9 and finds 7, so the zeros fall between the length and the characters.
             f.WriteInt(1);
             f.WriteInt(2);
             f.WriteScoreString(HrString("abcdefgh"));
         },
         Bytes().integer(1).integer(2).i32(2).zeros(1).i32(9).zeros(7).b + "abcdefgh" + '\0'},
        {"a handle is one 12-byte piece", 19,
         [](VkBinaryResultFiler& f) {
             // The integer leaves 11 of 19 bytes, one too few for the tag and both halves, so even
             // the tag moves on.
             f.WriteInt(7);
             f.WriteDnDbHandle(DnDbHandle(0x100000002ULL));
         },
         Bytes().integer(7).zeros(11).i32(6).i32(2).i32(1).b},
    };
    for (const Case& c : cases) {
        VkBinaryResultFiler filer(c.capacity);
        c.write(filer);
        EXPECT_EQ(filerBytes(filer), c.expected) << c.what;
        const std::string path = dir + "chunks.vko";
        // save() must write the same bytes as bytes() returns, gaps included.
        ASSERT_TRUE(filer.save(HrString(path.c_str())));
        EXPECT_EQ(ReadFile(path), c.expected) << c.what;
    }
    // Output that ends exactly at a chunk's end gains no further bytes from an empty chunk.
    VkBinaryResultFiler whole(16);
    whole.WriteInt(1);
    whole.WriteInt(2);
    EXPECT_EQ(filerBytes(whole).size() % 16, 0u);
}

// A save either replaces the whole file or leaves the old one as it was, whether the failure comes
// from the data or from the target.
TEST_F(ResultFiles, FailedSavesKeepThePreviousFile) {
    const std::string path = dir + "r.vko";
    WriteFile(path, "previous");
    CScoreResultData root;
    Name(root, "/s/a.dxf", "r");
    AddPaper(root, "/e/a.dxf", {{std::string(2048, 'x').c_str(), 1, 1, {}}});
    EXPECT_FALSE(root.saveBinary(HrString(path.c_str()))); // a text over 2,047 bytes
    EXPECT_EQ(ReadFile(path), "previous");
    // The same tree with a text one byte shorter is saved, which pins the limit at 2,047 bytes
    // without the NUL.
    root.childAt(0)->childAt(0)->setName(HrString(std::string(2047, 'x').c_str()));
    EXPECT_TRUE(root.saveBinary(HrString(path.c_str())));
    // A target that cannot be replaced: nothing is left behind.
    std::filesystem::create_directory(dir + "taken.vko");
    // The target is an existing directory, so the data is fine and only putting the file in place
    // fails.
    EXPECT_FALSE(root.saveBinary(HrString((dir + "taken.vko").c_str())));
    // The two entries are r.vko and taken.vko; a temporary file left by the failed save would make
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// The UTF-8 byte order mark, which tells spreadsheet programs how to decode the Chinese text.
const std::string kBom = "\xEF\xBB\xBF";

TEST_F(ResultFiles, DetailTableOfTheExample) {
    CScoreResultData root;
    Name(root, "/s/样卷.dxf", "/rules/规则1");
    // The objects' scores add up to their item's, 5 + 2.5 = 7.5. The second item's only object has
    // no details, so it gets no row, yet its 2 points count in the full score, 10 + 2 = 12.
    CScorePaperData* p = AddPaper(root, "/e/张三.dxf",
                                  {{"尺寸",
                                    10,
                                    7.5f,
                                    {{"对象1", 6, 5, {{"长度", 3, 3}, {"颜色", 3, 2}}},
                                     {"对象2", 4, 2.5f, {{"长度", 4, 2.5f}}}}},
                                   {"空项", 2, 0, {{"无细项", 1, 0, {}}}}});
    const std::string path = dir + "d.csv";
    ASSERT_TRUE(ScoreResultFileHelper().writePaperDetail(HrString(path.c_str()), p));
    // The rule is written without its folder, while the sample and the paper keep their full
    // paths.
    EXPECT_EQ(ReadFile(path), kBom + "评分项,得分,满分,评分对象,得分,评分细项,得分\r\n"
                                     "尺寸,7.50,10.00,对象1,5.00,长度,3.00\r\n"
                                     ",,,,,颜色,2.00\r\n"
                                     ",,,对象2,2.50,长度,2.50\r\n"
                                     "[样卷名称]\r\n/s/样卷.dxf\r\n"
                                     "[规则名称]\r\n规则1\r\n"
                                     "[试卷名称]\r\n/e/张三.dxf\r\n"
                                     "[当前得分]\r\n7.50\r\n"
                                     "[满分]\r\n12.00\r\n"
                                     "[版本信息]\r\n1.0\r\n");
}

TEST_F(ResultFiles, DetailLinesLeaveRepeatedCellsEmpty) {
    CScoreResultData root;
    Name(root, "/s/a.dxf", "r");
    CScorePaperData* p = AddPaper(
        root, "/e/a.dxf",
        {{"i",
          4,
          4,
          {{"o1", 1, 1, {{"d1", 1, 1}}}, {"o2", 3, 3, {{"d2", 1, 1}, {"d3", 1, 1}, {"d4", 1, 1}}}}},
         {"late", 1, 1, {{"empty", 0, 0, {}}, {"o3", 1, 1, {{"d5", 1, 1}}}}}});
    SingleScoreResultFile table;
    ASSERT_TRUE(table.fillFromPaper(p));
    // There is one line for each detail, d1 to d5. An item's three cells and an object's two stand
    // only on the first line they apply to, so d3 follows five commas.
    ASSERT_EQ(table.lines().count(), 5);
    const char* starts[] = {"i,4.00,4.00,o1,1.00,d1,", ",,,o2,3.00,d2,", ",,,,,d3,", ",,,,,d4,"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(table.lines().getAt(i).text()).rfind(starts[i], 0), 0u) << i;
    // The object without details makes no line, so the item's cells must wait for o3's line
    // instead of being lost with it.
    EXPECT_STREQ(table.lines().getAt(4).text(), "late,1.00,1.00,o3,1.00,d5,1.00");
    CScoreResultData none;
    CScorePaperData* bare = AddPaper(none, "/e/b.dxf", {{"no objects", 1, 1, {}}});
    SingleScoreResultFile empty;
    EXPECT_TRUE(empty.fillFromPaper(bare));
    EXPECT_EQ(empty.lines().count(), 0);
    // A paper without items too: its table has no rows.
    SingleScoreResultFile itemless;
    EXPECT_TRUE(itemless.fillFromPaper(AddPaper(none, "/e/c.dxf", {})));
    EXPECT_EQ(itemless.lines().count(), 0);
    EXPECT_FALSE(itemless.fillFromPaper(nullptr));
}

TEST_F(ResultFiles, HostileNamesRoundTripThroughTheTotalTable) {
    // Two steps make a cell. A leading =, +, -, @, tab, CR or apostrophe gets an apostrophe in
    // front, so that a spreadsheet does not run the name as a formula. Then a cell with a comma,
    // quote or line break is quoted and its inner quotes doubled: =a,b becomes '=a,b and then
    // "'=a,b". A name's own leading apostrophe is doubled so that the reader can take exactly one
    // away.
    const struct {
        const char* name;
        const char* cell; // how the path cell starts in the file
    } cases[] = {
        {"a,b.dxf", "\"a,b.dxf\","},
        {"say \"hi\".dxf", "\"say \"\"hi\"\".dxf\","},
        {"line\nbreak.dxf", "\"line\nbreak.dxf\","},
        {"cr\r\nlf.dxf", "\"cr\r\nlf.dxf\","},
        {"=1+1", "'=1+1,"},
        {"+x", "'+x,"},
        {"-x", "'-x,"},
        {"@x", "'@x,"},
        {"\tx", "'\tx,"},
        {"\rx", "\"'\rx\","},
        {"'quoted", "''quoted,"},
        {"=a,b", "\"'=a,b\","},
        {"plain 名.dxf", "plain 名.dxf,"},
    };
    for (const auto& c : cases) {
        CScoreResultData root;
        Name(root, c.name, c.name);
        AddPaper(root, c.name, {{"i", 2, -1.234f, {}}});
        const std::string path = dir + "t.csv";
        ASSERT_TRUE(ScoreResultFileHelper().writeTotalResult(HrString(path.c_str()), &root));
        const std::string bytes = ReadFile(path);
        // The line break in front pins the cell to the start of a row, so a match inside another
        // cell does not count.
        EXPECT_NE(bytes.find("\r\n" + std::string(c.cell)), std::string::npos) << c.name;
        EXPECT_NE(bytes.find(",-1.22,2.00\r\n"), std::string::npos) << c.name; // scores unguarded
        CScoreResultData back;
        ASSERT_TRUE(ScoreResultFileHelper().readTotalResult(HrString(path.c_str()), &back))
            << c.name;
        ASSERT_EQ(back.childCount(), 1) << c.name;
        EXPECT_STREQ(back.childAt(0)->path().text(), c.name);
        EXPECT_STREQ(back.sampleName().text(), c.name);
        EXPECT_STREQ(back.ruleName().text(), c.name);
        EXPECT_FLOAT_EQ(back.childAt(0)->score(), -1.22f);
    }
}

// A paper the run could not grade has no score: every table says "未评分" where its score
// stands, reading a table back keeps it so, and the binary file keeps its format, with a score
// that is not a number and no items.
TEST_F(ResultFiles, APaperNotGradedHasNoScoreInAnyFile) {
    CScoreResultData root;
    Name(root, "/s/底板.dxf", "/s/底板.dxf.000");
    AddPaper(root, "/p/a.dxf", {{"i", 40, 38, {}}});
    // Built by hand because AddPaper always gives a paper the sum of its items as score.
    auto* missing = new CScorePaperData(&root);
    root.addChild(missing);
    missing->setPath(HrString("/p/b.dxf"));
    missing->setName(HrString("b.dxf"));
    missing->setScore(std::numeric_limits<float>::quiet_NaN());
    missing->setFullScore(40);
    ASSERT_FALSE(missing->isGraded());
    EXPECT_STREQ(missing->scoreText().text(), "未评分");

    const std::string total = dir + "t.csv";
    ASSERT_TRUE(ScoreResultFileHelper().writeTotalResult(HrString(total.c_str()), &root));
    const std::string bytes = ReadFile(total);
    EXPECT_NE(bytes.find("\r\n/p/a.dxf,38.00,40.00\r\n/p/b.dxf,未评分,40.00\r\n"),
              std::string::npos)
        << bytes;
    CScoreResultData back;
    ASSERT_TRUE(ScoreResultFileHelper().readTotalResult(HrString(total.c_str()), &back));
    ASSERT_EQ(back.childCount(), 2);
    EXPECT_TRUE(back.childAt(0)->isGraded());
    EXPECT_FALSE(back.childAt(1)->isGraded());
    EXPECT_EQ(back.childAt(1)->fullScore(), 40.0f);

    const std::string detail = dir + "b_得分明细.csv";
    ASSERT_TRUE(ScoreResultFileHelper().writePaperDetail(HrString(detail.c_str()), missing));
    EXPECT_NE(ReadFile(detail).find("[当前得分]\r\n未评分\r\n[满分]\r\n40.00\r\n"),
              std::string::npos)
        << ReadFile(detail);

    const std::string binary = dir + "t.vko";
    ASSERT_TRUE(root.saveBinary(HrString(binary.c_str())));
    CScoreResultData read;
    ASSERT_TRUE(ReadBinaryResult(HrString(binary.c_str()), &read));
    ASSERT_EQ(read.childCount(), 2);
    EXPECT_EQ(read.childAt(0)->score(), 38.0f);
    // NaN equals nothing, itself included, so EXPECT_EQ could not check this score.
    EXPECT_TRUE(std::isnan(read.childAt(1)->score()));
    EXPECT_EQ(read.childAt(1)->fullScore(), 40.0f);
    EXPECT_EQ(read.childAt(1)->childCount(), 0);
}

// A read that returns false may still have added papers to the result, as two of the cases expect
// one, so a caller must go by the return value and not by the child count.
TEST_F(ResultFiles, TablesOfOlderWritersReadAsBefore) {
    struct Case {
        const char* what;
        std::string text;
        bool reads; // the total table reads back
        int papers; // papers after the read
        const char* sample;
    } cases[] = {
        {"LF, no mark, trailing commas",
         "试卷名称,总得分,满分\nD:\\卷\\a.dwg,12.35,20.00\nb.dxf,1,2,,\nno "
         "comma\n[样卷名称],,\nS,,\n"
         "[规则名称]\nR\n[版本信息]\n1.0\n",
         true, 2, "S"},
        {"CR LF with the mark, key text inside a path is data",
         kBom + "h\r\nx[样卷名称]y.dxf,1,2\r\n[样卷名称]\r\nS\r\n[规则名称]\r\nR\r\n[版本信息]"
                "\r\n1.0\r\n",
         true, 1, "S"},
        {"empty first line", "\n试卷名称\n", false, 0, nullptr},
        {"an empty line ends the reading",
         "h\na.dxf,1,2\n\n[样卷名称]\nS\n[规则名称]\nR\n[版本信息]\n1.0\n", false, 0, nullptr},
        {"key as the last line has no value",
         "h\na.dxf,1,2\n[版本信息]\n1.0\n[规则名称]\nR\n[样卷名称]", false, 1, nullptr},
        {"no data rows", "h\n[样卷名称]\nS\n[规则名称]\nR\n[版本信息]\n1.0\n", false, 0, nullptr},
        {"an empty value line is skipped",
         "h\na.dxf,1,2\n[样卷名称]\n\n[规则名称]\nR\n[版本信息]\n1.0\n", false, 1, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "old.csv";
        WriteFile(path, c.text);
        CScoreResultData result;
        EXPECT_EQ(ScoreResultFileHelper().readTotalResult(HrString(path.c_str()), &result), c.reads)
            << c.what;
        EXPECT_EQ(result.childCount(), c.papers) << c.what;
        if (c.sample) {
            EXPECT_STREQ(result.sampleName().text(), c.sample) << c.what;
        }
    }
    // The first case, cell by cell.
    WriteFile(dir + "old.csv", cases[0].text);
    // The loop left the last case in old.csv, so the first was written again before this read into
    // a new tree.
    CScoreResultData result;
    ASSERT_TRUE(
        ScoreResultFileHelper().readTotalResult(HrString((dir + "old.csv").c_str()), &result));
    CScorePaperData* a = result.childAt(0);
    EXPECT_STREQ(a->path().text(), "D:\\卷\\a.dwg");
    EXPECT_FLOAT_EQ(a->score(), 12.35f);
    EXPECT_FLOAT_EQ(a->fullScore(), 20);
    EXPECT_FLOAT_EQ(result.childAt(1)->fullScore(), 2);
    EXPECT_STREQ(result.ruleName().text(), "R");
    // The file holds no name for the root; it comes from the sample name.
    EXPECT_STREQ(result.name().text(), "S");
    TotalScoreResultFile table;
    ASSERT_TRUE(table.read(HrString((dir + "old.csv").c_str())));
    int version = 0;
    EXPECT_TRUE(table.version(version));
    EXPECT_EQ(version, 1);
    EXPECT_FALSE(TotalScoreResultFile().read(HrString((dir + "missing.csv").c_str())));
}

} // namespace
