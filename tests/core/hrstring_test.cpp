/*
 * Pins down how HrString behaves: missing and empty text, slices and limits that keep UTF-8
 * characters whole, conversion from wide text, ordering, numbers read and written, and heap
 * objects taken from a block pool. A string without a buffer returns null from text() yet compares
 * equal to an empty one. The str helper therefore shows it as <null>, so the tests can tell which
 * of the two a call produced.
 */
#include "core/HrString.h"
#include "core/MemoryPools.h"

#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : std::string("<null>");
}

TEST(HrStringTest, DefaultHoldsNoBufferAndReadsAsEmpty) {
    HrString none;
    EXPECT_EQ(none.text(), nullptr);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.find('a'), -1);
    // The slice has a buffer of its own although its source has none; otherwise str would give
    // <null>.
    EXPECT_EQ(str(none.mid(0, 3)), "");
    EXPECT_TRUE(none == "");
    EXPECT_TRUE(none == HrString());
    EXPECT_FALSE(HrString("") == "abc");
    EXPECT_FALSE(HrString("abc") == "");
    HrString s("abc");
    // Assigning a string to itself must not release the text before it is copied.
    s = s;
    EXPECT_EQ(str(s), "abc");
    s.clear();
    EXPECT_EQ(s.text(), nullptr);
}

