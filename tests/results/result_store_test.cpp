// Exporting a result set into a folder that may hold one already: the questions asked,
// the answers given as "@" lines, and what each file holds afterwards.
#include "tests/e2e/VkoReader.h"
#include "tests/results/result_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AllocationFaults.h"
#include "dialogs/ScoreResultExporter.h"
#include "dialogs/ScoreResultPath.h"
#include "results/ScoreResultFile.h"
#include "results/ScoreResultFileHelper.h"

using namespace resulttest;

namespace {

const char* kNameQuestion = "是否需要清空当前";
const char* kRuleQuestion = "是否需要忽略";
const char* kReplaceQuestion = "Dialog \"HalvekTessarion - 成绩表\"";

class ResultStore : public ResultTest {
public:
    std::string total() const { return dir + "out/r.csv"; }
    std::string detail(const char* stem) const {
        return dir + "out/得分明细/" + stem + "_得分明细.csv";
    }
    void SetUp() override {
        ResultTest::SetUp();
        std::filesystem::create_directories(dir + "out/得分明细");
        result.reset();
        Name(result, "/s/样卷A.dxf", "规则1");
        AddPaper(result, "/e/a.dxf", {{"i", 2, 1, {{"o", 2, 1, {{"d", 2, 1}}}}}});
        AddPaper(result, "/e/b.dxf", {{"i", 2, 2, {{"o", 2, 2, {{"d", 2, 2}}}}}});
    }
    // An earlier run's total table and binary file: each paper with the one item "旧".
    void existingTotal(const char* sample, const char* rule,
                       const std::vector<const char*>& papers) {
        CScoreResultData old;
        Name(old, sample, rule);
        for (const char* p : papers)
            AddPaper(old, p, {{"旧", 1, 1, {}}});
        ASSERT_TRUE(ScoreResultFileHelper().writeTotalResult(HrString(total().c_str()), &old));
        ASSERT_TRUE(ScoreResultFileHelper().saveBinaryResult(HrString(total().c_str()), &old));
    }
    // The papers of the binary file beside the total table, read by a reader of its own:
    // path, score text and the names of the items.
    std::vector<std::string> binaryPapers() {
        vko::Node root;
        if (!vko::Reader(dir + "out/r.vko").read(root))
            return {"unreadable"};
        std::vector<std::string> papers;
        for (const vko::Node& p : root.children) {
            std::string line = p.path + " " + Text(p.score);
            for (const vko::Node& item : p.children)
                line += " " + item.name;
            papers.push_back(line);
        }
        return papers;
    }
    // The rows of the total table as binaryPapers gives them, without the items.
    std::vector<std::string> totalRows() {
        CScoreResultData back;
        if (!ScoreResultFileHelper().readTotalResult(HrString(total().c_str()), &back))
            return {"unreadable"};
        std::vector<std::string> rows;
        for (CScorePaperData* p : back.children())
            rows.push_back(std::string(p->path().text()) + " " + p->scoreText().text());
        return rows;
    }
    static std::string Text(float score) { return CScoreData::scoreTextOf(score).text(); }
    std::vector<std::string> totalPapers() {
        CScoreResultData back;
        EXPECT_TRUE(ScoreResultFileHelper().readTotalResult(HrString(total().c_str()), &back));
        std::vector<std::string> paths;
        for (CScorePaperData* p : back.children())
            paths.push_back(p->path().text());
        return paths;
    }
    // An earlier run's detail table of the paper at that path.
    static std::string oldTable(const char* paper) {
        return std::string(
                   "评分项,得分,满分,评分对象,得分,评分细项,得分\r\n旧,1.00,1.00,o,1.00,d,1.00"
                   "\r\n[试卷名称]\r\n") +
               paper + "\r\n[版本信息]\r\n1.0\r\n";
    }
    bool exportAll() {
        return ScoreResultExporter().exportResults(HrString(total().c_str()), &result);
    }
    CScoreResultData result;
};

// Each case: the folder's state, the answers, and what the set holds afterwards. The
// binary file always holds the total table's papers (with their items), and a declined
// total table leaves every file as it was.
TEST_F(ResultStore, ExportAnswersAndFiles) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(ResultStore&)> before; // the folder's state
        std::initializer_list<const char*> answers;
        Lines set;             // the binary file's papers: path, score, item names
        const char* questions; // how often each was asked: sample name, rule name, replace
        const char* written;   // this run's detail tables written: "a", "b"
        bool done;
        std::vector<std::string> leftOut = {}; // in no file of the set, and told
    };
    const auto none = [](ResultStore&) {};
    const auto oldDetails = [](ResultStore& t) {
        WriteFile(t.detail("a"), t.oldTable("/e/a.dxf"));
        WriteFile(t.detail("b"), t.oldTable("/e/b.dxf"));
    };
    const auto earlier = [](const char* sample, const char* rule, std::vector<const char*> papers) {
        return [=](ResultStore& t) { t.existingTotal(sample, rule, papers); };
    };
    const char* a = "/e/a.dxf 1.00 i";
    const char* b = "/e/b.dxf 2.00 i";
    const char* c = "/e/c.dxf 1.00 旧";
    const Case cases[] = {
        {"empty folder: no question", none, {}, {a, b}, "000", "ab", true},
        {"same sample, other papers: appended",
         earlier("/s/样卷A.dxf", "规则1", {"/e/c.dxf"}),
         {},
         {c, a, b},
         "000",
         "ab",
         true},
        {"a paper in common: replaced in its row, the earlier-only paper stays",
         earlier("/s/样卷A.dxf", "规则1", {"/e/a.dxf", "/e/c.dxf"}),
         {},
         {a, c, b},
         "000",
         "ab",
         true},
        {"other sample, Yes: the old set is replaced",
         earlier("/s/样卷B.dxf", "规则1", {"/e/c.dxf"}),
         {"@yes"},
         {a, b},
         "100",
         "ab",
         true},
        {"other sample, No: nothing written",
         [](ResultStore& t) {
             t.existingTotal("/s/样卷B.dxf", "规则1", {"/e/c.dxf"});
             WriteFile(t.detail("a"), t.oldTable("/e/a.dxf"));
         },
         {"@no"},
         {c},
         "100",
         "",
         false},
        {"other rule, Yes: as if the rules agreed",
         earlier("/s/样卷A.dxf", "规则2", {"/e/c.dxf"}),
         {"@yes"},
         {c, a, b},
         "010",
         "ab",
         true},
        {"other rule, No: nothing written",
         earlier("/s/样卷A.dxf", "规则2", {"/e/c.dxf"}),
         {"@no"},
         {c},
         "010",
         "",
         false},
        {"replace confirmed with the box checked: asked once",
         oldDetails,
         {"@ok"},
         {a, b},
         "001",
         "ab",
         true},
        {"box unchecked: asked again",
         oldDetails,
         {"@set dontAskAgain 0", "@ok", "@ok"},
         {a, b},
         "002",
         "ab",
         true},
        {"first declined without an earlier table: left out of the set",
         oldDetails,
         {"@cancel", "@ok"},
         {b},
         "002",
         "b",
         true,
         {"a.dxf"}},
        {"first declined: its earlier row and items stay, as does the earlier-only paper",
         [](ResultStore& t) {
             t.existingTotal("/s/样卷A.dxf", "规则1", {"/e/a.dxf", "/e/c.dxf"});
             WriteFile(t.detail("a"), t.oldTable("/e/a.dxf"));
             WriteFile(t.detail("b"), t.oldTable("/e/b.dxf"));
         },
         {"@cancel", "@ok"},
         {"/e/a.dxf 1.00 旧", c, b},
         "002",
         "b",
         true},
        {"every paper declined: nothing written",
         oldDetails,
         {"@cancel", "@cancel"},
         {},
         "002",
         "",
         false,
         {"a.dxf", "b.dxf"}},
        {"unrelated tables beside the total ask nothing",
         [](ResultStore& t) {
             WriteFile(t.dir + "out/a_r.csv", "x");
             WriteFile(t.dir + "out/b_x_得分明细.csv", "x");
         },
         {},
         {a, b},
         "000",
         "ab",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.before(*this);
        const std::string oldA = ReadFile(detail("a")), oldB = ReadFile(detail("b"));
        script(c.answers);
        transcript.clear();
        ResultExport outcome;
        EXPECT_EQ(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome),
                  c.done);
        EXPECT_EQ(outcome.declined, !c.done);
        EXPECT_TRUE(outcome.failed.empty());
        EXPECT_EQ(outcome.leftOut, c.leftOut);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        const std::string asked = std::to_string(questions(kNameQuestion)) +
                                  std::to_string(questions(kRuleQuestion)) +
                                  std::to_string(questions(kReplaceQuestion));
        EXPECT_EQ(asked, c.questions);
        if (c.set.size() == 0) {
            EXPECT_FALSE(std::filesystem::exists(total()));
            EXPECT_FALSE(std::filesystem::exists(dir + "out/r.vko"));
        } else {
            EXPECT_EQ(binaryPapers(), c.set);
            Lines rows;
            for (const std::string& line : c.set)
                rows.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
            EXPECT_EQ(totalRows(), rows);
        }
        const std::string written = c.written;
        // This run's tables hold the item "i", the earlier ones "旧".
        EXPECT_EQ(ReadFile(detail("a")).find("[试卷名称]\r\n/e/a.dxf") != std::string::npos &&
                      ReadFile(detail("a")).find("\ni,") != std::string::npos,
                  written.find('a') != std::string::npos);
        EXPECT_EQ(ReadFile(detail("b")).find("[试卷名称]\r\n/e/b.dxf") != std::string::npos &&
                      ReadFile(detail("b")).find("\ni,") != std::string::npos,
                  written.find('b') != std::string::npos);
        if (written.find('a') == std::string::npos) {
            EXPECT_EQ(ReadFile(detail("a")), oldA);
        }
        if (written.find('b') == std::string::npos) {
            EXPECT_EQ(ReadFile(detail("b")), oldB);
        }
        // The result tree is never emptied by a save.
        EXPECT_EQ(result.childCount(), 2);
        EXPECT_STREQ(result.sampleName().text(), "/s/样卷A.dxf");
    }
}

