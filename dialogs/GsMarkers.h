#pragma once
// Drawables that mark the live views of the match dialogs: the frame of the chosen view and
// the box around one object. Both draw a closed, wide polyline per viewport, sized from the
// view's pixel size, so they look the same at every zoom.
#include <cstdint>

#include "platform/db/DnCmColor.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/gs/DnGi.h"

class DnGsView;

// What both markers share: their colour, the view they are drawn in and the handle the
// graphics system stores in them.
class GsMarker : public DnGiDrawable {
public:
    ~GsMarker() override;

    uint32_t setAttributes(DnGiDrawableTraits* traits) override;
    // Nothing for the whole drawing: the outline needs the viewport's pixel size.
    bool worldDraw(DnGiWorldDraw*) override { return false; }
    void setGsNode(int32_t node) override { mGsNode = node; }
    int32_t gsNode() const override { return mGsNode; }

    void setView(DnGsView* view) { mView = view; }
    DnGsView* view() const { return mView; }
    void setVisible(bool visible) { mVisible = visible; }
    bool isVisible() const { return mVisible; }
    const DnCmColor& colour() const { return mColour; }

protected:
    // The outline is drawn in the colour index when one is given, else in the true colour.
    GsMarker(uint8_t r, uint8_t g, uint8_t b, uint16_t outlineIndex = 0);
    // Half the viewport's width in drawing units, times 0.98 (frame and box widths follow it);
    // false when there is nothing to draw into.
    bool canDraw(DnGiViewportDraw* vd) const;
    static double halfViewWidth(const DnGsView* view);
    // The four corners as a closed polyline of that width, in the outline's colour.
    void drawOutline(DnGiViewportDraw* vd, const DnGePoint3d corners[4], double width) const;

private:
    DnCmColor mColour;
    uint16_t mOutlineIndex = 0;
    int32_t mGsNode = 0;
    DnGsView* mView = nullptr;
    bool mVisible = false;
};

// A frame at 98 percent of the view, line width a thirtieth of its half width; drawn in
// colour index 2 (yellow), whatever its true colour says.
class SelectedMarker : public GsMarker {
public:
    SelectedMarker();
    void viewportDraw(DnGiViewportDraw* vd) override;
};

// A rectangle around a box, line width a fiftieth of the view's half width; red.
class HilightMarker : public GsMarker {
public:
    HilightMarker();
    void viewportDraw(DnGiViewportDraw* vd) override;
    void setBox(const DnDbExtents& box) { mBox = box; }
    const DnDbExtents& box() const { return mBox; }

private:
    DnDbExtents mBox;
};

// Fraction of the viewport a frame covers on each side of the centre.
inline constexpr double kMarkerHalfFraction = 0.49;
inline constexpr double kFrameWidthDivisor = 30.0;
inline constexpr double kBoxWidthDivisor = 50.0;
