/*
 * Builds, changes and tears down the live graphics views that show drawings in view controls.
 * attach fetches the manager and factory and makes one model for drawings and one for markers;
 * building a view needs all four. Each view gets its own device and slot, is aimed from above at a
 * box and receives the drawing's model space, and the control gets the slot only once this has
 * succeeded. The show methods later reuse a slot for another drawing or box. A failure while
 * building releases every view and both models, not just the view in hand.
 */
#include "dialogs/GsHelp.h"

#include <algorithm>
#include <cmath>

#include "core/ScoreAppContext.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/GsMarkers.h"
#include "platform/db/DnCmColor.h"
#include "platform/db/DnDb.h"
#include "platform/gs/DnGs.h"
#include "rules/DbHelp.h"

namespace {

constexpr double kFieldMargin = 1.05;
constexpr double kZoomIn = 1.5;
constexpr double kZoomOut = 0.5;
constexpr double kTrackballRadius = 0.4;
constexpr double kHalfPi = 1.570796326795;

// The inverse takes device pixels back to world coordinates, and the viewing matrix takes those on
// to the eye coordinates of the camera.
DnGeMatrix3d DeviceToEye(const DnGsView* view) {
    return view->viewingMatrix() * view->worldToDeviceMatrix().inverse();
}

// A client pixel on the trackball sphere of the viewport.
DnGeVector3d TrackballPoint(GsPoint p, int cx, int cy, double r) {
    // Client y grows downwards, so it is negated to make up positive. With a radius of 40, a point
    // 20 pixels right of the centre becomes x 0.5 and z 0.866.
    DnGeVector3d v(p.x - cx, -(p.y - cy), 0);
    if (r != 0)
        v = DnGeVector3d(v.x / r, v.y / r, 0);
    const double sq = v.x * v.x + v.y * v.y;
    // Both branches give a unit vector: outside the sphere the point is pulled to the rim with z
    // 0, inside it is raised to the surface. Orbit relies on this when it reads an angle from the
    // cross product.
    if (sq > 1)
        v = v.normal();
    else
        v.z = std::sqrt(1 - sq);
    return v;
}

// Turns the view as if the mouse dragged a sphere from the previous point to the current one. The
// first roll and orbit line up the rotation axis, the middle orbit turns by the drag angle, and
// the last two calls undo the first two in reverse order.
void Orbit(DnGsView* view, GsPoint current, GsPoint previous) {
    DnGsDCRect vp;
    view->getViewport(vp);
    const int width = vp.right - vp.left + 1;
    const int height = vp.top - vp.bottom + 1;
    const int cx = vp.left + width / 2;
    const int cy = vp.bottom + height / 2;
    // The radius follows the shorter side: a viewport of 200 by 100 pixels gives 40.
    const double r = kTrackballRadius * std::min(width, height);
    const DnGeVector3d from = TrackballPoint(previous, cx, cy, r);
    const DnGeVector3d to = TrackballPoint(current, cx, cy, r);
    const DnGeVector3d axis = from.crossProduct(to);
    const double a = std::atan2(axis.x, axis.y);
    double len = axis.length();
    // Equal points give a zero axis. The fixed angle then avoids a division by zero, and as c is 0
    // the turns cancel out.
    const double b = len == 0 ? kHalfPi : std::acos(axis.z / len) + kHalfPi;
    // The cross product of two unit vectors is as long as the sine of their angle; rounding can
    // lift it just above 1, where asin gives NaN.
    len = std::min(len, 1.0);
    const double c = std::asin(len);
    view->roll(a);
    view->orbit(0, b);
    view->orbit(c, 0);
    view->orbit(0, -b);
    view->roll(-a);
}

} // namespace

// --- slot ---------------------------------------------------------------------------------------

GsViewSlot::GsViewSlot() = default;
// Defined here, where the marker types are complete, because unique_ptr needs the full type to
// delete them and the header only declares it.
GsViewSlot::~GsViewSlot() = default;

