// Live drawing views of the match dialogs: fitting, navigation, markers, rectangles and the
// release of every view on a failed build.
#include "tests/dialogs/match_view_fixture.h"

#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <memory>

#include "core/ScoreAppContext.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/GsMarkers.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/gs/DnGsRender.h"

using namespace viewtest;

namespace {

// Holds the two drawings and three unconnected controls. A GsHelp made in a test body is destroyed
// before these members, so it never outlives the controls or the drawings of the fixture.
class MatchViews : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        // The base set-up runs first, before drawings and controls are made.
        ModalFixture::SetUp();
        ASSERT_TRUE(Read(sample, "view_sample.dxf"));
        ASSERT_TRUE(Read(exam, "view_exam.dxf"));
        for (int i = 0; i < 3; ++i) {
            controls.push_back(std::make_unique<CMatchViewCtrl>(i));
            // A known size, since the pixel checks depend on it: 200 wide puts the middle at 100.
            controls.back()->resize(200, 150);
        }
    }
    std::vector<CMatchViewCtrl*> raw() {
        std::vector<CMatchViewCtrl*> out;
        for (auto& c : controls)
            out.push_back(c.get());
        return out;
    }
    DbHelp sample, exam;
    std::vector<std::unique_ptr<CMatchViewCtrl>> controls;
};

// fitOf returns the centre and the enlarged size: 100 x 40 gives 50, 20 and 105 x 42. A side that
// comes out below 1 is raised to 1, so 0.5 * 1.05 = 0.525 becomes 1 while 200 becomes 210. A point
// therefore still gets a usable field.
TEST_F(MatchViews, FitsATopViewFivePercentLargerThanTheBox) {
    struct Case {
        SCalExtents box;
        double x, y, w, h;
    } cases[] = {
        {Box(0, 0, 100, 40), 50, 20, 105, 42},
        {Box(7, 3, 7, 3), 7, 3, 1, 1},            // a point
        {Box(0, 0, 0.5, 200), 0.25, 100, 1, 210}, // a thin box keeps one side at 1
    };
    for (const Case& c : cases) {
        double x, y, w, h;
        GsHelp::fitOf(c.box, x, y, w, h);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(w, c.w);
        EXPECT_DOUBLE_EQ(h, c.h);
    }
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents box = Box(0, 0, 100, 40);
    ASSERT_TRUE(gs.createView(controls[0].get(), &box, false, false, false));
    DnGsView* view = controls[0]->viewSlot()->view();
    // The control is 200 x 150, yet the field keeps the proportions of the box.
    EXPECT_DOUBLE_EQ(view->fieldWidth(), 105);
    EXPECT_DOUBLE_EQ(view->fieldHeight(), 42);
    EXPECT_TRUE(view->target().isEqualTo(DnGePoint3d(50, 20, 0)));
    // The camera stands one unit above the target, so the view looks straight down.
    EXPECT_TRUE(view->position().isEqualTo(DnGePoint3d(50, 20, 1)));
}

TEST_F(MatchViews, ListsOfOtherLengthsBuildNothingAndNullControlsAreSkipped) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents a = Box(10, 5, 110, 45), b = Box(85, 35, 95, 45);
    const size_t before = ModelSpaceCount(exam);
    // Three controls against two boxes: the lengths are compared before anything is built, so the
    // drawing gains no entity.
    EXPECT_FALSE(gs.createViews(raw(), {&a, &b}, true, true, false));
    EXPECT_TRUE(gs.views().empty());
    EXPECT_EQ(ModelSpaceCount(exam), before); // no rectangle either
    for (auto& c : controls)
        EXPECT_EQ(c->viewSlot(), nullptr);

    std::vector<CMatchViewCtrl*> withNull = {controls[0].get(), nullptr, controls[2].get()};
    EXPECT_TRUE(gs.createViews(withNull, {&a, &b, &a}, true, true, false));
    EXPECT_NE(controls[0]->viewSlot(), nullptr);
    EXPECT_EQ(controls[1]->viewSlot(), nullptr);
    EXPECT_NE(controls[2]->viewSlot(), nullptr);
    EXPECT_EQ(gs.views().size(), 2u);
    // The rectangles follow the box list and not the views: the skipped control's box still gets
    // one, and box a, listed twice, gets two.
    EXPECT_EQ(ModelSpaceCount(exam), before + 3); // one rectangle per box
}

