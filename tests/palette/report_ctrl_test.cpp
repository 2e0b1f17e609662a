// The editable report list: editing by keys and clicks, notifications, colour records,
// state masks and header sorting.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <tuple>
#include <vector>

#include "palette/VkCanEditReportCtrl.h"
#include "tests/palette/qt_app.h"

namespace {

using Note = std::tuple<unsigned, int, int>;

// Each test starts with a new control without rows or columns. All notifications land in one
// vector in the order they arrive, so comparing the whole vector checks content, count and order
// at once.
class ReportCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs a QApplication before the first widget is built, so this comes before the
        // control is made.
        EnsureQtApp();
        list = std::make_unique<CVkCanEditReportCtrl>();
        // Wide enough for the 260 pixels of columns that fill adds, so that cells clicked by
        // position lie inside the viewport.
        list->resize(400, 300);
        QObject::connect(list.get(), &CVkCanEditReportCtrl::notify,
                         [this](unsigned m, int w, int l) { notes.emplace_back(m, w, l); });
    }
    // Rows "r0".."rN" with columns name, score, note; columns 0 and 2 editable.
    void fill(int rows) {
        // Columns come before rows because a row gets its colour record from the columns that
        // exist when it is inserted.
        list->insertColumn(0, "name", kFormatLeft, 100);
        list->insertColumn(1, "score", kFormatRight, 80);
        list->insertColumn(2, "note", kFormatCenter, 80);
        for (int r = 0; r < rows; ++r) {
            list->insertItem(r, QString("r%1").arg(r));
            list->setItemText(r, 1, QString::number(r * 10));
            list->setItemText(r, 2, QString("n%1").arg(r));
        }
        // A cell opens only if both the list and its column are editable. Column 1 is left out on
        // purpose, to give the tests a cell that refuses.
        list->setEditable(true);
        list->setColumnEditable(0, true);
        list->setColumnEditable(2, true);
    }
    // An edit must already be running. Typing replaces the old text: "x" typed over "r0" leaves
    // "x". The finish key then commits, cancels or moves the edit.
    void type(const QString& text, Qt::Key finish) {
        QTest::keyClicks(list->editor(), text);
        QTest::keyClick(list->editor(), finish);
    }
    // visualRect answers in viewport coordinates, so clicks at this point must be sent to
    // viewport() and not to the list itself.
    QPoint centre(int row, int column) {
        return list->visualRect(list->model()->index(row, column)).center();
    }
    std::unique_ptr<CVkCanEditReportCtrl> list;
    // Grows through the whole test; steps that look only at their own messages clear it first.
    std::vector<Note> notes;
};

TEST_F(ReportCtrlTest, EditTextLimitKeepsOneToFifty) {
    // A value outside 1 to 50 falls back to 15 and is not moved to the nearest bound: 51 gives 15,
    // not 50.
    const std::pair<int, int> cases[] = {{0, 15}, {-3, 15}, {51, 15}, {50, 50}, {1, 1}, {20, 20}};
    for (auto [given, kept] : cases) {
        list->setEditTextLimit(given);
        EXPECT_EQ(list->editTextLimit(), kept) << given;
    }
    fill(1);
    list->setEditTextLimit(3);
    ASSERT_TRUE(list->startEdit(0, 0));
    type("abcdef", Qt::Key_Return);
    EXPECT_EQ(list->getItemText(0, 0), "abc");
}

TEST_F(ReportCtrlTest, StartEditRefusesOutsideTheEditableCells) {
    EXPECT_FALSE(list->startEdit(0, 0)); // empty list
    EXPECT_EQ(list->getItemCountByState(kStateAll), 0);
    fill(2);
    // With two rows and three columns these are one step beyond each edge, and last column 1,
    // which exists but is not editable.
    const std::pair<int, int> refused[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}, {0, 1}};
    for (auto [row, column] : refused)
        EXPECT_FALSE(list->startEdit(row, column)) << row << "," << column;
    // The list's own switch overrules the column's: column 0 is still marked editable, yet the
    // edit is refused.
    list->setEditable(false);
    EXPECT_FALSE(list->startEdit(0, 0));
    EXPECT_FALSE(list->isEditRunning());
    list->setEditable(true);
    EXPECT_TRUE(list->startEdit(1, 2));
    EXPECT_TRUE(list->startEdit(1, 2)); // the cell already edited
    // Opening the editor also selects and focuses its row. The mask keeps other state bits out of
    // the comparison.
    EXPECT_EQ(list->getItemState(1) & (kStateSelected | kStateFocused),
              unsigned(kStateSelected | kStateFocused));
    // Outside the range: adding refused, removing answered true.
    EXPECT_FALSE(list->setColumnEditable(3, true));
    EXPECT_TRUE(list->setColumnEditable(3, false));
}

