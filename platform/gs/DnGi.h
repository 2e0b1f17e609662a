#pragma once

// Drawables: objects that draw themselves into a graphics view through a draw context.
// A drawable first gives its attributes (traits), then draws once for the whole drawing
// (worldDraw); when that returns false the view asks it again per viewport (viewportDraw),
// where the view's matrices are known.

#include <cstdint>
#include <vector>

#include "platform/db/DnCmColor.h"
#include "platform/db/DnDbObjectId.h"
#include "platform/db/DnRxObject.h"
#include "platform/ge/DnGePoint3d.h"

class DnDbPolyline;
class DnGsView;

// Colour (and width) that the next geometry is drawn with.
class DnGiDrawableTraits {
public:
    virtual ~DnGiDrawableTraits() = default;
    void setColor(uint16_t colorIndex) { mColor.setColorIndex(colorIndex); }
    void setTrueColor(const DnCmColor& color) { mColor = color; }
    const DnCmColor& trueColor() const { return mColor; }
    uint16_t color() const { return mColor.colorIndex(); }

private:
    DnCmColor mColor; // ByLayer until set: drawn in the view's foreground colour
};

class DnGiSubEntityTraits : public DnGiDrawableTraits {};

// Geometry a drawable draws in world coordinates.
class DnGiGeometry {
public:
    virtual ~DnGiGeometry() = default;
    // A lightweight polyline from segment fromIndex, numSegs segments (0: all), with its
    // bulges and widths.
    virtual bool pline(const DnDbPolyline& polyline, uint32_t fromIndex = 0,
                       uint32_t numSegs = 0) = 0;
    // Connected straight segments through the points.
    virtual bool polyline(const std::vector<DnGePoint3d>& points) = 0;
};

class DnGiWorldDraw {
public:
    virtual ~DnGiWorldDraw() = default;
    virtual DnGiSubEntityTraits& subEntityTraits() = 0;
    virtual DnGiGeometry& geometry() = 0;
};

class DnGiViewportDraw {
public:
    virtual ~DnGiViewportDraw() = default;
    virtual DnGiSubEntityTraits& subEntityTraits() = 0;
    virtual DnGiGeometry& geometry() = 0;
    // The view being drawn.
    virtual DnGsView* view() = 0;
};

class DnGiDrawable : public DnRxObject {
public:
    // Sets the traits the drawable is drawn with; returns drawable flags (0).
    virtual uint32_t setAttributes(DnGiDrawableTraits* traits) = 0;
    // Whole-drawing draw; false asks for viewportDraw.
    virtual bool worldDraw(DnGiWorldDraw* wd) = 0;
    virtual void viewportDraw(DnGiViewportDraw* vd) = 0;
    virtual bool isPersistent() const { return false; }
    virtual DnDbObjectId id() const { return DnDbObjectId(); }
    // The graphics system's handle of the drawable, stored by the drawable.
    virtual void setGsNode(int32_t node) = 0;
    virtual int32_t gsNode() const = 0;
    // Optional queries of the graphics system; 0 means nothing to say.
    virtual uint32_t viewportDrawLogicalFlags() { return 0; }
    virtual uint32_t rolloverHit(int, int) { return 0; }
    virtual uint32_t setChanged(int, int, int) { return 0; }
};
