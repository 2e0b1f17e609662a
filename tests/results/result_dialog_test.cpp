// The score result dialog driven by "@" lines: score limits, the confirmation, adding and
// removing entries, the export by extension, and the previews with their drawing cache.
#include "tests/results/result_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/CScoreResultDlg.h"
#include "dialogs/GsHelp.h"
#include "palette/VkCanEditReportCtrl.h"
#include "platform/db/DnDb.h"
#include "platform/gs/DnGs.h"
#include "results/BinaryResultReader.h"
#include "rules/DbHelp.h"

using namespace resulttest;

namespace {

// Root "s.dxf" (full 20) with papers a.dxf and b.dxf, each: 尺寸 (full 10, 6 reached, two
// objects) and 主观 (full 10, 3 reached, no objects).
void Build(CScoreResultData& root, const std::string& dir) {
    Name(root, (dir + "s.dxf").c_str(), "规则");
    for (const char* paper : {"a.dxf", "b.dxf"})
        AddPaper(root, (dir + paper).c_str(),
                 {{"尺寸",
                   10,
                   6,
                   {{"o1", 5, 4, {{"d1", 2, 2}, {"d2", 3, 2}}}, {"o2", 5, 2, {{"d3", 5, 2}}}}},
                  {"主观", 10, 3, {}}});
}

class ResultDialog : public ResultTest {
protected:
    void SetUp() override {
        ResultTest::SetUp();
        Build(source, dir);
        dialog.setResultData(&source);
    }
    int run(std::initializer_list<const char*> lines) {
        script(lines);
        return DqModal::exec(&dialog);
    }
    const CScoreResultData& copy() const { return *dialog.resultData(); }
    float score(int paper, int item = -1, int object = -1) const {
        const CScorePaperData* p = copy().childAt(paper);
        if (item < 0)
            return p->score();
        const CScoreBigitemData* i = p->childAt(item);
        return object < 0 ? i->score() : i->childAt(object)->score();
    }
    CScoreResultData source;
    CScoreResultDlg dialog;
};

TEST_F(ResultDialog, ScoresAreLimitedByTheParentsFullOrCurrentScore) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> select; // "@select" lines first
        const char* cell;                          // "@cell" line
        const char* refusal;                       // message shown, or null
        int paper, item, object;                   // node that changes
        float expected;                            // -1: unchanged
        int detail = -1;
    } cases[] = {
        {"paper up to the root's full score",
         {},
         "@cell scoreList a.dxf 1 20",
         nullptr,
         0,
         -1,
         -1,
         20},
        {"paper above it",
         {},
         "@cell scoreList a.dxf 1 20.01",
         "分数不能超出其父项的总分！",
         0,
         -1,
         -1,
         -1},
        {"item of a weak paper up to the paper's full score",
         {"@select resultTree s.dxf|a.dxf"},
         "@cell scoreList 主观 1 10",
         nullptr,
         0,
         1,
         -1,
         10},
        {"item above the paper's full score and its own: the lower is named",
         {"@select resultTree s.dxf|a.dxf"},
         "@cell scoreList 主观 1 20.5",
         "分数不能超出其自身的满分 10.00！",
         0,
         1,
         -1,
         -1},
        {"item above its own full score",
         {"@select resultTree s.dxf|a.dxf"},
         "@cell scoreList 主观 1 10.01",
         "分数不能超出其自身的满分 10.00！",
         0,
         1,
         -1,
         -1},
        {"object up to its own full score (after a second click)",
         {"@select resultTree s.dxf|b.dxf|尺寸", "@select resultTree s.dxf|b.dxf|尺寸"},
         "@cell scoreList o1 1 5",
         nullptr,
         1,
         0,
         0,
         5},
        {"object above its own full score, below its item's score",
         {"@select resultTree s.dxf|b.dxf|尺寸", "@select resultTree s.dxf|b.dxf|尺寸"},
         "@cell scoreList o1 1 5.01",
         "分数不能超出其自身的满分 5.00！",
         1,
         0,
         0,
         -1},
        {"detail up to its own full score",
         {"@select resultTree s.dxf|b.dxf|尺寸|o1", "@select resultTree s.dxf|b.dxf|尺寸|o1"},
         "@cell scoreList d2 1 3",
         nullptr,
         1,
         0,
         0,
         3,
         1},
        {"detail above its own full score, below its object's score",
         {"@select resultTree s.dxf|b.dxf|尺寸|o1", "@select resultTree s.dxf|b.dxf|尺寸|o1"},
         "@cell scoreList d2 1 3.01",
         "分数不能超出其自身的满分 3.00！",
         1,
         0,
         0,
         -1,
         1},
        {"detail above its object's score, below its own full score",
         {"@select resultTree s.dxf|b.dxf|尺寸|o2", "@select resultTree s.dxf|b.dxf|尺寸|o2"},
         "@cell scoreList d3 1 2.01",
         "分数不能超出其父项的总分！",
         1,
         0,
         1,
         -1,
         0},
        {"letters", {}, "@cell scoreList a.dxf 1 abc", "请重新输入有效分数！", 0, -1, -1, -1},
        {"negative", {}, "@cell scoreList b.dxf 1 -1", "请重新输入有效分数！", 1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        CScoreResultDlg fresh;
        fresh.setResultData(&source);
        transcript.clear();
        for (const char* line : c.select)
            script({line});
        script({c.cell, "@cancel", "@ok"}); // the dialog's answer, then the confirmation's
        DqModal::exec(&fresh);
        DqModal::clearAnswers();
        auto valueOf = [&c](const CScoreResultData& r) {
            const CScorePaperData* p = r.childAt(c.paper);
            if (c.item < 0)
                return p->score();
            const CScoreBigitemData* i = p->childAt(c.item);
            if (c.object < 0)
                return i->score();
            const CScoreObjectData* o = i->childAt(c.object);
            return c.detail < 0 ? o->score() : o->childAt(c.detail)->score();
        };
        const float expected = c.expected < 0 ? valueOf(source) : c.expected;
        EXPECT_NEAR(valueOf(*fresh.resultData()), expected, 1e-4) << c.what;
        EXPECT_EQ(c.refusal != nullptr, c.refusal && saw(QString::fromUtf8(c.refusal))) << c.what;
        EXPECT_EQ(c.refusal == nullptr, saw(QString::fromUtf8("HalvekTessarion-提示"))) << c.what;
    }
    // The source tree never changes.
    EXPECT_FLOAT_EQ(source.childAt(0)->score(), 9);
    EXPECT_FLOAT_EQ(source.childAt(0)->childAt(1)->score(), 3);
}

