/*
 * Draws the two view markers as wide outlines, computed anew from the view's current camera on
 * each viewport draw. Both pass the same check first, turn the viewport's pixel size into drawing
 * units and hand four corners and a line width to the shared outline method. A marker needs
 * setView and setVisible(true) before it draws anything.
 */
#include "dialogs/GsMarkers.h"

#include "platform/db/entities/DnDbPolyline.h"
#include "platform/gs/DnGs.h"

GsMarker::GsMarker(uint8_t r, uint8_t g, uint8_t b, uint16_t outlineIndex)
    : mOutlineIndex(outlineIndex) {
    mColour.setRGB(r, g, b);
}

GsMarker::~GsMarker() {
    mVisible = false;
    mView = nullptr;
    mGsNode = 0;
}

uint32_t GsMarker::setAttributes(DnGiDrawableTraits* traits) {
    if (traits)
        traits->setTrueColor(mColour);
    return 0;
}

bool GsMarker::canDraw(DnGiViewportDraw* vd) const {
    return vd && mVisible && mView;
}

double GsMarker::halfViewWidth(const DnGsView* view) {
    DnGsDCRect vp;
    view->getViewport(vp);
    const int w = vp.right - vp.left + 1;
    // Drawing units per pixel: device to eye coordinates.
    const double s = (view->viewingMatrix() * view->worldToDeviceMatrix().inverse()).scale() *
                     kMarkerHalfFraction;
    return w * s;
}

void GsMarker::drawOutline(DnGiViewportDraw* vd, const DnGePoint3d corners[4], double width) const {
    DnDbPolyline outline;
    // The fifth vertex is corner 0 again (4 % 4), so the last side is drawn as a segment of its
    // own.
    for (int i = 0; i < 5; ++i) {
        const DnGePoint3d& c = corners[i % 4];
        outline.addVertexAt(i, DnGePoint2d(c.x, c.y), 0.0, width, width);
    }
    outline.setClosed(true);
    // Index 0 stands for no index and selects the true colour.
    if (mOutlineIndex != 0)
        vd->subEntityTraits().setColor(mOutlineIndex);
    else
        vd->subEntityTraits().setTrueColor(mColour);
    vd->geometry().pline(outline, 0, 0);
}

namespace {
constexpr uint16_t kFrameColourIndex = 2;
}

SelectedMarker::SelectedMarker() : GsMarker(0, 200, 0, kFrameColourIndex) {}

void SelectedMarker::viewportDraw(DnGiViewportDraw* vd) {
    if (!canDraw(vd))
        return;
    DnGsDCRect vp;
    view()->getViewport(vp);
    const double hw = halfViewWidth(view());
    // This is 0.49 of the units per pixel, so the height gets the same margin as the width. With
    // 200 by 100 pixels at 0.5 units each, hw is 49, hh 24.5 and the line about 1.63 wide.
    const double s = hw / (vp.right - vp.left + 1);
    const double hh = (vp.top - vp.bottom + 1) * s;
    const DnGePoint3d t = view()->target();
    const DnGePoint3d corners[4] = {{t.x - hw, t.y - hh, 0},
                                    {t.x + hw, t.y - hh, 0},
                                    {t.x + hw, t.y + hh, 0},
                                    {t.x - hw, t.y + hh, 0}};
    drawOutline(vd, corners, hw / kFrameWidthDivisor);
}

HilightMarker::HilightMarker() : GsMarker(255, 0, 0) {}

void HilightMarker::viewportDraw(DnGiViewportDraw* vd) {
    if (!canDraw(vd))
        return;
    // The view only sets the line width here, 49 / 50 = 0.98 in the same example; the corners come
    // from the box alone.
    const double hw = halfViewWidth(view());
    const DnGePoint3d& lo = mBox.minPoint();
    const DnGePoint3d& hi = mBox.maxPoint();
    const DnGePoint3d corners[4] = {
        {lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}};
    drawOutline(vd, corners, hw / kBoxWidthDivisor);
}
