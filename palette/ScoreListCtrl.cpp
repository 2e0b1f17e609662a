/*
 * Gives the panel lists their shared table behaviour: text rows, mouse, menu and tooltip handling,
 * text conversion and storing a file name in an argument slot. Mouse presses do not reach the
 * table's own handling; a right press goes to openContextMenu(), which asks the derived list for
 * items, shows them and hands the choice to runMenuItem(). It clears the clicked row on every way
 * out, while the current row is left to the derived lists.
 */
#include "palette/ScoreListCtrl.h"

#include "core/ArgumentPaths.h"
#include "platform/host/dned.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <new>

// A null text becomes an empty string. Both directions use UTF-8.
QString ToQ(const HrString& text) {
    return QString::fromUtf8(text.text() ? text.text() : "");
}

HrString ToHr(const QString& text) {
    return HrString(text.toUtf8().constData());
}

bool StoreFilePath(PathObjectBase** slot, const HrString& name, bool samplePaper) {
    FreePathChain(slot);
    // The nothrow form gives null instead of an exception, so a failed allocation comes back as
    // false and the caller can skip its command.
    auto* node = new (std::nothrow) FileNamePathObject();
    if (!node)
        return false;
    node->setFileName(name);
    node->setSamplePaper(samplePaper);
    *slot = node;
    node->appendPlainStep();
    return true;
}

CScoreListCtrl::CScoreListCtrl(const char* title, QWidget* parent)
    : QTableWidget(parent), mTitle(title) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    // Row height follows the font: a font height of 15 gives rows of 19 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    // Every column of the panel lists is left aligned, its title too: a title centred in a
    // column wider than the list would never be seen.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CScoreListCtrl::releaseFocus() {
    if (QWidget* frame = dnedGetDftnFrame())
        frame->setFocus();
    // Cleared even when there is no frame, so a handler must read the clicked row's text before it
    // calls this.
    mClickedItem = -1;
}

void CScoreListCtrl::takeFocus() {
    setFocus();
}

int CScoreListCtrl::insertRow(int row, const QString& text, int image) {
    if (row < 0 || columnCount() == 0)
        return -1;
    // A row past the end is appended: row 9 in a list of 3 becomes row 3. The row really used is
    // returned, so callers can tell it from -1.
    row = std::min(row, rowCount());
    QTableWidget::insertRow(row);
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (image >= 0)
        item->setData(Qt::UserRole, image);
    setItem(row, 0, item);
    return row;
}

QString CScoreListCtrl::rowText(int row, int column) const {
    // A row of -1 or a cell never filled gives a null item, hence an empty text.
    const QTableWidgetItem* found = item(row, column);
    return found ? found->text() : QString();
}

void CScoreListCtrl::setCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // The new item replaces the old one, which the table deletes together with any icon or data it
    // held.
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    setItem(row, column, cell);
}

void CScoreListCtrl::setColumnTitle(int column, const QString& text) {
    if (column < 0 || column >= columnCount())
        return;
    setHorizontalHeaderItem(column, new QTableWidgetItem(text));
}

int CScoreListCtrl::rowAt(const QPoint& point) const {
    const QModelIndex hit = indexAt(point);
    return hit.isValid() ? hit.row() : -1;
}

void CScoreListCtrl::ensureCurrentVisible() {
    if (mCurrentItem >= 0 && mCurrentItem < rowCount())
        scrollTo(model()->index(mCurrentItem, 0), QAbstractItemView::EnsureVisible);
}

void CScoreListCtrl::repaintRows() {
    viewport()->update();
}

void CScoreListCtrl::openContextMenu(const QPoint& point) {
    PanelMenuItems items = prepareMenu(point);
    if (items.empty()) {
        mClickedItem = -1;
        return;
    }
    // The clicked row is set by now; repainting lets the panel mark it while the menu is open.
    repaintRows();
    const int chosen = RunPanelMenu(this, items, viewport()->mapToGlobal(point));
    // 0 counts as no choice.
    if (chosen != 0 && IsMenuItemEnabled(items, chosen))
        runMenuItem(chosen);
    mClickedItem = -1;
    repaintRows();
}

void CScoreListCtrl::mousePressEvent(QMouseEvent* event) {
    // Never the view's own handling: no row is selected and the focus stays.
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton)
        openContextMenu(point);
    else if (event->button() == Qt::LeftButton)
        leftClick(point);
    event->accept();
}

void CScoreListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int row = rowAt(event->position().toPoint());
        // The row is -1 for a double click on empty space, so receivers must check it.
        emit rowDoubleClicked(row);
    }
    event->accept();
}

// Tips name the row under the mouse and change when it moves to another row.
bool CScoreListCtrl::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableWidget::viewportEvent(event);
    // The event comes from the viewport, so its position fits rowAt() directly. The cell rectangle
    // passed below makes Qt drop the tip once the mouse leaves that cell.
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    return true;
}