TEST_F(ResultStore, PapersOfOneFileNameGetTheirOwnTables) {
    AddPaper(result, "/f/a.dxf", {{"j", 3, 3, {{"o", 3, 3, {{"d", 3, 3}}}}}});
    AddPaper(result, "/g/a.dxf", {{"k", 4, 4, {{"o", 4, 4, {{"d", 4, 4}}}}}});
    EXPECT_TRUE(exportAll());
    EXPECT_NE(ReadFile(detail("a")).find("/e/a.dxf"), std::string::npos);
    EXPECT_NE(ReadFile(detail("a(2)")).find("[试卷名称]\r\n/f/a.dxf"), std::string::npos);
    EXPECT_NE(ReadFile(detail("a(3)")).find("[试卷名称]\r\n/g/a.dxf"), std::string::npos);
    EXPECT_NE(ReadFile(detail("a(3)")).find("k,4.00,4.00"), std::string::npos);
}

// A later export never writes over another paper's table: a paper whose table the folder
// holds replaces that one (asked, naming it), any other takes a name the folder lacks.
TEST_F(ResultStore, ALaterPaperOfTheSameNameKeepsTheEarlierPapersTable) {
    WriteFile(detail("a"), oldTable("/x/a.dxf"));
    WriteFile(detail("a(2)"), oldTable("/e/a.dxf"));
    WriteFile(detail("b"), oldTable("/y/b.dxf"));
    WriteFile(detail("b(3)"), "not a table");
    script({"@ok"});
    ResultExport outcome;
    EXPECT_TRUE(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    EXPECT_EQ(questions(kReplaceQuestion), 1);
    EXPECT_TRUE(
        saw(QString::fromUtf8("[a.dxf]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？\n"
                              "将被替换：/e/a.dxf 先前导出的得分明细 ") +
            QString::fromStdString(detail("a(2)"))));
    EXPECT_EQ(ReadFile(detail("a")), oldTable("/x/a.dxf"));
    EXPECT_NE(ReadFile(detail("a(2)")).find("i,1.00,2.00"), std::string::npos);
    EXPECT_EQ(ReadFile(detail("b")), oldTable("/y/b.dxf"));
    EXPECT_NE(ReadFile(detail("b(2)")).find("[试卷名称]\r\n/e/b.dxf"), std::string::npos);
    EXPECT_EQ(ReadFile(detail("b(3)")), "not a table");
}

// Papers deleted from the result before the export that the earlier set holds: Yes drops
// their rows, items and tables; No keeps them; a deleted paper the set lacks asks nothing.
TEST_F(ResultStore, PapersDeletedBeforeTheExportGoFromTheEarlierSetWhenTheUserSays) {
    const struct {
        const char* what;
        std::vector<std::string> removed;
        std::initializer_list<const char*> answers;
        std::vector<std::string> rows;
        bool tableOfC;
    } cases[] = {
        {"Yes", {"/e/c.dxf"}, {"@yes"}, {"/e/a.dxf 1.00", "/e/b.dxf 2.00"}, false},
        {"No", {"/e/c.dxf"}, {"@no"}, {"/e/a.dxf 1.00", "/e/c.dxf 1.00", "/e/b.dxf 2.00"}, true},
        {"not in the set",
         {"/e/d.dxf"},
         {},
         {"/e/a.dxf 1.00", "/e/c.dxf 1.00", "/e/b.dxf 2.00"},
         true},
        {"deleted, yet another paper of its path is in the result",
         {"/e/a.dxf"},
         {},
         {"/e/a.dxf 1.00", "/e/c.dxf 1.00", "/e/b.dxf 2.00"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        existingTotal("/s/样卷A.dxf", "规则1", {"/e/a.dxf", "/e/c.dxf"});
        WriteFile(detail("c"), oldTable("/e/c.dxf"));
        script(c.answers);
        transcript.clear();
        ResultExport outcome;
        EXPECT_TRUE(ScoreResultExporter().exportResults(HrString(total().c_str()), &result,
                                                        &outcome, c.removed));
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_EQ(questions("是否将它们从成绩中去掉"), int(c.answers.size()));
        EXPECT_EQ(totalRows(), c.rows);
        EXPECT_EQ(binaryPapers().size(), c.rows.size());
        EXPECT_EQ(std::filesystem::exists(detail("c")), c.tableOfC);
        EXPECT_EQ(outcome.dropped,
                  c.tableOfC ? std::vector<std::string>{} : std::vector<std::string>{"c.dxf"});
    }
}

// Detail tables of papers whose names are too long for a file name: cut by whole
// characters, names that then clash told apart by "(2)"; a paper without items gets a
// table without rows.
TEST_F(ResultStore, DetailTablesOfLongNamesAndOfPapersWithoutItems) {
    std::string chinese;
    for (int i = 0; i < 82; ++i)
        chinese += "卷";
    const std::string x(245, 'x');
    AddPaper(result, ("/f/" + x + "1.dxf").c_str(), {{"j", 3, 3, {{"o", 3, 3, {{"d", 3, 3}}}}}});
    AddPaper(result, ("/f/" + x + "2.dxf").c_str(), {{"k", 4, 4, {{"o", 4, 4, {{"d", 4, 4}}}}}});
    AddPaper(result, ("/f/" + chinese + ".dxf").c_str(),
             {{"m", 1, 1, {{"o", 1, 1, {{"d", 1, 1}}}}}});
    result.childAt(1)->deleteBigitems(); // b.dxf has no items left
    EXPECT_TRUE(exportAll());
    const std::string suffix = "_得分明细.csv"; // 17 bytes
    const struct {
        std::string file, path;
    } expected[] = {
        {x.substr(0, 238) + suffix, "/f/" + x + "1.dxf"},
        {x.substr(0, 235) + "(2)" + suffix, "/f/" + x + "2.dxf"},
        {chinese.substr(0, 237) + suffix, "/f/" + chinese + ".dxf"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(e.file.size(), e.file.find("卷") == 0 ? 254u : 255u);
        EXPECT_NE(ReadFile(dir + "out/得分明细/" + e.file).find("[试卷名称]\r\n" + e.path),
                  std::string::npos);
    }
    const std::string empty = ReadFile(detail("b"));
    EXPECT_EQ(empty.find("评分项,得分,满分,评分对象,得分,评分细项,得分\r\n[样卷名称]"), 3u)
        << empty;
    EXPECT_NE(empty.find("[当前得分]\r\n2.00"), std::string::npos) << empty;
}

// Every file that cannot be written is named; a pipe or folder in place of the earlier
// total table is neither read (no waiting on the pipe) nor replaced, and nothing is written:
// not even the files that could be, the set being written whole or not at all.
TEST_F(ResultStore, RefusedWritesAreNamed) {
    struct Case {
        const char* what;
        const char* blocked; // where a file should go
        bool pipe;           // a named pipe there, else a folder
        std::initializer_list<const char*> answers;
        std::vector<std::string> failed = {}; // when not the blocked path
    } cases[] = {
        {"the detail tables' folder is a file",
         "out/得分明细",
         false,
         {},
         {"out/得分明细/a_得分明细.csv", "out/得分明细/b_得分明细.csv"}},
        {"the total table", "out/r.csv", false, {}},
        {"the earlier total table is a pipe", "out/r.csv", true, {}},
        {"the binary file", "out/r.vko", false, {}},
        {"the binary file is a pipe", "out/r.vko", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<std::string> failed{dir + c.blocked};
        if (!c.failed.empty()) {
            failed.clear();
            for (const std::string& f : c.failed)
                failed.push_back(dir + f);
            std::filesystem::remove_all(dir + c.blocked);
            WriteFile(dir + c.blocked, "a file where the folder should be");
        } else if (c.pipe) {
            ASSERT_EQ(::mkfifo((dir + c.blocked).c_str(), 0600), 0);
        } else {
            std::filesystem::create_directories(dir + c.blocked);
        }
        script(c.answers);
        ResultExport outcome;
        EXPECT_FALSE(
            ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
        EXPECT_EQ(outcome.failed, failed);
        EXPECT_FALSE(std::filesystem::exists(detail("a")));
        EXPECT_FALSE(std::filesystem::exists(total()) && std::filesystem::is_regular_file(total()));
        EXPECT_EQ(std::filesystem::is_fifo(dir + c.blocked), c.pipe);
    }
    TearDown();
    SetUp();
    EXPECT_FALSE(
        ScoreResultExporter().exportResults(HrString((dir + "out/noext").c_str()), &result));
    CScoreResultData empty;
    EXPECT_FALSE(ScoreResultExporter().exportResults(HrString(total().c_str()), &empty));
    EXPECT_FALSE(ScoreResultExporter().exportResults(HrString(total().c_str()), nullptr));
}

// Two exports into one folder at once, over and over (two processes, as two hosts): the
// lock held from reading the earlier set to the last write loses no paper of either.
TEST_F(ResultStore, TwoExportsAtOnceLoseNoPaper) {
    constexpr int kRounds = 25;
    const auto exportRounds = [this](const std::string& who) {
        bool ok = true;
        for (int r = 0; r < kRounds; ++r) {
            CScoreResultData part;
            Name(part, "/s/样卷A.dxf", "规则1");
            AddPaper(part, ("/" + who + "/" + who + std::to_string(r) + ".dxf").c_str(),
                     {{"i", 2, 1, {{"o", 2, 1, {{"d", 2, 1}}}}}});
            ok = ScoreResultExporter().exportResults(HrString(total().c_str()), &part) && ok;
        }
        return ok;
    };
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        ::_exit(exportRounds("x") ? 0 : 1);
    const bool mine = exportRounds("y");
    int status = -1;
    ::waitpid(other, &status, 0);
    EXPECT_TRUE(mine);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> rows = totalRows();
    EXPECT_EQ(rows.size(), 2u * kRounds);
    for (int r = 0; r < kRounds; ++r)
        for (const std::string who : {"x", "y"}) {
            const std::string row = "/" + who + "/" + who + std::to_string(r) + ".dxf 1.00";
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
        }
    std::vector<std::string> binary = binaryPapers();
    for (std::string& line : binary)
        line = line.substr(0, line.rfind(' '));
    EXPECT_EQ(binary, rows);
}

// Two hosts export into one folder: host A waits on its question about replacing 03 while
// host B exports 01 (of the earlier set) and 11. A is told the folder changed, asked again,
// and answers: every paper of the earlier set, of A and of B stays, each with its own items.
TEST_F(ResultStore, AnExportWhileAnotherWaitsOnItsQuestionLosesNoPaper) {
    auto graded = [](std::initializer_list<const char*> papers, const char* item, float score) {
        auto result = std::make_unique<CScoreResultData>();
        Name(*result, "/s/样卷A.dxf", "规则1");
        for (const char* p : papers)
            AddPaper(*result, p, {{item, 5, score, {}}});
        return result;
    };
    auto earlier = graded({"/e/01.dxf", "/e/02.dxf", "/e/03.dxf"}, "旧", 1);
    ASSERT_TRUE(ScoreResultExporter().exportResults(HrString(total().c_str()), earlier.get()));
    auto hostA = graded({"/e/03.dxf", "/e/04.dxf"}, "A", 2);
    auto hostB = graded({"/e/01.dxf", "/e/11.dxf"}, "B", 3);
    transcript.clear();
    int asked = 0;
    bool bDone = false;
    DqModal::setAnswerSource([&] {
        if (++asked == 1) {
            DqModal::answerFromScriptLine("@ok"); // B replaces 01
            bDone = ScoreResultExporter().exportResults(HrString(total().c_str()), hostB.get());
        }
        DqModal::answerFromScriptLine("@ok");
        return true;
    });
    const bool aDone = ScoreResultExporter().exportResults(HrString(total().c_str()), hostA.get());
    DqModal::setAnswerSource(nullptr);
    EXPECT_TRUE(aDone);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(questions("请按现在的内容重新回答"), 1);
    const std::vector<std::string> set{"/e/01.dxf 3.00 B", "/e/02.dxf 1.00 旧", "/e/03.dxf 2.00 A",
                                       "/e/11.dxf 3.00 B", "/e/04.dxf 2.00 A"};
    EXPECT_EQ(binaryPapers(), set);
    std::vector<std::string> rows;
    for (const std::string& line : set)
        rows.push_back(line.substr(0, line.rfind(' ')));
    EXPECT_EQ(totalRows(), rows);
}

// An earlier binary file that is there but does not read is never thinned away: when the
// set would keep earlier papers (their items are only in it), nothing is written and the
// file is named; when this run replaces the earlier set, it is replaced like the table.
TEST_F(ResultStore, ADamagedEarlierBinaryFileIsReportedNotThinned) {
    struct Case {
        const char* what;
        std::vector<const char*> earlier; // the earlier table's papers
        const char* binary;               // "cut", "garbage" or "missing"
        std::initializer_list<const char*> answers;
        bool refused;
        int withoutItems = 0; // earlier papers kept without their items, told
    } cases[] = {
        {"merged, cut in half", {"/e/c.dxf"}, "cut", {}, true},
        {"merged, not a result file", {"/e/c.dxf"}, "garbage", {}, true},
        {"a kept paper's items are in it", {"/e/a.dxf", "/e/c.dxf"}, "cut", {"@cancel"}, true},
        {"an earlier-only paper's items are in it", {"/e/a.dxf", "/e/c.dxf"}, "cut", {"@ok"}, true},
        {"every earlier paper replaced by this run",
         {"/e/a.dxf", "/e/b.dxf"},
         "cut",
         {"@ok"},
         false},
        {"missing: the earlier rows without items, and told",
         {"/e/c.dxf", "/e/d.dxf"},
         "missing",
         {},
         false,
         2},
        {"missing, every earlier paper replaced: nothing to tell",
         {"/e/a.dxf"},
         "missing",
         {"@ok"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        existingTotal("/s/样卷A.dxf", "规则1", c.earlier);
        const std::string vko = dir + "out/r.vko";
        const std::string whole = ReadFile(vko);
        if (c.binary == std::string("cut"))
            WriteFile(vko, whole.substr(0, whole.size() / 2));
        else if (c.binary == std::string("garbage"))
            WriteFile(vko, "not a result file");
        else
            std::filesystem::remove(vko);
        WriteFile(detail("a"), oldTable("/e/a.dxf"));
        const std::string table = ReadFile(total()), damaged = ReadFile(vko);
        script(c.answers);
        ResultExport outcome;
        EXPECT_EQ(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome),
                  !c.refused);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_TRUE(outcome.failed.empty());
        EXPECT_FALSE(outcome.declined);
        EXPECT_EQ(outcome.damaged, c.refused ? vko : "");
        EXPECT_EQ(outcome.earlierWithoutItems, c.withoutItems);
        EXPECT_EQ(outcome.withoutItemsFile, c.withoutItems ? vko : "");
        if (c.refused) {
            EXPECT_EQ(ReadFile(total()), table);
            EXPECT_EQ(ReadFile(vko), damaged);
            EXPECT_EQ(ReadFile(detail("a")), oldTable("/e/a.dxf"));
            EXPECT_FALSE(std::filesystem::exists(detail("b")));
        } else {
            // Whatever was written, the binary file holds the table's papers.
            std::vector<std::string> binary = binaryPapers();
            for (std::string& line : binary)
                line = line.substr(0, line.find(' ', line.find(' ') + 1));
            EXPECT_EQ(binary, totalRows());
        }
    }
}

// A result set is written whole or not at all: a file of it that cannot be written (made
// immutable, or a folder in its place) is named, every file of the set stays as it was and
// no temporary file is left; once it can be written, the next export writes all of it, every
// paper with its items.
TEST_F(ResultStore, ASetIsWrittenWholeOrNotAtAll) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        const char* blocked; // under out/
        bool immutable;      // else a folder in its place
        Lines failed;        // under out/
    } cases[] = {
        {"the binary file", "r.vko", true, {"r.vko"}},
        {"the binary file: a folder in its place", "r.vko", false, {"r.vko"}},
        {"the total table", "r.csv", true, {"r.csv"}},
        {"a paper's detail table", "得分明细/b_得分明细.csv", true, {"得分明细/b_得分明细.csv"}},
        {"the detail tables' folder",
         "得分明细",
         true,
         {"得分明细/a_得分明细.csv", "得分明细/b_得分明细.csv", "得分明细/d_得分明细.csv"}},
    };
    // Every entry of the folder with its bytes ("folder" for a folder).
    const auto files = [this] {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "out"))
            all[e.path().string()] = e.is_directory() ? "folder" : ReadFile(e.path().string());
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(exportAll());
        // The next export: b corrected, d new.
        result.childAt(1)->setScoreAndRescale(1);
        AddPaper(result, "/e/d.dxf", {{"i", 4, 3, {{"o", 4, 3, {{"d", 4, 3}}}}}});
        const std::string blocked = dir + "out/" + c.blocked;
        {
            std::unique_ptr<Immutable> frozen;
            if (c.immutable) {
                frozen = std::make_unique<Immutable>(blocked);
                if (!frozen->set()) {
                    std::cout << "skipped: the immutable flag cannot be set here\n";
                    continue;
                }
            } else {
                std::filesystem::remove(blocked);
                std::filesystem::create_directory(blocked);
            }
            const auto before = files();
            script({"@ok"});
            ResultExport outcome;
            EXPECT_FALSE(
                ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
            EXPECT_EQ(DqModal::pendingAnswers(), 0);
            Lines failed;
            for (const std::string& f : c.failed)
                failed.push_back(dir + "out/" + f);
            EXPECT_EQ(outcome.failed, failed);
            EXPECT_TRUE(outcome.written.empty());
            EXPECT_EQ(files(), before);
        }
        if (!c.immutable)
            std::filesystem::remove(blocked);
        script({"@ok"});
        ResultExport outcome;
        EXPECT_TRUE(
            ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_TRUE(outcome.disagreeing.empty());
        EXPECT_EQ(binaryPapers(), (Lines{"/e/a.dxf 1.00 i", "/e/b.dxf 1.00 i", "/e/d.dxf 3.00 i"}));
        EXPECT_EQ(totalRows(), (Lines{"/e/a.dxf 1.00", "/e/b.dxf 1.00", "/e/d.dxf 3.00"}));
        EXPECT_NE(ReadFile(detail("d")).find("[当前得分]\r\n3.00"), std::string::npos);
    }
}

// Earlier files that disagree (restored from an older copy, say): each earlier paper whose
// row of the total table and record of the binary file differ, or that only one of them
// holds, is named; none goes without a word. A paper this run exports again is no loss.
TEST_F(ResultStore, EarlierPapersWhoseFilesDisagreeAreNamed) {
    CScoreResultData table, binary;
    Name(table, "/s/样卷A.dxf", "规则1");
    Name(binary, "/s/样卷A.dxf", "规则1");
    for (const char* p : {"/e/c.dxf", "/e/e.dxf", "/e/f.dxf"})
        AddPaper(table, p, {{"旧", 1, 1, {}}});
    AddPaper(binary, "/e/c.dxf", {{"旧", 1, 1, {}}});
    AddPaper(binary, "/e/e.dxf", {{"旧", 5, 5, {}}});
    AddPaper(binary, "/x/g.dxf", {{"旧", 1, 1, {}}});
    AddPaper(binary, "/e/a.dxf", {{"旧", 1, 1, {}}});
    ASSERT_TRUE(ScoreResultFileHelper().writeTotalResult(HrString(total().c_str()), &table));
    ASSERT_TRUE(ScoreResultFileHelper().saveBinaryResult(HrString(total().c_str()), &binary));
    ResultExport outcome;
    EXPECT_TRUE(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
    EXPECT_EQ(outcome.disagreeing, (std::vector<std::string>{"e.dxf", "f.dxf"}));
    EXPECT_EQ(outcome.binaryOnly, std::vector<std::string>{"g.dxf"});
    EXPECT_EQ(outcome.withoutItemsFile, dir + "out/r.vko");
    EXPECT_EQ(outcome.earlierWithoutItems, 0);
    EXPECT_EQ(binaryPapers(),
              (std::vector<std::string>{"/e/c.dxf 1.00 旧", "/e/e.dxf 1.00", "/e/f.dxf 1.00",
                                        "/e/a.dxf 1.00 i", "/e/b.dxf 2.00 i"}));
}

// Two detail tables naming one paper (a copy of its table under another name): the table of
// the paper's own name is written, whether it sorts first or not, and the copy is named and
// left as it was; so for a paper of another folder whose own table is "a(2)".
TEST_F(ResultStore, OfTwoTablesNamingOnePaperItsOwnIsWritten) {
    for (const char* prefix : {"0", "z"}) {
        SCOPED_TRACE(prefix);
        TearDown();
        SetUp();
        AddPaper(result, "/f/a.dxf", {{"j", 3, 3, {{"o", 3, 3, {{"d", 3, 3}}}}}});
        const std::string copyE = detail((prefix + std::string("甲")).c_str());
        const std::string copyF = detail((prefix + std::string("乙")).c_str());
        WriteFile(detail("a"), oldTable("/e/a.dxf"));
        WriteFile(detail("a(2)"), oldTable("/f/a.dxf"));
        WriteFile(copyE, oldTable("/e/a.dxf"));
        WriteFile(copyF, oldTable("/f/a.dxf"));
        script({"@ok"});
        ResultExport outcome;
        EXPECT_TRUE(
            ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome));
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_NE(ReadFile(detail("a")).find("i,1.00,2.00"), std::string::npos);
        EXPECT_NE(ReadFile(detail("a(2)")).find("j,3.00,3.00"), std::string::npos);
        EXPECT_EQ(ReadFile(copyE), oldTable("/e/a.dxf"));
        EXPECT_EQ(ReadFile(copyF), oldTable("/f/a.dxf"));
        EXPECT_EQ(outcome.alsoClaiming, (std::vector<std::string>{copyE, copyF}));
    }
}

// The messages name papers by file name, and by path where two papers of the export share a
// file name: kept, left out and dropped alike.
TEST_F(ResultStore, PapersSharingAFileNameAreNamedByPath) {
    AddPaper(result, "/f/a.dxf", {{"j", 3, 3, {{"o", 3, 3, {{"d", 3, 3}}}}}});
    existingTotal("/s/样卷A.dxf", "规则1", {"/g/a.dxf", "/e/b.dxf", "/h/c.dxf"});
    WriteFile(detail("a"), oldTable("/e/a.dxf"));
    WriteFile(detail("b"), oldTable("/e/b.dxf"));
    // Drop the deleted papers; keep /e/a.dxf's table; replace b's.
    script({"@yes", "@cancel", "@ok"});
    ResultExport outcome;
    EXPECT_TRUE(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome,
                                                    {"/g/a.dxf", "/h/c.dxf"}));
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    EXPECT_EQ(outcome.dropped, (std::vector<std::string>{"/g/a.dxf", "c.dxf"}));
    EXPECT_EQ(outcome.kept, std::vector<std::string>{"/e/a.dxf"});
    EXPECT_EQ(outcome.leftOut, std::vector<std::string>{"/e/a.dxf"});
    EXPECT_EQ(totalRows(), (std::vector<std::string>{"/e/b.dxf 2.00", "/f/a.dxf 3.00"}));
}

// The folder lock of another export: this one says it waits, goes on once the lock is free,
// or writes nothing when the user gives up.
TEST_F(ResultStore, AnExportBesideAHeldLockSaysItWaits) {
    const char* waiting = "Dialog \"HalvekTessarion - 等待导出\"";
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up" : "waited");
        TearDown();
        SetUp();
        transcript.clear();
        int held = ::open((dir + "out").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        QString told;
        QTimer::singleShot(300, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "folderWait" && w->isVisible()) {
                    for (QLabel* l : w->findChildren<QLabel*>())
                        told += l->text();
                    if (giveUp)
                        w->findChild<QPushButton*>("giveUpButton")->click();
                }
            if (!giveUp) {
                ::close(held);
                held = -1;
            }
        });
        ResultExport outcome;
        EXPECT_EQ(ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome),
                  !giveUp);
        EXPECT_EQ(questions(waiting), 1);
        EXPECT_TRUE(told.contains(QString::fromUtf8("正被另一个成绩导出使用")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromStdString(dir + "out/"))) << told.toStdString();
        EXPECT_EQ(outcome.declined, giveUp);
        EXPECT_EQ(std::filesystem::exists(total()), !giveUp);
        EXPECT_EQ(std::filesystem::exists(detail("a")), !giveUp);
        if (held >= 0)
            ::close(held);
    }
}

// No question is asked with the lock held: another export may write meanwhile. When it did,
// the user is told, the folder is read again and asked about as it is now, and the other
// export's papers are kept.
TEST_F(ResultStore, QuestionsAreAskedWithoutTheLockAndTheFolderReadAgainWhenItChanged) {
    for (const bool otherWrites : {false, true}) {
        SCOPED_TRACE(otherWrites ? "another export wrote meanwhile" : "nothing changed");
        TearDown();
        SetUp();
        existingTotal("/s/样卷B.dxf", "规则1", {"/e/c.dxf"}); // asks whether to clear it
        transcript.clear();
        int asked = 0, lockedWhileAsked = 0;
        DqModal::setAnswerSource([&] {
            const int fd = ::open((dir + "out").c_str(), O_RDONLY | O_DIRECTORY);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ++lockedWhileAsked;
            ::close(fd);
            if (++asked == 1 && otherWrites) {
                // As another host's export would: a table of this sample with paper d.
                CScoreResultData other;
                Name(other, "/s/样卷A.dxf", "规则1");
                AddPaper(other, "/e/d.dxf", {{"旧", 1, 1, {}}});
                ScoreResultFileHelper().writeTotalResult(HrString(total().c_str()), &other);
                ScoreResultFileHelper().saveBinaryResult(HrString(total().c_str()), &other);
                DqModal::answerFromScriptLine("@yes");
                DqModal::answerFromScriptLine("@ok"); // told the folder changed
                return true;
            }
            DqModal::answerFromScriptLine("@yes");
            return true;
        });
        const bool done = exportAll();
        DqModal::setAnswerSource(nullptr);
        EXPECT_TRUE(done);
        EXPECT_EQ(lockedWhileAsked, 0);
        EXPECT_EQ(questions(kNameQuestion), 1);
        EXPECT_EQ(questions("请按现在的内容重新回答"), otherWrites ? 1 : 0);
        EXPECT_EQ(asked, 1); // the table is of this sample now: nothing more to ask
        // The second time the table is of this sample: the other export's paper stays.
        const std::vector<std::string> merged{"/e/d.dxf", "/e/a.dxf", "/e/b.dxf"};
        const std::vector<std::string> replaced{"/e/a.dxf", "/e/b.dxf"};
        EXPECT_EQ(totalPapers(), otherWrites ? merged : replaced);
    }
}

TEST_F(ResultStore, NamingRules) {
    const struct {
        const char* path;
        const char* drawing;
        const char* binary;
        bool total;
    } cases[] = {
        {"/o/得分明细/a_b_得分明细.csv", "a_b.dxf", "/o/得分明细/a_b_得分明细.vko", false},
        {"/o/r.csv", "r.dxf", "/o/r.vko", true},
        {"/o.d/r", "r.dxf", "", true}, // a point of a folder is no extension
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(ScoreResultFileHelper::drawingNameOfDetailFile(HrString(c.path)).text(),
                     c.drawing);
        HrString binary = ScoreResultFileHelper::binaryPathOf(HrString(c.path));
        EXPECT_STREQ(binary.text() ? binary.text() : "", c.binary);
        EXPECT_EQ(IsTotalResultFile(HrString(c.path)), c.total);
    }
}

TEST_F(ResultStore, HandlerChainLinksInOrder) {
    ScoreResultFileHelper helper;
    ResultFileEntry totalEntry;
    ASSERT_TRUE(helper.makeExportTotalEntry(HrString(total().c_str()), &result, totalEntry));
    WriteFile(detail("b"), oldTable("/e/b.dxf"));
    ResultFileEntryArray entries;
    helper.makeExportDetailEntries(HrString(total().c_str()), &result, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]->mExists);
    EXPECT_TRUE(entries[1]->mExists);
    ScoreResultPath* head = ScoreResultExporter().buildHandlerChain(entries, &totalEntry, &result);
    std::vector<int> kinds;
    for (ScoreResultPath* h = head; h;) {
        kinds.push_back(h->kind());
        ScoreResultPath* next = h->next();
        delete h;
        h = next;
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(ScoreResultExporter().buildHandlerChain(entries, &totalEntry, nullptr), nullptr);
}

} // namespace