TEST_F(ResultDialog, TheConfirmationCanBeTurnedOffForTheDialog) {
    // Left checked: the second change is not asked about.
    run({"@cell scoreList a.dxf 1 10", "@cell scoreList b.dxf 1 11", "@cancel", "@ok"});
    EXPECT_EQ(questions("HalvekTessarion-提示"), 1);
    EXPECT_FLOAT_EQ(score(0), 10);
    EXPECT_FLOAT_EQ(score(1), 11);

    CScoreResultDlg unchecked;
    unchecked.setResultData(&source);
    transcript.clear();
    script({"@cell scoreList a.dxf 1 12", "@cell scoreList b.dxf 1 13", "@cancel",
            "@set dontAskAgain 0", "@ok", "@cancel"});
    DqModal::exec(&unchecked);
    EXPECT_EQ(questions("HalvekTessarion-提示"), 2);
    EXPECT_FLOAT_EQ(unchecked.resultData()->childAt(0)->score(), 12);
    EXPECT_FLOAT_EQ(unchecked.resultData()->childAt(1)->score(), 9); // declined: put back
}

TEST_F(ResultDialog, ChangesRebalanceTheirSiblingsAndParents) {
    // An item: the paper becomes the sum of its items; the item's objects follow it.
    run({"@select resultTree s.dxf|a.dxf", "@cell scoreList 尺寸 1 8", "@cancel", "@ok"});
    EXPECT_FLOAT_EQ(score(0), 11);
    EXPECT_NEAR(score(0, 0, 0) + score(0, 0, 1), 8, 1e-4);
    // An object of an item whose score is 0 gets no achieved score.
    CScoreResultData zero;
    Build(zero, dir);
    zero.childAt(0)->childAt(0)->setScore(0);
    CScoreResultDlg d;
    d.setResultData(&zero);
    script({"@select resultTree s.dxf|a.dxf|尺寸", "@select resultTree s.dxf|a.dxf|尺寸",
            "@cell scoreList o2 1 0", "@cancel", "@ok"});
    DqModal::exec(&d);
    EXPECT_FLOAT_EQ(d.resultData()->childAt(0)->childAt(0)->childAt(1)->achievedScore(), 0);
}

// A change at any level is shared out below it with each part up to its own full score, the
// rest going to siblings with room; what siblings cannot make up changes the parents. Every
// level stays the sum of its parts, and achieved scores follow (the item factor is 1 here).
TEST_F(ResultDialog, ChangesKeepEveryPartWithinItsOwnFullScore) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        int paper;
        float paperScore, item;          // the paper, its item 尺寸
        float o1, o2, d1, d2, d3, other; // 尺寸's objects and details, the item 主观
    } cases[] = {
        {"item raised: the full object's share goes to its sibling",
         {"@select resultTree s.dxf|a.dxf", "@cell scoreList 尺寸 1 9"},
         0,
         12,
         9,
         5,
         4,
         2,
         3,
         4,
         3},
        {"item raised to full: every part full",
         {"@select resultTree s.dxf|a.dxf", "@cell scoreList 尺寸 1 10"},
         0,
         13,
         10,
         5,
         5,
         2,
         3,
         5,
         3},
        {"item lowered: in proportion",
         {"@select resultTree s.dxf|a.dxf", "@cell scoreList 尺寸 1 3"},
         0,
         6,
         3,
         2,
         1,
         1,
         1,
         1,
         3},
        {"object lowered beside a sibling that cannot take more: the item loses the rest",
         {"@select resultTree s.dxf|b.dxf|尺寸", "@select resultTree s.dxf|b.dxf|尺寸",
          "@cell scoreList o2 1 0"},
         1,
         8,
         5,
         5,
         0,
         2,
         3,
         0,
         3},
        {"object raised: its sibling gives way",
         {"@select resultTree s.dxf|b.dxf|尺寸", "@select resultTree s.dxf|b.dxf|尺寸",
          "@cell scoreList o2 1 3"},
         1,
         9,
         6,
         3,
         3,
         1.5f,
         1.5f,
         3,
         3},
        {"detail lowered beside a full sibling: object, item and paper lose the rest",
         {"@select resultTree s.dxf|b.dxf|尺寸|o1", "@select resultTree s.dxf|b.dxf|尺寸|o1",
          "@cell scoreList d1 1 0"},
         1,
         8,
         5,
         3,
         2,
         0,
         3,
         2,
         3},
        {"paper lowered at the root: its items, objects and details follow",
         {"@cell scoreList a.dxf 1 4.5"},
         0,
         4.5f,
         3,
         2,
         1,
         1,
         1,
         1,
         1.5f},
        {"paper raised to full at the root: every part full",
         {"@cell scoreList a.dxf 1 20"},
         0,
         20,
         10,
         5,
         5,
         2,
         3,
         5,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreResultDlg changing;
        changing.setResultData(&source);
        for (const char* line : c.lines)
            script({line});
        script({"@cancel", "@ok"});
        DqModal::exec(&changing);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        DqModal::clearAnswers();
        const CScorePaperData* paper = changing.resultData()->childAt(c.paper);
        const CScoreBigitemData* item = paper->childAt(0);
        const CScoreObjectData* o1 = item->childAt(0);
        const CScoreObjectData* o2 = item->childAt(1);
        const float got[] = {paper->score(),
                             item->score(),
                             o1->score(),
                             o2->score(),
                             o1->childAt(0)->score(),
                             o1->childAt(1)->score(),
                             o2->childAt(0)->score(),
                             paper->childAt(1)->score()};
        const float want[] = {c.paperScore, c.item, c.o1, c.o2, c.d1, c.d2, c.d3, c.other};
        for (std::size_t i = 0; i < std::size(want); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4) << i;
        for (const CScoreObjectData* o : {o1, o2}) {
            EXPECT_NEAR(o->achievedScore(), o->score(), 1e-4);
            for (const CScoreDetailData* d : o->children())
                EXPECT_NEAR(d->achievedScore(), d->score(), 1e-4);
        }
    }
}