// The slot takes ownership and deletes the marker it held before, so that one must already be out
// of the view.
void GsViewSlot::setSelectedMarker(SelectedMarker* marker) {
    mFrame.reset(marker);
}

void GsViewSlot::setHilightMarker(HilightMarker* marker) {
    mHighlightBox.reset(marker);
}

void GsViewSlot::resize(int32_t width, int32_t height) {
    if (mDevice)
        mDevice->onSize(width, height);
}

void GsViewSlot::redraw() {
    if (!mView)
        return;
    mView->invalidate();
    mView->update();
}

// Changes the camera without calling update, so the caller has to follow it with redraw. Returns
// false without a view or for an unknown mode.
bool GsViewSlot::navigate(int32_t mode, GsPoint first, GsPoint second) {
    if (!mView)
        return false;
    switch (mode) {
    case kZoom:
        mView->zoom(first.x < 0 ? kZoomOut : kZoomIn);
        return true;
    case kPan: {
        // The camera moves against the drag, so the drawing follows the mouse. A drag from (10,
        // 10) to (15, 13) gives the device vector (-5, 3, 0); y keeps its sign because client y
        // already runs the other way.
        const double dx = first.x - second.x, dy = first.y - second.y;
        mView->dolly(DeviceToEye(mView) * DnGeVector3d(-dx, dy, 0));
        return true;
    }
    case kOrbit:
        Orbit(mView, first, second);
        return true;
    default:
        return false;
    }
}

// The marker reads its visible flag only while drawing, so cached viewport geometry has to go
// before the update or the old state could stay on screen.
void GsViewSlot::setHighlightVisible(bool visible) {
    if (!mView || !mFrame)
        return;
    mFrame->setVisible(visible);
    mView->invalidateCachedViewportGeometry();
    mView->update();
}

void GsViewSlot::setHilightBoxVisible(bool visible) {
    if (!mView || !mHighlightBox)
        return;
    mHighlightBox->setVisible(visible);
    mView->invalidateCachedViewportGeometry();
    mView->update();
}

// --- views --------------------------------------------------------------------------------------

GsHelp::GsHelp() : mSingleView(new GsViewSlot) {}

GsHelp::~GsHelp() {
    releaseAll();
}

bool GsHelp::attach(DbHelp* sampleDrawing, DbHelp* examDrawing) {
    mSampleDrawing = sampleDrawing;
    mExamDrawing = examDrawing;
    mManager = dngsGetGsManager();
    if (mManager)
        mFactory = mManager->gsClassFactory();
    if (mFactory && !mDrawingModel) {
        mDrawingModel = mManager->createDnGsModel();
        mOwnsDrawingModel = mDrawingModel != nullptr;
    }
    if (mFactory && mDrawingModel && !mMarkerModel)
        mMarkerModel = mFactory->createModel(2, 0, 0, 0);
    // The marker model comes last in the chain, so on a first call its presence proves the
    // manager, the factory and the drawing model too.
    if (!mMarkerModel) {
        releaseAll();
        return false;
    }
    return true;
}

// A box from (0, 0) to (100, 10) gives the target (50, 5) and a field of 105 by 10.5. A single
// point gives a field of 1 by 1, never an empty one.
void GsHelp::fitOf(const SCalExtents& box, double& targetX, double& targetY, double& fieldWidth,
                   double& fieldHeight) {
    targetX = box.mMin.x + 0.5 * (box.mMax.x - box.mMin.x);
    targetY = box.mMin.y + 0.5 * (box.mMax.y - box.mMin.y);
    fieldWidth = std::fabs(box.mMax.x - box.mMin.x) * kFieldMargin;
    fieldHeight = std::fabs(box.mMax.y - box.mMin.y) * kFieldMargin;
    if (fieldWidth <= 1)
        fieldWidth = 1;
    if (fieldHeight <= 1)
        fieldHeight = 1;
}

