// The score allocation dialog: its opening from the items' scores, the checks as an edit is
// left, the add buttons and choices, and the collapsed and expanded layout.
#include "tests/dialogs/item_fixture.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/CScoreLayoutDlg.h"

using namespace itemtest;

namespace {

// Checks the dialog that divides the full score among the kinds of item. Tests put items straight
// on the sample, open the dialog on it and compare three things: what the widgets show, what is
// stored in the layout of the application context, and the exit choice that tells the caller which
// button was used. The layout is shared state that the dialog changes while it is open, so a test
// that needs fresh limits has to reset it before building the dialog.
class LayoutDialog : public ItemDialogTest {
protected:
    // Returns a reference to the context's own layout, so the tests see what the dialog stores and
    // can also replace it.
    ScoreLayout& layout() { return *context->layout(); }
    // Tries an edit, then a button, then a label, so that one call reads any of these widgets. The
    // name must belong to one of them, because the label is used without a null check.
    QString text(QDialog* d, const char* name) {
        if (auto* edit = d->findChild<QLineEdit*>(name))
            return edit->text();
        if (auto* button = d->findChild<QPushButton*>(name))
            return button->text();
        return d->findChild<QLabel*>(name)->text();
    }
};

TEST_F(LayoutDialog, OpeningWithoutItems) {
    // With no item on the sample there is nothing to continue with or to make exam papers from, so
    // both buttons start disabled. The limits are those of a default layout.
    CScoreLayoutDlg dialog(sample);
    dialog.show();
    for (const char* add :
         {"environmentAdd", "graphicAdd", "subjectiveAdd", "includedAdd", "centreLineAdd"})
        EXPECT_EQ(text(&dialog, add), "添加 [0]") << add;
    EXPECT_EQ(text(&dialog, "totalLabel"), "0");
    EXPECT_FALSE(dialog.control<QPushButton>("continueButton")->isEnabled());
    EXPECT_FALSE(dialog.control<QPushButton>("examPapersButton")->isEnabled());
    EXPECT_EQ(text(&dialog, "fullScoreEdit"), "100");
    EXPECT_EQ(text(&dialog, "graphicEdit"), "40");
    EXPECT_EQ(dialog.windowTitle(), "HalvekTessarion - 分配分数");
    dialog.hide();
}

TEST_F(LayoutDialog, OpeningRaisesLimitsBelowTheItemsScores) {
    addItem("图层1", 10, 40.005); // over the limit by 0.005: left
    addGraphic("墙体", "墙", 45); // over by 5: raised
    addItem("美观", 104, 12);
    // The items above went straight to the sample, so their scores can exceed the limits, and
    // building and showing the dialog is what brings the layout in line. The total adds the items,
    // 40.005 + 45 + 12 = 97.005, while the full score follows the limits, 40 + 45 + 20 = 105.
    CScoreLayoutDlg dialog(sample);
    dialog.show();
    EXPECT_EQ(text(&dialog, "environmentAdd"), "添加 [40.005]");
    EXPECT_EQ(text(&dialog, "graphicAdd"), "添加 [45]");
    EXPECT_EQ(text(&dialog, "subjectiveAdd"), "添加 [12]");
    EXPECT_EQ(text(&dialog, "totalLabel"), "97.005");
    EXPECT_DOUBLE_EQ(layout().environmentScore(), 40);
    EXPECT_DOUBLE_EQ(layout().graphicScore(), 45);
    EXPECT_DOUBLE_EQ(layout().fullScore(), 105); // the limits sum above 100
    EXPECT_EQ(text(&dialog, "fullScoreEdit"), "105");
    EXPECT_TRUE(dialog.control<QPushButton>("continueButton")->isEnabled());
    dialog.hide();
}

TEST_F(LayoutDialog, LimitsAndFullScoreCheckedAsTheEditIsLeft) {
    // Each row names the edit, the typed value, the refusal if there is one, the text shown
    // afterwards and the two stored scores. A refused value is replaced by the stored one: 99 is
    // below 40 + 40 + 20 = 100, so the edit returns to 100.
    struct Case {
        const char* edit;
        const char* value;
        const char* message; // null: taken
        const char* shown;
        double full, graphic;
    } cases[] = {
        {"graphicEdit", "45", "分数超出，请重新设置！", "40", 100, 40}, // 40 + 20 + 45 - 100 = 5
        {"graphicEdit", "40.05", nullptr, "40.05", 100, 40.05},         // 0.05 over: taken
        {"graphicEdit", "-5", "请重新输入有效分数！", "40", 100, 40},
        {"fullScoreEdit", "99", "满分不能小于已分配的子项分数和，请重新设置！", "100", 100, 40},
        {"fullScoreEdit", "100", nullptr, "100", 100, 40}, // equal to the limits: taken
        {"fullScoreEdit", "120", nullptr, "120", 120, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.value);
        // A value that is taken reaches the layout as soon as the edit is left and survives the
        // "@cancel", as the stored 40.05 and 120 show. Without this reset it would leak into the
        // next case.
        layout() = ScoreLayout();
        CScoreLayoutDlg dialog(sample);
        const QByteArray set = QString("@set %1 %2").arg(c.edit, c.value).toUtf8();
        // The box the check raises takes the answer after the one the typing belongs to.
        EXPECT_EQ(c.message ? run(&dialog, {set.constData(), "@cancel", "@ok"})
                            : run(&dialog, {set.constData(), "@cancel"}),
                  0);
        EXPECT_EQ(saw("Message"), c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(messages(c.message), 1);
        }
        EXPECT_EQ(text(&dialog, c.edit), c.shown);
        EXPECT_DOUBLE_EQ(layout().fullScore(), c.full);
        EXPECT_DOUBLE_EQ(layout().graphicScore(), c.graphic);
        EXPECT_EQ(dialog.exitChoice(), 0); // Cancel leaves 0
    }
}

// The box a focus loss raises takes the focus: that loss must not check again.
TEST_F(LayoutDialog, MessageOfAFocusLossStartsNoSecondCheck) {
    CScoreLayoutDlg dialog(sample);
    dialog.show();
    auto* edit = dialog.control<QLineEdit>("graphicEdit");
    // This callback plays the part of the box taking the focus: it sends a second focus loss while
    // the first check is still waiting on its message. It also appends to the transcript itself,
    // because messages() counts from there.
    DqModal::setTranscript([&](const QString& line) {
        transcript << line;
        if (line.startsWith("Message")) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(edit, &out);
        }
    });
    edit->setText("45");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(messages("分数超出，请重新设置！"), 1);
    // The refused 45 is replaced by the stored limit once the box is closed, even with the nested
    // focus loss in between.
    EXPECT_EQ(edit->text(), "40");
    dialog.hide();
}

