// Picking at a pixel and window or crossing selection of a pixel rectangle.

#include "platform/gs/DnGsRender.h"
#include "tests/platform/gs/gs_testutil.h"

using gstest::ViewFixture;

namespace {

// picks.dxf: A line (0,0)-(10,0), B line (0,20)-(10,30), C circle (30,10) r 5, D text "ABC"
// at (25,25) height 2.5.
const char* nameOf(const DnDbObjectId& id) {
    static const std::pair<const char*, const char*> names[] = {
        {"2F", "A"}, {"30", "B"}, {"31", "C"}, {"32", "D"}};
    for (auto& [h, n] : names)
        if (id.handle().toText() == h)
            return n;
    return "?";
}

std::string names(const std::vector<DnDbObjectId>& ids) {
    std::string s;
    for (const DnDbObjectId& id : ids)
        s += nameOf(id);
    return s;
}

struct Picking : ::testing::Test {
    Picking() : f("picks.dxf", 400, 400) { f.fit(-5, -5, 45, 45); }
    DnGeMatrix3d matrix() const {
        DnGeMatrix3d flip;
        flip(1, 1) = -1;
        flip(1, 3) = 400;
        return flip * f.view->worldToDeviceMatrix();
    }
    QPointF px(double x, double y) const { return f.pixelOf(DnGePoint3d(x, y, 0)); }
    ViewFixture f;
};

TEST_F(Picking, PickFindsWhatIsDrawnUnderTheCursor) {
    const struct {
        double x, y;
        const char* expected;
    } cases[] = {
        {5, 0, "A"},   {5, 0.3, "A"}, {5, 25, "B"},
        {35, 10, "C"}, {30, 15, "C"}, {30, 10, ""}, // inside the circle, far from its curve
        {26, 26, "D"},                              // inside the text's box
        {20, 40, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(DnGsRender::pick(f.db->modelSpaceId(), matrix(), px(c.x, c.y), 3.0)),
                  c.expected)
            << c.x << "," << c.y;
}

TEST_F(Picking, WindowTakesWhatIsInsideCrossingAlsoWhatItTouches) {
    const struct {
        double x0, y0, x1, y1;
        bool crossing;
        const char* expected;
    } cases[] = {
        {-1, -1, 11, 31, false, "AB"}, {-1, -1, 11, 25, false, "A"}, // B sticks out
        {-1, -1, 11, 25, true, "AB"},  {24, 4, 36, 16, false, "C"},
        {28, 8, 32, 12, true, ""}, // inside the circle, touching nothing
        {33, 8, 40, 12, true, "C"},    {-5, -5, 45, 45, false, "ABCD"},
    };
    for (const auto& c : cases) {
        QRectF r(px(c.x0, c.y1), px(c.x1, c.y0));
        EXPECT_EQ(names(DnGsRender::select(f.db->modelSpaceId(), matrix(), r, c.crossing)),
                  c.expected)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " crossing " << c.crossing;
    }
}

} // namespace
