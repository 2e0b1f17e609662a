// Graphics views drawn into images: colours by box, hidden layers, camera moves, markers,
// devices bound to widgets.

#include <QPainter>
#include <QWidget>
#include <cmath>

#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/gs/DnGi.h"
#include "platform/gs/DnGsRender.h"
#include "tests/platform/gs/gs_testutil.h"

using gstest::ViewFixture;

namespace {

constexpr double kPi = 3.14159265358979323846;
const QRgb kBackground = QColor(33, 40, 48).rgb() & 0xFFFFFF;

// Each case: a box of colours.dxf, the colour drawn inside it (background when hidden).
struct ColourCase {
    const char* what;
    double x0, y0, x1, y1;
    QRgb inside;
};

TEST(GsView, EachEntityDrawsItsColourInsideItsBoxOnly) {
    ViewFixture f("colours.dxf", 400, 400);
    f.fit(-5, -5, 55, 55);
    QImage img = f.image();
    const ColourCase cases[] = {
        {"index colour", 0, 0, 10, 10, 0xFF0000},
        {"by layer", 20, 0, 30, 10, 0x00FF00},
        {"true colour", 40, 0, 50, 10, 0xFF8000},
        {"layer off", 0, 20, 10, 30, kBackground},
        {"layer frozen", 20, 20, 30, 30, kBackground},
        {"by block in a reference", 40, 20, 50, 30, 0x0000FF},
        {"solid hatch", 0, 40, 10, 50, 0x00FFFF},
        {"wide polyline", 21, 44, 29, 46, 0xFF00FF},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Inside: the centre and points near the corners.
        for (double fx : {0.2, 0.5, 0.8})
            for (double fy : {0.2, 0.5, 0.8})
                EXPECT_EQ(
                    f.at(img, DnGePoint3d(c.x0 + (c.x1 - c.x0) * fx, c.y0 + (c.y1 - c.y0) * fy, 0)),
                    c.inside);
        // Just outside the box the colour is gone.
        if (c.inside == kBackground)
            continue;
        for (auto [x, y] : {std::pair{c.x0 - 2, (c.y0 + c.y1) / 2},
                            {c.x1 + 2, (c.y0 + c.y1) / 2},
                            {(c.x0 + c.x1) / 2, c.y0 - 2},
                            {(c.x0 + c.x1) / 2, c.y1 + 2}})
            EXPECT_NE(f.at(img, DnGePoint3d(x, y, 0)), c.inside) << x << "," << y;
    }
    // Colours of the hidden layers appear nowhere.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y) & 0xFFFFFF;
            ASSERT_NE(p, 0xFFFF00u) << x << "," << y; // frozen layer colour 2
        }
}

// Where a known world point lands after a camera move (image pixels, y down).
struct MoveCase {
    const char* what;
    std::function<void(DnGsView*)> move;
    DnGePoint3d point;
    double px, py;
};

TEST(GsView, CameraMovesPutAKnownPointAtTheExpectedPixel) {
    // 200 x 200 pixels showing 100 x 100 units around (50, 50): 2 pixels per unit.
    const MoveCase cases[] = {
        {"fitted", [](DnGsView*) {}, {60, 50, 0}, 120, 100},
        {"fitted, y up", [](DnGsView*) {}, {50, 60, 0}, 100, 80},
        {"zoom in by 2", [](DnGsView* v) { v->zoom(2); }, {60, 50, 0}, 140, 100},
        {"zoom out by 2", [](DnGsView* v) { v->zoom(0.5); }, {60, 60, 0}, 110, 90},
        // Dolly by the pixel vector (-10, 5) converted to units: the drawing follows a drag of
        // 10 pixels right and 5 down.
        {"dolly",
         [](DnGsView* v) { v->dolly(DnGeVector3d(-10, 5, 0) * v->unitsPerPixel()); },
         {60, 50, 0},
         130,
         105},
        {"roll a quarter turn", [](DnGsView* v) { v->roll(kPi / 2); }, {60, 50, 0}, 100, 80},
        // Orbit a quarter turn about the vertical axis: the camera goes round to +x, so world x
        // runs along the view direction (to the centre column) and +z shows to the left.
        {"orbit about y", [](DnGsView* v) { v->orbit(0, kPi / 2); }, {60, 50, 0}, 100, 100},
        {"orbit about y, z shows",
         [](DnGsView* v) { v->orbit(0, kPi / 2); },
         {50, 50, 10},
         80,
         100},
        {"orbit about x", [](DnGsView* v) { v->orbit(kPi / 2, 0); }, {50, 50, 10}, 100, 80},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        ViewFixture f("picks.dxf", 200, 200);
        f.fit(0, 0, 100, 100);
        c.move(f.view);
        QPointF p = f.pixelOf(c.point);
        EXPECT_NEAR(p.x(), c.px, 1.0);
        EXPECT_NEAR(p.y(), c.py, 1.0);
    }
}

