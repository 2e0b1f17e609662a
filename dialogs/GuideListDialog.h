#pragma once
// The base of the guide's list dialogs: a report list with the row of the current item
// and the row whose context menu is open drawn in their own colours, and a context menu
// whose choice the dialog carries out.
#include "dialogs/DialogTemplate.h"

#include <QColor>

class QMenu;
class QTableWidget;

class GuideListDialog : public TemplateDialog {
    Q_OBJECT
public:
    static inline const QColor kCurrentBack{0, 64, 128};
    static inline const QColor kHotBack{96, 96, 96};
    static inline const QColor kMarkText{255, 128, 0};

    int currentRow() const { return mCurrentRow; }
    int hotRow() const { return mHotRow; }
    // The colours row is drawn in (white on black for an unmarked row).
    QColor rowBackground(int row) const;
    QColor rowText(int row) const;

protected:
    GuideListDialog(const DialogTemplate& layout, const char* caption, QWidget* parent);
    QTableWidget* list() const { return mList; }
    // Sets the current row (-1: none) and scrolls it into view.
    void markCurrentRow(int row);
    void showRowColours();
    // The dialog's own menu items, added to the menu before it shows.
    virtual void fillMenu(QMenu& menu) = 0;

    int mHotRow = -1;
    int mCurrentRow = -1;

private:
    void openMenu(const QPoint& pos);

    QTableWidget* mList = nullptr;
};

// A report list's one-column layout used by the guide dialogs.
void SetUpGuideList(QTableWidget* list, const QStringList& titles, const QList<int>& widths);
