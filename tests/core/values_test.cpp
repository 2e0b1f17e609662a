/*
 * Checks the small value helpers and containers: path splitting, string and number tests, decimal
 * parsing and formatting, the two lists, the box type and the default score layout. Most helper
 * tests walk a table of cases and stream the input into the failure message, so a new case is
 * usually one more row. The list and box tests are sequences instead, where each expectation
 * depends on the changes made above it. Strings are compared through a converter that keeps a null
 * string apart from an empty one.
 */
#include "core/PathNameArray.h"
#include "core/SCalExtents.h"
#include "core/ScoreLayout.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null string becomes "<null>", because std::string must not be built from a null pointer and
// because a null result must not pass for an empty one.
std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "<null>";
}

TEST(PathHelpersTest, SplitAtSlash) {
    struct Case {
        const char* path;
        const char* name;
        const char* stem;
        const char* folder;
    };
    // Two rows fix edge rules: a path without a slash is returned whole as its folder, and a dot
    // that starts the name begins no extension, so ".hidden" is its own stem.
    const Case cases[] = {
        {"/a/b.dxf", "b.dxf", "b", "/a/"},
        {"b.dxf", "b.dxf", "b", "b.dxf"},
        {"/a/", "", "", "/a/"},
        {"/a/b.c.dxf", "b.c.dxf", "b.c", "/a/"},
        {"/a/.hidden", ".hidden", ".hidden", "/a/"},
        {"/样卷库/考试.dxf", "考试.dxf", "考试", "/样卷库/"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(GetFileNameOfPath(c.path)), c.name) << c.path;
        EXPECT_EQ(str(GetFileNameWithoutExt(c.path)), c.stem) << c.path;
        // The folder of an empty path is left unchecked, so the last column of that row is never
        // read.
        if (*c.path) {
            EXPECT_EQ(str(GetFolderOfPath(c.path)), c.folder) << c.path;
        }
    }
}

TEST(ScoreHelpersTest, StringTests) {
    EXPECT_TRUE(IsSameString(HrString(""), HrString("")));
    EXPECT_FALSE(IsSameString(HrString(), HrString("")));
    EXPECT_FALSE(IsSameString(HrString("a"), HrString("A")));
    EXPECT_TRUE(IsStringGreater(HrString("b"), HrString("a")));
    EXPECT_FALSE(IsStringGreater(HrString(), HrString("a")));

    struct Name {
        const char* name;
        bool drawing;
    };
    // The extension may be ".DXF" but not ".Dwg", it must end the name, and something must stand
    // before it, so ".dwg" alone is refused.
    const Name names[] = {{"a.dwg", true},  {"B.DXF", true},      {"x.dxf", true}, {".dwg", false},
                          {"a.Dwg", false}, {"a.dxf.bak", false}, {"样.dxf", true}};
    for (const Name& n : names)
        EXPECT_EQ(IsDrawingFileName(n.name), n.drawing) << n.name;

    struct Near {
        double a, b;
        bool near;
    };
    // The rows bracket the tolerance: a difference of 0.00001 passes and one of 0.00002 does not.
    const Near nears[] = {{1.0, 1.000005, true}, {1.0, 1.00002, false}, {0.0, 0.00001, true}};
    for (const Near& n : nears)
        EXPECT_EQ(IsNearlyEqual(n.a, n.b), n.near) << n.a << " " << n.b;
    // 0.0 / 0.0 is NaN, for which each ordered comparison is false; a test written as "not further
    // apart than" would wrongly accept it.
    EXPECT_FALSE(IsNearlyEqual(0.0 / 0.0, 0.0));

    EXPECT_EQ(RuleTypeToIndex(10), 1);
    EXPECT_EQ(RuleTypeToIndex(104), 10);
    // Types that are not known, such as 0 and 55, give index 0, so 0 cannot stand for a real type.
    EXPECT_EQ(RuleTypeToIndex(0), 0);
    EXPECT_EQ(RuleTypeToIndex(55), 0);
}