TEST_F(ReportCtrlTest, KeysCommitCancelAndMoveTheEditor) {
    fill(3);
    // Enter commits a changed text and tells the owner once.
    ASSERT_TRUE(list->startEdit(0, 0));
    type("x", Qt::Key_Return);
    EXPECT_EQ(list->getItemText(0, 0), "x");
    // The message carries the row and then the column of the cell.
    EXPECT_EQ(notes, (std::vector<Note>{{WM_CELL_EDITED, 0, 0}}));
    EXPECT_FALSE(list->isEditRunning());
    // Enter on an unchanged text and Esc send nothing.
    notes.clear();
    ASSERT_TRUE(list->startEdit(1, 0));
    QTest::keyClick(list->editor(), Qt::Key_Return);
    ASSERT_TRUE(list->startEdit(1, 0));
    type("lost", Qt::Key_Escape);
    EXPECT_EQ(list->getItemText(1, 0), "r1");
    EXPECT_TRUE(notes.empty());

    // Tab: column 0 -> column 1 is not editable, so the edit only ends.
    ASSERT_TRUE(list->startEdit(1, 0));
    // Tab tries just the next column and does not skip on to column 2, which would be editable.
    QTest::keyClick(list->editor(), Qt::Key_Tab);
    EXPECT_FALSE(list->isEditRunning());
    // Tab on the last column wraps to column 0 of the same row.
    ASSERT_TRUE(list->startEdit(1, 2));
    type("t", Qt::Key_Tab);
    // The Tab before this left "r1" unchanged and sent nothing, so this commit is the only message
    // since the last clear.
    EXPECT_EQ(notes, (std::vector<Note>{{WM_CELL_EDITED, 1, 2}}));
    EXPECT_TRUE(list->isEditRunning());
    EXPECT_EQ(list->editRow(), 1);
    EXPECT_EQ(list->editColumn(), 0);

    // Up and Down move the edit in the same column; on the first row Up stays.
    QTest::keyClick(list->editor(), Qt::Key_Down);
    EXPECT_EQ(list->editRow(), 2);
    // Row 2 is the last of three, so a second Down leaves the edit where it is.
    QTest::keyClick(list->editor(), Qt::Key_Down);
    EXPECT_EQ(list->editRow(), 2);
    // Three presses from row 2 go to 1, then 0, and the third has nowhere to go.
    QTest::keyClick(list->editor(), Qt::Key_Up);
    QTest::keyClick(list->editor(), Qt::Key_Up);
    QTest::keyClick(list->editor(), Qt::Key_Up);
    EXPECT_EQ(list->editRow(), 0);
    EXPECT_TRUE(list->isEditRunning());

    // Deleting the row being edited cancels the edit without a message.
    notes.clear();
    // A changed text is pending here, so a commit during the deletion would show up as a message.
    list->editor()->setText("gone");
    list->deleteItem(0);
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(list->isEditRunning());
    EXPECT_EQ(list->rowCount(), 2);
}

TEST_F(ReportCtrlTest, TypingIntoACellCommitsLikeAUser) {
    fill(2);
    EXPECT_TRUE(list->typeIntoCell(1, 2, "typed"));
    // A refused cell keeps its text, "10" in row 1, and adds no message.
    EXPECT_FALSE(list->typeIntoCell(1, 1, "refused")); // column not editable
    EXPECT_EQ(list->getItemText(1, 2), "typed");
    EXPECT_EQ(list->getItemText(1, 1), "10");
    EXPECT_EQ(notes, (std::vector<Note>{{WM_CELL_EDITED, 1, 2}}));
    EXPECT_FALSE(list->isEditRunning());
}

