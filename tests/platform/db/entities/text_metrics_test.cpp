// The fixed text metric model.

#include "platform/db/entities/DnDbTextMetrics.h"

#include <gtest/gtest.h>

namespace {

using namespace DnDbTextMetrics;

TEST(TextMetrics, AdvanceCountsWideCharactersAsOneEm) {
    struct {
        const char* text;
        double ems;
    } cases[] = {
        {"", 0.0},         {"AB", 1.2},
        {"中文AB", 3.2},   {"かなｶﾅ", 2.0 + 1.2}, // kana full, half-width katakana narrow
        {"，。", 2.0},                            // CJK punctuation
        {"\xff\xfe", 1.2},                        // malformed bytes count one narrow each
        {"\xe4\xb8", 1.2},                        // a cut character too
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lineAdvance(c.text), c.ems, 1e-12) << c.text;
    // Special codes of single-line text are one character each, toggles none.
    EXPECT_NEAR(textWidth("%%d45%%u", 2.0, 0.5), 3 * 0.6 * 2.0 * 0.5, 1e-12);
    EXPECT_NEAR(textWidth("%%%", 1.0, 1.0), 0.6, 1e-12);
}

TEST(TextMetrics, PlainTextDropsFormattingCodes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"{\\C1;red} and \\c255;blue", "red and blue"},
        {"a\\Pb\\Nc", "a\nb\nc"},
        {"\\fArial|b1|i0;x\\H2.5x;y", "xy"},
        {"\\S12^3;", "12"},
        {"\\S1/456;", "456"},
        {"\\\\ \\{x\\}", "\\ {x}"},
        {"\\U+4E2D", "中"},
        {"\\Lunder\\l\\~ok", "under ok"},
        {"%%c10", "o10"},
        {"\\C1", ""}, // a code without its ';' runs to the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainText(c.in), c.out) << c.in;
}

TEST(TextMetrics, WrappingBreaksAtBlanksOrBeforeWideCharacters) {
    struct {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb", 0.0, {"aaa bbb"}},
        {"aaa bbb", 2.5, {"aaa", "bbb"}}, // 0.6 per character
                                          // at height 1
        {"aaaaaa", 2.0, {"aaa", "aaa"}},  // no blank: cut where it overflows
        {"中文中文", 2.0, {"中文", "中文"}},
        {"one\\Ptwo", 100.0, {"one", "two"}},
        {"", 5.0, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrappedLines(c.text, 1.0, 1.0, c.width), c.lines) << c.text;
}

} // namespace
