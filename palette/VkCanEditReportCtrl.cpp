/*
 * Implements a table list with its own cell editing, tick boxes and header sorting, kept on top of
 * QTableWidget with Qt's versions of these switched off. Keys from the list and from its single
 * edit box meet in one event filter, and mouse presses in one handler; both start and end edits
 * through startEdit and endEdit. Calls that change the table's structure or texts end a running
 * edit first, so the stored edit row and column cannot point at a shifted cell. Colour lists in
 * the vertical header items run parallel to the columns and are kept in step as columns come and
 * go. Owners hear of edits, sorts and ticks in mid-operation, so the code checks its indexes again
 * after such a call.
 */
#include "palette/VkCanEditReportCtrl.h"

#include "palette/ReportRowOrder.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// The colour record of a row lives in the row's header item, so it moves with the row
// whatever inserts or removes rows.
constexpr int kTextColorsRole = Qt::UserRole;
constexpr int kBackColorsRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
// Without ItemIsUserCheckable Qt's delegate does not flip a tick by itself, which leaves
// handleMouse as the one place where a click does; without ItemIsEditable Qt opens no editor of
// its own.
constexpr Qt::ItemFlags kCellFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

using ColorList = QList<QRgb>;

} // namespace

// Paints each cell in the colours of its row's record.
class CVkCanEditReportCtrl::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(CVkCanEditReportCtrl* list) : QStyledItemDelegate(list), mList(list) {}

protected:
    // Runs for each cell as it is drawn. When cellColors finds no entry, the option keeps the
    // colours the base class gave it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QRgb text = 0, back = 0;
        if (mList->cellColors(index.row(), index.column(), &text, &back)) {
            option->backgroundBrush = QColor::fromRgb(back);
            option->palette.setColor(QPalette::Text, QColor::fromRgb(text));
        }
    }

private:
    CVkCanEditReportCtrl* mList;
};

// Sets up the table once; columns, rows and editable columns come later from the owner. Editing
// stays off until setEditable and setColumnEditable have both been called.
CVkCanEditReportCtrl::CVkCanEditReportCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab has to stay free for handleKey, which moves the editor to the next column with it.
    setTabKeyNavigation(false);
    // Qt's automatic sorting would move a row as soon as one of its items is set, which would
    // upset the row numbers used here; sortRows does the work instead.
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // The view does not take ownership of a delegate, so the list is passed as its parent and
    // deletes it.
    setItemDelegate(new CellDelegate(this));
    // A child of the viewport, because visualRect gives cell positions in viewport coordinates and
    // startEdit uses them unchanged.
    mEdit = new QLineEdit(viewport());
    mEdit->hide();
    mEdit->setMaxLength(mEditTextLimit);
    mEdit->installEventFilter(this);
    installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortByColumn(column); });
}

// The edit box is deleted later, with the child widgets, so the filters come off while this
// class's eventFilter can still be called.
CVkCanEditReportCtrl::~CVkCanEditReportCtrl() {
    mEdit->removeEventFilter(this);
    removeEventFilter(this);
}

bool CVkCanEditReportCtrl::createControl(QWidget* parent, int id, const QRect* rect,
                                         unsigned style) {
    if (!parent || !mEdit)
        return false;
    setParent(parent);
    setProperty("controlId", id);
    setGeometry(rect ? *rect : parent->rect());
    // Qt hides a widget when setParent gives it a new parent, so it must be shown again.
    show();
    return true;
}

// ---- columns ----

