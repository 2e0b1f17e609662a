/*
 * Checks matrices, points, vectors and extents against results worked out by hand. The
 * table-driven tests run a list of cases through one loop and stream the case's name, index or
 * offset into the failure message, so a failing row can be told from its neighbours. EXPECT_EQ on
 * points and vectors goes through their operator==, which follows a process-wide tolerance rather
 * than exact equality. One test changes that shared tolerance and has to put it back, or later
 * comparisons would be looser. Results that carry rounding from rotations are compared with an
 * explicit tolerance instead.
 */
#include "platform/ge/DnGe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);

struct PointCase {
    std::string name;
    DnGeMatrix3d m;
    DnGePoint3d in;
    DnGePoint3d expected;
};

TEST(GeMatrix, TransformsPoints) {
    // Scaling about a point multiplies the offset from it: (2,1,0) is 1 from the centre (1,1,0),
    // so factor 3 gives x = 1 + 3 = 4. A product applies its right-hand matrix first: (1,0,0)
    // turns to (0,1,0), then moves to (10,1,0); the other order would give (0,11,0).
    const std::vector<PointCase> cases = {
        {"identity", DnGeMatrix3d::kIdentity, {1, 2, 3}, {1, 2, 3}},
        {"translation", DnGeMatrix3d::translation({-10, 5, 1}), {1, 2, 3}, {-9, 7, 4}},
        {"scale about origin", DnGeMatrix3d::scaling(2), {1, -2, 3}, {2, -4, 6}},
        {"scale keeps centre", DnGeMatrix3d::scaling(3, {1, 1, 1}), {1, 1, 1}, {1, 1, 1}},
        {"scale about point", DnGeMatrix3d::scaling(3, {1, 1, 0}), {2, 1, 0}, {4, 1, 0}},
        {"rotate z 90",
         DnGeMatrix3d::rotation(kPi / 2, DnGeVector3d::kZAxis),
         {1, 0, 0},
         {0, 1, 0}},
        {"rotate z about point",
         DnGeMatrix3d::rotation(kPi, DnGeVector3d::kZAxis, {1, 1, 0}),
         {2, 1, 5},
         {0, 1, 5}},
        {"rotate x 90",
         DnGeMatrix3d::rotation(kPi / 2, DnGeVector3d::kXAxis),
         {0, 1, 0},
         {0, 0, 1}},
        {"rotate y 90",
         DnGeMatrix3d::rotation(kPi / 2, DnGeVector3d::kYAxis),
         {0, 0, 1},
         {1, 0, 0}},
        {"rotate diagonal 120",
         DnGeMatrix3d::rotation(2 * kPi / 3, {1, 1, 1}),
         {1, 0, 0},
         {0, 1, 0}},
        {"zero axis is identity", DnGeMatrix3d::rotation(1.0, {0, 0, 0}), {1, 2, 3}, {1, 2, 3}},
        {"rotation then translation",
         DnGeMatrix3d::translation({10, 0, 0}) *
             DnGeMatrix3d::rotation(kPi / 2, DnGeVector3d::kZAxis),
         {1, 0, 0},
         {10, 1, 0}},
    };
    for (const auto& c : cases) {
        // transformBy changes the point in place, so the case's input is copied first.
        DnGePoint3d p = c.in;
        p.transformBy(c.m);
        // cos(kPi / 2) is a tiny non-zero number in doubles, so rotated points only come close to
        // the whole numbers expected.
        EXPECT_TRUE(p.isEqualTo(c.expected, DnGeTol(1e-12, 1e-12)))
            << c.name << ": " << p.x << "," << p.y << "," << p.z;
    }
}

TEST(GeMatrix, InverseUndoesTransform) {
    const std::vector<DnGeMatrix3d> cases = {
        DnGeMatrix3d::translation({-1234.5, 678.25, 3}),
        DnGeMatrix3d::scaling(1e-6, {5, 5, 5}),
        DnGeMatrix3d::scaling(250.0, {-3, 2, 0}),
        DnGeMatrix3d::rotation(0.3, {1, 2, 3}, {4, -5, 6}),
        DnGeMatrix3d::translation({7, 8, 9}) * DnGeMatrix3d::rotation(1.1, {0, 0, 1}) *
            DnGeMatrix3d::scaling(0.5, {1, 1, 1}),
    };
    const DnGePoint3d probe{3.5, -2.25, 11};
    for (size_t i = 0; i < cases.size(); ++i) {
        DnGeMatrix3d inv;
        // A failed inverse leaves nothing useful in inv, so the test stops here instead of
        // comparing it.
        ASSERT_TRUE(cases[i].inverse(inv)) << i;
        EXPECT_TRUE((cases[i] * inv).isEqualTo(DnGeMatrix3d::kIdentity, DnGeTol(1e-9, 1e-9))) << i;
        DnGePoint3d p = probe;
        // Uses the overload that returns the inverse, chained on the same point. The tolerance is
        // wide because scaling by 1e-6 about 5 squeezes the probe's offset of -1.5 to -1.5e-6, and
        // undoing it magnifies the rounding error a million times.
        p.transformBy(cases[i]).transformBy(cases[i].inverse());
        EXPECT_TRUE(p.isEqualTo(probe, DnGeTol(1e-6, 1e-6))) << i;
    }
}

