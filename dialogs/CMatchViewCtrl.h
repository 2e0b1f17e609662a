#pragma once
// A control that shows one live drawing view (a GsViewSlot built by GsHelp) and routes
// resizing and mouse navigation to it: the wheel zooms, a middle-button drag pans, a
// left-button drag orbits. Without a slot it paints nothing and ignores the mouse.
#include <QCursor>
#include <QPoint>
#include <QWidget>

class GsViewSlot;

enum : int {
    kCursorPan = 35031,
    kCursorNormal = 35032,
    kCursorOrbit = 35033,
};

class CMatchViewCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMatchViewCtrl(int index = -1, QWidget* parent = nullptr);
    ~CMatchViewCtrl() override;

    // Takes the place of the static control of that name in the dialog (its geometry and
    // name); false when the dialog has no such control.
    bool bindToStatic(QWidget* dialog, const char* staticName);
    bool loadCursors();
    void setViewSlot(GsViewSlot* slot) { mViewSlot = slot; }
    GsViewSlot* viewSlot() const { return mViewSlot; }
    int index() const { return mIndex; }
    bool isPanning() const { return mPanning; }
    bool isOrbiting() const { return mOrbiting; }

    // One zoom step per this much accumulated wheel angle (one notch of a wheel).
    static constexpr int kWheelStep = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QCursor mPanCursor;
    QCursor mNormalCursor;
    QCursor mOrbitCursor;
    GsViewSlot* mViewSlot = nullptr;
    QPoint mLastPoint;
    int mIndex = -1;
    bool mPanning = false;
    bool mOrbiting = false;
    int mWheelAngle = 0; // angle not yet turned into a zoom step
};

// The plug-in's own cursor of that id (a default arrow for an id it does not draw).
QCursor MatchViewCursor(int id);
