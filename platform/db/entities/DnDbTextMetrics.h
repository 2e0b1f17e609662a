#pragma once

// The fixed text metric model of the drawing database. No font file is read: every
// text is measured the same way on every machine, so a sample text and an identical
// exam text always get identical boxes.
//
// For a text height h and width factor f:
//   - a narrow character (ASCII, Latin, Greek, Cyrillic, ...) advances 0.6 * h * f;
//   - a wide character (CJK ideographs, kana, Hangul, full-width forms, CJK punctuation)
//     advances 1.0 * h * f;
//   - a line reaches kAscent * h above its baseline and kDescent * h below it;
//   - lines of multiline text are kLineSpacing * h * (line-spacing factor) apart.
// Multiline text contents are measured after their formatting codes are removed
// (DnDbTextMetrics::plainText); a stacked fraction counts as the wider of its two parts.

#include <string>
#include <string_view>
#include <vector>

namespace DnDbTextMetrics {

constexpr double kNarrowAdvance = 0.6;
constexpr double kWideAdvance = 1.0;
constexpr double kAscent = 1.0;
constexpr double kDescent = 0.2;
constexpr double kLineSpacing = 5.0 / 3.0;

// True for characters drawn at full width (counted as one em).
bool isWide(char32_t c);

// Advance of one line of UTF-8 text at height 1 and width factor 1 (in ems).
// Malformed bytes count as one narrow character each.
double lineAdvance(std::string_view utf8);

// Width of a single-line text (TEXT, ATTRIB, ATTDEF): its special codes (%%d, %%c,
// %%p, %%nnn count as one character; %%u and %%o toggles count nothing) are resolved.
double textWidth(std::string_view utf8, double height, double widthFactor);

// Multiline text contents without formatting codes; paragraphs (\P and line breaks)
// become '\n'. Column breaks (\N) also start a new line.
std::string plainText(std::string_view contents);

// Lines of multiline text after wrapping to a reference width (0 or less: no wrapping).
// Wrapping breaks after the last blank that fits, else before a wide character or,
// failing both, before the character that overflows.
std::vector<std::string> wrappedLines(std::string_view contents, double height, double widthFactor,
                                      double refWidth);

} // namespace DnDbTextMetrics