int CVkCanEditReportCtrl::insertColumn(int column, const QString& heading, int format, int width,
                                       int subItem) {
    // Commits first, since the new column may shift the cell being edited.
    endEdit(true);
    if (column < 0)
        return -1;
    // An index past the end appends: 5 in a table of 3 columns becomes 3, and that is the index
    // returned.
    column = std::min(column, columnCount());
    QTableWidget::insertColumn(column);
    auto* header = new QTableWidgetItem(heading);
    Qt::Alignment align = format == kFormatCenter  ? Qt::AlignHCenter
                          : format == kFormatRight ? Qt::AlignRight
                                                   : Qt::AlignLeft;
    header->setTextAlignment(align | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    if (width >= 0)
        setColumnWidth(column, width);
    // Each row's colour lists get an entry at the same position, so that entry n keeps belonging
    // to column n. Rows without a record are skipped and go on being drawn in the default colours.
    const QRgb text = palette().color(QPalette::Text).rgb();
    const QRgb back = palette().color(QPalette::Base).rgb();
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* record = verticalHeaderItem(row);
        if (!record)
            continue;
        ColorList texts = record->data(kTextColorsRole).value<ColorList>();
        ColorList backs = record->data(kBackColorsRole).value<ColorList>();
        texts.insert(std::min<qsizetype>(column, texts.size()), text);
        backs.insert(std::min<qsizetype>(column, backs.size()), back);
        record->setData(kTextColorsRole, QVariant::fromValue(texts));
        record->setData(kBackColorsRole, QVariant::fromValue(backs));
    }
    return column;
}

// Takes the column's entry out of each colour list as well, so the colours of the columns to its
// right move left together with their cells.
bool CVkCanEditReportCtrl::deleteColumn(int column) {
    endEdit(true);
    if (column < 0 || column >= columnCount())
        return false;
    removeColumn(column);
    mEditableColumns.erase(std::remove(mEditableColumns.begin(), mEditableColumns.end(), column),
                           mEditableColumns.end());
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* record = verticalHeaderItem(row);
        if (!record)
            continue;
        for (int role : {kTextColorsRole, kBackColorsRole}) {
            ColorList colors = record->data(role).value<ColorList>();
            if (column < colors.size())
                colors.removeAt(column);
            record->setData(role, QVariant::fromValue(colors));
        }
    }
    return true;
}

bool CVkCanEditReportCtrl::deleteAllColumns() {
    // Goes through deleteColumn one at a time, so the colour lists shrink along with the table;
    // the rows themselves stay.
    while (columnCount() > 0)
        deleteColumn(0);
    return true;
}

int CVkCanEditReportCtrl::getColumnCount() const {
    return horizontalHeader()->count();
}

// ---- rows ----

QTableWidgetItem* CVkCanEditReportCtrl::cell(int row, int column, bool create) {
    // A table position has no item until one is set, so null is a normal answer here. With create
    // set, an item is made on demand and owned by the table; null then means the position lies
    // outside the table.
    QTableWidgetItem* found = item(row, column);
    if (!found && create && row >= 0 && row < rowCount() && column >= 0 && column < columnCount()) {
        found = new QTableWidgetItem();
        found->setFlags(kCellFlags);
        setItem(row, column, found);
    }
    return found;
}

// Gives a row one default text and background colour per present column. With no columns it
// attaches nothing, and cellColors then answers false for that row.
void CVkCanEditReportCtrl::attachColorRecord(int row) {
    if (columnCount() == 0)
        return;
    auto* record = new QTableWidgetItem();
    ColorList texts(columnCount(), palette().color(QPalette::Text).rgb());
    ColorList backs(columnCount(), palette().color(QPalette::Base).rgb());
    record->setData(kTextColorsRole, QVariant::fromValue(texts));
    record->setData(kBackColorsRole, QVariant::fromValue(backs));
    setVerticalHeaderItem(row, record);
}

int CVkCanEditReportCtrl::insertItem(int row, const QString& text) {
    return insertItemWithImage(row, text, -1);
}