TEST(HrStringTest, Slicing) {
    struct Case {
        const char* text;
        int first, last;
        const char* expected;
    };
    // The last index is included, and -1 or one past the end means up to the end. A first index
    // below 0 or a last before the first gives empty text. In "a样卷b" the bytes are a at 0, 样 at 1
    // to 3, 卷 at 4 to 6 and b at 7, so 2..2 widens to the whole of 样, and 1..4 to both characters.
    const Case cases[] = {
        {"abcdef", 2, 4, "cde"},
        {"abcdef", 2, -1, "cdef"},
        {"abcdef", 2, 99, "cdef"},
        {"abcdef", 6, 7, ""},
        {"abcdef", -1, 2, ""},
        {"abcdef", 4, 2, ""},
        // a cut never splits a character: the characters holding first and last are whole
        {"a样卷b", 2, 2, "样"},
        {"a样卷b", 1, 4, "样卷"},
        {"a样卷b", 3, -1, "样卷b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(HrString(c.text).mid(c.first, c.last)), c.expected)
            << c.text << " " << c.first << ".." << c.last;
    HrString dots("a.b.c");
    EXPECT_EQ(dots.find('.'), 1);
    EXPECT_EQ(dots.reverseFind('.'), 3);
    EXPECT_EQ(dots.find('x'), -1);
}

TEST(HrStringTest, MaximumLengthCountsCodePageUnitsAndKeepsCharactersWhole) {
    struct Case {
        int max;
        const char* text;
        const char* expected;
        int units;
    };
    // A Chinese character counts as two units and an ASCII one as one. The cut ends at the first
    // character that does not fit: with a limit of 5, 样卷 uses 4, and the a further on does not
    // fill the free unit.
    const Case cases[] = {
        {5, "abcdefgh", "abcde", 5},
        {5, "样卷库abc", "样卷", 4}, // a third character would need 6 units
        {4, "样卷库", "样卷", 4},
        {3, "a样卷", "a样", 3},
        {2, "a样", "a", 1}, // never half of 样
        {0, "abc", "", 0},
    };
    for (const Case& c : cases) {
        HrString s;
        s.setMaxLength(c.max);
        s = c.text;
        EXPECT_EQ(str(s), c.expected) << c.text;
        EXPECT_EQ(s.codePageLength(), c.units) << c.text;
    }
    HrString limited;
    limited.setMaxLength(50);
    limited = std::string(60, 'x').c_str();
    EXPECT_EQ(limited.length(), 50);
    // The limit holds for appending as well: a full string stays at 50.
    limited += HrString("more");
    EXPECT_EQ(limited.length(), 50);
    HrString copy(limited);
    // A copy takes the text but not the limit, so it can grow to 51.
    copy += HrString("y");
    EXPECT_EQ(copy.length(), 51);
    HrString moved;
    moved.setMaxLength(3);
    // The limit belongs to the target and also applies when a temporary is assigned.
    moved = HrString("abcdef");
    EXPECT_EQ(str(moved), "abc");
}

TEST(HrStringTest, Append) {
    HrString s("ab");
    s += HrString("");
    EXPECT_EQ(str(s), "ab");
    HrString none;
    none += HrString("xy");
    EXPECT_EQ(str(none), "xy");
    EXPECT_EQ(str(HrString("样") + HrString("卷")), "样卷");
    // The text to add lies in the very buffer that has to grow, so it must not be lost on the way.
    s.append(s);
    EXPECT_EQ(str(s), "abab");
}

TEST(HrStringTest, WideTextIsConvertedToUtf8) {
    EXPECT_EQ(str(HrString(L"样卷 ab")), "样卷 ab");
    // One character beyond the 16-bit range arrives as two UTF-16 units and must become a single
    // sequence of four bytes.
    EXPECT_EQ(str(HrString(u"\U0001F600x")), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(HrString(static_cast<const wchar_t*>(nullptr)).text(), nullptr);
    EXPECT_EQ(HrString(QString::fromUtf8("考生")).toQString(), QString::fromUtf8("考生"));
}

TEST(HrStringTest, ComparisonAndMapOrder) {
    EXPECT_FALSE(HrString("Abc") == HrString("abc"));
    EXPECT_EQ(HrString("Abc").compareNoCase(HrString("aBC")), 0);
    EXPECT_NE(HrString("Abc").compareNoCase(HrString("abd")), 0);
    EXPECT_LT(HrString("a").compare(HrString("b")), 0);
    EXPECT_LT(HrString("z").compare(HrString("样")), 0); // byte order of UTF-8
    std::map<HrString, int> m;
    m[HrString()] = 1;
    // A string without a buffer and an empty one are the same key, so this replaces the 1; two
    // entries remain, and the empty key sorts first.
    m[HrString("")] = 2;
    m[HrString("a")] = 3;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.begin()->second, 2);
}

TEST(HrStringTest, ReadsNumbers) {
    struct Case {
        const char* text;
        double expected;
    };
    // In -0.25 the whole part is 0 and cannot carry the sign, and -.5 has no whole part, so the
    // sign must reach the fraction by itself. In 1.05 the zero after the point must count as a
    // place.
    const Case decimals[] = {
        {"3.14", 3.14},
        {"12", 12},
        {".5", 0.5},
        {"-1.5", -1.5},
        {"1.05", 1.05},
        {"-0.25", -0.25},
        {"-.5", -0.5},
        {"1234567890.5", 1234567890.5},
        {"123456789012345.1234567", 123456789012345.1234567},
        {"0.123456789012", 0.123456789012},
        {"", 0},
        {"abc", 0},
    };
    for (const Case& c : decimals) {
        double out = 0;
        HrString(c.text).toDouble(out);
        EXPECT_DOUBLE_EQ(out, c.expected) << c.text;
    }
    float f = 0;
    HrString("2.25").toFloat(f);
    EXPECT_FLOAT_EQ(f, 2.25f);

    // The preset 7 shows that a failed conversion leaves the variable alone. Leading blanks are
    // skipped, and reading stops at the first character that is not a digit.
    int out = 7;
    EXPECT_TRUE(HrString("42abc").toInt(out));
    EXPECT_EQ(out, 42);
    out = 7;
    EXPECT_FALSE(HrString("abc").toInt(out));
    EXPECT_FALSE(HrString().toInt(out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(HrString("  -13").toInt(out));
    EXPECT_EQ(out, -13);
    EXPECT_TRUE(HrString("ff").toHex(out));
    EXPECT_EQ(out, 255);
    EXPECT_FALSE(HrString("zz").toHex(out));
}

TEST(HrStringTest, FormatsNumbers) {
    // Seven decimals are written, zeros included. A value as large as 1e50 gives empty text.
    EXPECT_EQ(str(HrString::fromDouble(2.5)), "2.5000000");
    EXPECT_EQ(str(HrString::fromDouble(-0.125)), "-0.1250000");
    EXPECT_EQ(str(HrString::fromDouble(1e50)), "");
    EXPECT_EQ(str(HrString::fromFloat(1.5f)), "1.5000000");
    EXPECT_EQ(str(HrString::fromInt(-7)), "-7");
    EXPECT_EQ(str(HrString::fromHex(255)), "ff");
    EXPECT_EQ(str(HrString::fromDate(2014, 3, 7)), "2014/3/7");
    // what is written reads back
    double back = 0;
    HrString::fromDouble(1234567890.5).toDouble(back);
    EXPECT_DOUBLE_EQ(back, 1234567890.5);
}

TEST(HrStringTest, HeapObjectsComeFromTheirPool) {
    BlockPool& pool = MemoryPools::instance().pool4;
    // The sanitizer build's pools keep nothing.
    const int kept = BlockPool::kReuseBlocks ? 1 : 0;
    // An object made and deleted leaves its block in the pool. Earlier tests may have left more,
    // so the count is only checked from below.
    auto* s = new HrString("pooled");
    delete s;
    int cached = pool.cachedCount();
    EXPECT_GE(cached, kept);
    auto* again = new HrString("again"); // reuses the cached block
    EXPECT_EQ(pool.cachedCount(), cached - kept);
    delete again;
    // The three-element array neither takes a block from this pool nor returns one, so the count
    // stays the same before and after its delete.
    auto* array = new HrString[3]; // another size: a fresh block
    EXPECT_EQ(pool.cachedCount(), cached);
    array[2] = "x";
    delete[] array;
    EXPECT_EQ(pool.cachedCount(), cached);
}

} // namespace