TEST(GsView, OrbitAndRollUndoThemselves) {
    ViewFixture f("picks.dxf", 301, 201);
    f.fit(0, 0, 100, 40);
    DnGeMatrix3d before = f.view->worldToDeviceMatrix();
    f.view->roll(0.3);
    f.view->orbit(0, 0.7);
    f.view->orbit(0.4, 0);
    f.view->orbit(-0.4, 0);
    f.view->orbit(0, -0.7);
    f.view->roll(-0.3);
    EXPECT_TRUE(f.view->worldToDeviceMatrix().isEqualTo(before, DnGeTol(1e-9, 1e-9)));
    // The viewport is the device in pixels, y up.
    DnGsDCRect vp;
    f.view->getViewport(vp);
    EXPECT_EQ(vp.right - vp.left + 1, 301);
    EXPECT_EQ(vp.top - vp.bottom + 1, 201);
}

// A frame drawn as a wide closed lightweight polyline around a box, in its traits' colour.
class BoxMarker : public DnGiDrawable {
public:
    explicit BoxMarker(double width) : mWidth(width) {}
    uint32_t setAttributes(DnGiDrawableTraits* t) override {
        DnCmColor c;
        c.setRGB(255, 0, 0);
        t->setTrueColor(c);
        return 0;
    }
    bool worldDraw(DnGiWorldDraw*) override { return false; }
    void viewportDraw(DnGiViewportDraw* vd) override {
        ++viewportDraws;
        ASSERT_NE(vd->view(), nullptr);
        DnDbPolyline pl;
        const double c[4][2] = {{20, 20}, {80, 20}, {80, 60}, {20, 60}};
        for (int i = 0; i < 4; ++i)
            pl.addVertexAt(i, DnGePoint2d(c[i][0], c[i][1]), 0, mWidth, mWidth);
        pl.addVertexAt(4, DnGePoint2d(20, 20), 0, mWidth, mWidth);
        pl.setClosed(true);
        vd->geometry().pline(pl);
    }
    void setGsNode(int32_t n) override { mNode = n; }
    int32_t gsNode() const override { return mNode; }
    int viewportDraws = 0;

private:
    double mWidth;
    int32_t mNode = 0;
};

TEST(GsView, MarkerFramesItsBox) {
    ViewFixture f("picks.dxf", 200, 200);
    f.fit(0, 0, 100, 100);
    f.view->eraseAll();
    BoxMarker marker(2.0);
    DnGsModel* markers = f.gm->gsClassFactory()->createModel(2, 0, 0, 0);
    ASSERT_TRUE(f.view->add(&marker, markers));
    QImage img = f.image();
    EXPECT_GE(marker.viewportDraws, 1);
    const QRgb red = 0xFF0000;
    for (DnGePoint3d p : {DnGePoint3d(50, 20, 0), DnGePoint3d(80, 40, 0), DnGePoint3d(50, 60, 0),
                          DnGePoint3d(20, 40, 0), DnGePoint3d(50, 20.8, 0)})
        EXPECT_EQ(f.at(img, p), red) << p.x << "," << p.y;
    for (DnGePoint3d p : {DnGePoint3d(50, 40, 0), DnGePoint3d(50, 23, 0), DnGePoint3d(10, 40, 0),
                          DnGePoint3d(90, 40, 0)})
        EXPECT_NE(f.at(img, p), red) << p.x << "," << p.y;
    EXPECT_TRUE(f.view->erase(&marker));
    EXPECT_FALSE(f.view->erase(&marker));
    f.gm->gsClassFactory()->deleteModel(markers);
}