TEST(GeMatrix, SingularMatrixHasNoInverse) {
    DnGeMatrix3d flat = DnGeMatrix3d::kIdentity;
    flat(2, 2) = 0.0; // projects onto the XY plane
    // Starts as a recognisable non-identity value, so that any write by the failing inverse would
    // show.
    DnGeMatrix3d out = DnGeMatrix3d::translation({1, 1, 1});
    EXPECT_TRUE(flat.isSingular());
    EXPECT_FALSE(flat.inverse(out));
    EXPECT_EQ(out, DnGeMatrix3d::translation({1, 1, 1})) << "result untouched on failure";
    // The returning overload has no way to report failure; for a singular matrix it hands back the
    // matrix itself.
    EXPECT_EQ(flat.inverse(), flat);
    EXPECT_DOUBLE_EQ(flat.det(), 0.0);
    // The determinant is the volume factor, 2 * 2 * 2.
    EXPECT_NEAR(DnGeMatrix3d::scaling(2).det(), 8.0, 1e-12);
}

TEST(GeMatrix, StorageIsRowByRowWithTranslationInLastColumn) {
    DnGeMatrix3d m = DnGeMatrix3d::translation({1, 2, 3});
    // Reads the 4 x 4 array as a flat run, where an element sits at row * 4 + column: 3, 7 and 11
    // are the last column of the first three rows, 15 the corner.
    const double* raw = &m.entry[0][0];
    EXPECT_EQ(raw[3], 1.0);
    EXPECT_EQ(raw[7], 2.0);
    EXPECT_EQ(raw[11], 3.0);
    EXPECT_EQ(raw[15], 1.0);
    EXPECT_EQ(m.translation(), DnGeVector3d(1, 2, 3));
}

TEST(GeMatrix, ScaleIsLargestAxisFactor) {
    EXPECT_NEAR(DnGeMatrix3d::scaling(0.25, {9, 9, 9}).scale(), 0.25, 1e-12);
    // A rotation keeps lengths, so the product still scales by 4.
    EXPECT_NEAR((DnGeMatrix3d::rotation(0.7, {1, 1, 0}) * DnGeMatrix3d::scaling(4)).scale(), 4.0,
                1e-12);
}

TEST(GeVector, ArithmeticAndTransform) {
    DnGeVector3d x = DnGeVector3d::kXAxis;
    DnGeVector3d y = DnGeVector3d::kYAxis;
    EXPECT_EQ(x.crossProduct(y), DnGeVector3d::kZAxis);
    EXPECT_DOUBLE_EQ(DnGeVector3d(1, 2, 3).dotProduct({4, -5, 6}), 12.0);
    EXPECT_DOUBLE_EQ(DnGeVector3d(3, 4, 0).length(), 5.0);
    EXPECT_EQ(DnGeVector3d(3, 4, 0).normal(), DnGeVector3d(0.6, 0.8, 0));
    EXPECT_EQ(DnGeVector3d(0, 0, 0).normal(), DnGeVector3d(0, 0, 0)) << "no direction, no NaN";
    EXPECT_EQ(2.0 * x - y, DnGeVector3d(2, -1, 0));

    // A vector ignores translation; a point does not.
    DnGeMatrix3d m = DnGeMatrix3d::translation({5, 5, 5}) * DnGeMatrix3d::scaling(2);
    DnGeVector3d v{1, 0, 0};
    EXPECT_EQ(v.transformBy(m), DnGeVector3d(2, 0, 0));
    DnGePoint3d p{1, 0, 0};
    // The point gets both steps, x = 1 * 2 + 5 = 7, where the vector above stops at 2.
    EXPECT_EQ(p.transformBy(m), DnGePoint3d(7, 5, 5));
}

