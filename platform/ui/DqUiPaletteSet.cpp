// Palette sets as dock widgets of the host main window.

#include "platform/ui/DqUiPaletteSet.h"

#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

// Lets a palette set live as a dock widget of a Qt main window, each palette being one page of a
// tab widget inside it. Create names the set, attaches it to the frame and leaves it floating;
// DockControlBar and FloatControlBar then move it, within the sides that EnableDocking allows. A
// set and its palettes point at each other through mPalettes and mSet, and adding, removing and
// both destructors keep the two ends in step. The set does not own its palettes.
Qt::DockWidgetArea areaOf(unsigned bar) {
    switch (bar) {
    case kDqDockBarTop:
        return Qt::TopDockWidgetArea;
    case kDqDockBarLeft:
        return Qt::LeftDockWidgetArea;
    case kDqDockBarRight:
        return Qt::RightDockWidgetArea;
    case kDqDockBarBottom:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

Qt::DockWidgetAreas areasOf(unsigned long sides) {
    Qt::DockWidgetAreas a;
    if (sides & kDqAlignLeft)
        a |= Qt::LeftDockWidgetArea;
    if (sides & kDqAlignTop)
        a |= Qt::TopDockWidgetArea;
    if (sides & kDqAlignRight)
        a |= Qt::RightDockWidgetArea;
    if (sides & kDqAlignBottom)
        a |= Qt::BottomDockWidgetArea;
    return a;
}

} // namespace

CDqUiPaletteSet::CDqUiPaletteSet() {
    // The tab bar stays hidden until a second palette is added, so a lone palette fills the set
    // without a tab.
    mTabs = new QTabWidget(this);
    mTabs->tabBar()->hide();
    setWidget(mTabs);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetClosable);
}

CDqUiPaletteSet::~CDqUiPaletteSet() {
    // Palettes belong to their owners, not to the set's widget tree.
    for (CDqUiPalette* p : mPalettes) {
        // Unparenting keeps Qt from deleting the palette along with the set's child widgets.
        // Clearing mSet keeps the palette's own destructor from calling back into a destroyed set.
        p->setParent(nullptr);
        p->mSet = nullptr;
    }
}

bool CDqUiPaletteSet::Create(const char* title, unsigned long style, const QRect& rect,
                             QWidget* frame, unsigned long paletteSetStyle) {
    if (mCreated || rect.isEmpty())
        return false;
    mStyle = style;
    mSetStyle = paletteSetStyle;
    setWindowTitle(QString::fromUtf8(title ? title : ""));
    setObjectName(windowTitle());
    // With any other kind of frame the set gets no parent here, and DockControlBar refuses to dock
    // while the parent is not a QMainWindow.
    if (auto* mw = qobject_cast<QMainWindow*>(frame)) {
        setParent(mw);
        mw->addDockWidget(Qt::LeftDockWidgetArea, this);
    }
    setFloating(true);
    // Limits come before the geometry, since Qt clamps the requested rectangle to the minimum and
    // maximum size.
    ApplySizeLimits();
    setGeometry(rect);
    mCreated = true;
    return true;
}

int CDqUiPaletteSet::AddPalette(CDqUiPalette* palette) {
    if (!palette)
        return -1;
    auto it = std::find(mPalettes.begin(), mPalettes.end(), palette);
    // Adding a palette twice is harmless: the index it already has is returned.
    if (it != mPalettes.end())
        return int(it - mPalettes.begin());
    mPalettes.push_back(palette);
    palette->mSet = this;
    // The title is copied into the tab here, so the palette must have its name before it is added.
    mTabs->addTab(palette, palette->windowTitle());
    mTabs->tabBar()->setVisible(mPalettes.size() > 1);
    return int(mPalettes.size()) - 1;
}

bool CDqUiPaletteSet::RemovePalette(CDqUiPalette* palette) {
    auto it = std::find(mPalettes.begin(), mPalettes.end(), palette);
    if (it == mPalettes.end())
        return false;
    // Later palettes move down one index, in the vector and in the tabs alike.
    mPalettes.erase(it);
    mTabs->removeTab(mTabs->indexOf(palette));
    palette->setParent(nullptr);
    palette->mSet = nullptr;
    mTabs->tabBar()->setVisible(mPalettes.size() > 1);
    return true;
}

