// Answers that act on rows: selecting list, table and tree rows by their text, typing into
// a cell, ticking check boxes, popup menus of a row, and "@set" leaving its field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/ui/DqModal.h"
#include "tests/platform/ui/modal_fixture.h"

namespace {

// A dialog of the kinds of rows the plug-in's dialogs show, recording what reached it.
class RowsDialog : public QDialog {
public:
    // The signals are connected after the rows and cells are filled, so that filling leaves
    // nothing in events and a test sees just what its script lines caused.
    RowsDialog() {
        resize(600, 500);
        list = new QListWidget(this);
        list->setObjectName("list");
        list->setGeometry(0, 0, 200, 200);
        for (const char* t : {"甲", "乙 丙", "丁"}) {
            auto* item = new QListWidgetItem(QString::fromUtf8(t), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        connect(list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* i) { events << "clicked " + i->text(); });
        // QListWidget signals a change only when the stored state differs, so ticking a ticked box
        // adds no event: "@check list 甲 1" given twice records one "check 甲 1".
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) {
            events << QString("check %1 %2").arg(i->text()).arg(i->checkState() == Qt::Checked);
        });

        table = new QTableWidget(3, 2, this);
        table->setObjectName("table");
        table->setGeometry(200, 0, 300, 200);
        for (int r = 0; r < 3; ++r) {
            table->setItem(r, 0, new QTableWidgetItem(QString("row%1").arg(r)));
            table->setItem(r, 1, new QTableWidgetItem("0"));
        }
        // With double click as the sole trigger, a single click or a key press on a cell opens no
        // editor.
        table->setEditTriggers(QAbstractItemView::DoubleClicked);
        connect(table, &QTableWidget::cellChanged, this, [this](int r, int c) {
            events << QString("cell %1,%2 %3").arg(r).arg(c).arg(table->item(r, c)->text());
        });

        tree = new QTreeWidget(this);
        tree->setObjectName("tree");
        tree->setGeometry(0, 200, 300, 250);
        for (const char* paper : {"a.dxf", "b.dxf"}) {
            auto* p = new QTreeWidgetItem(tree, {QString::fromUtf8(paper)});
            new QTreeWidgetItem(p, {QString::fromUtf8("尺寸")});
        }
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler acts on the current item, not on the one under the position, so the row has
        // to be made current before the menu is asked for. "removed b.dxf|尺寸" in the events shows
        // that this happened.
        connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QTreeWidgetItem* item = tree->currentItem();
            QMenu menu;
            menu.addAction(QString::fromUtf8("添加"));
            QMenu* more = menu.addMenu(QString::fromUtf8("更多"));
            QAction* remove = more->addAction(QString::fromUtf8("删除"));
            connect(remove, &QAction::triggered, this, [this, item] {
                events << "removed " + (item ? pathOf(item) : QString("nothing"));
            });
            // An action's triggered handler runs before popupMenu returns, hence "removed ..."
            // comes before "menu ..." in events. The menu lives on the stack and owns the returned
            // action, so its text is read here, before the handler ends.
            QAction* chosen = DqModal::popupMenu(&menu, tree->viewport()->mapToGlobal(at));
            events << "menu " + (chosen ? chosen->text() : QString("none"));
        });

        edit = new QLineEdit(this);
        edit->setObjectName("edit");
        edit->setGeometry(300, 200, 100, 20);
        // textEdited is sent for editing by the user and not for setText, so a "typed" event shows
        // that the value came in as input.
        connect(edit, &QLineEdit::textEdited, this,
                [this](const QString& t) { events << "typed " + t; });
        // editingFinished comes when the field loses the focus or Return is pressed. Its event
        // before the dialog ends shows that "@set" also leaves the field, which handlers of this
        // signal depend on.
        connect(edit, &QLineEdit::editingFinished, this,
                [this] { events << "left " + edit->text(); });

        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("IDOK");
        ok->setGeometry(400, 450, 80, 24);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Joins at most two levels, parent and item, in the form the script lines use: "b.dxf|尺寸" for
    // a child, "a.dxf" for a top row. The item must not be null.
    static QString pathOf(QTreeWidgetItem* item) {
        return item->parent() ? item->parent()->text(0) + "|" + item->text(0) : item->text(0);
    }
    QListWidget* list;
    QTableWidget* table;
    QTreeWidget* tree;
    QLineEdit* edit;
    // What reached the dialog, in order of arrival; tests compare the whole list, so an extra or
    // swapped event fails them.
    QStringList events;
};