// A failure releases more than the views of the failing call: the single view built earlier on the
// first control goes too, and the helper is no longer connected.
TEST_F(MatchViews, AFailedBuildTakesEverySlotBackFromItsControl) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents a = Box(10, 5, 110, 45);
    ASSERT_TRUE(gs.createView(controls[0].get(), &a, false, true, false));
    // The third box is missing: the first two views were built and are released again.
    EXPECT_FALSE(gs.createViews({controls[1].get(), controls[2].get(), controls[0].get()},
                                {&a, &a, nullptr}, false, true, false));
    for (auto& c : controls)
        EXPECT_EQ(c->viewSlot(), nullptr);
    EXPECT_TRUE(gs.views().empty());
    EXPECT_FALSE(gs.isConnected());
    EXPECT_EQ(gs.singleView(), nullptr);
    // The controls keep working without a view.
    EXPECT_FALSE(gs.createView(controls[0].get(), &a, false, false, false));
    controls[0]->resize(220, 160);
    // The resize and the grab run the control's size and paint handling without a slot.
    EXPECT_FALSE(controls[0]->grab().isNull());
}

// Takes the modes in turn on one view, so each block measures its own starting values before it
// navigates.
TEST_F(MatchViews, NavigationZoomsPansAndOrbits) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents box = Box(0, 0, 100, 40);
    ASSERT_TRUE(gs.createView(controls[0].get(), &box, false, false, false));
    GsViewSlot* slot = controls[0]->viewSlot();
    DnGsView* view = slot->view();
    // Only the sign of the delta counts, and 0 zooms in: 0 and 120 both divide the field width by
    // 1.5, while -1 and -120 divide it by 0.5. The width runs on from row to row: 105, 70, 46.67,
    // 93.33, 186.67.
    struct Zoom {
        int delta;
        double factor;
    } zooms[] = {{0, 1.5}, {120, 1.5}, {-1, 0.5}, {-120, 0.5}};
    for (const Zoom& z : zooms) {
        const double before = view->fieldWidth();
        EXPECT_TRUE(slot->navigate(GsViewSlot::kZoom, {z.delta, 0}, {}));
        EXPECT_NEAR(view->fieldWidth(), before / z.factor, 1e-9) << z.delta;
    }
    // A mode other than zoom, orbit and pan is refused.
    EXPECT_FALSE(slot->navigate(3, {}, {}));

    // Orbiting onto the same point leaves the camera where it was.
    const DnGePoint3d position = view->position();
    const DnGeVector3d up = view->upVector();
    // The first point is the current one and the second the previous one. With no distance between
    // them there is no turn to compute, and the camera has to stay put.
    EXPECT_TRUE(slot->navigate(GsViewSlot::kOrbit, {50, 40}, {50, 40}));
    EXPECT_TRUE(view->position().isEqualTo(position, DnGeTol(1e-9, 1e-9)));
    EXPECT_TRUE(view->upVector().isEqualTo(up, DnGeTol(1e-9, 1e-9)));
    // A real drag turns it.
    EXPECT_TRUE(slot->navigate(GsViewSlot::kOrbit, {120, 40}, {100, 40}));
    EXPECT_FALSE(view->position().isEqualTo(position, DnGeTol(1e-6, 1e-6)));

    // Mouse 10 pixels right and 5 down: the drawing follows it.
    gs.showObject(controls[0].get(), &sample, &box);
    // Read after showObject, because the new field changes the scale.
    const double upp = view->unitsPerPixel();
    const DnGePoint3d target = view->target();
    EXPECT_TRUE(slot->navigate(GsViewSlot::kPan, {110, 105}, {100, 100}));
    // The target moves against the mouse so that the drawing moves with it. Pixel y grows
    // downwards and drawing y upwards, so 5 pixels down add 5 * upp to y.
    EXPECT_NEAR(view->target().x, target.x - 10 * upp, 1e-9);
    EXPECT_NEAR(view->target().y, target.y + 5 * upp, 1e-9);

    GsViewSlot empty;
    EXPECT_FALSE(empty.navigate(GsViewSlot::kZoom, {}, {}));
}

