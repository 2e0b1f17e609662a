/*
 * Shows one live drawing view and turns mouse input into navigation calls on its slot. A button
 * press sets a mode flag and mLastPoint, each move sends the current and last points to the slot,
 * and the release clears the flag. The slot is set from outside and not owned; while it is null
 * the control paints only its background and drags have no effect on a drawing.
 */
#include "dialogs/CMatchViewCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <functional>

#include "dialogs/GsHelp.h"

namespace {

// The draw functions use fixed coordinates in this square, centred on (16, 16), which is also the
// hot spot. Another size needs new coordinates.
constexpr int kCursorSize = 32;

void DrawNormal(QPainter& p) {
    p.drawLine(16, 4, 16, 28);
    p.drawLine(4, 16, 28, 16);
    p.drawRect(12, 12, 8, 8);
}

void DrawPan(QPainter& p) {
    p.drawLine(16, 3, 16, 29);
    p.drawLine(3, 16, 29, 16);
    const QPoint heads[4][3] = {{{12, 7}, {16, 3}, {20, 7}},
                                {{12, 25}, {16, 29}, {20, 25}},
                                {{7, 12}, {3, 16}, {7, 20}},
                                {{25, 12}, {29, 16}, {25, 20}}};
    for (const auto& h : heads)
        p.drawPolyline(h, 3);
}

void DrawOrbit(QPainter& p) {
    p.drawEllipse(QPoint(16, 16), 11, 11);
    p.drawEllipse(QPoint(16, 16), 11, 4);
    p.drawPolyline(QPolygon({QPoint(23, 4), QPoint(27, 8), QPoint(23, 12)}));
}

// Ties a cursor id to the function that draws its figure. That function runs twice with different
// pens, so it must not set a pen itself.
struct CursorRow {
    int id;
    void (*draw)(QPainter&);
};

constexpr CursorRow kCursors[] = {
    {kCursorPan, DrawPan},
    {kCursorNormal, DrawNormal},
    {kCursorOrbit, DrawOrbit},
};

} // namespace

QCursor MatchViewCursor(int id) {
    for (const CursorRow& row : kCursors) {
        if (row.id != id)
            continue;
        QPixmap pixmap(kCursorSize, kCursorSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // A white line under a black one shows on light and dark drawings alike.
        p.setPen(QPen(Qt::white, 3));
        row.draw(p);
        p.setPen(QPen(Qt::black, 1));
        row.draw(p);
        // The painter has to release the pixmap before the cursor is made from it.
        p.end();
        return QCursor(pixmap, kCursorSize / 2, kCursorSize / 2);
    }
    return QCursor(Qt::ArrowCursor);
}

CMatchViewCtrl::CMatchViewCtrl(int index, QWidget* parent) : QWidget(parent), mIndex(index) {
    setFocusPolicy(Qt::ClickFocus);
}

// The slot is detached only if it still points here; one that was given to another window keeps
// it.
CMatchViewCtrl::~CMatchViewCtrl() {
    // The slot outlives the control when the dialog closes before its views are released.
    if (mViewSlot && mViewSlot->window() == this)
        mViewSlot->setWindow(nullptr);
    mIndex = -1;
    mViewSlot = nullptr;
}

bool CMatchViewCtrl::bindToStatic(QWidget* dialog, const char* staticName) {
    QWidget* placeholder = dialog ? dialog->findChild<QWidget*>(staticName) : nullptr;
    // After a successful call this control carries the static's name, so a second call can find
    // the control itself, which must not be deleted.
    if (!placeholder || placeholder == this)
        return false;
    // Parent, geometry and name are copied while the placeholder still exists. setParent comes
    // before stackUnder, which needs siblings, and it hides the widget, hence the show() at the
    // end.
    setParent(placeholder->parentWidget());
    setGeometry(placeholder->geometry());
    setObjectName(staticName);
    stackUnder(placeholder);
    delete placeholder;
    show();
    return true;
}

bool CMatchViewCtrl::loadCursors() {
    mPanCursor = MatchViewCursor(kCursorPan);
    mNormalCursor = MatchViewCursor(kCursorNormal);
    mOrbitCursor = MatchViewCursor(kCursorOrbit);
    setCursor(mNormalCursor);
    return true;
}

void CMatchViewCtrl::paintEvent(QPaintEvent*) {
    // With a view its device paints the control; without one the control stays blank.
    QPainter p(this);
    p.fillRect(rect(), palette().window());
}

void CMatchViewCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (mViewSlot)
        mViewSlot->resize(width(), height());
}

void CMatchViewCtrl::wheelEvent(QWheelEvent* event) {
    if (!mViewSlot) {
        // An ignored wheel event goes on to the parent widget, which may scroll with it.
        event->ignore();
        return;
    }
    // High-resolution wheels and touchpads send many small deltas: a zoom step is taken
    // for each notch's worth of angle.
    mWheelAngle += event->angleDelta().y();
    bool zoomed = false;
    // The rest stays for the next event: three deltas of 50 make 150, which gives one step and
    // leaves 30, while -250 gives two steps back and leaves -10.
    while (mWheelAngle >= kWheelStep || mWheelAngle <= -kWheelStep) {
        const int step = mWheelAngle > 0 ? kWheelStep : -kWheelStep;
        mWheelAngle -= step;
        // navigate stands left of the || so that it runs for each step, even once zoomed is true.
        zoomed = mViewSlot->navigate(GsViewSlot::kZoom, {step, 0}, {}) || zoomed;
    }
    if (zoomed)
        update();
    event->accept();
}

void CMatchViewCtrl::mousePressEvent(QMouseEvent* event) {
    // A press grabs the mouse until its release (Qt's implicit grab).
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Focus is taken before the cursor is set, because gaining it runs focusInEvent, which
        // would put the normal cursor back over the drag cursor.
        setFocus(Qt::MouseFocusReason);
        setCursor(mOrbitCursor);
        mLastPoint = at;
        mOrbiting = true;
    } else if (event->button() == Qt::MiddleButton) {
        setFocus(Qt::MouseFocusReason);
        mPanning = true;
        setCursor(mPanCursor);
        mLastPoint = at;
    }
    event->accept();
}

// Ends only the mode of the released button. mLastPoint can stay as it is, since the next press
// sets it again.
void CMatchViewCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mOrbiting = false;
        setCursor(mNormalCursor);
    } else if (event->button() == Qt::MiddleButton) {
        mPanning = false;
        setCursor(mNormalCursor);
    }
    event->accept();
}

void CMatchViewCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const GsPoint now{at.x(), at.y()};
    // Copied before either mode runs: with both buttons held, the pan updates mLastPoint, yet the
    // orbit still gets the full movement.
    const GsPoint last{mLastPoint.x(), mLastPoint.y()};
    if (mPanning && mViewSlot) {
        mViewSlot->navigate(GsViewSlot::kPan, now, last);
        update();
        mLastPoint = at;
    }
    if (mOrbiting && mViewSlot) {
        mViewSlot->navigate(GsViewSlot::kOrbit, now, last);
        update();
        mLastPoint = at;
    }
    event->accept();
}

void CMatchViewCtrl::focusInEvent(QFocusEvent* event) {
    setCursor(mNormalCursor);
    QWidget::focusInEvent(event);
}
