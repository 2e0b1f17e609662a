// Graphics views: cameras, devices bound to widgets, and the objects that make them.

#include "platform/gs/DnGs.h"

#include "platform/ge/DnGeTol.h"
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/db/DnDbSymbolTable.h"
#include "platform/gs/DnGi.h"
#include "platform/gs/DnGsRender.h"

// --- view --------------------------------------------------------------------------------------

struct DnGsView::Item {
    // An item holds either a drawable or a block id. render tells the two apart by testing
    // drawable for null, and neither is owned here.
    DnGiDrawable* drawable = nullptr;
    DnDbObjectId block;
    DnGsModel* model = nullptr;
};

// Defaulted here because Item and QImage are incomplete types in the header.
DnGsView::DnGsView() = default;

DnGsView::~DnGsView() {
    // The device keeps raw pointers to its views, so a dying view must take itself off the list.
    // If the device goes first, its destructor clears mDevice and nothing is left to do here.
    if (mDevice)
        mDevice->erase(this);
}

void DnGsView::setView(const DnGePoint3d& position, const DnGePoint3d& target,
                       const DnGeVector3d& up, double fieldWidth, double fieldHeight, Projection) {
    mPosition = position;
    mTarget = target;
    // viewingMatrix needs a usable up vector and a camera apart from its target, so a zero up
    // becomes the y axis and a coinciding camera is moved one unit up z.
    mUp = up.isZeroLength() ? DnGeVector3d(0, 1, 0) : up;
    if ((position - target).isZeroLength())
        mPosition = target + DnGeVector3d(0, 0, 1);
    // The sizes must stay positive and finite because unitsPerPixel is built from them and
    // worldToDeviceMatrix divides by the result.
    mFieldWidth = std::isfinite(fieldWidth) && fieldWidth > 0 ? fieldWidth : 1.0;
    mFieldHeight = std::isfinite(fieldHeight) && fieldHeight > 0 ? fieldHeight : 1.0;
    // Camera changes leave mCache alone: render compares the matrix the cache was drawn with and
    // redraws when it differs.
    mValid = false;
}

void DnGsView::getViewport(DnGsDCRect& rect) const {
    int w = mDevice ? mDevice->width() : 1, h = mDevice ? mDevice->height() : 1;
    rect.left = 0;
    rect.bottom = 0;
    // The corners are inclusive, so the size is right - left + 1: a device 800 wide gives 0 to
    // 799.
    rect.right = w - 1;
    rect.top = h - 1;
}

DnGeMatrix3d DnGsView::viewingMatrix() const {
    DnGeVector3d z = (mPosition - mTarget).normal();
    // Takes the part of up that lies along the view direction out of it, which leaves y
    // perpendicular to z even when the given up is slanted.
    DnGeVector3d y = mUp - z * mUp.dotProduct(z);
    if (y.isZeroLength()) {
        // Up along the view direction: take any perpendicular.
        y = std::fabs(z.x) < 0.9 ? DnGeVector3d(1, 0, 0).crossProduct(z)
                                 : DnGeVector3d(0, 1, 0).crossProduct(z);
    }
    y = y.normal();
    DnGeVector3d x = y.crossProduct(z).normal();
    DnGeMatrix3d r;
    const DnGeVector3d axes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        // The axes become the rows, so multiplying by r gives a vector's components along x, y and
        // z of the eye. The translation is applied first and brings the target to the origin.
        r(i, 0) = axes[i].x;
        r(i, 1) = axes[i].y;
        r(i, 2) = axes[i].z;
    }
    return r * DnGeMatrix3d::translation(-mTarget.asVector());
}

double DnGsView::unitsPerPixel() const {
    DnGsDCRect vp;
    getViewport(vp);
    double w = vp.right - vp.left + 1, h = vp.top - vp.bottom + 1;
    // The larger ratio wins so that the whole field fits. A field of 200 x 100 on 100 x 100 pixels
    // gives max(2, 1) = 2 units per pixel, with spare room above and below.
    return std::max(mFieldWidth / w, mFieldHeight / h);
}

DnGeMatrix3d DnGsView::worldToDeviceMatrix() const {
    DnGsDCRect vp;
    getViewport(vp);
    double w = vp.right - vp.left + 1, h = vp.top - vp.bottom + 1;
    double s = 1.0 / unitsPerPixel();
    DnGeMatrix3d d;
    d(0, 0) = s;
    d(1, 1) = s;
    d(2, 2) = s;
    // The target is at the eye origin, so this puts it at the middle of the viewport.
    d(0, 3) = vp.left + w / 2.0;
    d(1, 3) = vp.bottom + h / 2.0;
    return d * viewingMatrix();
}

void DnGsView::dolly(const DnGeVector3d& v) {
    DnGeMatrix3d inv = viewingMatrix().inverse();
    // Turns the eye-space step into a world step. Moving camera and target by the same step keeps
    // the view direction.
    DnGeVector3d world = inv * v;
    mPosition += world;
    mTarget += world;
    mValid = false;
}