// Records the polyline a marker draws.
struct Capture : DnGiViewportDraw, DnGiGeometry {
    DnGsView* mView = nullptr;
    DnGiSubEntityTraits mTraits;
    std::vector<DnGePoint3d> points;
    std::vector<double> widths;
    bool closed = false;
    DnGiSubEntityTraits& subEntityTraits() override { return mTraits; }
    DnGiGeometry& geometry() override { return *this; }
    DnGsView* view() override { return mView; }
    bool pline(const DnDbPolyline& p, uint32_t, uint32_t) override {
        // Vertices are appended and not replaced, so a second drawn marker would add to the first.
        // Only the start width of each segment is kept.
        for (int i = 0; i < p.numVerts(); ++i) {
            DnGePoint3d pt;
            double sw, ew;
            p.getPointAt(i, pt);
            p.getWidthsAt(i, sw, ew);
            points.push_back(pt);
            widths.push_back(sw);
        }
        closed = p.isClosed();
        return true;
    }
    bool polyline(const std::vector<DnGePoint3d>&) override { return false; }
};

TEST_F(MatchViews, MarkersAreSizedFromTheViewport) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    // Set before the view is built, since the marker sizes below are worked out from these pixels.
    controls[0]->resize(301, 201);
    const SCalExtents box = Box(0, 0, 100, 40);
    ASSERT_TRUE(gs.createView(controls[0].get(), &box, false, true, true));
    GsViewSlot* slot = controls[0]->viewSlot();
    const double upp = slot->view()->unitsPerPixel();
    const DnGePoint3d t = slot->view()->target();

    Capture frame;
    frame.mView = slot->view();
    slot->selectedMarker()->viewportDraw(&frame);
    EXPECT_TRUE(frame.points.empty()); // hidden until selected
    // The same capture can be used again because the hidden marker added no points.
    slot->setHighlightVisible(true);
    slot->selectedMarker()->viewportDraw(&frame);
    ASSERT_EQ(frame.points.size(), 5u);
    // The frame reaches 0.49 of the viewport to each side of the target, or 98 percent across: 301
    // * 0.49 = 147.49 pixels for half the width. Its line is a thirtieth of that, about 4.9
    // pixels. Multiplying by upp keeps it the same on screen at every zoom.
    const double hw = 301 * 0.49 * upp, hh = 201 * 0.49 * upp;
    EXPECT_NEAR(frame.points[0].x, t.x - hw, 1e-9);
    EXPECT_NEAR(frame.points[0].y, t.y - hh, 1e-9);
    EXPECT_NEAR(frame.points[2].x, t.x + hw, 1e-9);
    EXPECT_NEAR(frame.points[2].y, t.y + hh, 1e-9);
    // The corners run round from the lower left, and the fifth vertex repeats the first although
    // the polyline is also closed.
    EXPECT_TRUE(frame.points[4].isEqualTo(frame.points[0]));
    EXPECT_NEAR(frame.widths[0], hw / 30, 1e-9);
    EXPECT_TRUE(frame.closed);
    // The frame is drawn in colour index 2, not in its true colour.
    EXPECT_EQ(frame.mTraits.color(), 2);
    EXPECT_FALSE(frame.mTraits.trueColor().isByColor());

    Capture hilight;
    hilight.mView = slot->view();
    slot->hilightMarker()->viewportDraw(&hilight);
    ASSERT_EQ(hilight.points.size(), 5u);
    // This marker follows the box itself, without the five percent that the view adds.
    EXPECT_TRUE(hilight.points[0].isEqualTo(DnGePoint3d(0, 0, 0)));
    EXPECT_TRUE(hilight.points[2].isEqualTo(DnGePoint3d(100, 40, 0)));
    // The line width still comes from the viewport and not from the box: hw / 50 is about 2.95
    // pixels.
    EXPECT_NEAR(hilight.widths[0], hw / 50, 1e-9);
    EXPECT_EQ(hilight.mTraits.trueColor().red(), 255);

    Capture none; // no view: nothing drawn
    SelectedMarker loose;
    loose.setVisible(true);
    loose.viewportDraw(&none);
    EXPECT_TRUE(none.points.empty());
}