class ModalRows : public ModalFixture {
protected:
    // Queues all the lines first and runs the dialog afterwards, so the lines must end with one
    // that closes it as accepted, such as "@ok". A line that does not parse is reported and the
    // rest still go in. The caller keeps the dialog and can look at its widgets after the run.
    QStringList run(RowsDialog& dialog, std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            QString error;
            EXPECT_TRUE(DqModal::answerFromScriptLine(QString::fromUtf8(line), &error))
                << line << ": " << error.toStdString();
        }
        EXPECT_EQ(DqModal::exec(&dialog), QDialog::Accepted);
        return dialog.events;
    }
};

// Rows are named by text, quoted when it holds a blank, or by "#" and an index from 0: "#2" is the
// third row, 丁. A tree row is found by its path or by its own text at any depth, and "|" also
// leads into a submenu.
TEST_F(ModalRows, LinesActOnRowsInTheirOrder) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        QStringList events;
    } cases[] = {
        {"list row by text", {"@select list \"乙 丙\"", "@ok"}, {"clicked 乙 丙"}},
        {"row by number", {"@select list #2", "@ok"}, {"clicked 丁"}},
        {"check boxes",
         {"@check list 甲 1", "@check list 甲 1", "@check list 丁 1", "@check list 甲 0", "@ok"},
         {"check 甲 1", "check 丁 1", "check 甲 0"}},
        {"cell typed and committed", {"@cell table row1 1 12.5", "@ok"}, {"cell 1,1 12.5"}},
        {"tree path, popup submenu",
         {"@menu tree \"b.dxf|尺寸\" 更多|删除", "@ok"},
         {"removed b.dxf|尺寸", "menu 删除"}},
        {"tree text anywhere, plain item", {"@menu tree 尺寸 添加", "@ok"}, {"menu 添加"}},
        {"unknown menu item chooses nothing", {"@menu tree a.dxf 没有", "@ok"}, {"menu none"}},
        {"set types, then leaves", {"@set edit 7", "@ok"}, {"typed 7", "left 7"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that check marks, cell texts and events do not carry
        // over.
        RowsDialog dialog;
        EXPECT_EQ(run(dialog, c.lines), c.events) << c.what;
    }
}

// Both papers have a child 尺寸, so only the path tells them apart. Tree clicks leave no event,
// therefore the current item is read after the dialog has closed.
TEST_F(ModalRows, SelectionFollowsTheClick) {
    RowsDialog dialog;
    run(dialog, {"@select tree \"a.dxf|尺寸\"", "@ok"});
    ASSERT_NE(dialog.tree->currentItem(), nullptr);
    EXPECT_EQ(RowsDialog::pathOf(dialog.tree->currentItem()), QString::fromUtf8("a.dxf|尺寸"));
}

// These lines parse, and fail only when they meet the dialog. Each failure goes to the transcript
// and the answer carries on: "@ok" still accepts the dialog, and no row receives anything.
TEST_F(ModalRows, MissingRowsAndControlsAreReported) {
    RowsDialog dialog;
    EXPECT_EQ(run(dialog, {"@select list 戊", "@check table row0 1", "@select nothere x", "@ok"}),
              QStringList());
    EXPECT_TRUE(transcript.join('\n').contains(QString::fromUtf8("no row \"戊\"")));
    EXPECT_TRUE(transcript.join('\n').contains("has no check box"));
    EXPECT_TRUE(transcript.join('\n').contains("no control \"nothere\""));
}

// The returned pointer is the menu's own action, or null when nothing is chosen. An answer of
// another kind at the head of the queue is not used up, so "@yes" is still pending at the end.
TEST_F(ModalRows, PopupOutsideADialogTakesAPopupAnswerOrNothing) {
    QMenu menu;
    QAction* add = menu.addAction(QString::fromUtf8("添加"));
    EXPECT_EQ(DqModal::popupMenu(&menu, QPoint()), nullptr); // headless, no answer
    ASSERT_TRUE(DqModal::answerFromScriptLine(QString::fromUtf8("@popup 添加")));
    EXPECT_EQ(DqModal::popupMenu(&menu, QPoint()), add);
    // Another modal's answer is left for that modal.
    ASSERT_TRUE(DqModal::answerFromScriptLine("@yes"));
    EXPECT_EQ(DqModal::popupMenu(&menu, QPoint()), nullptr);
    EXPECT_EQ(DqModal::pendingAnswers(), 1);
}

// These fail on their form alone, before any dialog exists: no row, a column that is not a number,
// a check state other than 0 or 1, and no menu item for "@menu" and "@popup".
TEST_F(ModalRows, BadRowLinesAreRefused) {
    for (const char* line : {"@select list", "@cell table row0 x 1", "@check list 甲 2",
                             "@menu tree a.dxf", "@popup"}) {
        // Declared inside the loop, so a message from an earlier line cannot pass for this one's.
        QString error;
        EXPECT_FALSE(DqModal::answerFromScriptLine(line, &error)) << line;
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
