// Order of the editable report list: the text comparison and the partition sort.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <random>

#include "palette/ReportRowOrder.h"
#include "tests/palette/qt_app.h"

namespace {

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

TEST(ReportOrder, ComparesHexThenDecimalThenBytes) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"9", "10", -1},              // hex 9 < 16
        {"10", "1A", -1},             // hex 16 < 26
        {"1A", "9", 1},               //
        {" 0x1f", "1F", 0},           // blanks and prefix
        {"FFFFFFFFF", "FFFFFFFF", 0}, // beyond 32 bits reads as the largest
        {"50%", "100%", -1},          // decimal with percent
        {"2.5", "10", -1},            // decimal: 2.5 < 10 (not hex: has a point)
        {"1.5%%", "2", -1},           // two "%" make it text
        {"b", "a", 1},                // bytes
        {"Z", "a", -1},               // bytes, case-sensitive
        {"", "5", -1},                // empty is never a number
        {"abc", "abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(CompareReportTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign)
            << c.a << " vs " << c.b;
}

TEST(ReportOrder, ComparesDatesInTheSystemFormats) {
    EnsureQtApp();
    const QLocale locale = QLocale::system();
    const QString early = locale.toString(QDate(2012, 3, 5), QLocale::ShortFormat);
    const QString late = locale.toString(QDate(2013, 12, 1), QLocale::ShortFormat);
    EXPECT_LT(CompareReportTexts(early, late), 0)
        << early.toStdString() << " " << late.toStdString();
    EXPECT_GT(CompareReportTexts(late, early), 0);
}

TEST(ReportOrder, SortsBothDirections) {
    const std::vector<QString> texts = {"10", "1A", "9", "100%", "50%"};
    struct Case {
        std::vector<int> rows;
        bool ascending;
        std::vector<QString> expected;
    } cases[] = {
        {{0, 1, 2}, true, {"9", "10", "1A"}},
        {{0, 1, 2}, false, {"1A", "10", "9"}},
        {{3, 4}, true, {"50%", "100%"}},
        {{3}, true, {"100%"}},
    };
    for (Case& c : cases) {
        SortReportRows(
            c.rows, [&](int row) { return texts[static_cast<size_t>(row)]; }, c.ascending);
        std::vector<QString> got;
        for (int row : c.rows)
            got.push_back(texts[static_cast<size_t>(row)]);
        EXPECT_EQ(got, c.expected);
    }
}

// Mixed numbers, percentages and words make the comparison non-transitive; the sort
// must still end with a permutation of the rows and never leave its range.
TEST(ReportOrder, MixedTextsStayAPermutation) {
    std::mt19937 random(7);
    const char* pool[] = {"1", "A", "0x10", "2%", "zz", "", "9", "1.5", "-3", "FF", "a b", "10"};
    for (int round = 0; round < 50; ++round) {
        std::vector<QString> texts;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            texts.push_back(pool[random() % std::size(pool)]);
        std::vector<int> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(i);
        SortReportRows(
            rows, [&](int row) { return texts[static_cast<size_t>(row)]; }, round % 2 == 0);
        std::vector<int> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
    }
}

} // namespace