// showObject swaps the box and the fit of an existing view. showObjectInFirstView also replaces
// the exam drawing, but only once createViews has made list views.
TEST_F(MatchViews, ShowObjectMovesTheHighlightAndTheFirstViewTakesTheDrawing) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    DbHelp other;
    ASSERT_TRUE(Read(other, "view_exam.dxf"));
    const SCalExtents hole = BoxOnLayer(sample, "HOLE");
    // No list views yet: nothing changes.
    EXPECT_FALSE(gs.showObjectInFirstView(controls[1].get(), &other, &hole));
    EXPECT_EQ(gs.examDrawing(), &exam);

    const SCalExtents whole = Box(0, 0, 100, 40);
    ASSERT_TRUE(gs.createView(controls[0].get(), &whole, false, false, true));
    ASSERT_TRUE(gs.createViews({controls[1].get()}, {&whole}, false, false, true));
    ASSERT_TRUE(gs.showObject(controls[0].get(), &sample, &hole));
    // The marker gets the plain box, while the field gets the enlarged one: the hole is 16 wide,
    // so the field is 16.8.
    EXPECT_TRUE(controls[0]->viewSlot()->hilightMarker()->box().minPoint().isEqualTo(hole.mMin));
    EXPECT_DOUBLE_EQ(controls[0]->viewSlot()->view()->fieldWidth(), 16 * 1.05);
    ASSERT_TRUE(gs.showObjectInFirstView(controls[1].get(), &other, &hole));
    EXPECT_EQ(gs.examDrawing(), &other);
}

// The red box around the shown entity, the yellow frame of a selected view and the outline
// rectangles in the match colour, as the views paint them.
TEST_F(MatchViews, PixelsOfMarkersAndRectangles) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents hole = BoxOnLayer(sample, "HOLE");
    const SCalExtents plate = BoxOnLayer(sample, "PLATE");
    ASSERT_TRUE(gs.createView(controls[0].get(), &plate, false, false, true));
    ASSERT_TRUE(gs.showObject(controls[0].get(), &sample, &plate));
    // A box around the hole, in a view of the whole plate.
    controls[0]->viewSlot()->hilightMarker()->setBox(DnDbExtents(hole.mMin, hole.mMax));
    QRect red;
    EXPECT_GT(CountColour(Render(controls[0]->viewSlot()), QColor(255, 0, 0), &red), 20);
    // The hole sits at x 17..33 of the plate's 0..100: the left quarter of the view.
    EXPECT_LT(red.right(), 200 / 2);

    const SCalExtents examHole = BoxOnLayer(exam, "EXTRA");
    ASSERT_TRUE(gs.createViews({controls[1].get()}, {&examHole}, true, true, false));
    GsViewSlot* slot = controls[1]->viewSlot();
    const QColor yellow = DnGsRender::indexColor(2);
    // The frame exists but stays hidden until setHighlightVisible, so this count is the baseline
    // for the next one.
    EXPECT_EQ(CountColour(Render(slot), yellow), 0);
    slot->setHighlightVisible(true);
    QRect frame;
    EXPECT_GT(CountColour(Render(slot), yellow, &frame), 100);
    // At 0.49 of 200 pixels each way the frame runs from about 2 to 198; the limits leave room for
    // line width and rounding.
    EXPECT_LE(frame.left(), 10);
    EXPECT_GE(frame.right(), 189);
    EXPECT_EQ(CountColour(Render(slot), QColor(0, 200, 0)), 0);

    ScoreAppContext* context = ScoreAppContext::get();
    // The expected colour goes through matchColourIndex, with 0 standing in when there is no
    // application context.
    const QColor match =
        DnGsRender::indexColor(GsHelp::matchColourIndex(context ? context->color(1) : 0));
    EXPECT_GT(CountColour(Render(slot), match), 20);
}