int CVkCanEditReportCtrl::insertItemWithImage(int row, const QString& text, int image) {
    endEdit(true);
    // The new row may break the sorted order, so the sort mark is dropped and the next header
    // click sorts ascending.
    mSortColumn = -1;
    if (row < 0)
        return -1;
    row = std::min(row, rowCount());
    insertRow(row);
    // Null when the table has no columns yet; the row is still inserted and its index returned.
    if (QTableWidgetItem* first = cell(row, 0, true)) {
        first->setText(text);
        // An image number beyond the list is still stored, but gives no icon. Icons are looked up
        // only here, so the image list has to be set before the rows are inserted.
        if (image >= 0) {
            first->setData(kImageRole, image);
            if (image < mSmallImages.size())
                first->setIcon(mSmallImages[image]);
        }
        if (mExStyle & kExCheckBoxes)
            first->setCheckState(Qt::Unchecked);
    }
    attachColorRecord(row);
    return row;
}

// Commits a running edit before writing, so when that edit is on the same cell, the text passed in
// replaces the typed one.
bool CVkCanEditReportCtrl::setItemText(int row, int column, const QString& text) {
    endEdit(true);
    mSortColumn = -1;
    QTableWidgetItem* target = cell(row, column, true);
    if (!target)
        return false;
    target->setText(text);
    return true;
}

QString CVkCanEditReportCtrl::getItemText(int row, int column) const {
    const QTableWidgetItem* found = item(row, column);
    return found ? found->text() : QString();
}

void CVkCanEditReportCtrl::deleteItem(int row, bool selectNext) {
    // An edit in another row is committed, while one in the row about to go is dropped. The range
    // check comes after this, because the owner may change the rows in answer to the commit.
    endEdit(row != mEditRow);
    if (row < 0 || row >= rowCount())
        return;
    // Selected before the removal, while the next row still has its old number; it then moves up
    // into the freed place with its selection.
    if (selectNext && row + 1 < rowCount())
        setItemState(row + 1, kStateSelected);
    removeRow(row);
}

// Deletes the rows that carry every bit of the mask: 2 + 8 = 10 takes rows both selected and
// ticked, not those with just one of the two. The kStateAll bit overrides the others and empties
// the list; a zero mask deletes nothing. A running edit is dropped, not committed.
int CVkCanEditReportCtrl::deleteItemsByState(unsigned mask) {
    endEdit(false);
    setUpdatesEnabled(false);
    int deleted = 0;
    if (mask & kStateAll) {
        deleted = rowCount();
        setRowCount(0);
    } else if (mask != 0) {
        // Counts down, so a removal shifts only rows that have already been looked at.
        for (int row = rowCount() - 1; row >= 0; --row) {
            if ((getItemState(row) & mask) == mask) {
                deleteItem(row);
                ++deleted;
            }
        }
    }
    setUpdatesEnabled(true);
    return deleted;
}

// Matches rows by the same rule as deleteItemsByState, so with no edit or change in between it
// tells how many that call would delete.
int CVkCanEditReportCtrl::getItemCountByState(unsigned mask) const {
    if (mask == kStateAll)
        return rowCount();
    if (mask == 0)
        return 0;
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        if ((mask & kStateAll) || (getItemState(row) & mask) == mask)
            ++count;
    return count;
}

bool CVkCanEditReportCtrl::isTicked(int row) const {
    const QTableWidgetItem* first = item(row, 0);
    return (mExStyle & kExCheckBoxes) && first && first->checkState() == Qt::Checked;
}