void DnGsView::roll(double angle) {
    DnGeVector3d dir = mTarget - mPosition;
    // The axis runs from the camera to the target; position and target stay put and only up turns.
    mUp = DnGeMatrix3d::rotation(angle, dir) * mUp;
    mValid = false;
}

void DnGsView::orbit(double x, double y) {
    DnGeMatrix3d inv = viewingMatrix().inverse();
    DnGeVector3d ex = (inv * DnGeVector3d(1, 0, 0)).normal();
    DnGeMatrix3d rx = DnGeMatrix3d::rotation(x, ex, mTarget);
    mPosition = rx * mPosition;
    mUp = rx * mUp;
    // The matrix is read again because the first turn has moved the camera; the second turn must
    // use the new eye y axis. Both turns pass through mTarget, so the distance to it is kept.
    DnGeVector3d ey = (viewingMatrix().inverse() * DnGeVector3d(0, 1, 0)).normal();
    DnGeMatrix3d ry = DnGeMatrix3d::rotation(y, ey, mTarget);
    mPosition = ry * mPosition;
    mUp = ry * mUp;
    mValid = false;
}

void DnGsView::zoom(double factor) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    mFieldWidth /= factor;
    mFieldHeight /= factor;
    mValid = false;
}

void DnGsView::zoomExtents(const DnGePoint3d& min, const DnGePoint3d& max) {
    DnGeMatrix3d v = viewingMatrix();
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // The bits of k choose min or max per axis, which visits the eight corners. All are needed
    // because a turned camera can find its extremes at any of them.
    for (int k = 0; k < 8; ++k) {
        DnGePoint3d c(k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z);
        DnGePoint3d e = v * c;
        lo[0] = std::min(lo[0], e.x);
        lo[1] = std::min(lo[1], e.y);
        hi[0] = std::max(hi[0], e.x);
        hi[1] = std::max(hi[1], e.y);
    }
    // Eye coordinates have the target at the origin, so the centre of the projected box is the
    // shift still to make. Depth is left at 0: the camera slides parallel to the screen.
    DnGeVector3d shift = v.inverse() * DnGeVector3d((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0);
    mTarget += shift;
    mPosition += shift;
    // A flat or single-point box would give a zero field, so the size has a small floor.
    mFieldWidth = std::max(hi[0] - lo[0], 1e-9);
    mFieldHeight = std::max(hi[1] - lo[1], 1e-9);
    mValid = false;
}

bool DnGsView::add(DnGiDrawable* drawable, DnGsModel* model) {
    if (!drawable)
        return false;
    mItems.push_back({drawable, DnDbObjectId(), model});
    // Drawables are not part of mCache, so the cached entities can stay.
    mValid = false;
    return true;
}

bool DnGsView::add(DnDbObject* blockRecord, DnGsModel* model) {
    if (!DnDbBlockTableRecord::cast(blockRecord))
        return false;
    mItems.push_back({nullptr, blockRecord->objectId(), model});
    // A block is drawn into mCache, and adding one does not change the matrix, so the cache has to
    // be dropped explicitly.
    invalidate();
    return true;
}

bool DnGsView::erase(DnGiDrawable* drawable) {
    auto it = std::find_if(mItems.begin(), mItems.end(),
                           [&](const Item& i) { return i.drawable == drawable; });
    if (it == mItems.end())
        return false;
    mItems.erase(it);
    mValid = false;
    return true;
}

void DnGsView::eraseAll() {
    mItems.clear();
    invalidate();
}

size_t DnGsView::drawableCount() const {
    return mItems.size();
}

void DnGsView::invalidate() {
    mValid = false;
    // Without an image, the next render draws the blocks again even when size and matrix are the
    // same.
    mCache.reset();
}
void DnGsView::invalidateCachedViewportGeometry() {
    invalidate();
}

void DnGsView::update() {
    // Qt only schedules the repaint here; mValid is set without waiting for it.
    if (mDevice)
        mDevice->update();
    mValid = true;
}

void DnGsView::setHighlighted(std::vector<uint64_t> handles) {
    if (handles == mHighlighted)
        return;
    mHighlighted = std::move(handles);
    // Highlighting is drawn into the cached image, so a new selection needs a new cache.
    invalidate();
}

void DnGsView::render(QImage& image) const {
    DnGsDCRect vp;
    getViewport(vp);
    int w = vp.right + 1, h = vp.top + 1;
    DnGsRenderOptions o;
    o.highlighted = mHighlighted;
    // Device pixels have y up; the image has y down.
    DnGeMatrix3d flip;
    flip(1, 1) = -1;
    // With the -1 above this gives y' = h - y, so device y 0 lands at the image's bottom edge.
    flip(1, 3) = h;
    DnGeMatrix3d m = flip * worldToDeviceMatrix();
    // The entities are drawn again only when the view changed; drawables (markers, rubber
    // bands) are cheap and drawn on every repaint over them.
    if (!mCache || mCache->width() != w || mCache->height() != h ||
        !mCacheMatrix.isEqualTo(m, DnGeTol(1e-9, 1e-9))) {
        mCache = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
        mCache->fill(o.background);
        QPainter p(mCache.get());
        for (const Item& i : mItems)
            if (!i.drawable)
                DnGsRender::drawBlock(p, i.block, m, o);
        mCacheMatrix = m;
    }
    // Drawables are painted on this copy, which keeps them out of the cached entities.
    image = *mCache;
    QPainter p(&image);
    for (const Item& i : mItems)
        if (i.drawable)
            DnGsRender::drawDrawable(p, i.drawable, const_cast<DnGsView*>(this), m, o);
}

// --- device ------------------------------------------------------------------------------------

// Paints the device's views whenever the widget paints, and follows its size.
class DnGsDevice::PaintFilter : public QObject {
public:
    PaintFilter(DnGsDevice* device, QWidget* widget) : mDevice(device), mWidget(widget) {
        widget->installEventFilter(this);
    }
    ~PaintFilter() override {
        if (mWidget) {
            // The filter is removed before the update, so the repaint goes to the widget's own
            // painting again.
            mWidget->removeEventFilter(this);
            mWidget->update();
        }
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != mWidget)
            return false;
        if (e->type() == QEvent::Resize) {
            // The event is not swallowed: falling through to false lets the widget handle its
            // resize too.
            mDevice->onSize(mWidget->width(), mWidget->height());
        } else if (e->type() == QEvent::Paint) {
            QImage img;
            mDevice->render(img);
            QPainter p(mWidget);
            p.drawImage(0, 0, img);
            // True stops the event here, so the widget's own paint code does not run over the
            // image.
            return true;
        }
        return false;
    }

private:
    DnGsDevice* mDevice;

public:
    // A QPointer turns null when the widget is destroyed first, which the destructor and
    // DnGsDevice::widget test for.
    QPointer<QWidget> mWidget;
};

