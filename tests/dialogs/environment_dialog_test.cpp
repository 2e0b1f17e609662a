// The drawing-environment item dialog: the rows of its five tabs, the free environment score
// over all tabs, the check of each committed cell and the whole scores it hands back.
#include "tests/dialogs/item_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "dialogs/CVkScoreSymbolTableRecordRuleDlg.h"
#include "palette/VkCanEditReportCtrl.h"

using namespace itemtest;

namespace {

using Dlg = CVkScoreSymbolTableRecordRuleDlg;

class EnvironmentDialog : public ItemDialogTest {
protected:
    static QStringList names(const std::vector<EnvironmentRow*>& rows) {
        QStringList n;
        for (const EnvironmentRow* row : rows)
            n << row->name.toQString();
        return n;
    }
    static int scoreOf(const std::vector<EnvironmentRow*>& rows, const char* name) {
        for (const EnvironmentRow* row : rows)
            if (row->name == name)
                return row->score;
        return -1;
    }
    QString freeText(Dlg& d) { return d.findChild<QLabel*>("freeLabel")->text(); }
};

TEST_F(EnvironmentDialog, TabsListRecordsWithoutAnItem) {
    addItem("墙图层", 10, 5); // the layer 墙 has an item
    Dlg dialog(drawing.get());
    EXPECT_EQ(run(&dialog, {"@ok"}), 1);
    const Dlg::TabRows& tabs = dialog.records();
    EXPECT_EQ(names(tabs[0]), QStringList({"0", "defpoints", "门窗", "中心线", "空层"}));
    EXPECT_EQ(names(tabs[1]), QStringList({"Standard", "仿宋"}));
    EXPECT_EQ(names(tabs[2]), QStringList({"Standard", "机械"}));
    EXPECT_EQ(names(tabs[3]),
              QStringList({"ByBlock", "ByLayer", "Continuous", "DASHED", "CENTER"}));
    EXPECT_EQ(names(tabs[4]),
              QStringList({"长度单位", "长度精度", "角度单位", "角度方向", "插入单位"}));
    const int types[] = {0, 10, 11, 12, 13, 105, 0};
    for (int tab = -1; tab <= 5; ++tab)
        EXPECT_EQ(Dlg::itemTypeOfTab(tab), types[tab + 1]) << tab;
}

TEST_F(EnvironmentDialog, FreeScoreOverAllTabsAndCellChecks) {
    Dlg dialog(drawing.get());
    dialog.show();
    auto* list = dialog.findChild<CVkCanEditReportCtrl*>("recordList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEditRunning()); // opens editing the first row's score
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "图层名称");
    EXPECT_EQ(dialog.findChild<QLabel*>("limitLabel")->text(), "40");
    EXPECT_EQ(freeText(dialog), "40");
    dialog.hide();

    // 30 in the layers, then 15 in the text styles: the second is over and goes back to 0.
    Dlg twoTabs(drawing.get());
    EXPECT_EQ(run(&twoTabs, {"@cell recordList 墙 1 30", "@set tabBar 文字样式",
                             "@cell recordList 仿宋 1 15", "@ok", "@ok"}),
              1);
    EXPECT_EQ(messages("输入超过可用分数，请重新输入！"), 1);
    EXPECT_TRUE(saw("HalvekTessarion - 警告"));
    EXPECT_EQ(scoreOf(twoTabs.records()[0], "墙"), 30);
    EXPECT_EQ(scoreOf(twoTabs.records()[1], "仿宋"), 0);
    EXPECT_EQ(freeText(twoTabs), "10");

    // 2.5 counts as 2.5 while shown and is stored as 2; a negative cell goes back to 0.
    Dlg fraction(drawing.get());
    EXPECT_EQ(
        run(&fraction, {"@cell recordList 门窗 1 2.5", "@cell recordList 空层 1 -3", "@ok", "@ok"}),
        1);
    EXPECT_EQ(messages("请重新输入有效分数！"), 1);
    EXPECT_EQ(freeText(fraction), "37.5");
    EXPECT_EQ(scoreOf(fraction.records()[0], "门窗"), 2);
    EXPECT_EQ(scoreOf(fraction.records()[0], "空层"), 0);

    // Environment items already made use the category's score.
    addItem("0图层", 10, 35);
    transcript.clear();
    Dlg used(drawing.get());
    used.show();
    EXPECT_EQ(freeText(used), "5");
    auto* usedList = used.findChild<CVkCanEditReportCtrl*>("recordList");
    ASSERT_TRUE(usedList->startEdit(1, 1));
    usedList->editor()->setText("6");
    // OK ends the running edit first: the cell check runs and the cell goes back to 0.
    script({"@ok"});
    used.findChild<QPushButton*>(kIdOk)->click();
    EXPECT_FALSE(used.isVisible());
    EXPECT_EQ(messages("输入超过可用分数，请重新输入！"), 1);
    EXPECT_EQ(usedList->getItemText(1, 0), "墙");
    EXPECT_EQ(scoreOf(used.records()[0], "墙"), 0);
}

} // namespace