void CVkCanEditReportCtrl::setTicked(int row, bool ticked) {
    if (!(mExStyle & kExCheckBoxes))
        return;
    if (QTableWidgetItem* first = cell(row, 0, true))
        first->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Sets one bit of each pair: a selected, unticked row with the focus gives 2 + 16 + 32 = 50. A row
// outside the table gives 0, which no valid row does.
unsigned CVkCanEditReportCtrl::getItemState(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    const bool focused = currentIndex().isValid() && currentIndex().row() == row;
    return (selected ? kStateSelected : kStateUnselected) |
           (isTicked(row) ? kStateTicked : kStateUnticked) |
           (focused ? kStateFocused : kStateUnfocused);
}

// Bits are applied from top to bottom, so if both bits of a pair are given, the later one wins: 2
// + 4 leaves the row deselected. States without a bit stay as they are.
bool CVkCanEditReportCtrl::setItemState(int row, unsigned states) {
    if (row < 0 || row >= rowCount())
        return false;
    const QModelIndex first = model()->index(row, 0);
    if (states & kStateSelected)
        selectionModel()->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (states & kStateUnselected)
        selectionModel()->select(first, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (states & kStateTicked)
        setTicked(row, true);
    if (states & kStateUnticked)
        setTicked(row, false);
    // NoUpdate moves the focus without touching the selection, so the two can be set
    // independently.
    if (states & kStateFocused)
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    if ((states & kStateUnfocused) && currentIndex().isValid() && currentIndex().row() == row)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

void CVkCanEditReportCtrl::selectOnly(int row) {
    selectionModel()->clearSelection();
    setItemState(row, kStateSelected | kStateFocused);
}

// Leaves both outputs unwritten when it returns false, so a caller must check the result before
// using them.
bool CVkCanEditReportCtrl::cellColors(int row, int column, QRgb* text, QRgb* background) const {
    const QTableWidgetItem* record =
        row >= 0 && row < rowCount() ? verticalHeaderItem(row) : nullptr;
    if (!record || column < 0)
        return false;
    const ColorList texts = record->data(kTextColorsRole).value<ColorList>();
    const ColorList backs = record->data(kBackColorsRole).value<ColorList>();
    if (column >= texts.size() || column >= backs.size())
        return false;
    *text = texts[column];
    *background = backs[column];
    return true;
}

// ---- editing ----

CVkCanEditReportCtrl& CVkCanEditReportCtrl::setEditable(bool editable) {
    // Must come before the flag is cleared: isEditRunning is false once mEditable is, and endEdit
    // would then return early and leave the box on screen.
    if (!editable)
        endEdit(true);
    mEditable = editable;
    return *this;
}

// Marking needs an existing column and adds it at most once; taking a mark away succeeds for any
// index, marked or not.
bool CVkCanEditReportCtrl::setColumnEditable(int column, bool editable) {
    auto found = std::find(mEditableColumns.begin(), mEditableColumns.end(), column);
    if (editable) {
        if (column < 0 || column >= getColumnCount())
            return false;
        if (found == mEditableColumns.end())
            mEditableColumns.push_back(column);
    } else if (found != mEditableColumns.end()) {
        mEditableColumns.erase(found);
    }
    return true;
}

void CVkCanEditReportCtrl::setEditTextLimit(int limit) {
    // Accepts 1 to 50; anything else falls back to 15, so 50 stays 50 but 51 gives 15. The edit
    // box takes the new limit over at the next startEdit.
    mEditTextLimit = limit <= 0 || limit > 50 ? 15 : limit;
}

bool CVkCanEditReportCtrl::isEditRunning() const {
    return mEditable && mEditRow >= 0 && mEditRow < rowCount() && mEditColumn >= 0 &&
           mEditColumn < getColumnCount();
}

// Opens the edit box over a cell whose column is marked editable, after committing an edit in
// another cell. The row becomes the only selected one and gets the focus.
bool CVkCanEditReportCtrl::startEdit(int row, int column) {
    auto editableColumn = [this](int c) {
        return std::find(mEditableColumns.begin(), mEditableColumns.end(), c) !=
               mEditableColumns.end();
    };
    if (!mEditable || row < 0 || row >= rowCount() || column < 0 || column >= getColumnCount() ||
        !editableColumn(column))
        return false;
    // Returning here keeps what has been typed so far; going on would load the cell's text over
    // it.
    if (isEditRunning() && mEditRow == row && mEditColumn == column)
        return true;
    endEdit(true);
    // The owner's answer to a committed edit may have changed the rows.
    if (row >= rowCount() || column >= getColumnCount())
        return false;
    mEditRow = row;
    mEditColumn = column;
    selectOnly(row);

    // The box follows the heading's alignment, so the text does not jump sideways when the editor
    // opens.
    const QTableWidgetItem* header = horizontalHeaderItem(column);
    const Qt::Alignment headerAlign =
        header ? Qt::Alignment(header->textAlignment()) : Qt::Alignment(Qt::AlignLeft);
    const int alignment = (headerAlign & Qt::AlignHCenter) ? 1
                          : (headerAlign & Qt::AlignRight) ? 2
                                                           : 0;
    mEditAlignment = alignment;
    mEdit->setAlignment((alignment == 1   ? Qt::AlignHCenter
                         : alignment == 2 ? Qt::AlignRight
                                          : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    mEdit->setFont(font());

    QRect rect = visualRect(model()->index(row, column));
    const QTableWidgetItem* target = item(row, column);
    // Moves the left edge 16 pixels to the right, so the box leaves the cell's icon visible.
    if (!mSmallImages.isEmpty() && target && !target->icon().isNull())
        rect.setLeft(rect.left() + 16);
    mEdit->setGeometry(rect);
    mEdit->setMaxLength(mEditTextLimit);
    mEdit->setText(getItemText(row, column));
    mEdit->show();
    mEdit->selectAll();
    mEdit->setFocus();
    return true;
}

// Returns true only if the cell's text really changed; closing an unchanged or cancelled edit
// gives false, as does a call with no edit running.
bool CVkCanEditReportCtrl::endEdit(bool commit) {
    if (!isEditRunning())
        return false;
    // Local copies, because a nested endEdit in the owner's slot resets the members to -1.
    const int row = mEditRow, column = mEditColumn;
    const QString text = mEdit->text();
    bool changed = false;
    if (commit && text != getItemText(row, column)) {
        // Writes to the item directly: setItemText would call endEdit again while cell and box
        // still differ, and the two would call each other without end.
        if (QTableWidgetItem* target = cell(row, column, true))
            target->setText(text);
        mSortColumn = -1;
        changed = true;
        // The edit still counts as running here: an owner that ends it again finds the
        // cell equal to the text and only hides the box.
        send(WM_CELL_EDITED, row, column);
    }
    // Read before hiding, since a hidden widget loses the focus. The list takes the focus only
    // from its own box, so a focus the owner has moved elsewhere stays there.
    const bool hadFocus = mEdit->hasFocus();
    mEdit->hide();
    if (hadFocus)
        setFocus();
    mEditRow = -1;
    mEditColumn = -1;
    return changed;
}

// The box's length limit applies here too: with a limit of 15, a text of 20 characters is stored
// as its first 15. True means the edit took place, even if the text was the same as before.
bool CVkCanEditReportCtrl::typeIntoCell(int row, int column, const QString& text) {
    if (!startEdit(row, column))
        return false;
    mEdit->setText(text);
    endEdit(true);
    return true;
}

// Returns true for a key that must go no further. With no edit running that is only Space, which
// is swallowed so that the table's own Space handling does not run.
bool CVkCanEditReportCtrl::handleKey(int key) {
    if (!isEditRunning())
        return key == Qt::Key_Space;
    // Saved first, because endEdit sets both members to -1 and the next cell is worked out from
    // them.
    const int row = mEditRow, column = mEditColumn;
    switch (key) {
    case Qt::Key_Tab:
        endEdit(true);
        // Wraps within the row: with 3 columns, Tab in column 2 goes to column 0. If the target
        // column is not editable, startEdit refuses and the edit simply ends.
        startEdit(row, column + 1 < getColumnCount() ? column + 1 : 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endEdit(true);
        return true;
    case Qt::Key_Escape:
        endEdit(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int next = key == Qt::Key_Up ? row - 1 : row + 1;
        // At the first or last row the key is passed on and the editor stays open.
        if (next < 0 || next >= rowCount())
            return false;
        endEdit(true);
        if (startEdit(next, column))
            scrollTo(model()->index(next, column), QAbstractItemView::EnsureVisible);
        return true;
    }
    default:
        return false;
    }
}

bool CVkCanEditReportCtrl::eventFilter(QObject* watched, QEvent* event) {
    // Serves the edit box and the list alike, so the keys work whichever has the focus. Handled
    // keys stop here, and an Enter that commits does not travel on to a surrounding dialog.
    if ((watched == mEdit || watched == this) && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QTableWidget::eventFilter(watched, event);
}

// ---- mouse ----

QRect CVkCanEditReportCtrl::checkBoxRect(int row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(model()->index(row, 0));
    // The style reserves room for a check box only when this feature is set.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CVkCanEditReportCtrl::mousePressEvent(QMouseEvent* event) {
    handleMouse(event, false);
}

void CVkCanEditReportCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    handleMouse(event, true);
}

// One path for single and double clicks. The state before the click is recorded first, since both
// the commit and Qt's own handling can change it.
void CVkCanEditReportCtrl::handleMouse(QMouseEvent* event, bool doubleClick) {
    const QPoint point = event->position().toPoint();
    const QModelIndex hit = indexAt(point);
    const int row = hit.isValid() ? hit.row() : -1;
    const int column = hit.isValid() ? hit.column() : -1;
    const bool tickedBefore = row >= 0 && isTicked(row);
    const bool wasEditing = isEditRunning();
    endEdit(true);
    const bool left = event->button() == Qt::LeftButton;
    // Read before Qt handles the press, which would select the row itself. The first click on a
    // row therefore only selects it and the next one opens the editor; the second press of a
    // double click counts as that next one.
    const bool wasSelectedAndFocused =
        left && row >= 0 &&
        (getItemState(row) & (kStateSelected | kStateFocused)) == (kStateSelected | kStateFocused);

    // The list's own handling: a left click on the check box flips it.
    if (left && row >= 0 && row < rowCount() && (mExStyle & kExCheckBoxes) &&
        checkBoxRect(row).contains(point))
        setTicked(row, !tickedBefore);
    if (doubleClick)
        QTableWidget::mouseDoubleClickEvent(event);
    else
        QTableWidget::mousePressEvent(event);

    const bool tickChanged = row >= 0 && row < rowCount() && isTicked(row) != tickedBefore;
    if (tickChanged) {
        int message = kMsgLButtonDown;
        if (event->button() == Qt::RightButton)
            message = doubleClick ? kMsgRButtonDblClk : kMsgRButtonDown;
        else if (event->button() == Qt::MiddleButton)
            message = doubleClick ? kMsgMButtonDblClk : kMsgMButtonDown;
        else if (doubleClick)
            message = kMsgLButtonDblClk;
        // Selected before the message goes out, so the owner finds the clicked row as the only
        // selected one.
        selectOnly(row);
        send(WM_ROW_CHECK_CLICKED, row, message);
    }
    // A click that has just closed an editor or changed a tick does not open a new one.
    if (left && mEditable && !tickChanged && !wasEditing && wasSelectedAndFocused)
        startEdit(row, column);
}

// ---- styles, header, sorting ----

bool CVkCanEditReportCtrl::setHeaderClickable(bool clickable) {
    if (horizontalHeader()->isHidden())
        return false;
    horizontalHeader()->setSectionsClickable(clickable);
    // Forgets the sort, so once the header is clickable again the first click on any column sorts
    // ascending.
    if (!clickable)
        mSortColumn = -1;
    horizontalHeader()->viewport()->update();
    return true;
}

// Full-row selection and sub-item images are forced on: from the initial 0x22, passing 0x4 gives
// 0x26. Returns the former styles, so a caller can put them back.
unsigned CVkCanEditReportCtrl::setExtendedStyle(unsigned styles) {
    const unsigned previous = mExStyle;
    mExStyle = styles | kExFullRowSelect | kExSubItemImages;
    setShowGrid(mExStyle & kExGridLines);
    // The XOR leaves the check-box bit set only if it changed, so setting the same style again
    // keeps the ticks.
    if ((mExStyle ^ previous) & kExCheckBoxes) {
        for (int row = 0; row < rowCount(); ++row) {
            QTableWidgetItem* first = cell(row, 0, true);
            if (!first)
                continue;
            if (mExStyle & kExCheckBoxes)
                first->setCheckState(Qt::Unchecked);
            else
                first->setData(Qt::CheckStateRole, QVariant());
        }
    }
    return previous;
}

QList<QIcon> CVkCanEditReportCtrl::setSmallImageList(const QList<QIcon>& images) {
    QList<QIcon> previous = mSmallImages;
    mSmallImages = images;
    return previous;
}

void CVkCanEditReportCtrl::sortByColumn(int column) {
    // Worked out before the commit, which may reset mSortColumn to -1: a second click on an
    // ascending column must still reverse it to descending.
    const bool ascending = column != mSortColumn || !mSortAscending;
    endEdit(true);
    if (column < 0 || column >= getColumnCount() || horizontalHeader()->isHidden() ||
        !horizontalHeader()->sectionsClickable())
        return;
    mSortColumn = column;
    mSortAscending = ascending;
    sortRows(column, ascending);
    send(WM_LIST_SORTED, column, ascending ? 1 : 0);
}

// Rearranges whole rows by moving their items, so text, icon, tick and colours travel together.
// After the sort, order[i] is the old row that lands at row i: with {2, 0, 1}, old row 2 becomes
// row 0.
void CVkCanEditReportCtrl::sortRows(int column, bool ascending) {
    const int rows = rowCount();
    if (rows < 2)
        return;
    std::vector<int> order(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        order[static_cast<size_t>(row)] = row;
    SortReportRows(
        order, [this, column](int row) { return getItemText(row, column); }, ascending);

    struct Snapshot {
        unsigned state = 0;
        QTableWidgetItem* record = nullptr;
        std::vector<QTableWidgetItem*> cells;
    };
    const int columns = columnCount();
    std::vector<Snapshot> snapshot(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const int from = order[static_cast<size_t>(i)];
        Snapshot& shot = snapshot[static_cast<size_t>(i)];
        // States are read in a pass of their own, before items are taken out and the selection is
        // cleared.
        shot.state = getItemState(from);
        shot.cells.resize(static_cast<size_t>(columns));
    }
    for (int i = 0; i < rows; ++i) {
        const int from = order[static_cast<size_t>(i)];
        Snapshot& shot = snapshot[static_cast<size_t>(i)];
        // Taking an item hands its ownership over without deleting it. All rows are emptied before
        // any is filled, because setItem deletes an item still in its place.
        shot.record = takeVerticalHeaderItem(from);
        for (int c = 0; c < columns; ++c)
            shot.cells[static_cast<size_t>(c)] = takeItem(from, c);
    }
    // Selection and focus belong to positions, not items, so they are cleared here and set again
    // row by row below.
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    for (int row = 0; row < rows; ++row) {
        Snapshot& shot = snapshot[static_cast<size_t>(row)];
        setVerticalHeaderItem(row, shot.record);
        for (int c = 0; c < columns; ++c)
            setItem(row, c, shot.cells[static_cast<size_t>(c)]);
        // Only these two bits need restoring; the tick is part of the first cell's item and has
        // already moved.
        setItemState(row, shot.state & (kStateSelected | kStateFocused));
    }
}

void CVkCanEditReportCtrl::send(unsigned message, int wParam, int lParam) {
    emit notify(message, wParam, lParam);
}