CDqUiPalette* CDqUiPaletteSet::GetPalette(int index) const {
    return index >= 0 && size_t(index) < mPalettes.size() ? mPalettes[size_t(index)] : nullptr;
}

void CDqUiPaletteSet::EnableDocking(unsigned long sides) {
    mSides = sides & kDqAlignAny;
    setAllowedAreas(areasOf(mSides));
}

bool CDqUiPaletteSet::DockControlBar(unsigned dockBarId, const QRect* rect) {
    auto* mw = qobject_cast<QMainWindow*>(parentWidget());
    Qt::DockWidgetArea area = areaOf(dockBarId);
    if (!mw || area == Qt::NoDockWidgetArea || !(allowedAreas() & area))
        return false;
    ApplySizeLimits();
    setFloating(false);
    mw->addDockWidget(area, this);
    // Only the extent across the docking side is used: a 200 by 600 rectangle gives width 200 on
    // the left, but height 600 at the top.
    if (rect && !rect->isEmpty()) {
        bool across = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        mw->resizeDocks({this}, {across ? rect->width() : rect->height()},
                        across ? Qt::Horizontal : Qt::Vertical);
    }
    return true;
}

void CDqUiPaletteSet::FloatControlBar(const QPoint& topLeft) {
    setFloating(true);
    move(topLeft);
}

void CDqUiPaletteSet::RestoreControlBar() {
    ApplySizeLimits();
    if (mCreated)
        show();
}

int CDqUiPaletteSet::GetState() const {
    // Tested first, so a hidden set reports kHidden even when it is floating.
    if (isHidden())
        return kHidden;
    return isFloating() ? kFloating : kDocked;
}

bool CDqUiPaletteSet::SetOpacity(int percent) {
    if (percent < 0 || percent > 100)
        return false;
    mOpacity = percent;
    setWindowOpacity(percent / 100.0);
    return true;
}

void CDqUiPaletteSet::GetMinimumSize(QSize& size) {
    size = QSize(0, 0);
}
void CDqUiPaletteSet::GetMaximumSize(QSize& size) {
    size = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CDqUiPaletteSet::ApplySizeLimits() {
    QSize lo, hi;
    GetMinimumSize(lo);
    GetMaximumSize(hi);
    setMinimumSize(lo);
    // The minimum wins a conflict: 300x100 against a maximum of 200x400 gives a maximum of
    // 300x400.
    setMaximumSize(hi.expandedTo(lo));
}

void CDqUiPaletteSet::DestroyWindow() {
    hide();
    if (auto* mw = qobject_cast<QMainWindow*>(parentWidget()))
        mw->removeDockWidget(this);
    // Allows Create to run again and stops RestoreControlBar from showing the set; the palettes
    // stay in it.
    mCreated = false;
}

CDqUiPalette::CDqUiPalette() = default;

CDqUiPalette::~CDqUiPalette() {
    if (mSet)
        mSet->RemovePalette(this);
}

bool CDqUiPalette::Create(unsigned long, const char* name, CDqUiPaletteSet* set, unsigned long) {
    if (!set)
        return false;
    setObjectName(QString::fromUtf8(name ? name : ""));
    setWindowTitle(objectName());
    // Only the parent is set; mSet and the tab come with AddPalette.
    setParent(set);
    return true;
}

bool CDqUiPalette::GetMinimumSize(QSize& size) {
    if (!mSet)
        return false;
    mSet->GetMinimumSize(size);
    return true;
}

bool CDqUiPalette::GetMaximumSize(QSize& size) {
    if (!mSet)
        return false;
    mSet->GetMaximumSize(size);
    return true;
}

void dqShowControlBar(QWidget* frame, CDqUiPaletteSet* set, bool show, bool) {
    if (!frame || !set)
        return;
    set->setVisible(show);
}