TEST(ScoreHelpersTest, StrictDecimalReaderAndFormatting) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // A number needs a point with digits on both sides: "12", ".5" and "12." are all refused.
    const Case cases[] = {
        {"2.5", true, 2.5},       {"-1.25", true, -1.25},
        {"1.0000000", true, 1.0}, {"1234567890.5", true, 1234567890.5},
        {"12", false, 0},         {".5", false, 0},
        {"12.", false, 0},        {"", false, 0},
        {"a.b", false, 0},
    };
    for (const Case& c : cases) {
        // 99 is a marker: a refused text must leave the output as it was.
        double v = 99;
        EXPECT_EQ(ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 99) << c.text;
    }
    HrString out;
    struct Format {
        int decimals;
        const char* text;
    };
    // 0 and 8 decimals both fall back to seven. 2.5 is exact in binary, so no rounding blurs the
    // digits.
    const Format formats[] = {
        {2, "2.50"}, {1, "2.5"}, {6, "2.500000"}, {0, "2.5000000"}, {8, "2.5000000"}};
    for (const Format& f : formats) {
        ASSERT_TRUE(FormatFloat(2.5f, out, f.decimals));
        EXPECT_EQ(str(out), f.text);
    }
}

TEST(ScoreStringArrayTest, OwnsCopies) {
    ScoreStringArray list;
    EXPECT_EQ(list.add("a"), 0);
    EXPECT_EQ(list.add("b"), 1);
    // An index outside the list gives an empty string, not a null one, which would read "<null>"
    // here.
    EXPECT_EQ(str(list.getAt(-1)), "");
    EXPECT_EQ(str(list.getAt(2)), "");
    // Index 2 is one past the end of two entries, and removing there changes nothing.
    list.removeAt(2);
    EXPECT_EQ(list.count(), 2);

    ScoreStringArray copy;
    copy.add("old");
    copy.copyFrom(list);
    ASSERT_EQ(copy.count(), 2);
    // The source now holds b and c; the copy must still hold a and b, with its earlier "old" gone.
    list.removeAt(0);
    list.add("c");
    EXPECT_EQ(str(copy.getAt(0)), "a");
    EXPECT_EQ(str(copy.getAt(1)), "b");
    copy.removeAll();
    EXPECT_EQ(copy.count(), 0);
}

TEST(PathNameArrayTest, SortDropsNullEntriesAndFindsByName) {
    PathNameArray pairs;
    pairs.append(new PathNamePair("/x/b.dxf", "b"));
    pairs.append(nullptr);
    pairs.append(new PathNamePair("/x/a.dxf", "a"));
    pairs.append(new PathNamePair("/x/c.dxf", "c"));
    // Four entries went in; sorting drops the null one, so three remain and at(3) is past the end.
    pairs.sortByName();
    ASSERT_EQ(pairs.count(), 3);
    EXPECT_EQ(str(pairs.at(0)->mName), "a");
    EXPECT_EQ(str(pairs.at(1)->mName), "b");
    EXPECT_EQ(str(pairs.at(2)->mName), "c");
    ASSERT_NE(pairs.findByName("c"), nullptr);
    EXPECT_EQ(str(pairs.findByName("c")->mPath), "/x/c.dxf");
    EXPECT_EQ(pairs.findByName("C"), nullptr);
    EXPECT_EQ(pairs.at(3), nullptr);
}

