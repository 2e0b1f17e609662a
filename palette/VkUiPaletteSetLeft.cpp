/*
 * Builds the palette set docked on the host main frame and the single palette in it, whose scroll
 * area holds the main panel. NewLeftPaletteSet creates the set's window first, then the palette
 * with its panel, and docks last, because dockLeft takes its width from the panel. Calls meant for
 * the panel go through panel(), which is null until createPanel has made one, so before that they
 * do nothing. Widget work is handed to RunOnGuiThread, except in refreshPanel, where the panel
 * does that itself.
 */
#include "palette/VkUiPaletteSetLeft.h"

#include "palette/GuiThread.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/host/dned.h"

#include <QApplication>
#include <QScrollArea>
#include <new>

// ---- palette ----

CVkUiMainLeftPalette::CVkUiMainLeftPalette() = default;
CVkUiMainLeftPalette::~CVkUiMainLeftPalette() = default;

bool CVkUiMainLeftPalette::createPanel() {
    mPanel = new (std::nothrow) CVkUiScoreMainDlgLeftBar(this);
    if (!mPanel)
        return false;
    // A panel that could not build its controls is deleted at once and the pointer cleared, so
    // getPanel() gives null after a failure.
    if (!mPanel->create()) {
        delete mPanel;
        mPanel = nullptr;
        return false;
    }
    // A window too low for the panel's least size scrolls it instead of cutting its foot.
    mScroller = new QScrollArea(this);
    mScroller->setObjectName(QStringLiteral("panelScroller"));
    mScroller->setFrameShape(QFrame::NoFrame);
    mScroller->setWidgetResizable(true);
    // setWidget reparents the panel into the scroll area, which is itself a child of the palette,
    // so deleting the palette still frees both.
    mScroller->setWidget(mPanel);
    mScroller->setGeometry(rect());
    mScroller->show();
    mPanel->move(0, 0);
    mPanel->show();
    return true;
}

bool CVkUiMainLeftPalette::GetMinimumSize(QSize& size) {
    // The limits come from the set, 10 x 150 here and 222 x 850 for the maximum below. Outside a
    // set the answer is false and size stays as it came in.
    if (CDqUiPaletteSet* set = GetPaletteSet()) {
        set->GetMinimumSize(size);
        return true;
    }
    return false;
}

bool CVkUiMainLeftPalette::GetMaximumSize(QSize& size) {
    if (CDqUiPaletteSet* set = GetPaletteSet()) {
        set->GetMaximumSize(size);
        return true;
    }
    return false;
}

QSize CVkUiMainLeftPalette::sizeHint() const {
    return mPanel ? CVkUiScoreMainDlgLeftBar::templateSize() : CDqUiPalette::sizeHint();
}

void CVkUiMainLeftPalette::resizeEvent(QResizeEvent* event) {
    CDqUiPalette::resizeEvent(event);
    // A resize can arrive before createPanel has made the scroll area.
    if (mScroller)
        mScroller->setGeometry(rect());
}

bool CVkUiMainLeftPalette::CanFrameworkTakeFocus() {
    CDqUiPaletteSet* set = GetPaletteSet();
    // Focus is accepted only while the set floats; docked, or outside a set, the answer is false.
    return set && set->GetState() == CDqUiPaletteSet::kFloating;
}

// ---- set ----

CVkUiPaletteSetLeft::CVkUiPaletteSetLeft() = default;

CVkUiPaletteSetLeft::~CVkUiPaletteSetLeft() {
    // The palette is taken out of the set while it still exists; mPalette frees it only after this
    // body has run.
    if (mPalette)
        RemovePalette(mPalette.get());
}

bool CVkUiPaletteSetLeft::createMainPalette() {
    mPalette.reset(new (std::nothrow) CVkUiMainLeftPalette());
    if (!mPalette)
        return false;
    if (!mPalette->Create(0x50000000, "CPalet", this, 0))
        return false;
    if (!mPalette->createPanel()) {
        mPalette.reset();
        return false;
    }
    // The palette joins the set only once its panel is built, and mPalette goes on owning it.
    AddPalette(mPalette.get());
    return true;
}

CVkUiScoreMainDlgLeftBar* CVkUiPaletteSetLeft::panel() const {
    return mPalette ? mPalette->getPanel() : nullptr;
}

void CVkUiPaletteSetLeft::focusPanel() {
    RunOnGuiThread([this] {
        if (CVkUiScoreMainDlgLeftBar* p = panel())
            p->setFocus();
    });
}

void CVkUiPaletteSetLeft::enablePanel(bool busy) {
    RunOnGuiThread([this, busy] {
        if (CVkUiScoreMainDlgLeftBar* p = panel())
            p->setEnabled(!busy);
    });
}

void CVkUiPaletteSetLeft::refreshPanel() {
    if (CVkUiScoreMainDlgLeftBar* p = panel())
        p->refreshPanel();
}

bool CVkUiPaletteSetLeft::dockLeft() {
    bool docked = false;
    // docked is written through a reference and read right after the call, so the lambda must have
    // finished when RunOnGuiThread returns.
    RunOnGuiThread([this, &docked] {
        CVkUiScoreMainDlgLeftBar* p = panel();
        if (!p)
            return;
        QWidget* frame = dnedGetDftnFrame();
        QWidget* view = dnedGetDftnDwgView();
        const QRect frameRect =
            frame ? QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()) : QRect(0, 0, 0, 0);
        const QRect viewRect =
            view ? QRect(view->mapToGlobal(QPoint(0, 0)), view->size()) : QRect(0, 0, 0, 0);
        // Left edge of the frame, top and bottom of the view. QRect counts both corner pixels:
        // with the frame at x = 100 and a template 200 wide, the right edge is 305 and the width
        // 206.
        const QRect dock(
            QPoint(frameRect.left(), viewRect.top()),
            QPoint(frameRect.left() + p->templateSize().width() + 5, viewRect.bottom()));
        EnableDocking(kDqAlignAny);
        DockControlBar(kDqDockBarLeft);
        if (frame)
            dqShowControlBar(frame, this, true, false);
        if (GetOpacity() != kLevel)
            SetOpacity(kLevel);
        // The bar is docked a second time after the restore, now with the rectangle, so that the
        // computed place is the last one applied.
        RestoreControlBar();
        DockControlBar(kDqDockBarLeft, &dock);
        docked = true;
    });
    return docked;
}

// ---- made and deleted by the application context ----

CVkUiPaletteSetLeft* NewLeftPaletteSet() {
    // Windows need the widget application; a host without one has no panel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    CVkUiPaletteSetLeft* set = nullptr;
    RunOnGuiThread([&set] {
        set = new (std::nothrow) CVkUiPaletteSetLeft();
        if (!set)
            return;
        if (!set->Create("HalvekTessarion", CVkUiPaletteSetLeft::kSetStyle,
                         CVkUiPaletteSetLeft::getFloatingRect(), dnedGetDftnFrame(),
                         CVkUiPaletteSetLeft::kSetFlags)) {
            // The pointer is cleared as well as deleted, because it is also what the outer
            // function returns.
            delete set;
            set = nullptr;
            return;
        }
        set->createMainPalette();
        set->dockLeft();
    });
    return set;
}

void DeleteLeftPaletteSet(CVkUiPaletteSetLeft* set) {
    if (!set)
        return;
    // Qt widgets may be used only on the GUI thread, and that includes deleting them.
    RunOnGuiThread([set] {
        set->hide();
        set->DestroyWindow();
        delete set;
    });
}