DnGsDevice::DnGsDevice(QWidget* widget) : mFilter(std::make_unique<PaintFilter>(this, widget)) {
    onSize(widget->width(), widget->height());
}

DnGsDevice::~DnGsDevice() {
    // Views can outlive the device, and a view's destructor calls its device if it has one.
    for (DnGsView* v : mViews)
        v->setDevice(nullptr);
}

QWidget* DnGsDevice::widget() const {
    return mFilter ? mFilter->mWidget.data() : nullptr;
}

void DnGsDevice::onSize(int width, int height) {
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
    // Each view renders at the device's size, so their cached images no longer fit after a resize.
    invalidate();
}

bool DnGsDevice::add(DnGsView* view) {
    if (!view || std::find(mViews.begin(), mViews.end(), view) != mViews.end())
        return false;
    // A view belongs to one device at a time; it is taken off the old one before joining this one.
    if (view->device() && view->device() != this)
        view->device()->erase(view);
    mViews.push_back(view);
    view->setDevice(this);
    view->invalidate();
    return true;
}

bool DnGsDevice::erase(DnGsView* view) {
    auto it = std::find(mViews.begin(), mViews.end(), view);
    if (it == mViews.end())
        return false;
    mViews.erase(it);
    // Cleared so that the view neither reports this device's size nor calls it later.
    view->setDevice(nullptr);
    update();
    return true;
}

void DnGsDevice::invalidate() {
    for (DnGsView* v : mViews)
        v->invalidate();
}

void DnGsDevice::update() {
    if (QWidget* w = widget())
        w->update();
}

void DnGsDevice::render(QImage& image) const {
    image = QImage(mWidth, mHeight, QImage::Format_RGB32);
    image.fill(DnGsRenderOptions().background);
    // Views of one device share its surface; each paints over the last.
    for (DnGsView* v : mViews) {
        QImage part;
        v->render(part);
        QPainter p(&image);
        p.drawImage(0, 0, part);
    }
}

// --- factory and manager ----------------------------------------------------------------------

DnGsModel* DnGsClassFactory::createModel(int renderType, int, int, int) {
    return new DnGsModel(renderType);
}
void DnGsClassFactory::deleteModel(DnGsModel* model) {
    delete model;
}
DnGsView* DnGsClassFactory::createView(const void*, bool) {
    return new DnGsView();
}
void DnGsClassFactory::deleteView(DnGsView* view) {
    delete view;
}

DnGsModel* DnGsManager::createDnGsModel() {
    return new DnGsModel(DnGsModel::kMain);
}
void DnGsManager::destroyDnGsModel(DnGsModel* model) {
    delete model;
}

DnGsDevice* DnGsManager::createAutoDevice(QWidget* widget) {
    if (!widget)
        return nullptr;
    return new DnGsDevice(widget);
}

void DnGsManager::destroyAutoDevice(DnGsDevice* device) {
    delete device;
}

DnGsManager* dngsGetGsManager(QWidget*) {
    // The cast gives null both without an application object and with a console-only one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Created on the first call and shared by later ones; the widget argument plays no part.
    static DnGsManager manager;
    return &manager;
}
