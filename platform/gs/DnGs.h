#pragma once

// The graphics system: views of drawings drawn with Qt into widgets.
//
//   DnGsManager* gm = dngsGetGsManager();          // one per process with a GUI
//   DnGsClassFactory* f = gm->gsClassFactory();
//   DnGsModel* model = gm->createDnGsModel();       // draws database objects
//   DnGsDevice* dev = gm->createAutoDevice(widget); // paints the widget
//   DnGsView* view = f->createView();
//   dev->add(view);
//   view->setView(target + z, target, up, width, height);
//   view->add(modelSpaceRecord, model);
//   view->update();
//
// Device coordinates are pixels with y up: the viewport runs from (0, 0) at the lower left
// to (width - 1, height - 1) at the upper right. A view's camera is parallel: it shows the
// field (width x height in drawing units, around the target) as large as fits the viewport.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbObject;
class DnGiDrawable;
class DnGsDevice;
class DnGsManager;
class QImage;
class QWidget;

struct DnGsDCRect {
    int left = 0, right = 0, bottom = 0, top = 0;
};

class DnGsModel {
public:
    // Render types: accepted as given; every model draws the same way here.
    enum RenderType : int { kMain = 0, kSprite = 1, kDirect = 2, kHighlight = 3 };
    explicit DnGsModel(int renderType = kMain) : mRenderType(renderType) {}
    int renderType() const { return mRenderType; }
    // Bumped by invalidate; views redraw what the model holds.
    void invalidate() { ++mGeneration; }
    uint64_t generation() const { return mGeneration; }

private:
    int mRenderType;
    uint64_t mGeneration = 0;
};

class DnGsView {
public:
    enum Projection : int { kParallel = 0, kPerspective = 1 };

    DnGsView();
    ~DnGsView();
    DnGsView(const DnGsView&) = delete;
    DnGsView& operator=(const DnGsView&) = delete;

    // Camera. A field size of 0 or less becomes 1; perspective is drawn as parallel.
    void setView(const DnGePoint3d& position, const DnGePoint3d& target,
                 const DnGeVector3d& upVector, double fieldWidth, double fieldHeight,
                 Projection projection = kParallel);
    DnGePoint3d position() const { return mPosition; }
    DnGePoint3d target() const { return mTarget; }
    DnGeVector3d upVector() const { return mUp; }
    double fieldWidth() const { return mFieldWidth; }
    double fieldHeight() const { return mFieldHeight; }
    bool isPerspective() const { return false; }

    // Viewport in device pixels (the device's size; 1 x 1 without a device).
    void getViewport(DnGsDCRect& rect) const;
    // World to eye coordinates (origin at the target, x right, y up, z towards the camera).
    DnGeMatrix3d viewingMatrix() const;
    // World to device pixels (y up).
    DnGeMatrix3d worldToDeviceMatrix() const;
    // Drawing units per device pixel.
    double unitsPerPixel() const;

    // Navigation. dolly: by a vector in eye coordinates; roll: about the view direction;
    // orbit: the camera about the target, by x about the eye x axis, then y about its y
    // axis; zoom: a factor above 1 shows less.
    void dolly(const DnGeVector3d& eyeVector);
    void roll(double angle);
    void orbit(double x, double y);
    void zoom(double factor);
    // Fits the field to a world box seen from the current camera direction.
    void zoomExtents(const DnGePoint3d& min, const DnGePoint3d& max);

    // Drawables. A database object added is a block record (model space): the view draws
    // the database's entities of that block. The view does not own what it holds.
    bool add(DnGiDrawable* drawable, DnGsModel* model);
    bool add(DnDbObject* blockRecord, DnGsModel* model);
    bool erase(DnGiDrawable* drawable);
    void eraseAll();
    size_t drawableCount() const;

    // Repainting: invalidate marks the view for redrawing (the drawing's entities are drawn
    // again; drawables are drawn on every repaint), update repaints its device.
    void invalidate();
    void invalidateCachedViewportGeometry();
    void update();
    bool isValid() const { return mValid; }

    // Handles drawn highlighted (the host's selection).
    void setHighlighted(std::vector<uint64_t> handles);
    // Renders the view as its device would show it, at the device's size.
    void render(QImage& image) const;

    // For the device.
    void setDevice(DnGsDevice* device) { mDevice = device; }
    DnGsDevice* device() const { return mDevice; }

private:
    struct Item;
    DnGePoint3d mPosition{0, 0, 1}, mTarget{0, 0, 0};
    DnGeVector3d mUp{0, 1, 0};
    double mFieldWidth = 1, mFieldHeight = 1;
    DnGsDevice* mDevice = nullptr;
    std::vector<Item> mItems;
    std::vector<uint64_t> mHighlighted;
    bool mValid = false;
    // The drawing's entities as last drawn, with the matrix they were drawn with.
    mutable std::unique_ptr<QImage> mCache;
    mutable DnGeMatrix3d mCacheMatrix;
};

// The surface of one widget. It paints its views into the widget whenever the widget
// paints (it takes over the widget's painting while it lives).
class DnGsDevice {
public:
    ~DnGsDevice();
    DnGsDevice(const DnGsDevice&) = delete;
    DnGsDevice& operator=(const DnGsDevice&) = delete;

    // The client size in pixels (at least 1 x 1).
    void onSize(int width, int height);
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool add(DnGsView* view);
    bool erase(DnGsView* view);
    const std::vector<DnGsView*>& views() const { return mViews; }
    void invalidate();
    // Repaints the widget when a view changed.
    void update();
    // Renders every view into an image of the device's size.
    void render(QImage& image) const;
    QWidget* widget() const;

private:
    friend class DnGsManager;
    explicit DnGsDevice(QWidget* widget);
    class PaintFilter;
    std::unique_ptr<PaintFilter> mFilter;
    int mWidth = 1, mHeight = 1;
    std::vector<DnGsView*> mViews;
};

// Makes models and views. The arguments of createModel and createView are accepted as the
// plug-in passes them.
class DnGsClassFactory {
public:
    DnGsModel* createModel(int renderType = DnGsModel::kMain, int a = 0, int b = 0, int c = 0);
    void deleteModel(DnGsModel* model);
    DnGsView* createView(const void* info = nullptr, bool layerVisibilityPerView = false);
    void deleteView(DnGsView* view);
};

class DnGsManager {
public:
    DnGsClassFactory* gsClassFactory() { return &mFactory; }
    // The model that draws database objects.
    DnGsModel* createDnGsModel();
    void destroyDnGsModel(DnGsModel* model);
    // A device that paints the widget, sized to its client area; null for a null widget.
    DnGsDevice* createAutoDevice(QWidget* widget);
    void destroyAutoDevice(DnGsDevice* device);

private:
    DnGsClassFactory mFactory;
};

// The graphics manager of a host view (null: the current one). Null when the process has
// no GUI application, so nothing can be drawn.
DnGsManager* dngsGetGsManager(QWidget* view = nullptr);
