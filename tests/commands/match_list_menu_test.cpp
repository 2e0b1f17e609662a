// The topology-match list's menu on the plan sample after a paper's pre-processing:
// each item names the clicked score item in the match slot and runs its command.
#include "command_host_fixture.h"

#include "commands/CommandFrame.h"
#include "palette/TopologyListCtrls.h"
#include "platform/host/DnHost.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreRule.h"

namespace {

class MatchListMenuTest : public PlanSampleTest {
protected:
    void SetUp() override {
        PlanSampleTest::SetUp();
        ASSERT_TRUE(openDrawing(path));
        ASSERT_NO_FATAL_FAILURE(addOutlineItems());
        // The paper is the plan itself: every item keeps one candidate group.
        exam = (folder / "class/paper.dxf").string();
        fs::create_directories(folder / "class");
        fs::copy_file(path, exam);
        context->addExamPaper(HrString(exam.c_str()));
        ASSERT_NO_FATAL_FAILURE(preprocess(exam));
        context->setLogLevel(2);
    }
    static std::string Current() {
        DbHelp current;
        return current.attachCurrentDocument() ? Text(current.fileName()) : "";
    }

    std::string exam;
};

TEST_F(MatchListMenuTest, EachItemNamesTheClickedItemAndRunsItsCommand) {
    ASSERT_TRUE(openDrawing(exam));
    ASSERT_TRUE(SetCurrentDocumentByName(HrString(path.c_str())));
    CScoreTopoMatchListCtrl list;
    list.initColumns();
    list.resize(300, 200);
    list.refresh();
    ASSERT_EQ(list.rowCount(), 2);
    ASSERT_EQ(list.rowText(0), "甲");
    const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
    ASSERT_NE(sample->findScoreRule("甲")->candidates(), nullptr);
    const int groups = sample->findScoreRule("甲")->candidates()->count();
    ASSERT_GT(groups, 0);

    const struct {
        int item;
        const char* logged;
        std::string current; // the document current afterwards
        size_t vectors;      // edges drawn: four per box
    } kCases[] = {
        {kTmSampleShow, "样卷匹配对象亮显", path, 4},
        {kTmExamShow, "试卷匹配对象亮显", exam, 4 * size_t(groups)},
        {kTmClear, "清除试卷对象的所有匹配对象", exam, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.logged);
        // Every item of the menu is offered on a row, none below the rows.
        const PanelMenuItems below = list.prepareMenu(QPoint(5, list.viewport()->height() - 2));
        EXPECT_FALSE(IsMenuItemEnabled(below, c.item));
        const PanelMenuItems menu = list.prepareMenu(first);
        ASSERT_TRUE(IsMenuItemEnabled(menu, c.item));
        newLog();
        list.runMenuItem(c.item);
        DnHost::runPending();
        const std::string log = newLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("匹配路径为空"), std::string::npos) << log;
        EXPECT_EQ(*context->matchShowPath(), nullptr);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(DnHost::display().vectors.size(), c.vectors);
    }
    EXPECT_EQ(sample->findScoreRule("甲")->candidates(), nullptr);
    EXPECT_NE(sample->findScoreRule("乙")->candidates(), nullptr);
}

} // namespace