TEST(GsView, EntitiesAreDrawnAgainWhenTheViewIsInvalidated) {
    ViewFixture f("picks.dxf", 200, 200);
    f.fit(0, 0, 100, 100);
    const DnGePoint3d mid(50, 80, 0);
    EXPECT_EQ(f.at(f.image(), mid), kBackground);
    DnDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(dnOpenObject(ms, f.db->modelSpaceId(), DnDb::kForWrite), Dn::eOk);
    auto* line = new DnDbLine(DnGePoint3d(20, 80, 0), DnGePoint3d(80, 80, 0));
    line->setColorIndex(1);
    ASSERT_EQ(ms->appendEntity(line), Dn::eOk);
    line->close();
    ms->close();
    // Repaints reuse what was drawn until the view is invalidated (or its camera moves).
    EXPECT_EQ(f.at(f.image(), mid), kBackground);
    f.view->invalidate();
    QImage img = f.image();
    QPointF p = f.pixelOf(mid);
    bool red = false;
    for (int dy : {-1, 0, 1})
        red = red || (img.pixel(int(p.x()), int(p.y()) + dy) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_TRUE(red);
}

TEST(GsView, HostileHatchesDrawInBoundedWork) {
    // Gaps only, a spacing far below a pixel, a box of 1e12 units: each view must still come back.
    for (auto [x0, x1] : {std::pair{0.0, 1e12}, {0.0, 100.0}, {0.0, 1e-3}}) {
        ViewFixture f("hard.dxf", 300, 300);
        f.fit(x0, x0, x1, x1);
        QImage img = f.image();
        EXPECT_EQ(img.width(), 300);
    }
}

TEST(GsView, DeviceFollowsAndPaintsItsWidget) {
    ViewFixture f("colours.dxf", 240, 160);
    f.fit(-5, -5, 55, 55);
    EXPECT_EQ(f.device->width(), 240);
    EXPECT_EQ(f.device->height(), 160);
    f.widget->show();
    f.widget->resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.device->width(), 300);
    EXPECT_EQ(f.device->height(), 300);
    f.view->update();
    QImage shot = f.widget->grab().toImage();
    EXPECT_EQ(shot.pixel(f.pixelOf(DnGePoint3d(5, 5, 0)).toPoint()) & 0xFFFFFF, 0xFF0000u);
    // A device made for no widget is refused; the manager exists with a GUI application.
    EXPECT_EQ(f.gm->createAutoDevice(nullptr), nullptr);
    EXPECT_EQ(dngsGetGsManager(), f.gm);
}

TEST(GsView, EveryEntityOfARealDrawingDraws) {
    ViewFixture f("everything.dxf", 800, 600);
    f.fit(-10, -10, 310, 220);
    DnGeMatrix3d flip;
    flip(1, 1) = -1;
    flip(1, 3) = 600;
    DnGeMatrix3d m = flip * f.view->worldToDeviceMatrix();
    std::vector<DnDbObjectId> drawn =
        DnGsRender::select(f.db->modelSpaceId(), m, QRectF(0, 0, 800, 600), true);
    DnDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(dnOpenObject(ms, f.db->modelSpaceId(), DnDb::kForRead), Dn::eOk);
    std::vector<DnDbObjectId> all = ms->entities();
    ms->close();
    for (const DnDbObjectId& id : all) {
        DnDbEntity* e = nullptr;
        ASSERT_EQ(dnOpenObject(e, id, DnDb::kForRead), Dn::eOk);
        bool hidden = e->layer() == "隐藏";
        std::string kind = e->isA()->dxfName();
        e->close();
        bool found = std::find(drawn.begin(), drawn.end(), id) != drawn.end();
        EXPECT_EQ(found, !hidden) << kind << " " << id.handle().toText();
    }
}

} // namespace

// A small view of a larger drawing skips what lies outside its field, and still draws what
// reaches into it: a solid around the field, a wide polyline whose centre line lies below it.
TEST(GsView, ViewsDrawWhatReachesIntoTheirField) {
    ViewFixture f("colours.dxf", 100, 100);
    struct Case {
        double x0, y0, x1, y1;
        DnGePoint3d probe;
        QRgb colour;
    } cases[] = {
        {4, 4, 6, 6, {5, 5, 0}, 0xFF0000u},             // inside the red solid
        {24, 46.2, 26, 46.8, {25, 46.5, 0}, 0xFF00FFu}, // within the polyline's width
        {500, 500, 510, 510, {505, 505, 0}, 0},         // nothing there
    };
    for (const Case& c : cases) {
        f.fit(c.x0, c.y0, c.x1, c.y1);
        f.view->invalidate();
        const QImage img = f.image();
        if (c.colour) {
            EXPECT_EQ(f.at(img, c.probe), c.colour) << c.x0;
        } else {
            EXPECT_EQ(f.at(img, c.probe), QColor(DnGsRenderOptions().background).rgb() & 0xFFFFFF);
        }
    }
}