TEST(GePoint, EqualityUsesGlobalTolerance) {
    struct Case {
        double offset;
        bool equal;
    };
    // The offsets bracket the default tolerance: 1e-11 is within it, 1e-9 already beyond.
    const std::vector<Case> cases = {{0.0, true}, {1e-11, true}, {1e-9, false}, {1.0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(DnGePoint3d(1, 2, 3) == DnGePoint3d(1 + c.offset, 2, 3), c.equal) << c.offset;
        EXPECT_EQ(DnGePoint2d(1, 2) == DnGePoint2d(1, 2 + c.offset), c.equal) << c.offset;
        EXPECT_EQ(DnGeVector3d(0, 0, 1) == DnGeVector3d(0, c.offset, 1), c.equal) << c.offset;
    }
    // A copy, not a reference, or the change below would alter the saved value too. Keep the
    // checks before the restore as EXPECT: a failing ASSERT would return with the loose tolerance
    // still set.
    DnGeTol saved = dnGeGlobalTol();
    dnGeGlobalTol().setEqualPoint(1e-3);
    EXPECT_EQ(DnGePoint3d(0, 0, 0), DnGePoint3d(0, 0, 1e-4));
    dnGeGlobalTol() = saved;
    EXPECT_NE(DnGePoint3d(0, 0, 0), DnGePoint3d(0, 0, 1e-4));
}

TEST(GePoint, VectorArithmeticAndDistance) {
    DnGePoint3d a{1, 2, 3};
    DnGePoint3d b{4, 6, 3};
    EXPECT_DOUBLE_EQ(a.distanceTo(b), 5.0);
    EXPECT_EQ(b - a, DnGeVector3d(3, 4, 0));
    EXPECT_EQ(a + (b - a), b);
    EXPECT_EQ(b - b.asVector(), DnGePoint3d::kOrigin);
    EXPECT_DOUBLE_EQ(DnGePoint2d(0, 0).distanceTo({3, 4}), 5.0);
}

TEST(GeExtents, EmptyCornersAndUnion) {
    DnDbExtents empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_LT(empty.maxPoint().x, empty.minPoint().x);

    DnDbExtents swapped({5, 5, 0}, {1, 1, 0});
    EXPECT_FALSE(swapped.isValid()) << "corners kept as given";
    EXPECT_EQ(swapped.minPoint(), DnGePoint3d(5, 5, 0));

    struct Case {
        std::string name;
        std::vector<DnDbExtents> parts;
        DnGePoint3d min;
        DnGePoint3d max;
    };
    // The union takes the smallest and largest value on each axis separately, so the disjoint
    // boxes give a minimum of (0,-3,0), a corner of neither.
    const std::vector<Case> cases = {
        {"one box", {DnDbExtents({0, 0, 0}, {1, 2, 0})}, {0, 0, 0}, {1, 2, 0}},
        {"empty ignored",
         {DnDbExtents(), DnDbExtents({-1, -1, 0}, {1, 1, 0}), DnDbExtents()},
         {-1, -1, 0},
         {1, 1, 0}},
        {"disjoint",
         {DnDbExtents({0, 0, 0}, {1, 1, 0}), DnDbExtents({5, -3, 2}, {6, -2, 4})},
         {0, -3, 0},
         {6, 1, 4}},
        {"nested",
         {DnDbExtents({0, 0, 0}, {10, 10, 10}), DnDbExtents({2, 2, 2}, {3, 3, 3})},
         {0, 0, 0},
         {10, 10, 10}},
        {"degenerate point", {DnDbExtents({7, 8, 9}, {7, 8, 9})}, {7, 8, 9}, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        DnDbExtents all;
        for (const auto& part : c.parts)
            all.addExt(part);
        ASSERT_TRUE(all.isValid()) << c.name;
        EXPECT_EQ(all.minPoint(), c.min) << c.name;
        EXPECT_EQ(all.maxPoint(), c.max) << c.name;
    }

    DnDbExtents pts;
    // The first point added to an empty box becomes both corners.
    pts.addPoint({3, -1, 0});
    EXPECT_EQ(pts.minPoint(), pts.maxPoint());
    pts.addPoint({-2, 4, 1});
    EXPECT_EQ(pts.minPoint(), DnGePoint3d(-2, -1, 0));
    EXPECT_EQ(pts.maxPoint(), DnGePoint3d(3, 4, 1));
}

TEST(GeExtents, TransformBy) {
    DnDbExtents box({0, 0, 0}, {2, 1, 0});
    // The quarter turn sends (x, y) to (-y, x), so corner (2,1) lands on (-1,2). Moving just the
    // two stored corners would leave min x at 0 and max x at -1; the result must be ordered again
    // per axis.
    box.transformBy(DnGeMatrix3d::rotation(kPi / 2, DnGeVector3d::kZAxis));
    EXPECT_TRUE(box.minPoint().isEqualTo({-1, 0, 0}, DnGeTol(1e-12, 1e-12)));
    EXPECT_TRUE(box.maxPoint().isEqualTo({0, 2, 0}, DnGeTol(1e-12, 1e-12)));

    DnDbExtents empty;
    empty.transformBy(DnGeMatrix3d::translation({1, 1, 1}));
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