// The wheel zooms, the middle button pans and the left button orbits, each through events sent to
// the control.
TEST_F(MatchViews, TheControlRoutesWheelAndDrags) {
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    const SCalExtents box = Box(0, 0, 100, 40);
    CMatchViewCtrl& control = *controls[0];
    control.loadCursors();
    // Without a view the wheel and drags do nothing.
    QWheelEvent idle(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&control, &idle);
    ASSERT_TRUE(gs.createView(&control, &box, false, false, false));
    DnGsView* view = control.viewSlot()->view();

    // The control adds up wheel units and zooms once per 120, carrying the rest over, so the rows
    // depend on their order: seven times 15 is 105 and does nothing, and the next 15 completes the
    // step. 240 makes two steps, 1.5 * 1.5 = 2.25. The last row passes through -60 and -30 to
    // -120, one step out.
    struct Wheel {
        std::vector<int> deltas;
        double factor; // of the field width after all of them
    } wheels[] = {
        {{120}, 1 / 1.5},
        {{-120}, 2},
        {{15, 15, 15, 15, 15, 15, 15}, 1}, // 105 of 120: no step yet
        {{15}, 1 / 1.5},                   // the 120th unit
        {{240}, 1 / 2.25},                 // two notches at once
        {{-60, 30, -90}, 2},               // -120 in all
    };
    for (const Wheel& w : wheels) {
        const double before = view->fieldWidth();
        for (int d : w.deltas) {
            QWheelEvent e(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, d), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&control, &e);
        }
        EXPECT_NEAR(view->fieldWidth(), before * w.factor, 1e-9) << w.deltas.size();
    }

    const DnGePoint3d target = view->target();
    const double upp = view->unitsPerPixel();
    QTest::mousePress(&control, Qt::MiddleButton, {}, QPoint(50, 50));
    EXPECT_TRUE(control.isPanning());
    // A move event names no button of its own; the held button is in the button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), QPointF(60, 50), Qt::NoButton,
                     Qt::MiddleButton, {});
    QCoreApplication::sendEvent(&control, &move);
    // Released where the last move ended, so the release adds no distance and the shift stays at
    // 10 pixels.
    QTest::mouseRelease(&control, Qt::MiddleButton, {}, QPoint(60, 50));
    EXPECT_FALSE(control.isPanning());
    // From x 50 to 60 the drawing goes right, so the target goes left by 10 * upp.
    EXPECT_NEAR(view->target().x, target.x - 10 * upp, 1e-9);

    const DnGePoint3d position = view->position();
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_TRUE(control.isOrbiting());
    QMouseEvent turn(QEvent::MouseMove, QPointF(130, 75), QPointF(130, 75), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&control, &turn);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(130, 75));
    EXPECT_FALSE(control.isOrbiting());
    EXPECT_FALSE(view->position().isEqualTo(position, DnGeTol(1e-6, 1e-6)));
}

} // namespace