// An allocation refused while an export makes its set (here while the replacing question is
// shown) leaves its files in doubt: nothing is put in place, the earlier set stays whole, no
// staged file stays, and the outcome says the export ran short of memory.
TEST_F(ResultStore, ARefusalMetWhileTheSetIsMadePutsNothingInPlace) {
    ASSERT_TRUE(exportAll());
    const auto files = [this] {
        std::map<std::string, std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "out"))
            all[e.path().string()] = e.is_directory() ? "folder" : ReadFile(e.path().string());
        return all;
    };
    const auto before = files();
    result.childAt(1)->setScoreAndRescale(1);
    AddPaper(result, "/e/d.dxf", {{"i", 4, 3, {{"o", 4, 3, {{"d", 4, 3}}}}}});
    DqModal::setTranscript([](const QString&) { NoteAllocationRefused(); });
    script({"@ok"});
    ResultExport outcome;
    const bool done =
        ScoreResultExporter().exportResults(HrString(total().c_str()), &result, &outcome);
    DqModal::setTranscript(nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    EXPECT_TRUE(outcome.shortOfMemory);
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_EQ(files(), before);
    // Memory to spare again: the next export is whole.
    script({"@ok"});
    EXPECT_TRUE(exportAll());
    EXPECT_EQ(totalRows(),
              (std::vector<std::string>{"/e/a.dxf 1.00", "/e/b.dxf 1.00", "/e/d.dxf 3.00"}));
}
