/*
 * Keeps a table's row colours in step with two marks, the current row and the row under an open
 * context menu. Both marks are plain row numbers with -1 for none, and each change has to be
 * followed by showRowColours, which repaints the cells from them. Subclasses supply the menu items
 * and set the current row.
 */
#include "dialogs/GuideListDialog.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

#include "platform/ui/DqModal.h"

GuideListDialog::GuideListDialog(const DialogTemplate& layout, const char* caption, QWidget* parent)
    : TemplateDialog(layout, parent) {
    setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    // The layout must have a table row named "list": control gives null otherwise, and the next
    // line already uses the pointer.
    mList = control<QTableWidget>("list");
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mList, &QWidget::customContextMenuRequested, this, &GuideListDialog::openMenu);
}

// The current row wins over the hot one. The test for row >= 0 keeps -1 from matching a mark that
// is itself -1.
QColor GuideListDialog::rowBackground(int row) const {
    if (row >= 0 && row == mCurrentRow)
        return kCurrentBack;
    if (row >= 0 && row == mHotRow)
        return kHotBack;
    return Qt::white;
}

QColor GuideListDialog::rowText(int row) const {
    if (row >= 0 && (row == mCurrentRow || row == mHotRow))
        return kMarkText;
    return Qt::black;
}

void GuideListDialog::showRowColours() {
    // Colours belong to the cell items, so cells without an item are skipped and rows filled later
    // need another call.
    for (int r = 0; r < mList->rowCount(); ++r)
        for (int c = 0; c < mList->columnCount(); ++c)
            if (QTableWidgetItem* item = mList->item(r, c)) {
                item->setBackground(rowBackground(r));
                item->setForeground(rowText(r));
            }
}

void GuideListDialog::markCurrentRow(int row) {
    mCurrentRow = row;
    showRowColours();
    if (row >= 0 && row < mList->rowCount())
        mList->scrollToItem(mList->item(row, 0));
}

void GuideListDialog::openMenu(const QPoint& pos) {
    const QModelIndex at = mList->indexAt(pos);
    // Set before fillMenu, so a subclass can tell which row the menu is for; a click below the
    // last row gives -1.
    mHotRow = at.isValid() ? at.row() : -1;
    showRowColours();
    QMenu menu(this);
    fillMenu(menu);
    DqModal::popupMenu(&menu, mList->viewport()->mapToGlobal(pos));
    mHotRow = -1;
    showRowColours();
}

void SetUpGuideList(QTableWidget* list, const QStringList& titles, const QList<int>& widths) {
    // The columns must exist first, as header labels are only applied to existing columns.
    list->setColumnCount(int(titles.size()));
    list->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < int(widths.size()); ++c)
        list->setColumnWidth(c, widths[c]);
    list->setShowGrid(true);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
