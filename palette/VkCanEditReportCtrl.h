#pragma once
// The report list that dialogs type values into: an in-place editor over one cell
// (Tab, Up, Down, Enter, Esc), sorting by a header click, a colour record per row and
// row-state masks. It tells its owner about edits, sorts and check-box clicks through
// notify(), emitted synchronously: the owner's slot runs before the operation goes on.
#include "platform/win/WinMessages.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QTableWidget>
#include <vector>

class QLineEdit;

constexpr unsigned WM_ROW_CHECK_CLICKED = WM_APP + 10000; // row, mouse message
constexpr unsigned WM_LIST_SORTED = WM_APP + 10001;       // sort column, 1 ascending / 0
constexpr unsigned WM_CELL_EDITED = WM_APP + 10002;       // row, column

// Mouse messages passed with WM_ROW_CHECK_CLICKED.
constexpr int kMsgLButtonDown = 513, kMsgLButtonDblClk = 515, kMsgRButtonDown = 516,
              kMsgRButtonDblClk = 518, kMsgMButtonDown = 519, kMsgMButtonDblClk = 521;

// Column formats and list extended styles the control knows.
enum ReportColumnFormat : int { kFormatLeft = 0, kFormatRight = 1, kFormatCenter = 2 };
constexpr unsigned kExGridLines = 0x1, kExSubItemImages = 0x2, kExCheckBoxes = 0x4,
                   kExFullRowSelect = 0x20;

// Row states and masks.
enum ReportRowState : unsigned {
    kStateAll = 1,
    kStateSelected = 2,
    kStateUnselected = 4,
    kStateTicked = 8,
    kStateUnticked = 16,
    kStateFocused = 32,
    kStateUnfocused = 64,
};

class CVkCanEditReportCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CVkCanEditReportCtrl(QWidget* parent = nullptr);
    ~CVkCanEditReportCtrl() override;

    // Makes the control a child of parent covering rect (the parent's client area when
    // null). False without a parent.
    virtual bool createControl(QWidget* parent, int id, const QRect* rect = nullptr,
                               unsigned style = 0);

    int insertColumn(int column, const QString& heading, int format = kFormatLeft, int width = -1,
                     int subItem = -1);
    bool deleteColumn(int column);
    bool deleteAllColumns();
    int getColumnCount() const;

    int insertItem(int row, const QString& text);
    int insertItemWithImage(int row, const QString& text, int image);
    bool setItemText(int row, int column, const QString& text);
    QString getItemText(int row, int column) const;
    void deleteItem(int row, bool selectNext = false);
    int deleteItemsByState(unsigned mask);
    int getItemCountByState(unsigned mask) const;
    // The row's state bits (selected or not, ticked or not, focused or not).
    unsigned getItemState(int row) const;
    // Applies each bit: 2 selects, 4 deselects, 8 ticks, 16 unticks, 32 focuses, 64
    // takes the focus away.
    bool setItemState(int row, unsigned states);

    CVkCanEditReportCtrl& setEditable(bool editable);
    bool isEditable() const { return mEditable; }
    bool setColumnEditable(int column, bool editable);
    void setEditTextLimit(int limit);
    int editTextLimit() const { return mEditTextLimit; }
    bool startEdit(int row, int column);
    bool endEdit(bool commit);
    bool isEditRunning() const;
    int editRow() const { return mEditRow; }
    int editColumn() const { return mEditColumn; }
    // Types a text into a cell as a user does: opens the editor there, sets the text and
    // commits (Enter). False when no edit can start at the cell. Scripted answers use it.
    Q_INVOKABLE bool typeIntoCell(int row, int column, const QString& text);
    // The in-place editor (a test types into it).
    QLineEdit* editor() const { return mEdit; }

    bool setHeaderClickable(bool clickable);
    unsigned setExtendedStyle(unsigned styles);
    unsigned extendedStyle() const { return mExStyle; }
    QList<QIcon> setSmallImageList(const QList<QIcon>& images);

    // Header click: sorts by the column (ascending, or reversed on the sorted column).
    void sortByColumn(int column);
    int sortColumn() const { return mSortColumn; }
    bool isSortAscending() const { return mSortAscending; }

    // The colour record of a row: false when the row has none or the column lies
    // beyond it.
    bool cellColors(int row, int column, QRgb* text, QRgb* background) const;

signals:
    // WM_ROW_CHECK_CLICKED, WM_LIST_SORTED or WM_CELL_EDITED with their parameters.
    void notify(unsigned message, int wParam, int lParam);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CellDelegate;
    void handleMouse(QMouseEvent* event, bool doubleClick);
    bool handleKey(int key);
    QTableWidgetItem* cell(int row, int column, bool create);
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    QRect checkBoxRect(int row) const;
    void attachColorRecord(int row);
    void selectOnly(int row);
    void sortRows(int column, bool ascending);
    void send(unsigned message, int wParam, int lParam);

    QLineEdit* mEdit = nullptr;
    bool mEditable = false;
    int mEditRow = -1;
    int mEditColumn = -1;
    int mEditAlignment = 0;
    std::vector<int> mEditableColumns;
    int mEditTextLimit = 15;
    int mSortColumn = -1;
    bool mSortAscending = true;
    unsigned mExStyle = kExFullRowSelect | kExSubItemImages;
    QList<QIcon> mSmallImages;
};