TEST(SCalExtentsTest, BoxFromExtentsAndMoves) {
    SCalExtents box(DnDbExtents(DnGePoint3d(0, 0, 0), DnGePoint3d(4, 2, 0)));
    ASSERT_TRUE(box.isValid());
    EXPECT_DOUBLE_EQ(box.mCentre.x, 2);
    EXPECT_DOUBLE_EQ(box.mWidth, 4);
    EXPECT_DOUBLE_EQ(box.mHeight, 2);
    // The centre moves with the corners: its y goes from 1 to 2.
    box.translate(1, 1, 0);
    EXPECT_DOUBLE_EQ(box.mMin.x, 1);
    EXPECT_DOUBLE_EQ(box.mCentre.y, 2);
    box.makeRelativeTo(DnGePoint3d(1, 1, 0));
    EXPECT_DOUBLE_EQ(box.mMin.x, 0);
    // A point on the edge is inside. At x = 4.5 it is 0.5 outside, which a tolerance of 0.5 just
    // covers.
    EXPECT_TRUE(box.containsPoint(DnGePoint3d(4, 2, 0), 0));
    EXPECT_FALSE(box.containsPoint(DnGePoint3d(4.5, 2, 0), 0));
    EXPECT_TRUE(box.containsPoint(DnGePoint3d(4.5, 2, 0), 0.5));

    // The minimum x of 5 exceeds the maximum of 1, so the box is invalid; moves then leave its
    // corner at 0.
    SCalExtents invalid(DnDbExtents(DnGePoint3d(5, 0, 0), DnGePoint3d(1, 2, 0)));
    EXPECT_FALSE(invalid.isValid());
    invalid.translate(3, 3, 3);
    invalid.makeRelativeTo(DnGePoint3d(1, 1, 1));
    EXPECT_DOUBLE_EQ(invalid.mMin.x, 0);
    EXPECT_TRUE(invalid.toExtents().isEmpty());

    SCalExtents copy = box;
    copy.copyFrom(invalid);
    EXPECT_FALSE(copy.isValid());
    // Copying an invalid box takes over the invalid state but keeps the old width of 4.
    EXPECT_DOUBLE_EQ(copy.mWidth, 4);
}

TEST(SCalExtentsTest, SizeTests) {
    auto box = [](double w, double h) {
        return SCalExtents(DnDbExtents(DnGePoint3d(0, 0, 0), DnGePoint3d(w, h, 0)));
    };
    struct Case {
        double w, h;
        bool near;
    };
    // With a tolerance of 5, a side may differ by 10 but not by 10.5, and each side is judged by
    // itself.
    const Case cases[] = {
        {10, 10, true}, {20, 20, true}, {15, 12, true}, {20.5, 10, false}, {10, 20.5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsBoxSizeNear(box(10, 10), box(c.w, c.h), 5), c.near) << c.w << "x" << c.h;
    EXPECT_FALSE(IsBoxSizeNear(SCalExtents(), box(10, 10), 5));
    // without a context the match precision is its default, 1.0
    EXPECT_TRUE(IsSameBoxSize(box(10, 10), box(10.9, 9.1)));
    // A difference of exactly 1.0 is already too much, while 0.9 in either direction passes.
    EXPECT_FALSE(IsSameBoxSize(box(10, 10), box(11, 10)));

    DnDbExtents outer(DnGePoint3d(0, 0, 0), DnGePoint3d(10, 10, 0));
    DnDbExtents inner(DnGePoint3d(1, 1, 0), DnGePoint3d(10, 10, 0));
    EXPECT_TRUE(IsExtentsInExtents(inner, outer));
    EXPECT_FALSE(IsExtentsInExtents(outer, inner));
    // Each side moves outwards by the given amount: y from 1 to 1 - 2 = -1, x from 10 to 10 + 1 =
    // 11.
    GrowExtents(inner, 1, 2);
    EXPECT_DOUBLE_EQ(inner.minPoint().y, -1);
    EXPECT_DOUBLE_EQ(inner.maxPoint().x, 11);
    EXPECT_TRUE(
        IsSameExtentsSize(outer, DnDbExtents(DnGePoint3d(5, 5, 0), DnGePoint3d(15.5, 15.5, 0))));
}

TEST(ScoreLayoutTest, Defaults) {
    ScoreLayout layout;
    EXPECT_EQ(layout.fullScore(), 100);
    EXPECT_EQ(layout.environmentScore(), 40);
    EXPECT_EQ(layout.graphicScore(), 40);
    EXPECT_EQ(layout.subjectiveScore(), 20);
    EXPECT_EQ(layout.includedScore(), 0);
    EXPECT_EQ(layout.centreLineScore(), 0);
}

} // namespace