TEST_F(LayoutDialog, ChoicesOfTheButtonsAndKeys) {
    // One item is needed because the continue and exam paper buttons are disabled on an empty
    // sample.
    addGraphic("墙体", "墙", 10);
    // The number is what the caller reads from exitChoice() to decide what to open next. The
    // graphic button has two of them, 4 and 5, depending on the layer radio button, and pickMode()
    // is 1 just for the latter.
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        int choice;
    } cases[] = {
        {"save and exit", {"@click saveExitButton", "@cancel"}, 0},
        {"continue", {"@click continueButton", "@cancel"}, 1},
        {"exam papers", {"@click examPapersButton", "@cancel"}, 2},
        {"environment", {"@click environmentAdd", "@cancel"}, 3},
        {"graphic, any pick", {"@click graphicAdd", "@cancel"}, 4},
        {"graphic, by layer", {"@set byLayerRadio 1", "@click graphicAdd", "@cancel"}, 5},
        {"subjective", {"@click subjectiveAdd", "@cancel"}, 6},
        {"included", {"@click advancedButton", "@click includedAdd", "@cancel"}, 7},
        {"centre line", {"@click centreLineAdd", "@cancel"}, 8},
        {"cancel", {"@cancel"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreLayoutDlg dialog(sample);
        run(&dialog, c.lines);
        EXPECT_EQ(dialog.exitChoice(), c.choice);
        EXPECT_EQ(dialog.pickMode(), c.choice == 5 ? 1 : 0);
    }
    // Enter presses "继续编辑"; Esc leaves 0 without taking the edits.
    for (auto [key, choice] : {std::pair{Qt::Key_Return, 1}, std::pair{Qt::Key_Escape, 0}}) {
        CScoreLayoutDlg dialog(sample);
        dialog.show();
        // The 5 is typed without leaving the edit. The stored limit must still be 20 after either
        // key, so Enter does not store it either.
        dialog.control<QLineEdit>("subjectiveEdit")->setText("5");
        QTest::keyClick(&dialog, key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.exitChoice(), choice);
        EXPECT_DOUBLE_EQ(layout().subjectiveScore(), 20);
    }
}

TEST_F(LayoutDialog, AddRefusedBelowTheUsedScoreAndSaveTakesTheEditsAsTheyStand) {
    addGraphic("墙体", "墙", 10);
    CScoreLayoutDlg dialog(sample);
    dialog.show();
    auto* graphic = dialog.control<QLineEdit>("graphicEdit");
    graphic->setText("5"); // not left: no check yet
    // The answer has to be queued before the click, because the click does not return until the
    // box it raises has been closed.
    script({"@ok"});
    dialog.control<QPushButton>("graphicAdd")->click();
    EXPECT_EQ(messages("限定分数小于已设定分数，请重新设置！"), 1);
    // The limit is raised to the score already used, 10, both in the edit and in the layout, and
    // the dialog stays open instead of leaving to add an item.
    EXPECT_EQ(graphic->text(), "10");
    EXPECT_DOUBLE_EQ(layout().graphicScore(), 10);
    EXPECT_TRUE(dialog.isVisible());

    // A value the focus-loss check would refuse is stored by "保存退出"; a negative is not.
    graphic->setText("90");
    dialog.control<QLineEdit>("subjectiveEdit")->setText("-1");
    script({"@ok"});
    dialog.control<QPushButton>("saveExitButton")->click();
    EXPECT_EQ(messages("请重新输入有效分数！"), 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.control<QLineEdit>("subjectiveEdit")->setText("20");
    dialog.control<QPushButton>("saveExitButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.exitChoice(), 0);
    EXPECT_DOUBLE_EQ(layout().graphicScore(), 90);
    EXPECT_DOUBLE_EQ(layout().subjectiveScore(), 20);
}

TEST_F(LayoutDialog, CollapsedAndExpandedLayout) {
    CScoreLayoutDlg expandedDialog(sample);
    // The expanded dialog is measured first and serves as the reference for the collapsed one,
    // which is how a dialog opens by default.
    expandedDialog.setAdvanced(true);
    expandedDialog.show();
    const QSize full = expandedDialog.size();
    const QRect fullGroup = expandedDialog.control<QWidget>("allocationGroup")->geometry();
    const QPoint fullSave = expandedDialog.control<QWidget>("saveExitButton")->pos();
    EXPECT_TRUE(expandedDialog.control<QWidget>("includedEdit")->isVisible());
    expandedDialog.hide();

    CScoreLayoutDlg dialog(sample);
    dialog.show();
    EXPECT_FALSE(dialog.advanced());
    auto* group = dialog.control<QWidget>("allocationGroup");
    const QRect advanced = dialog.control<QWidget>("advancedButton")->geometry();
    // The collapsed group ends 2 pixels below the button that expands it.
    EXPECT_EQ(group->geometry().bottom(), advanced.bottom() + 2);
    // One height explains the whole collapse: the group and the window shrink by it and the bottom
    // buttons move up by it, while the width stays the same. The reference dialog is hidden by now
    // but keeps its geometry.
    const int removed = fullGroup.height() - group->height();
    EXPECT_GT(removed, 0);
    EXPECT_EQ(dialog.height(), full.height() - removed);
    EXPECT_EQ(dialog.width(), full.width());
    for (const char* name : {"saveExitButton", "continueButton", "examPapersButton"})
        EXPECT_EQ(dialog.control<QWidget>(name)->y(),
                  expandedDialog.control<QWidget>(name)->y() - removed)
            << name;
    for (const char* name : {"includedLabel", "includedEdit", "includedAdd", "centreLineLabel",
                             "centreLineEdit", "centreLineAdd"})
        EXPECT_FALSE(dialog.control<QWidget>(name)->isVisible()) << name;
    // Expanding has to restore the exact size and positions of a dialog that was opened expanded,
    // so no offset may remain from the collapse.
    dialog.control<QPushButton>("advancedButton")->click();
    EXPECT_TRUE(dialog.advanced());
    EXPECT_EQ(dialog.size(), full);
    EXPECT_EQ(group->geometry(), fullGroup);
    EXPECT_EQ(dialog.control<QWidget>("saveExitButton")->pos(), fullSave);
    EXPECT_TRUE(dialog.control<QWidget>("centreLineAdd")->isVisible());
    dialog.hide();
}

} // namespace