TEST_F(ReportCtrlTest, AnOwnerEndingTheEditInItsHandlerSeesOneMessage) {
    fill(1);
    // Connected after the recorder of the fixture, so the message is noted first. The edit must
    // already count as ended when the message goes out; otherwise this inner call would commit
    // again and send a second one.
    QObject::connect(list.get(), &CVkCanEditReportCtrl::notify,
                     [this](unsigned, int, int) { EXPECT_FALSE(list->endEdit(true)); });
    ASSERT_TRUE(list->startEdit(0, 0));
    list->editor()->setText("new");
    EXPECT_TRUE(list->endEdit(true));
    EXPECT_EQ(notes.size(), 1u);
    // The editor object outlives the edit and is only hidden, so the pointer can still be used
    // here.
    EXPECT_FALSE(list->editor()->isVisible());
}

TEST_F(ReportCtrlTest, ASecondClickOnTheSelectedRowOpensTheEditor) {
    fill(2);
    list->show();
    // The clicks need a window that is really on screen, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // The first click on an unselected row only selects it; the editor needs a click on a row that
    // was selected before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1, 2));
    EXPECT_FALSE(list->isEditRunning());
    EXPECT_TRUE(list->getItemState(1) & kStateSelected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1, 2));
    EXPECT_TRUE(list->isEditRunning());
    EXPECT_EQ(list->editColumn(), 2);
    // A click elsewhere commits and opens nothing new.
    list->editor()->setText("c");
    // Cell (0, 0) is editable too, but its row was not selected, so the click ends the old edit
    // without starting another.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(0, 0));
    EXPECT_FALSE(list->isEditRunning());
    EXPECT_EQ(notes, (std::vector<Note>{{WM_CELL_EDITED, 1, 2}}));
}

