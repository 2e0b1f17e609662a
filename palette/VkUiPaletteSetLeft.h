#pragma once
// The plug-in's docked palette set on the host main frame: one palette holding the
// main panel, docked back at the left edge beside the drawing view on every refresh.
#include "platform/ui/DqUiPaletteSet.h"

#include <memory>

class CVkUiScoreMainDlgLeftBar;
class QScrollArea;

class CVkUiMainLeftPalette : public CDqUiPalette {
public:
    CVkUiMainLeftPalette();
    ~CVkUiMainLeftPalette() override;
    bool createPanel();
    CVkUiScoreMainDlgLeftBar* getPanel() const { return mPanel; }
    // Asks the set the palette sits in.
    bool GetMinimumSize(QSize& size) override;
    bool GetMaximumSize(QSize& size) override;
    bool CanFrameworkTakeFocus() override;
    // The palette asks for room for the panel's template; the panel fills what it gets and
    // scrolls when that is less than its least size.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CVkUiScoreMainDlgLeftBar* mPanel = nullptr; // a child widget: deleted with the palette
    QScrollArea* mScroller = nullptr;           // holds the panel
};

class CVkUiPaletteSetLeft : public CDqUiPaletteSet {
public:
    // Host values kept as given, not interpreted.
    static constexpr unsigned long kSetStyle = 0x00400000;
    static constexpr unsigned long kSetFlags = 46;
    static constexpr int kLevel = 100;

    CVkUiPaletteSetLeft();
    ~CVkUiPaletteSetLeft() override;

    static QRect getFloatingRect() { return QRect(QPoint(0, 50), QPoint(199, 849)); }
    bool createMainPalette();
    CVkUiMainLeftPalette* getMainPalette() const { return mPalette.get(); }
    CVkUiScoreMainDlgLeftBar* panel() const;

    // Each runs on the GUI thread, whichever thread calls it.
    void focusPanel();
    void enablePanel(bool busy);
    void refreshPanel();
    bool dockLeft();

    void GetMinimumSize(QSize& size) override { size = QSize(10, 150); }
    void GetMaximumSize(QSize& size) override { size = QSize(222, 850); }

private:
    std::unique_ptr<CVkUiMainLeftPalette> mPalette;
};

// Constructed, created on the host main frame, its main palette made and docked left;
// null when it cannot be created. Deleting hides the set and destroys its window.
CVkUiPaletteSetLeft* NewLeftPaletteSet();
void DeleteLeftPaletteSet(CVkUiPaletteSetLeft* set);
