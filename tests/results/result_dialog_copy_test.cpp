// The result dialog's copy of a result: each paper's items shared with the source until the
// paper is changed, and the tree filled as it is opened.
#include "tests/results/result_fixture.h"

#include <QTreeWidget>

#include "dialogs/CScoreResultDlg.h"

using namespace resulttest;

namespace {

class ResultDialogCopy : public ResultTest {
protected:
    void SetUp() override {
        ResultTest::SetUp();
        Name(source, (dir + "s.dxf").c_str(), "规则");
        for (const char* paper : {"a.dxf", "b.dxf"})
            AddPaper(source, (dir + paper).c_str(),
                     {{"尺寸",
                       10,
                       6,
                       {{"o1", 5, 4, {{"d1", 2, 2}, {"d2", 3, 2}}}, {"o2", 5, 2, {{"d3", 5, 2}}}}},
                      {"主观", 10, 3, {}}});
        dialog.setResultData(&source);
    }
    const CScoreResultData& copy() const { return *dialog.resultData(); }
    const CScoreBigitemData* item(const CScoreResultData& r, int paper, int i) const {
        return r.childAt(paper)->childAt(i);
    }
    CScoreResultData source;
    CScoreResultDlg dialog;
};

TEST_F(ResultDialogCopy, APaperIsCopiedOnlyWhenSomethingInItChanges) {
    EXPECT_EQ(item(copy(), 0, 0), item(source, 0, 0));
    EXPECT_EQ(item(copy(), 1, 0), item(source, 1, 0));
    // Browsing changes nothing.
    script({"@select resultTree s.dxf|a.dxf|尺寸|o1", "@cancel"});
    DqModal::exec(&dialog);
    EXPECT_EQ(item(copy(), 0, 0), item(source, 0, 0));

    // An item's score in a: a's items are its own now, b's still the source's.
    script({"@select resultTree s.dxf|a.dxf", "@cell scoreList 尺寸 1 8", "@cancel", "@ok"});
    DqModal::exec(&dialog);
    ASSERT_NE(item(copy(), 0, 0), item(source, 0, 0));
    EXPECT_EQ(item(copy(), 1, 0), item(source, 1, 0));
    EXPECT_FLOAT_EQ(item(copy(), 0, 0)->score(), 8);
    EXPECT_FLOAT_EQ(item(source, 0, 0)->score(), 6);
    EXPECT_EQ(item(copy(), 0, 0)->parent(), copy().childAt(0));

    // The tree follows the copies: an object removed from a goes from the copy alone, and
    // one removed from b copies b first.
    script({"@menu resultTree s.dxf|a.dxf|尺寸|o1 删除",
            "@menu resultTree s.dxf|b.dxf|尺寸|o2 删除", "@cancel"});
    DqModal::exec(&dialog);
    EXPECT_EQ(item(copy(), 0, 0)->childCount(), 1);
    EXPECT_EQ(item(copy(), 1, 0)->childCount(), 1);
    EXPECT_EQ(item(copy(), 1, 0)->childAt(0)->name(), HrString("o1"));
    EXPECT_EQ(item(source, 0, 0)->childCount(), 2);
    EXPECT_EQ(item(source, 1, 0)->childCount(), 2);
    EXPECT_FLOAT_EQ(source.childAt(1)->score(), 9);
}

TEST_F(ResultDialogCopy, ThePapersItemsJoinTheTreeWhenItIsOpened) {
    dialog.show();
    auto* tree = dialog.findChild<QTreeWidget*>("resultTree");
    QTreeWidgetItem* paperB = tree->topLevelItem(0)->child(1);
    EXPECT_EQ(paperB->childCount(), 0);
    EXPECT_EQ(paperB->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    tree->expandItem(paperB);
    ASSERT_EQ(paperB->childCount(), 2);
    EXPECT_EQ(paperB->child(0)->text(0), QString::fromUtf8("尺寸"));
    // The item without objects has nothing to open.
    EXPECT_NE(paperB->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    tree->expandItem(paperB->child(0));
    EXPECT_EQ(paperB->child(0)->childCount(), 2);
    tree->collapseItem(paperB);
    tree->expandItem(paperB); // opened again: nothing added twice
    EXPECT_EQ(paperB->childCount(), 2);
    dialog.hide();
}

} // namespace
