// The topology edit dialog: which items each list offers and the two names it returns.
#include "tests/dialogs/item_fixture.h"

#include <QComboBox>
#include <QLabel>

#include "core/OptionsReplaceStringSetting.h"
#include "core/OptionsSettingSet.h"
#include "dialogs/CRuleTopoEditDlg.h"

using namespace itemtest;

namespace {

// Checks the topology edit dialog against a small set of items: the graphic ones A, B and C, with
// A and B already related, and three of other kinds placed among them that must not be offered. A
// choice in the first list decides what the second offers. The tests follow this either by setting
// the combo boxes of a shown dialog or by running script lines up to OK and reading the two names
// back.
class TopologyDialog : public ItemDialogTest {
protected:
    void SetUp() override {
        ItemDialogTest::SetUp();
        addGraphic("A", "墙", 10);
        addItem("主观", 104, 5);
        addGraphic("B", "门窗", 5);
        addItem("包含", 100, 0);
        addItem("中线", 101, 0);
        addGraphic("C", "中心线", 5);
        relate("A", "B");
    }
    static QStringList entries(QComboBox* box) {
        QStringList e;
        for (int i = 0; i < box->count(); ++i)
            e << box->itemText(i);
        return e;
    }
};

TEST_F(TopologyDialog, ListsOfferRelatableItemsNotRelatedYet) {
    CRuleTopoEditDlg dialog(sample, "HalvekTessarion — 评分项间拓扑编辑");
    dialog.show();
    auto* first = dialog.control<QComboBox>("firstCombo");
    auto* second = dialog.control<QComboBox>("secondCombo");
    EXPECT_EQ(entries(first), QStringList({"A", "B", "C"}));
    EXPECT_EQ(first->currentIndex(), -1);
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(dialog.control<QLabel>("firstLabel")->text(), "评分项");
    struct Case {
        const char* choice;
        QStringList offered;
    } cases[] = {
        {"A", {"C"}},
        {"C", {"A", "B"}},
        {"B", {"C"}},
    };
    // A and B are already related, so C is the only partner left for either of them, while C has
    // no relation yet and gets both. The relation counts from both sides although the fixture made
    // it once, as A to B.
    for (const Case& c : cases) {
        first->setCurrentIndex(first->findText(c.choice));
        EXPECT_TRUE(second->isEnabled());
        EXPECT_EQ(entries(second), c.offered) << c.choice;
    }
    dialog.hide();
}

TEST_F(TopologyDialog, ReturnsTheChosenNames) {
    // In the last case A is a valid partner while C is the first choice; once the first choice
    // becomes A, only C is on offer, so the old second choice cannot stay.
    struct Case {
        std::initializer_list<const char*> lines;
        const char* first;
        const char* second;
    } cases[] = {
        {{"@ok"}, "", ""},
        {{"@select firstCombo A", "@select secondCombo C", "@ok"}, "A", "C"},
        // A new first choice clears the second.
        {{"@select firstCombo C", "@select secondCombo A", "@select firstCombo A", "@ok"}, "A", ""},
    };
    for (const Case& c : cases) {
        CRuleTopoEditDlg dialog(sample, "HalvekTessarion — 评分项间拓扑编辑");
        EXPECT_EQ(run(&dialog, c.lines), 1);
        // Filled with "x" beforehand, so an empty result shows that selectedItems overwrites both
        // strings even when nothing was chosen.
        HrString first("x"), second("x");
        dialog.selectedItems(first, second);
        EXPECT_EQ(first.toQString(), c.first);
        EXPECT_EQ(second.toQString(), c.second);
    }
}

TEST_F(TopologyDialog, LabelsShowTheConfiguredTermAndOneItemEnablesNothing) {
    context->options()->replaceStringSetting()->setTerm(2, "考核项");
    CRuleTopoEditDlg dialog(sample, "HalvekTessarion — 考核项间拓扑编辑");
    dialog.show();
    EXPECT_EQ(dialog.control<QLabel>("firstLabel")->text(), "考核项");
    EXPECT_EQ(dialog.control<QLabel>("secondLabel")->text(), "考核项");
    EXPECT_EQ(dialog.windowTitle(), "HalvekTessarion — 考核项间拓扑编辑");
    dialog.hide();

    // One relatable item only: choosing it does not enable the second list.
    CRuleTopoEditDlg single(sample, "t");
    single.show();
    auto* first = single.control<QComboBox>("firstCombo");
    // The sample has three relatable items, so the first list is cut down to A by hand to reach
    // the one-item case.
    first->clear();
    first->addItem("A");
    first->setCurrentIndex(0);
    EXPECT_FALSE(single.control<QComboBox>("secondCombo")->isEnabled());
    single.hide();
}

} // namespace
