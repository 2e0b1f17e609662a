#pragma once
// Base of the five panel lists: a report list that never selects a row. The panel
// paints the current row and the right-clicked row; a right click opens the list's
// menu (a table) and the chosen item stores an argument path and runs a host command.
#include "core/HrString.h"
#include "palette/PanelMenu.h"

#include <QTableWidget>

class PathObjectBase;

class CScoreListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CScoreListCtrl(const char* title, QWidget* parent = nullptr);

    // Gives the keyboard focus to the host main frame; the clicked row ends.
    virtual void releaseFocus();
    virtual void takeFocus();
    virtual void initColumns() {}
    virtual void refresh() {}

    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }
    int currentItem() const { return mCurrentItem; }
    int clickedItem() const { return mClickedItem; }
    HrString title() const { return mTitle; }

    // The menu a right click at a point in viewport coordinates opens now (for tests
    // and for the right-click handler): its items with their enabled states; empty when
    // the list opens no menu there. Sets the clicked row as the right click does.
    virtual PanelMenuItems prepareMenu(const QPoint& point) { return {}; }
    // Runs the handler of a menu item.
    virtual void runMenuItem(int id) {}
    // The right click: prepare, show, run the chosen item, end the clicked row.
    void openContextMenu(const QPoint& point);

    // The tooltip of the row under a viewport point; empty: no tip.
    virtual QString toolTipAt(const QPoint& point) const { return QString(); }

    // Rows, as the fill pattern uses them.
    int insertRow(int row, const QString& text, int image = -1);
    QString rowText(int row, int column = 0) const;
    void setCellText(int row, int column, const QString& text);
    void setColumnTitle(int column, const QString& text);
    int rowAt(const QPoint& point) const;
    void ensureCurrentVisible();

signals:
    // A double click on a row (the panel handles it).
    void rowDoubleClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // A left click: nothing in the base.
    virtual void leftClick(const QPoint& point) {}
    void repaintRows();

    bool mActive = false;
    int mCurrentItem = -1;
    int mClickedItem = -1;
    HrString mTitle;
};

// Argument-path helpers shared by the lists. Each frees the slot first.
// A file node with the name, then a plain step; false when nothing could be stored.
bool StoreFilePath(PathObjectBase** slot, const HrString& name, bool samplePaper = true);
QString ToQ(const HrString& text);
HrString ToHr(const QString& text);