// A paper never passes its full score: an item added by hand takes at most what remains,
// and then the other items have that much less room.
TEST_F(ResultDialog, AddedItemsTakeNoMoreThanThePaperHasLeft) {
    // a.dxf: 9 of 20.
    run({"@menu resultTree s.dxf|a.dxf 添加", "@menu resultTree s.dxf|a.dxf 添加", "@cancel",
         "@set nameEdit 多", "@set valueEdit 11.01", "@ok", "@ok",   // refused, and told so
         "@set nameEdit 附加", "@set valueEdit 11", "@ok", "@yes"}); // the last: leave
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    EXPECT_EQ(questions("分数不能超出其父项的总分！"), 1);
    ASSERT_EQ(copy().childAt(0)->childCount(), 3);
    EXPECT_EQ(copy().childAt(0)->childAt(2)->name(), HrString("附加"));
    EXPECT_FLOAT_EQ(score(0), 20);
    // 主观 (3 of 10) has no room left beside 尺寸 (6) and 附加 (11).
    transcript.clear();
    run({"@select resultTree s.dxf|a.dxf", "@cell scoreList 主观 1 3.01",
         "@cell scoreList 附加 1 10", "@cancel", "@ok", "@ok", "@yes"});
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    EXPECT_EQ(questions("分数不能超出其父项的总分！"), 1);
    EXPECT_FLOAT_EQ(score(0, 1), 3);
    EXPECT_FLOAT_EQ(score(0, 2), 10);
    EXPECT_FLOAT_EQ(score(0), 19);
}

TEST_F(ResultDialog, AddingAndRemovingKeepThePaperTheSumOfItsItems) {
    run({"@menu resultTree s.dxf|a.dxf 添加", "@menu resultTree s.dxf|b.dxf|尺寸|o1 删除",
         "@menu resultTree s.dxf|b.dxf|主观 删除", "@cancel", // the dialog
         "@set nameEdit 附加", "@set valueEdit 2.5", "@ok"}); // the entry dialog
    ASSERT_EQ(copy().childAt(0)->childCount(), 3);
    const CScoreBigitemData* added = copy().childAt(0)->childAt(2);
    EXPECT_EQ(added->name(), HrString("附加"));
    EXPECT_FLOAT_EQ(added->score(), 2.5f);
    EXPECT_FLOAT_EQ(added->fullScore(), 0);
    EXPECT_FLOAT_EQ(score(0), 9 + 2.5f);
    // b: o1 gone, its item keeps o2's score; 主观 gone.
    ASSERT_EQ(copy().childAt(1)->childCount(), 1);
    EXPECT_EQ(copy().childAt(1)->childAt(0)->childCount(), 1);
    const float o2 = source.childAt(1)->childAt(0)->childAt(1)->score();
    EXPECT_NEAR(score(1, 0), o2, 1e-4);
    EXPECT_NEAR(score(1), o2, 1e-4);
    auto* tree = dialog.findChild<QTreeWidget*>("resultTree");
    QTreeWidgetItem* paperA = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(paperA->childCount(), 3);
    EXPECT_EQ(paperA->child(2)->text(0), QString::fromUtf8("附加"));

    // A paper removed is gone from the tree and the export; the other keeps its scores.
    run({"@menu resultTree s.dxf|a.dxf 删除", "@cancel"});
    ASSERT_EQ(copy().childCount(), 1);
    EXPECT_EQ(copy().childAt(0)->name(), HrString("b.dxf"));
    EXPECT_NEAR(score(0), o2, 1e-4);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(source.childCount(), 2);
}

