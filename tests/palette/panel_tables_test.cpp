// The panel's pure tables: places and buttons for every work state, and the enabling
// rules of every list menu.
#include <gtest/gtest.h>

#include <set>

#include "palette/PanelLayout.h"
#include "palette/PanelMenus.h"

namespace {

// An item counts as grayed only when it is shown, disabled and has a non-zero id. Separators have
// id 0 and hidden items have present false, so neither enters the set, and an expected set must
// not name an item that its state hides.
std::set<int> Grayed(const PanelMenuItems& items) {
    std::set<int> ids;
    for (const PanelMenuItem& item : items)
        if (item.id != 0 && item.present && !item.enabled)
            ids.insert(item.id);
    return ids;
}

// Takes shown items whether enabled or not, so together with Grayed it tells a hidden item from a
// disabled one.
std::set<int> Present(const PanelMenuItems& items) {
    std::set<int> ids;
    for (const PanelMenuItem& item : items)
        if (item.id != 0 && item.present)
            ids.insert(item.id);
    return ids;
}

TEST(PanelTables, PlacesForEveryWorkState) {
    // state, sample?, expected lists, expected active flags; unchanged for 4 and 11.
    struct Case {
        int state;
        bool sample;
        // The list number expected at each of the three places. The first two places hold 0 and 1
        // in every state from 0 to 10 listed here; only the third varies, with 3 in states 3, 7
        // and 8 and 4 in state 9. States 12 and -1 lie outside the range and expect -1 throughout.
        int lists[3];
        // State 0 is the one tried both ways: without a sample no place is active, with one the
        // first and third are.
        bool active[3];
    } cases[] = {
        {0, false, {0, 1, 2}, {false, false, false}},
        {0, true, {0, 1, 2}, {true, false, true}},
        {1, false, {0, 1, 2}, {true, false, false}},
        {2, true, {0, 1, 2}, {true, false, true}},
        {3, false, {0, 1, 3}, {true, true, true}},
        {5, true, {0, 1, 2}, {false, false, true}},
        {6, true, {0, 1, 2}, {false, false, false}},
        {7, false, {0, 1, 3}, {false, true, true}},
        {8, true, {0, 1, 3}, {false, true, true}},
        {9, true, {0, 1, 4}, {false, false, true}},
        {10, true, {0, 1, 2}, {false, false, false}},
        {12, true, {-1, -1, -1}, {false, false, false}},
        {-1, true, {-1, -1, -1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        const PanelPlaces p = PanelPlacesFor(c.state, c.sample);
        EXPECT_FALSE(p.unchanged) << c.state;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.place[i].list, c.lists[i]) << c.state << " place " << i;
            EXPECT_EQ(p.place[i].active, c.active[i]) << c.state << " place " << i;
        }
    }
    // For these two states only the flag is checked, once with a sample and once without; what the
    // place entries hold is left open.
    EXPECT_TRUE(PanelPlacesFor(4, true).unchanged);
    EXPECT_TRUE(PanelPlacesFor(11, false).unchanged);
}

TEST(PanelTables, ButtonsForEveryWorkState) {
    // A null QString, which compares equal to an empty one, marks the cases that expect no caption
    // from the table.
    const QString keep;
    struct Case {
        int state;
        bool autoMode;
        int rows;
        QString scoreText;
        // An int and not a bool, because the table needs a third value: state 1 expects -1 for the
        // score button but 1 for the mode button.
        int scoreEnabled;
        QString modeText;
        int modeEnabled;
        // True only for 12 and -3, the states outside 0 to 11. There the score button is disabled
        // even with 5 rows, while the mode caption still follows autoMode.
        bool reset;
    } cases[] = {
        {0, true, 0, "评分", 0, "自动模式", 1, false},
        {0, false, 3, "评分", 1, "手动模式", 1, false},
        {1, true, 3, keep, -1, keep, 1, false},
        {2, true, 3, keep, -1, keep, 1, false},
        {3, true, 0, keep, 1, keep, 1, false},
        {4, true, 0, keep, -1, keep, 1, false},
        {5, true, 2, keep, -1, keep, 0, false},
        {6, true, 0, "试卷校验", 1, "退出向导", 1, false},
        {7, false, 0, "预处理", 1, "退出向导", 1, false},
        {8, false, 2, keep, -1, keep, 0, false},
        {9, true, 0, "计算分数", 1, "退出向导", 1, false},
        {10, true, 0, "得分报告", 1, "退出向导", 1, false},
        {11, true, 0, keep, -1, keep, 1, false},
        {12, false, 5, "评分", 0, "手动模式", 1, true},
        {-3, true, 5, "评分", 0, "自动模式", 1, true},
    };
    for (const Case& c : cases) {
        const PanelButtons b = PanelButtonsFor(c.state, c.autoMode, c.rows);
        EXPECT_EQ(b.score.text, c.scoreText) << c.state;
        EXPECT_EQ(b.score.enabled, c.scoreEnabled) << c.state;
        EXPECT_EQ(b.mode.text, c.modeText) << c.state;
        EXPECT_EQ(b.mode.enabled, c.modeEnabled) << c.state;
        EXPECT_EQ(b.resetToIdle, c.reset) << c.state;
    }
}

TEST(PanelTables, RuleFileMenuEnabling) {
    const std::set<int> rowItems = {kRfSetCurrent, kRfRename, kRfFromTemplate, kRfClear, kRfRemove};
    struct Case {
        const char* what;
        // Filled by position, the work state first and then six flags, so two swapped flags would
        // still compile. The two idle cases with the current row differ only in the sixth value,
        // the modified mark, and kRfSave is grayed just in the unchanged one.
        RuleFileMenuState s;
        std::set<int> grayed;
    } cases[] = {
        {"idle, no sample, no row, empty list",
         {0, false, false, false, true, false, true},
         {kRfExportOne, kRfExportAll, kRfAuthorDate, kRfSetCurrent, kRfRename, kRfFromTemplate,
          kRfClear, kRfRemove, kRfRemoveAll}},
        {"idle, current row, unchanged",
         {0, true, true, true, false, false, false},
         {kRfSetCurrent, kRfSave}},
        {"idle, current row, modified", {0, true, true, true, false, true, false}, {kRfSetCurrent}},
        {"idle, other row",
         {0, true, true, false, false, true, false},
         {kRfRevise, kRfClear, kRfAuthorDate}},
        {"idle, no current file",
         {0, true, true, false, true, false, false},
         {kRfExportOne, kRfRevise, kRfClear, kRfSave, kRfAuthorDate}},
        {"rule-file setting, no row",
         {1, true, false, false, false, false, false},
         {kRfSetCurrent, kRfRename, kRfFromTemplate, kRfClear, kRfRemove, kRfAuthorDate, kRfRevise,
          kRfSave}},
        {"exam setting: only the export and sample rules",
         {2, true, false, false, false, false, true},
         {}},
        {"rule editing, other row, unchanged",
         {3, true, true, false, false, false, false},
         {kRfClear, kRfAuthorDate, kRfSave}},
        {"rule editing, current row, modified", {3, true, true, true, false, true, false}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grayed(RuleFileMenu(c.s)), c.grayed) << c.what;

    // Rule editing shows only its own items; elsewhere "退出" is gone and the menu ends
    // with its separator.
    EXPECT_EQ(
        Present(RuleFileMenu({3, true, true, true, false, true, false})),
        (std::set<int>{kRfClear, kRfAuthorDate, kRfSave, kRfExportOne, kRfExportAll, kRfExit}));
    // The same flags as in the check above with state 0 in place of 3, so the work state alone
    // explains the different items.
    PanelMenuItems idle = RuleFileMenu({0, true, true, true, false, true, false});
    EXPECT_FALSE(Present(idle).count(kRfExit));
    // A hidden item stays in the list with present false. That is why kRfExit is still the last
    // entry and the separator is looked for one place before it.
    EXPECT_EQ(idle.back().id, kRfExit);
    EXPECT_EQ(idle[idle.size() - 2].id, 0);
}

TEST(PanelTables, ScoreItemMenuEnabling) {
    struct Case {
        // Read down the cases, the second flag frees kSiHighlightAll, the third kSiDelete and
        // kSiEdit, and the fourth kSiHighlight.
        ScoreItemMenuState s;
        std::set<int> grayed;
    } cases[] = {
        {{false, false, false, false, ""}, {}},
        {{true, true, false, false, "高亮"}, {kSiDelete, kSiHighlight, kSiEdit}},
        {{true, false, false, false, "高亮"}, {kSiDelete, kSiHighlight, kSiEdit, kSiHighlightAll}},
        {{true, true, true, false, "高亮"}, {kSiHighlight}},
        {{true, true, true, true, "高亮"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grayed(ScoreItemMenu(c.s)), c.grayed);
    PanelMenuItems renamed = ScoreItemMenu({true, true, true, true, "标亮"});
    // The given caption replaces the text only; popup keeps its fixed wording. The result of the
    // search is used directly, so the item must be in the menu.
    EXPECT_EQ(FindMenuItem(renamed, kSiHighlight)->text, "标亮");
    EXPECT_EQ(FindMenuItem(renamed, kSiHighlight)->popup, "高亮");
    PanelMenuItems plain = ScoreItemMenu({true, true, true, true, ""});
    EXPECT_EQ(FindMenuItem(plain, kSiHighlight)->text, "当前");
}

TEST(PanelTables, ExamAndTopologyMenuEnabling) {
    struct Case {
        // The third flag decides kExRemoveAll and the fourth kExViewMatch. The first two change
        // together in these cases, and kExSetCurrent and kExRemove change with them.
        ExamMenuState s;
        std::set<int> grayed;
    } cases[] = {
        {{false, true, true, false}, {kExSetCurrent, kExRemove, kExViewMatch}},
        {{false, true, false, false}, {kExSetCurrent, kExRemove, kExViewMatch, kExRemoveAll}},
        {{true, false, true, false}, {kExViewMatch}},
        {{true, false, true, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grayed(ExamMenu(c.s)), c.grayed);

    EXPECT_EQ(Grayed(TopologyMenu(true, false)), std::set<int>{});
    // The first argument frees kTpRemove; the second, when true, also grays kTpClear.
    EXPECT_EQ(Grayed(TopologyMenu(false, false)), std::set<int>{kTpRemove});
    EXPECT_EQ(Grayed(TopologyMenu(false, true)), (std::set<int>{kTpRemove, kTpClear}));
    EXPECT_EQ(Grayed(TopologyMatchMenu(false)),
              (std::set<int>{kTmMatch, kTmSampleShow, kTmExamShow, kTmClear}));
    EXPECT_EQ(Grayed(TopologyMatchMenu(true)), std::set<int>{});
}

} // namespace
