#pragma once

// Palette sets: dockable containers of palettes on the host main frame. A set is created
// floating in a rectangle, takes palettes (widgets), docks at an edge of the frame beside the
// drawing view, floats or docks again on request, and keeps the size limits its class gives.
// Style values passed at creation are the host's own and are kept but not interpreted.

#include <QDockWidget>
#include <QRect>
#include <QSize>
#include <vector>

class CDqUiPalette;
class QTabWidget;

// Dock bars of the host frame (identifiers given to DockControlBar).
constexpr unsigned kDqDockBarTop = 0xE81B;
constexpr unsigned kDqDockBarLeft = 0xE81C;
constexpr unsigned kDqDockBarRight = 0xE81D;
constexpr unsigned kDqDockBarBottom = 0xE81E;
// Sides for EnableDocking.
constexpr unsigned long kDqAlignLeft = 0x1000;
constexpr unsigned long kDqAlignTop = 0x2000;
constexpr unsigned long kDqAlignRight = 0x4000;
constexpr unsigned long kDqAlignBottom = 0x8000;
constexpr unsigned long kDqAlignAny = 0xF000;

class CDqUiPaletteSet : public QDockWidget {
public:
    // State values: docked, floating, hidden.
    enum State : int { kDocked = 0, kFloating = 1, kHidden = 2 };

    CDqUiPaletteSet();
    ~CDqUiPaletteSet() override;

    // Creates the set in the frame (a main window; null: a floating window of its own), floating
    // at rect (screen pixels), titled title. False when it exists already or rect is empty.
    virtual bool Create(const char* title, unsigned long style, const QRect& rect, QWidget* frame,
                        unsigned long paletteSetStyle);
    bool IsCreated() const { return mCreated; }
    unsigned long Style() const { return mStyle; }
    unsigned long PaletteSetStyle() const { return mSetStyle; }

    // Palettes: the set shows the palette it holds (tabs when it holds several). Not owned.
    int AddPalette(CDqUiPalette* palette);
    bool RemovePalette(CDqUiPalette* palette);
    int GetPaletteCount() const { return int(mPalettes.size()); }
    CDqUiPalette* GetPalette(int index) const;

    // Sides it may dock at (kDqAlign... bits).
    void EnableDocking(unsigned long sides);
    // Docks at a dock bar; with a rectangle, sized to its width (left, right) or height (top,
    // bottom). False without a main-window frame or for a side docking is not enabled on.
    bool DockControlBar(unsigned dockBarId, const QRect* rect = nullptr);
    // Floats at a screen point.
    void FloatControlBar(const QPoint& topLeft);
    // Re-reads the size limits and shows the set where it was.
    void RestoreControlBar();
    int GetState() const;

    // Opacity in percent (0..100); 100 when made.
    int GetOpacity() const { return mOpacity; }
    bool SetOpacity(int percent);

    // Size limits in pixels; classes override them. Default: no limits.
    virtual void GetMinimumSize(QSize& size);
    virtual void GetMaximumSize(QSize& size);
    void ApplySizeLimits();

    // Hides the set and takes it out of the frame.
    void DestroyWindow();

private:
    QTabWidget* mTabs = nullptr;
    std::vector<CDqUiPalette*> mPalettes;
    unsigned long mStyle = 0, mSetStyle = 0, mSides = kDqAlignAny;
    int mOpacity = 100;
    bool mCreated = false;
};

// A palette: one page of a set.
class CDqUiPalette : public QWidget {
public:
    CDqUiPalette();
    ~CDqUiPalette() override;
    // Creates the palette window as a child of the set, named name. False without a set.
    virtual bool Create(unsigned long style, const char* name, CDqUiPaletteSet* set,
                        unsigned long flags = 0);
    CDqUiPaletteSet* GetPaletteSet() const { return mSet; }
    // Size limits; by default those of the set. True when answered.
    virtual bool GetMinimumSize(QSize& size);
    virtual bool GetMaximumSize(QSize& size);
    // Whether the frame may give this palette the keyboard focus.
    virtual bool CanFrameworkTakeFocus() { return true; }

private:
    friend class CDqUiPaletteSet;
    CDqUiPaletteSet* mSet = nullptr;
};

// Shows or hides a set in its frame.
void dqShowControlBar(QWidget* frame, CDqUiPaletteSet* set, bool show, bool delay);