// Deleting an object takes from its item what the object brought, no more: an item scored
// as a whole (its objects carry no weight) keeps its score; the paper stays the sum.
TEST_F(ResultDialog, DeletingAnObjectTakesAwayOnlyWhatItBrought) {
    const struct {
        const char* what;
        ItemSpec item;
        float itemAfter;
        float fullAfter; // the item's full score loses the object's share
    } cases[] = {
        {"the only object, holding the item's points", {"甲", 5, 5, {{"o", 5, 5, {}}}}, 0, 0},
        {"one of two weighted objects", {"甲", 10, 6, {{"o", 5, 4, {}}, {"p", 5, 2, {}}}}, 2, 5},
        {"one of two, scaled to the item",
         {"甲", 20, 12, {{"o", 5, 4, {}}, {"p", 5, 2, {}}}},
         4,
         10},
        {"an object without weight", {"甲", 10, 10, {{"o", 0, 0, {}}}}, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreResultData root;
        Name(root, (dir + "s.dxf").c_str(), "规则");
        AddPaper(root, (dir + "c.dxf").c_str(), {c.item, {"乙", 3, 3, {}}});
        CScoreResultDlg deleting;
        deleting.setResultData(&root);
        script({"@menu resultTree s.dxf|c.dxf|甲|o 删除", "@cancel", "@yes"});
        DqModal::exec(&deleting);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        const CScorePaperData* paper = deleting.resultData()->childAt(0);
        EXPECT_NEAR(paper->childAt(0)->score(), c.itemAfter, 1e-4);
        EXPECT_NEAR(paper->childAt(0)->fullScore(), c.fullAfter, 1e-4);
        EXPECT_NEAR(paper->score(), c.itemAfter + 3, 1e-4);
        // What is left scores no more than its full score as graded.
        for (const CScoreObjectData* o : paper->childAt(0)->children())
            EXPECT_NEAR(o->scoreCap(),
                        o->fullScore() * c.item.full / (c.item.objects.size() * 5.0f), 1e-4);
    }
}

// An item whose objects were all deleted is still a graded item: capped at its full score
// (0 once its last object went), and counted so in its paper's limit. An item added by hand,
// of full score 0 too, takes what the paper leaves.
TEST_F(ResultDialog, AnItemEmptiedByDeletionStaysCappedAtItsFullScore) {
    const struct {
        const char* what;
        std::initializer_list<const char*> lines; // after the deletion
        const char* refusal;                      // or null
        float paper;                              // its score afterwards
        std::initializer_list<const char*> answers = {};
    } cases[] = {
        {"the emptied item typed",
         {"@select resultTree s.dxf|c.dxf", "@cell scoreList 小孔 1 12"},
         "分数不能超出其自身的满分 0.00！",
         8},
        {"the paper typed above what its items hold",
         {"@select resultTree s.dxf", "@cell scoreList c.dxf 1 12"},
         "分数不能超出其各评分项所能得到的总分 10.00！",
         8},
        {"the paper raised to what they hold",
         {"@select resultTree s.dxf", "@cell scoreList c.dxf 1 10"},
         nullptr,
         10},
        {"an item added by hand",
         {"@menu resultTree s.dxf|c.dxf 添加", "@select resultTree s.dxf|c.dxf",
          "@cell scoreList 附加 1 12"},
         nullptr,
         20,
         {"@set nameEdit 附加", "@set valueEdit 1", "@ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 38 of 40: 大孔 8 of 10, 小孔 30 of 30, each of one object.
        CScoreResultData root;
        Name(root, (dir + "s.dxf").c_str(), "规则");
        AddPaper(root, (dir + "c.dxf").c_str(),
                 {{"大孔", 10, 8, {{"o", 10, 8, {}}}}, {"小孔", 30, 30, {{"p", 30, 30, {}}}}});
        CScoreResultDlg emptied;
        emptied.setResultData(&root);
        transcript.clear();
        script({"@menu resultTree s.dxf|c.dxf|小孔|p 删除"});
        for (const char* line : c.lines)
            script({line});
        script({"@cancel"});
        script(c.answers);
        script({"@ok", "@yes"});
        DqModal::exec(&emptied);
        DqModal::clearAnswers();
        const CScorePaperData* paper = emptied.resultData()->childAt(0);
        EXPECT_EQ(c.refusal != nullptr, c.refusal && saw(QString::fromUtf8(c.refusal)))
            << transcript.join("\n").toStdString();
        EXPECT_FLOAT_EQ(paper->childAt(1)->score(), 0);
        EXPECT_FLOAT_EQ(paper->childAt(1)->fullScore(), 0);
        EXPECT_NEAR(paper->score(), c.paper, 1e-4);
    }
}

// A score refused on a paper the run could not grade puts back what the paper shows, not a
// number; a paper typed above what its items can hold is refused naming that sum.
TEST_F(ResultDialog, RefusedPaperScoresNameTheirLimitAndPutBackWhatWasShown) {
    const struct {
        const char* what;
        std::initializer_list<const char*> lines; // after "@cell", before the closing line
        const char* cell;
        const char* refusal;
        int row;                                         // of the paper in the list
        const char* shown;                               // its cell afterwards
        std::initializer_list<const char*> answers = {}; // to what the lines open
    } cases[] = {
        {"not graded, above its full score",
         {},
         "@cell scoreList n.dxf 1 40.5",
         "分数不能超出其父项的总分！",
         1,
         "未评分"},
        {"not graded, no number",
         {},
         "@cell scoreList n.dxf 1 abc",
         "请重新输入有效分数！",
         1,
         "未评分"},
        {"items that hold less than the full score",
         {},
         "@cell scoreList g.dxf 1 12.01",
         "分数不能超出其各评分项所能得到的总分 12.00！",
         0,
         "9.00"},
        {"an item deleted: what the others hold",
         {"@menu resultTree s.dxf|g.dxf|尺寸 删除"},
         "@cell scoreList g.dxf 1 7.5",
         "分数不能超出其各评分项所能得到的总分 7.00！",
         0,
         "7.00"},
        {"not graded, an item added by hand: what that item has",
         {"@menu resultTree s.dxf|n.dxf 添加"},
         "@cell scoreList n.dxf 1 29.18",
         "分数不能超出其各评分项所能得到的总分 0.43！",
         1,
         "0.43",
         {"@set nameEdit 附加", "@set valueEdit 0.43", "@ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreResultData root;
        Name(root, (dir + "s.dxf").c_str(), "规则");
        AddPaper(root, (dir + "g.dxf").c_str(),
                 {{"尺寸", 5, 2, {{"o", 5, 2, {}}}}, {"主观", 7, 7, {{"p", 7, 7, {}}}}})
            ->setFullScore(20);
        AddPaper(root, (dir + "n.dxf").c_str(), {})->setScore(std::nanf(""));
        root.childAt(1)->setFullScore(40);
        CScoreResultDlg refusing;
        refusing.setResultData(&root);
        transcript.clear();
        for (const char* line : c.lines)
            script({line});
        script({"@select resultTree s.dxf", c.cell, "@cancel"});
        script(c.answers);
        script({"@ok", "@yes"});
        DqModal::exec(&refusing);
        DqModal::clearAnswers();
        EXPECT_TRUE(saw(QString::fromUtf8(c.refusal))) << transcript.join("\n").toStdString();
        auto* list = refusing.findChild<CVkCanEditReportCtrl*>("scoreList");
        EXPECT_EQ(list->getItemText(c.row, 1), QString::fromUtf8(c.shown));
    }
}

TEST_F(ResultDialog, ExportGoesByTheChosenExtension) {
    namespace fs = std::filesystem;
    const char* done = "导出成绩成功！";
    const char* refused = "只能导出为表格文件(*.csv)或表格文件(*.xlsx)！";
    struct Case {
        const char* file;
        std::vector<const char*> written; // relative to dir
        const char* shown;
        const char* filter = nullptr; // the file dialog's selected filter
    } cases[] = {
        {"r1.CSV",
         {"r1/r1.CSV", "r1/r1.vko", "r1/得分明细/a_得分明细.csv", "r1/得分明细/b_得分明细.csv"},
         done},
        {"r2.xlsx", {"r2.xlsx"}, done},
        {"r3.XLSX", {"r3.XLSX"}, done},
        {"r4.txt", {}, refused},
        {"r5.xls", {}, refused},
        {"r6", {"r6/r6.csv", "r6/r6.vko", "r6/得分明细/a_得分明细.csv"}, done},
        {"新/深/r7.csv", {"新/深/r7/r7.csv", "新/深/r7/得分明细/b_得分明细.csv"}, done},
        {"新2/r8.xlsx", {"新2/r8.xlsx"}, done},
        {"r9", {"r9.xlsx"}, done, "表格文件(*.xlsx)"},
        {"r10", {"r10/r10.csv", "r10/r10.vko"}, done, "表格文件(*.csv)"},
    };
    for (const Case& c : cases) {
        transcript.clear();
        const std::string target = dir + c.file;
        script({"@click exportButton", "@cancel"});
        if (c.filter)
            script({(std::string("@set filter ") + c.filter).c_str()});
        script({("@" + target).c_str()});
        DqModal::exec(&dialog);
        DqModal::clearAnswers();
        for (const char* f : c.written)
            EXPECT_TRUE(fs::exists(dir + f)) << c.file << ": " << f;
        EXPECT_TRUE(saw(QString::fromUtf8(c.shown))) << c.file;
    }
    for (const char* f : {"r4.txt", "r4", "r5.xls", "r5", "r9", "r9.csv", "r10.xlsx"})
        EXPECT_FALSE(fs::exists(dir + f)) << f;
    // The tree is whole after an export: a node can still be selected and changed.
    run({"@cell scoreList a.dxf 1 1", "@cancel", "@ok"});
    EXPECT_FLOAT_EQ(score(0), 1);

    // A workbook that cannot replace what is there is reported by its name.
    fs::create_directories(dir + "busy.xlsx/inside");
    transcript.clear();
    script({"@click exportButton", "@cancel", ("@" + dir + "busy.xlsx").c_str()});
    DqModal::exec(&dialog);
    EXPECT_TRUE(
        saw(QString::fromUtf8("写文件失败！\n") + QString::fromStdString(dir) + "busy.xlsx"));
    EXPECT_TRUE(fs::is_directory(dir + "busy.xlsx/inside"));
    // A folder of the path that cannot be made is named.
    WriteFile(dir + "占", "a file where a folder should be");
    transcript.clear();
    script({"@click exportButton", "@cancel", ("@" + dir + "占/下/r9.csv").c_str(), "@ok"});
    DqModal::exec(&dialog);
    EXPECT_TRUE(saw(QString::fromStdString("创建目录[" + dir + "占]失败！")));
    // The file dialog opens on the proposed file, in a folder made for it.
    const std::string proposed = std::string(getenv("XDG_DATA_HOME")) + "/Orvelle/成绩输出/";
    EXPECT_TRUE(saw(QString::fromStdString("in \"" + proposed + "s_成绩总表.csv\"")));
    EXPECT_TRUE(fs::is_directory(proposed));
}

// Corrections live until they are exported: leaving before asks, "No" stays.
TEST_F(ResultDialog, LeavingWithUnexportedCorrectionsAsks) {
    const char* question = "修改的成绩尚未导出，退出将丢失这些修改，是否退出？";
    EXPECT_EQ(run({"@cancel"}), int(QDialog::Rejected));
    EXPECT_EQ(questions(question), 0);
    transcript.clear();
    EXPECT_EQ(run({"@cell scoreList a.dxf 1 10", "@cancel", "@ok", "@no", "@cancel", "@yes"}),
              int(QDialog::Rejected));
    EXPECT_EQ(questions(question), 2);
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    // Enter asks too; an export in between leaves nothing to lose.
    CScoreResultDlg again;
    again.setResultData(&source);
    transcript.clear();
    script({"@menu resultTree s.dxf|b.dxf|主观 删除", "@click exportButton", "@ok",
            ("@" + dir + "kept.csv").c_str(), "@ok"});
    EXPECT_EQ(DqModal::exec(&again), int(QDialog::Accepted));
    EXPECT_EQ(questions(question), 0);
    EXPECT_TRUE(saw(QString::fromUtf8("导出成绩成功！")));
    CScoreResultDlg enter;
    enter.setResultData(&source);
    transcript.clear();
    script({"@cell scoreList a.dxf 1 10", "@ok", "@ok", "@yes"});
    EXPECT_EQ(DqModal::exec(&enter), int(QDialog::Accepted));
    EXPECT_EQ(questions(question), 1);
}

// Exporting over a set that holds the papers' tables: a declined replacement is no success,
// and a correction counts as exported only when its paper's table was written.
// An earlier set whose binary file was deleted, or disagrees with its total table: the earlier
// paper that stays keeps its row, not its items, and the export says so, naming the file (and
// the paper whose records disagree) instead of merging silently. A second table naming a
// paper that is written is named, and left as it was.
TEST_F(ResultDialog, ADeletedOrDisagreeingEarlierBinaryFileIsNamedInTheExportsMessage) {
    const char* done = "导出成绩成功！";
    const struct {
        const char* what;
        const char* told; // %1: the binary file, %2: the copy of a table
    } cases[] = {
        {"kept", nullptr},
        {"deleted", "先前导出的成绩文件[%1]已不存在：先前导出的 1 份试卷"},
        {"disagreeing",
         "先前导出的总表与成绩文件[%1]中以下试卷的成绩不一致（或成绩文件中没有它们）："
         "按总表保留了它们的得分，它们的评分项已无法读出，在新的成绩文件中没有评分项："
         "\n[a.dxf]"},
        {"only in the binary file",
         "以下试卷只在先前导出的成绩文件[%1]中，先前导出的总表中没有它们，新的成绩中也没有它们："
         "\n[z.dxf]"},
        {"a copy of b's table",
         "以下得分明细也记着本次导出的试卷，未被改写（试卷的成绩已写入以其名称命名的得分明细）："
         "\n[%2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir + c.what + "/t.csv";
        const std::string vko = target.substr(0, target.size() - 5) + "t/t.vko";
        const std::string tables = target.substr(0, target.size() - 5) + "t/得分明细/";
        const std::string copy = tables + "0副本_得分明细.csv";
        CScoreResultDlg first;
        first.setResultData(&source);
        script({"@click exportButton", "@cancel", ("@" + target).c_str(), "@ok"});
        DqModal::exec(&first);
        ASSERT_TRUE(std::filesystem::exists(vko));
        if (c.what == std::string("deleted")) {
            std::filesystem::remove(vko);
        } else if (c.what == std::string("disagreeing")) {
            CScoreResultData older;
            ASSERT_TRUE(ReadBinaryResult(HrString(vko.c_str()), &older));
            older.childAt(0)->setScore(older.childAt(0)->score() + 1);
            ASSERT_TRUE(older.saveBinary(HrString(vko.c_str())));
        } else if (c.what == std::string("only in the binary file")) {
            CScoreResultData older;
            ASSERT_TRUE(ReadBinaryResult(HrString(vko.c_str()), &older));
            AddPaper(older, "/x/z.dxf", {{"旧", 1, 1, {}}});
            ASSERT_TRUE(older.saveBinary(HrString(vko.c_str())));
        } else if (c.what == std::string("a copy of b's table")) {
            std::filesystem::copy_file(tables + "b_得分明细.csv", copy);
        }
        // Only b exported again: a stays from the earlier set (No to dropping it).
        CScoreResultDlg again;
        again.setResultData(&source);
        transcript.clear();
        script({"@menu resultTree s.dxf|a.dxf 删除", "@click exportButton", "@cancel",
                ("@" + target).c_str(), "@no", "@ok", "@ok"});
        DqModal::exec(&again);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        DqModal::clearAnswers();
        if (c.told) {
            EXPECT_TRUE(saw(QString::fromUtf8(c.told)
                                .replace("%1", QString::fromStdString(vko))
                                .replace("%2", QString::fromStdString(copy))))
                << transcript.join("\n").toStdString();
        }
        EXPECT_EQ(saw(QString::fromUtf8(done)), !c.told);
        EXPECT_TRUE(std::filesystem::exists(vko));
    }
}

// The teacher's export into a set whose binary file cannot be replaced (made immutable):
// "写文件失败！" names it and no file of the set changes; once it can be replaced, the next
// export succeeds and finds every earlier paper whole.
TEST_F(ResultDialog, AnExportThatCannotWriteTheWholeSetChangesNone) {
    const std::string target = dir + "set/t.csv";
    const std::string table = dir + "set/t/t.csv", vko = dir + "set/t/t.vko";
    CScoreResultDlg first;
    first.setResultData(&source);
    script({"@click exportButton", "@cancel", ("@" + target).c_str(), "@ok"});
    DqModal::exec(&first);
    const std::string tableBefore = ReadFile(table), vkoBefore = ReadFile(vko);
    {
        Immutable frozen(vko);
        if (!frozen.set())
            GTEST_SKIP() << "the immutable flag cannot be set here";
        CScoreResultDlg correcting;
        correcting.setResultData(&source);
        transcript.clear();
        script({"@cell scoreList a.dxf 1 5", "@click exportButton", "@cancel", "@ok",
                ("@" + target).c_str(), "@ok", "@ok", "@yes"});
        DqModal::exec(&correcting);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        DqModal::clearAnswers();
        EXPECT_TRUE(saw(QString::fromUtf8("写文件失败！\n") + QString::fromStdString(vko)))
            << transcript.join("\n").toStdString();
        EXPECT_EQ(ReadFile(table), tableBefore);
        EXPECT_EQ(ReadFile(vko), vkoBefore);
    }
    CScoreResultDlg again;
    again.setResultData(&source);
    transcript.clear();
    script({"@menu resultTree s.dxf|a.dxf 删除", "@click exportButton", "@cancel",
            ("@" + target).c_str(), "@no", "@ok", "@ok"});
    DqModal::exec(&again);
    EXPECT_EQ(DqModal::pendingAnswers(), 0);
    DqModal::clearAnswers();
    EXPECT_TRUE(saw(QString::fromUtf8("导出成绩成功！"))) << transcript.join("\n").toStdString();
}

TEST_F(ResultDialog, DeclinedReplacementsClaimNoSuccessAndKeepCorrections) {
    const char* leaving = "修改的成绩尚未导出，退出将丢失这些修改，是否退出？";
    const char* done = "导出成绩成功！";
    const char* keptA = "本次的成绩未写入：\n[a.dxf]";
    struct Case {
        const char* what;
        const char* edit;                 // a correction before the export, or null
        std::vector<const char*> answers; // to "该试卷成绩已经存在…", a first
        bool damaged;                     // the earlier .vko cut in half
        const char* shown;
        bool asksOnLeaving;
    } cases[] = {
        {"a corrected, replacing a declined",
         "@cell scoreList a.dxf 1 10",
         {"@cancel", "@ok"},
         false,
         keptA,
         true},
        {"a corrected, both replaced", "@cell scoreList a.dxf 1 10", {"@ok"}, false, done, false},
        {"b corrected and written, a declined",
         "@cell scoreList b.dxf 1 10",
         {"@cancel", "@ok"},
         false,
         keptA,
         false},
        {"both declined",
         "@cell scoreList a.dxf 1 10",
         {"@cancel", "@cancel"},
         false,
         "[b.dxf]",
         true},
        {"declined with the earlier binary file damaged",
         "@cell scoreList a.dxf 1 10",
         {"@cancel", "@ok"},
         true,
         "先前导出的成绩文件已损坏",
         true},
        {"a removed item, replacing a declined",
         "@menu resultTree s.dxf|a.dxf|主观 删除",
         {"@cancel", "@ok"},
         false,
         keptA,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir + "c" + std::to_string(n++) + "/t.csv";
        CScoreResultDlg first;
        first.setResultData(&source);
        script({"@click exportButton", "@cancel", ("@" + target).c_str(), "@ok"});
        DqModal::exec(&first);
        const std::string vko = target.substr(0, target.size() - 5) + "t/t.vko";
        ASSERT_TRUE(std::filesystem::exists(vko));
        if (c.damaged) {
            const std::string whole = ReadFile(vko);
            WriteFile(vko, whole.substr(0, whole.size() / 2));
        }
        CScoreResultDlg again;
        again.setResultData(&source);
        transcript.clear();
        script({c.edit, "@click exportButton", "@cancel"});
        if (std::string(c.edit).rfind("@cell", 0) == 0)
            script({"@ok"}); // the change's confirmation
        script({("@" + target).c_str()});
        for (const char* a : c.answers)
            script({a});
        script({"@ok"}); // the export's message
        if (c.asksOnLeaving)
            script({"@yes"});
        DqModal::exec(&again);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        DqModal::clearAnswers();
        EXPECT_TRUE(saw(QString::fromUtf8(c.shown))) << transcript.join("\n").toStdString();
        EXPECT_EQ(saw(QString::fromUtf8(done)), c.shown == done);
        EXPECT_EQ(questions(leaving), c.asksOnLeaving ? 1 : 0);
    }
}

TEST_F(ResultDialog, EnterEndsWithOkAndTheLayoutFillsTheFrame) {
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    CScoreResultDlg laid;
    laid.setResultData(&source);
    laid.show();
    laid.placeControls(1280, 800);
    EXPECT_EQ(laid.size(), QSize(1280, 800));
    const QSize label = laid.findChild<QLabel*>("sampleLabel")->size();
    const int h = label.height(), b = laid.findChild<QWidget*>("IDCANCEL")->height();
    const int y0 = 30 + 2 * h, blockH = (800 - 2 * h - b - 80) / 2, blockW = 640 - 20;
    EXPECT_EQ(laid.findChild<QWidget*>("treeGroup")->geometry(), QRect(10, y0, blockW, blockH));
    EXPECT_EQ(laid.findChild<QWidget*>("resultTree")->geometry(),
              QRect(20, y0 + 20, blockW - 20, blockH - 30));
    EXPECT_EQ(laid.findChild<QWidget*>("listGroup")->geometry(), QRect(645, y0, blockW, blockH));
    EXPECT_EQ(laid.findChild<QWidget*>("examGroup")->geometry(),
              QRect(645, y0 + blockH + 10, blockW, blockH));
    const QSize button = laid.findChild<QWidget*>("IDCANCEL")->size();
    EXPECT_EQ(laid.findChild<QWidget*>("IDCANCEL")->pos(),
              QPoint(1280 - button.width() - 20, 800 - button.height() - 40));
    laid.hide();
}

// --- previews --------------------------------------------------------------------------------

std::string ViewData(const char* name) {
    return std::string(ORV_VIEW_TEST_DATA) + "/" + name;
}

DnDbHandle HandleOnLayer(const std::string& path, const char* layer) {
    DbHelp drawing;
    if (!drawing.readDrawing(HrString(path.c_str())))
        return DnDbHandle();
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (const DnDbObjectId& id : ids) {
        DnDbEntity* e = nullptr;
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        const bool hit = e->layer() == layer;
        const DnDbHandle h = e->handle();
        e->close();
        if (hit)
            return h;
    }
    return DnDbHandle();
}

int RedPixels(const CMatchViewCtrl& view, QRect* where) {
    QImage image;
    if (!view.viewSlot() || !view.viewSlot()->device())
        return 0;
    view.viewSlot()->device()->render(image);
    int n = 0;
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == QColor(255, 0, 0)) {
                ++n;
                bounds |= QRect(x, y, 1, 1);
            }
    *where = bounds;
    return n;
}

class ResultPreviews : public ResultTest {
protected:
    // Papers p00.. as copies of the exam drawing, each with one item of one object: the
    // hole, matched, and the slot, not matched.
    void Make(CScoreResultData& root, int papers) {
        Name(root, ViewData("view_sample.dxf").c_str(), "规则");
        const DnDbHandle sampleHole = HandleOnLayer(ViewData("view_sample.dxf"), "HOLE");
        const DnDbHandle sampleSlot = HandleOnLayer(ViewData("view_sample.dxf"), "SLOT");
        const DnDbHandle examHole = HandleOnLayer(ViewData("view_exam.dxf"), "HOLE");
        for (int i = 0; i < papers; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%02d.dxf", i);
            std::filesystem::copy_file(ViewData("view_exam.dxf"), dir + name);
            CScorePaperData* paper = AddPaper(
                root, (dir + name).c_str(),
                {{"孔", 10, 5, {{"hole", 5, 5, {}}, {"slot", 5, 0, {}}, {"free", 0, 0, {}}}}});
            CScoreBigitemData* item = paper->childAt(0);
            item->childAt(0)->setSampleHandle(sampleHole);
            item->childAt(0)->setExamHandle(examHole);
            item->childAt(1)->setSampleHandle(sampleSlot);
        }
    }
};

TEST_F(ResultPreviews, TheSelectedEntityIsBoxedInBothPreviews) {
    CScoreResultData root;
    Make(root, 2);
    CScoreResultDlg dialog;
    dialog.setResultData(&root);
    script({"@select resultTree view_sample.dxf|p00.dxf|孔|hole", "@cancel"});
    DqModal::exec(&dialog);
    QRect sampleRed, examRed;
    // Fitted to the hole: its box nearly fills each preview.
    EXPECT_GT(RedPixels(dialog.samplePreview(), &sampleRed), 100);
    EXPECT_GT(RedPixels(dialog.examPreview(), &examRed), 100);
    for (const QRect& r : {sampleRed, examRed}) {
        EXPECT_NEAR(r.center().x(), dialog.samplePreview().width() / 2, 3);
        EXPECT_GT(r.height(), dialog.samplePreview().height() * 3 / 4);
    }
    EXPECT_EQ(dialog.graphics()->examDrawing()->fileName(), HrString((dir + "p00.dxf").c_str()));

    // Matched to nothing: the sample entity on the left, the blank drawing on the right.
    script({"@select resultTree view_sample.dxf|p00.dxf|孔|slot", "@cancel"});
    DqModal::exec(&dialog);
    EXPECT_TRUE(dialog.graphics()->examDrawing()->fileName().isEmpty());
    EXPECT_EQ(dialog.graphics()->sampleDrawing()->fileName(),
              HrString(ViewData("view_sample.dxf").c_str()));
    // No sample entity: blank on both sides.
    script({"@select resultTree view_sample.dxf|p00.dxf|孔|free", "@cancel"});
    DqModal::exec(&dialog);
    EXPECT_TRUE(dialog.graphics()->examDrawing()->fileName().isEmpty());
}

// The red frame goes round what a node scores with room to spare, at every level of the tree
// (the whole drawing for the result and a paper): drawn on its outline it would hide an edge
// the paper lacks. Between the frame and the drawing's own pixels lies a gap on every side.
TEST_F(ResultPreviews, TheRedFrameLeavesTheOutlineClear) {
    CScoreResultData root;
    Make(root, 1);
    CScoreResultDlg dialog;
    dialog.setResultData(&root);
    for (const char* node : {"view_sample.dxf", "view_sample.dxf|p00.dxf",
                             "view_sample.dxf|p00.dxf|孔", "view_sample.dxf|p00.dxf|孔|hole"}) {
        const std::string select = std::string("@select resultTree ") + node;
        script({select.c_str(), "@cancel"});
        DqModal::exec(&dialog);
        for (const CMatchViewCtrl* view : {&dialog.samplePreview(), &dialog.examPreview()}) {
            SCOPED_TRACE(std::string(node) +
                         (view == &dialog.samplePreview() ? " (sample)" : " (exam)"));
            QImage image;
            ASSERT_TRUE(view->viewSlot() && view->viewSlot()->device());
            view->viewSlot()->device()->render(image);
            const QColor red(255, 0, 0), background(image.pixel(0, 0));
            QRect frame, drawn;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c(image.pixel(x, y));
                    if (c == red)
                        frame |= QRect(x, y, 1, 1);
                    else if (c != background)
                        drawn |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(frame.isEmpty());
            ASSERT_FALSE(drawn.isEmpty());
            // The frame's line: red from its left edge inwards, on its middle row.
            int line = 0;
            while (QColor(image.pixel(frame.left() + line, frame.center().y())) == red)
                ++line;
            const QRect inside = frame.adjusted(line, line, -line, -line);
            EXPECT_TRUE(inside.adjusted(1, 1, -1, -1).contains(drawn))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << ", line " << line << ", drawn " << drawn.x() << ","
                << drawn.y() << " " << drawn.width() << "x" << drawn.height();
        }
    }
}

TEST_F(ResultPreviews, ExamDrawingsAreReadOnceAndTheCacheIsTrimmedAt25) {
    CScoreResultData root;
    Make(root, 30);
    CScoreResultDlg dialog;
    dialog.setResultData(&root);
    dialog.show();
    EXPECT_EQ(dialog.examDrawingReads(), 8);
    EXPECT_EQ(dialog.examDrawingCount(), 8);
    auto select = [&](int paper) {
        char line[64];
        std::snprintf(line, sizeof line, "@select resultTree view_sample.dxf|p%02d.dxf", paper);
        script({line, "@cancel"});
        DqModal::exec(&dialog);
    };
    select(19);
    EXPECT_EQ(dialog.examDrawingReads(), 9);
    select(19); // held already
    select(3);
    EXPECT_EQ(dialog.examDrawingReads(), 9);
    for (int p = 8; p < 25; ++p)
        if (p != 19)
            select(p);
    EXPECT_EQ(dialog.examDrawingCount(), 25);
    EXPECT_EQ(dialog.examDrawingReads(), 25);
    // The 26th: every drawing but the shown one (p24) goes, then p25 is read.
    select(25);
    EXPECT_EQ(dialog.examDrawingCount(), 2);
    EXPECT_EQ(dialog.examDrawingReads(), 26);
    select(24);
    EXPECT_EQ(dialog.examDrawingReads(), 26);
    select(0); // read again after the trim
    EXPECT_EQ(dialog.examDrawingReads(), 27);
    EXPECT_EQ(dialog.graphics()->examDrawing()->fileName(), HrString((dir + "p00.dxf").c_str()));
    dialog.hide();
}

} // namespace