// The lowest byte is red: 0x000000FF becomes RGB (255, 0, 0) before the index is looked up.
uint16_t GsHelp::matchColourIndex(int windowsColour) {
    const uint32_t c = uint32_t(windowsColour);
    DnCmColor colour;
    colour.setRGB(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return colour.colorIndex();
}

namespace {

void SetTopView(DnGsView* view, const SCalExtents& box) {
    double x, y, w, h;
    GsHelp::fitOf(box, x, y, w, h);
    // The camera sits one unit above the box's centre and looks straight down. The projection is
    // parallel, so that distance does not affect the scale.
    const DnGePoint3d target(x, y, box.mMin.z + 0.5 * (box.mMax.z - box.mMin.z));
    view->setView(target + DnGeVector3d(0, 0, 1), target, DnGeVector3d(0, 1, 0), w, h,
                  DnGsView::kParallel);
}

} // namespace

// On failure releaseAll deletes the slot as well, so callers must not touch it after false.
bool GsHelp::buildView(CMatchViewCtrl* control, const SCalExtents* box, DbHelp* drawing,
                       GsViewSlot* slot, bool withFrame, bool withHighlightBox) {
    if (!mManager || !mFactory || !mDrawingModel || !mMarkerModel || !box || !slot) {
        releaseAll();
        return false;
    }
    DnGsDevice* device = mManager->createAutoDevice(control);
    if (!device) {
        releaseAll();
        return false;
    }
    device->onSize(control->width(), control->height());
    DnGsView* view = mFactory->createView(nullptr, false);
    if (!view) {
        // The slot does not know the device yet, so releaseAll would miss it.
        mManager->destroyAutoDevice(device);
        releaseAll();
        return false;
    }
    device->add(view);
    // The slot holds them from here, so a failure below releases them with the rest.
    slot->setDevice(device);
    slot->setView(view);
    slot->setWindow(control);
    SetTopView(view, *box);
    DnDbBlockTableRecord* space = drawing ? drawing->openModelSpace(DnDb::kForRead) : nullptr;
    if (!space) {
        releaseSlot(slot);
        releaseAll();
        return false;
    }
    view->add(space, mDrawingModel);
    space->close();
    // The frame starts hidden until setHighlightVisible shows it, while the highlight box below is
    // visible at once.
    if (withFrame) {
        auto* frame = new SelectedMarker;
        view->add(frame, mMarkerModel);
        frame->setView(view);
        slot->setSelectedMarker(frame);
    }
    if (withHighlightBox) {
        auto* marker = new HilightMarker;
        view->add(marker, mMarkerModel);
        marker->setView(view);
        slot->setHilightMarker(marker);
        marker->setBox(DnDbExtents(box->mMin, box->mMax));
        marker->setVisible(true);
    }
    return true;
}

void GsHelp::addRectangle(DbHelp* drawing, const SCalExtents* box) {
    if (!drawing || !box)
        return;
    ScoreAppContext* context = ScoreAppContext::get();
    drawing->addBoxOutline(*box, matchColourIndex(context ? context->color(1) : 0));
}

bool GsHelp::createView(CMatchViewCtrl* control, const SCalExtents* box, bool addRect,
                        bool withFrame, bool withHighlightBox) {
    if (!control)
        return false;
    if (addRect && mSampleDrawing && box)
        addRectangle(mSampleDrawing, box);
    if (!buildView(control, box, mSampleDrawing, mSingleView, withFrame, withHighlightBox))
        return false;
    control->setViewSlot(mSingleView);
    return true;
}

bool GsHelp::createViews(const std::vector<CMatchViewCtrl*>& controls,
                         const std::vector<const SCalExtents*>& boxes, bool addRects,
                         bool withFrames, bool withHighlightBoxes) {
    if (controls.empty() || boxes.empty() || controls.size() != boxes.size())
        return false;
    if (addRects && mExamDrawing)
        for (const SCalExtents* box : boxes)
            addRectangle(mExamDrawing, box);
    for (size_t i = 0; i < controls.size(); ++i) {
        // A null control gets no slot, so positions in mViews can differ from those in controls:
        // for A, null, B the view of B is at index 1.
        if (!controls[i])
            continue;
        auto* slot = new GsViewSlot;
        mViews.push_back(slot);
        // Kept in the list while it is built, so a failure takes it back from its control.
        if (!buildView(controls[i], boxes[i], mExamDrawing, slot, withFrames, withHighlightBoxes))
            return false;
        controls[i]->setViewSlot(slot);
    }
    return true;
}

bool GsHelp::refit(CMatchViewCtrl* control, GsViewSlot* slot, DbHelp* drawing,
                   const SCalExtents* box) {
    if (!control || !slot || !drawing || !box || !slot->view())
        return false;
    DnGsView* view = slot->view();
    SetTopView(view, *box);
    // The new space is opened before eraseAll, so a failed open leaves the view's old contents in
    // place.
    DnDbBlockTableRecord* space = drawing->openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    view->eraseAll();
    view->add(space, mDrawingModel);
    if (slot->hilightMarker())
        view->add(slot->hilightMarker(), mDrawingModel);
    space->close();
    view->update();
    return true;
}

bool GsHelp::showInSlot(CMatchViewCtrl* control, GsViewSlot* slot, DbHelp* drawing,
                        const SCalExtents* box) {
    if (!refit(control, slot, drawing, box))
        return false;
    if (HilightMarker* marker = slot->hilightMarker()) {
        marker->setBox(DnDbExtents(box->mMin, box->mMax));
        // This also drops the cached geometry and updates again, which brings the moved box onto
        // the screen.
        slot->setHilightBoxVisible(true);
    }
    return true;
}

bool GsHelp::showObject(CMatchViewCtrl* control, DbHelp* drawing, const SCalExtents* box) {
    return showInSlot(control, mSingleView, drawing, box);
}

bool GsHelp::showObjectInFirstView(CMatchViewCtrl* control, DbHelp* drawing,
                                   const SCalExtents* box) {
    if (mViews.empty() || !mViews.front())
        return false;
    // examDrawing() returns this drawing from here on, even if showing it fails.
    mExamDrawing = drawing;
    return showInSlot(control, mViews.front(), drawing, box);
}

// Undoes buildView for one slot at whatever stage it stopped; the slot object itself stays. The
// view is emptied and taken off its device before either is destroyed, and the markers are deleted
// last, once the view no longer holds them.
void GsHelp::releaseSlot(GsViewSlot* slot) {
    if (!slot)
        return;
    // The control paints nothing and ignores the mouse from here.
    if (CMatchViewCtrl* control = slot->window(); control && control->viewSlot() == slot)
        control->setViewSlot(nullptr);
    if (DnGsView* view = slot->view()) {
        view->eraseAll();
        if (DnGsDevice* device = slot->device()) {
            device->erase(view);
            if (mManager)
                mManager->destroyAutoDevice(device);
        }
        if (mFactory)
            mFactory->deleteView(view);
    } else if (DnGsDevice* device = slot->device(); device && mManager) {
        mManager->destroyAutoDevice(device);
    }
    slot->setView(nullptr);
    slot->setDevice(nullptr);
    slot->setSelectedMarker(nullptr);
    slot->setHilightMarker(nullptr);
}

// Slots go first, then the models, while the manager and factory they need are still set. Cleared
// pointers let the destructor run this again after a failure. The single slot is not made anew, so
// createView returns false from then on.
void GsHelp::releaseAll() {
    for (GsViewSlot* slot : mViews) {
        releaseSlot(slot);
        delete slot;
    }
    mViews.clear();
    // The single slot goes while the factory that made its view is still known.
    releaseSlot(mSingleView);
    delete mSingleView;
    mSingleView = nullptr;
    if (mFactory && mMarkerModel)
        mFactory->deleteModel(mMarkerModel);
    mMarkerModel = nullptr;
    mFactory = nullptr;
    if (mOwnsDrawingModel && mManager && mDrawingModel)
        mManager->destroyDnGsModel(mDrawingModel);
    mDrawingModel = nullptr;
    mOwnsDrawingModel = false;
    mManager = nullptr;
}
