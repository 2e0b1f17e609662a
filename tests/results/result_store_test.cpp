// Exporting a result set into a folder that may hold one already: the questions asked,
// the answers given as "@" lines, and what each file holds afterwards.
#include "tests/results/result_fixture.h"

#include "results/ScoreResultFile.h"
#include "results/ScoreResultFileHelper.h"
#include "results/ScoreResultPath.h"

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
    // An earlier run's total table.
    void existingTotal(const char* sample, const char* rule,
                       std::initializer_list<const char*> papers) {
        CScoreResultData old;
        Name(old, sample, rule);
        for (const char* p : papers)
            AddPaper(old, p, {{"i", 1, 1, {}}});
        ASSERT_TRUE(ScoreResultFileHelper().writeTotalResult(HrString(total().c_str()), &old));
    }
    std::vector<std::string> totalPapers() {
        CScoreResultData back;
        EXPECT_TRUE(ScoreResultFileHelper().readTotalResult(HrString(total().c_str()), &back));
        std::vector<std::string> paths;
        for (CScorePaperData* p : back.children())
            paths.push_back(p->path().text());
        return paths;
    }
    bool exportAll() {
        return ScoreResultFileHelper().exportResults(HrString(total().c_str()), &result);
    }
    CScoreResultData result;
};

TEST_F(ResultStore, ExportAnswersAndFiles) {
    using Paths = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(ResultStore&)> before; // the folder's state
        std::initializer_list<const char*> answers;
        Paths totalAfter;
        int nameQ, ruleQ, replaceQ;
        bool aWritten, bWritten; // detail tables of this run
    };
    const auto none = [](ResultStore&) {};
    const auto oldDetails = [](ResultStore& t) {
        WriteFile(t.detail("a"), "old a");
        WriteFile(t.detail("b"), "old b");
    };
    const Case cases[] = {
        {"empty folder: no question", none, {}, {"/e/a.dxf", "/e/b.dxf"}, 0, 0, 0, true, true},
        {"same sample, other papers: appended",
         [](ResultStore& t) { t.existingTotal("/s/样卷A.dxf", "规则1", {"/e/c.dxf"}); },
         {},
         {"/e/c.dxf", "/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         0,
         true,
         true},
        {"a paper in common: this run's papers only",
         [](ResultStore& t) {
             t.existingTotal("/s/样卷A.dxf", "规则1", {"/e/c.dxf", "/e/a.dxf"});
         },
         {},
         {"/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         0,
         true,
         true},
        {"other sample, Yes: the old table is replaced",
         [](ResultStore& t) { t.existingTotal("/s/样卷B.dxf", "规则1", {"/e/c.dxf"}); },
         {"@yes"},
         {"/e/a.dxf", "/e/b.dxf"},
         1,
         0,
         0,
         true,
         true},
        {"other sample, No: table and existing details untouched, new details written",
         [](ResultStore& t) {
             t.existingTotal("/s/样卷B.dxf", "规则1", {"/e/c.dxf"});
             WriteFile(t.detail("a"), "old a");
         },
         {"@no"},
         {"/e/c.dxf"},
         1,
         0,
         0,
         false,
         true},
        {"other rule, Yes: as if the rules agreed",
         [](ResultStore& t) { t.existingTotal("/s/样卷A.dxf", "规则2", {"/e/c.dxf"}); },
         {"@yes"},
         {"/e/c.dxf", "/e/a.dxf", "/e/b.dxf"},
         0,
         1,
         0,
         true,
         true},
        {"other rule, No",
         [](ResultStore& t) { t.existingTotal("/s/样卷A.dxf", "规则2", {"/e/c.dxf"}); },
         {"@no"},
         {"/e/c.dxf"},
         0,
         1,
         0,
         true,
         true},
        {"replace confirmed with the box checked: asked once",
         oldDetails,
         {"@ok"},
         {"/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         1,
         true,
         true},
        {"box unchecked: asked again",
         oldDetails,
         {"@set dontAskAgain 0", "@ok", "@ok"},
         {"/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         2,
         true,
         true},
        {"first declined, second confirmed",
         oldDetails,
         {"@cancel", "@ok"},
         {"/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         2,
         false,
         true},
        {"unrelated tables beside the total ask nothing",
         [](ResultStore& t) {
             WriteFile(t.dir + "out/a_r.csv", "x");
             WriteFile(t.dir + "out/b_x_得分明细.csv", "x");
         },
         {},
         {"/e/a.dxf", "/e/b.dxf"},
         0,
         0,
         0,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.before(*this);
        script(c.answers);
        transcript.clear();
        EXPECT_TRUE(exportAll());
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_EQ(totalPapers(), c.totalAfter);
        EXPECT_EQ(questions(kNameQuestion), c.nameQ);
        EXPECT_EQ(questions(kRuleQuestion), c.ruleQ);
        EXPECT_EQ(questions(kReplaceQuestion), c.replaceQ);
        EXPECT_EQ(ReadFile(detail("a")).find("[试卷名称]\r\n/e/a.dxf") != std::string::npos,
                  c.aWritten);
        EXPECT_EQ(ReadFile(detail("b")).find("[试卷名称]\r\n/e/b.dxf") != std::string::npos,
                  c.bWritten);
        EXPECT_TRUE(std::filesystem::exists(dir + "out/r.vko"));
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

TEST_F(ResultStore, RefusedWritesMakeTheExportFail) {
    struct Case {
        const char* what;
        std::string blocked; // a folder where a file should go
        std::initializer_list<const char*> answers;
    } cases[] = {
        {"a detail table, replacing confirmed", "out/得分明细/b_得分明细.csv", {"@ok"}},
        {"the total table", "out/r.csv", {}},
        {"the binary file", "out/r.vko", {}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::filesystem::create_directories(dir + c.blocked);
        script(c.answers);
        EXPECT_FALSE(exportAll()) << c.what;
        EXPECT_NE(ReadFile(detail("a")).find("/e/a.dxf"), std::string::npos) << c.what;
    }
    TearDown();
    SetUp();
    EXPECT_FALSE(
        ScoreResultFileHelper().exportResults(HrString((dir + "out/noext").c_str()), &result));
    CScoreResultData empty;
    EXPECT_FALSE(ScoreResultFileHelper().exportResults(HrString(total().c_str()), &empty));
    EXPECT_FALSE(ScoreResultFileHelper().exportResults(HrString(total().c_str()), nullptr));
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
    WriteFile(detail("b"), "old");
    ResultFileEntryArray entries;
    helper.makeExportDetailEntries(HrString(total().c_str()), &result, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]->mExists);
    EXPECT_TRUE(entries[1]->mExists);
    ScoreResultPath* head = helper.buildHandlerChain(entries, &totalEntry, &result);
    std::vector<int> kinds;
    for (ScoreResultPath* h = head; h;) {
        kinds.push_back(h->kind());
        ScoreResultPath* next = h->next();
        delete h;
        h = next;
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(helper.buildHandlerChain(entries, &totalEntry, nullptr), nullptr);
}

} // namespace