TEST_F(ReportCtrlTest, CheckBoxClicksNotifyOnlyWithCheckBoxesOn) {
    fill(2);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // A point 8 pixels inside the corner of the first cell of row 1, where the box is once the
    // style is on. The same point is clicked before and after.
    const QPoint box = list->visualRect(list->model()->index(1, 0)).topLeft() + QPoint(8, 8);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(notes.empty());
    list->setExtendedStyle(kExCheckBoxes | kExGridLines);
    // Full row selection and sub-item images are added to whatever style is asked for.
    EXPECT_EQ(list->extendedStyle(),
              kExCheckBoxes | kExGridLines | kExFullRowSelect | kExSubItemImages);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(notes, (std::vector<Note>{{WM_ROW_CHECK_CLICKED, 1, kMsgLButtonDown}}));
    EXPECT_EQ(list->getItemCountByState(kStateTicked), 1);
    EXPECT_EQ(list->getItemCountByState(kStateTicked | kStateSelected), 1);
    EXPECT_EQ(list->getItemCountByState(kStateUnticked), 1);
    // An empty mask matches no row, not every row.
    EXPECT_EQ(list->getItemCountByState(0), 0);
    EXPECT_EQ(list->deleteItemsByState(kStateTicked), 1);
    EXPECT_EQ(list->getItemText(0, 0), "r0");
    // kStateAll wins over the other bits: the row left is not ticked and is removed all the same.
    EXPECT_EQ(list->deleteItemsByState(kStateAll | kStateTicked), 1);
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(ReportCtrlTest, ColourRecordsFollowColumnChanges) {
    list->insertItem(0, "bare"); // no column yet: no record
    list->insertColumn(0, "a");
    list->insertColumn(1, "b");
    list->insertItem(1, "row");
    QRgb text = 0, back = 0;
    // Columns added later do not give row 0 a record, so it has no colours even now that column 0
    // exists.
    EXPECT_FALSE(list->cellColors(0, 0, &text, &back));
    ASSERT_TRUE(list->cellColors(1, 1, &text, &back));
    EXPECT_EQ(text, list->palette().color(QPalette::Text).rgb());
    EXPECT_EQ(back, list->palette().color(QPalette::Base).rgb());
    EXPECT_FALSE(list->cellColors(1, 2, &text, &back));
    // The new column pushes "b" from 1 to 2, and the record of row 1 grows with it to three cells.
    // Row 0 still has none.
    list->insertColumn(1, "mid");
    EXPECT_TRUE(list->cellColors(1, 2, &text, &back));
    EXPECT_FALSE(list->cellColors(0, 0, &text, &back));
    ASSERT_TRUE(list->deleteColumn(0));
    EXPECT_TRUE(list->cellColors(1, 1, &text, &back));
    EXPECT_FALSE(list->cellColors(1, 2, &text, &back));
    EXPECT_FALSE(list->deleteColumn(5));
    EXPECT_TRUE(list->deleteAllColumns());
    EXPECT_EQ(list->getColumnCount(), 0);
    EXPECT_FALSE(list->cellColors(1, 0, &text, &back));
}

TEST_F(ReportCtrlTest, HeaderClicksSortAndCycleTheDirection) {
    list->insertColumn(0, "v");
    list->insertColumn(1, "tag");
    // The texts are compared as hexadecimal numbers, 9 < 16 < 26. Compared as plain text, "9"
    // would come last.
    const char* values[] = {"10", "1A", "9"};
    for (int r = 0; r < 3; ++r) {
        list->insertItem(r, values[r]);
        list->setItemText(r, 1, QString("t%1").arg(r));
    }
    // Marks the row with "9", which the first sort moves to the top, to see that its state travels
    // with it.
    list->setItemState(2, kStateSelected | kStateFocused);
    auto column0 = [&] {
        std::vector<QString> got;
        for (int r = 0; r < list->rowCount(); ++r)
            got.push_back(list->getItemText(r, 0));
        return got;
    };
    // Sends the header's signal directly, so the window need not be shown.
    auto click = [&] { emit list->horizontalHeader()->sectionClicked(0); };
    click();
    EXPECT_EQ(column0(), (std::vector<QString>{"9", "10", "1A"}));
    EXPECT_EQ(list->getItemText(0, 1), "t2"); // texts move with the row
    EXPECT_EQ(list->getItemState(0) & kStateSelected, unsigned(kStateSelected));
    EXPECT_EQ(list->getItemState(0) & kStateFocused, unsigned(kStateFocused));
    click();
    EXPECT_EQ(column0(), (std::vector<QString>{"1A", "10", "9"}));
    click();
    EXPECT_EQ(column0(), (std::vector<QString>{"9", "10", "1A"}));
    // The second number is the column, the third 1 for ascending and 0 for descending.
    EXPECT_EQ(notes, (std::vector<Note>{
                         {WM_LIST_SORTED, 0, 1}, {WM_LIST_SORTED, 0, 0}, {WM_LIST_SORTED, 0, 1}}));
    // A new row forgets the order: the next click is ascending again.
    list->insertItem(3, "0");
    notes.clear();
    click();
    EXPECT_EQ(notes, (std::vector<Note>{{WM_LIST_SORTED, 0, 1}}));
    EXPECT_EQ(list->getItemText(0, 0), "0");

    // A click during an edit commits it first; the direction was chosen before (the
    // column was sorted ascending, so this click sorts descending).
    list->setEditable(true);
    list->setColumnEditable(1, true);
    notes.clear();
    ASSERT_TRUE(list->startEdit(0, 1));
    list->editor()->setText("edited");
    click();
    // The edit is reported first, with the row number from before the sort; afterwards that number
    // may belong to another row.
    EXPECT_EQ(notes, (std::vector<Note>{{WM_CELL_EDITED, 0, 1}, {WM_LIST_SORTED, 0, 0}}));

    // A header without the button style sorts nothing.
    EXPECT_TRUE(list->setHeaderClickable(false));
    // Switching the header off also forgets the sorted column.
    EXPECT_EQ(list->sortColumn(), -1);
    notes.clear();
    // A direct call is refused as well, not only a click.
    list->sortByColumn(0);
    EXPECT_TRUE(notes.empty());
}

TEST_F(ReportCtrlTest, EmptyListStillReportsASort) {
    list->insertColumn(0, "v");
    // Owners can count on one message per sort even when there are no rows to move.
    list->sortByColumn(0);
    EXPECT_EQ(notes, (std::vector<Note>{{WM_LIST_SORTED, 0, 1}}));
}

} // namespace
