/*
 * Measures and wraps drawing text from fixed per-character advances instead of fonts. A line's
 * advance is the sum of its narrow and wide characters, and height times width factor scales it to
 * drawing units. Single-line text only has its %% codes resolved before it is summed; multiline
 * contents first lose their backslash codes and braces, then go through the same %% step. Wrapping
 * works on that plain text, paragraph by paragraph. The functions share no state, so they can be
 * called in any order.
 */
#include "platform/db/entities/DnDbTextMetrics.h"

#include "platform/win/Utf8.h"

#include <algorithm>
#include <cctype>

namespace DnDbTextMetrics {

namespace {

// Decodes one UTF-8 character at s[i]; advances i. Bad bytes decode as themselves.
char32_t nextChar(std::string_view s, size_t& i) {
    char32_t c;
    i += dnwin::utf8Next(s, i, c);
    return c;
}

double charAdvance(char32_t c) {
    return isWide(c) ? kWideAdvance : kNarrowAdvance;
}

// Resolves the %% codes of single-line text into plain characters.
std::string resolvePercentCodes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // A code needs a third character, so a trailing "%%" stays as two percent signs. An
        // unrecognised code is kept too: its first '%' is copied and scanning resumes one byte
        // later.
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            char k = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (k == 'd' || k == 'c' || k == 'p') {
                // The symbol itself is not produced: one narrow 'o' gives it an advance of 0.6,
                // and plainText returns that letter too.
                out += 'o';
                i += 3;
                continue;
            }
            if (k == 'u' || k == 'o' || k == 'k') {
                i += 3;
                continue;
            }
            if (k == '%') {
                out += '%';
                i += 3;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(s[i + 2]))) {
                size_t j = i + 2;
                // Takes at most three digits: in "%%1765" the code is 176, which becomes one '#',
                // and the 5 stays as text.
                while (j < s.size() && j < i + 5 && std::isdigit(static_cast<unsigned char>(s[j])))
                    ++j;
                out += '#';
                i = j;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

} // namespace

bool isWide(char32_t c) {
    // Code points outside these ranges are narrow, which includes half-width katakana from U+FF61
    // and Hangul Jamo from U+1160 on.
    return (c >= 0x1100 && c <= 0x115F) || // Hangul Jamo
           (c >= 0x2E80 && c <= 0x303E) || // CJK radicals, punctuation
           (c >= 0x3041 && c <= 0x33FF) || // kana, CJK compatibility
           (c >= 0x3400 && c <= 0x4DBF) || // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // CJK unified ideographs
           (c >= 0xA000 && c <= 0xA4CF) || // Yi
           (c >= 0xAC00 && c <= 0xD7A3) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // CJK compatibility forms
           (c >= 0xFF00 && c <= 0xFF60) || // full-width forms
           (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD); // supplementary ideographs
}

double lineAdvance(std::string_view utf8) {
    double w = 0.0;
    for (size_t i = 0; i < utf8.size();)
        w += charAdvance(nextChar(utf8, i));
    return w;
}

double textWidth(std::string_view utf8, double height, double widthFactor) {
    // Resolving comes first because a raw code would be counted character by character: "45%%d" is
    // three characters, so at height 2 and factor 1 it is 3 * 0.6 * 2 = 3.6 wide.
    return lineAdvance(resolvePercentCodes(utf8)) * height * widthFactor;
}

// Works on bytes, which suits UTF-8 because the bytes of a multi-byte character are 0x80 or above
// and cannot match a brace or backslash. Raw line feeds pass through as paragraph ends; carriage
// returns are dropped, so "\r\n" gives one break.
std::string plainText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        char k = s[i + 1];
        switch (k) {
        case 'P':
        case 'N':
        case 'X':
            out += '\n';
            i += 2;
            break;
        case '~':
            out += ' ';
            i += 2;
            break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            i += 2;
            break;
        case 'A':
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'H':
        case 'h':
        case 'Q':
        case 'q':
        case 'T':
        case 't':
        case 'W':
        case 'w':
        case 'p': {
            // The argument runs to the next semicolon: "\H2.5;abc" gives "abc". Without a
            // semicolon, everything to the end of the contents is dropped.
            size_t end = s.find(';', i + 2);
            i = end == std::string_view::npos ? s.size() : end + 1;
            break;
        }
        case 'S': {
            size_t end = s.find(';', i + 2);
            std::string_view body =
                s.substr(i + 2, (end == std::string_view::npos ? s.size() : end) - i - 2);
            // Splits at the first separator; with none, the whole body is the first part and the
            // second is empty. "\S3/16;" yields "16" because 1.2 exceeds 0.6, and equal widths
            // keep the first part.
            size_t sep = body.find_first_of("^/#");
            std::string_view a = body.substr(0, sep);
            std::string_view b =
                sep == std::string_view::npos ? std::string_view() : body.substr(sep + 1);
            out += lineAdvance(a) >= lineAdvance(b) ? std::string(a) : std::string(b);
            i = end == std::string_view::npos ? s.size() : end + 1;
            break;
        }
        case 'U':
            // Needs all seven bytes of the code, so "\U+0041" becomes "A". If digits are missing
            // or not hexadecimal, only the backslash goes and "U+..." stays as text.
            if (i + 7 <= s.size() && s[i + 2] == '+') {
                char32_t v = 0;
                bool ok = true;
                for (size_t j = i + 3; ok && j < i + 7; ++j) {
                    int h = dnwin::hexValue(s[j]);
                    if (h < 0)
                        ok = false;
                    else
                        v = (v << 4) | h;
                }
                if (ok) {
                    dnwin::appendUtf8(out, v);
                    i += 7;
                    break;
                }
            }
            out += k;
            i += 2;
            break;
        default: // \\, \{, \} and unknown escapes stand for the character itself
            out += k;
            i += 2;
            break;
        }
    }
    return resolvePercentCodes(out);
}

// Returns at least one line: empty contents give one empty string, and a trailing paragraph break
// gives an empty last line.
std::vector<std::string> wrappedLines(std::string_view contents, double height, double widthFactor,
                                      double refWidth) {
    std::vector<std::string> lines;
    std::string plain = plainText(contents);
    double scale = height * widthFactor;
    size_t start = 0;
    while (true) {
        size_t nl = plain.find('\n', start);
        std::string_view para(plain.data() + start,
                              (nl == std::string::npos ? plain.size() : nl) - start);
        if (refWidth <= 0.0 || scale <= 0.0) {
            lines.emplace_back(para);
        } else {
            // Greedy wrap of one paragraph.
            size_t lineStart = 0;
            while (true) {
                double w = 0.0;
                size_t i = lineStart, lastBlankEnd = std::string::npos,
                       lastWideStart = std::string::npos;
                size_t breakAt = std::string::npos;
                while (i < para.size()) {
                    size_t at = i;
                    char32_t c = nextChar(para, i);
                    double a = charAdvance(c) * scale;
                    // A blank does not cause a break, so blanks may run past the edge, and at >
                    // lineStart puts at least one character on a line however narrow refWidth is,
                    // which keeps the loop moving. With refWidth 3.2 and scale 1, "ab cd ef"
                    // reaches 3.0 after "d", lets the blank take it to 3.6 and breaks at "e",
                    // giving "ab cd" and "ef".
                    if (w + a > refWidth && at > lineStart && c != ' ') {
                        if (lastBlankEnd != std::string::npos)
                            breakAt = lastBlankEnd;
                        else if (isWide(c))
                            breakAt = at;
                        else if (lastWideStart != std::string::npos && lastWideStart > lineStart)
                            breakAt = lastWideStart;
                        else
                            breakAt = at;
                        break;
                    }
                    w += a;
                    if (c == ' ')
                        lastBlankEnd = i;
                    if (isWide(c))
                        lastWideStart = at;
                }
                if (breakAt == std::string::npos) {
                    lines.emplace_back(para.substr(lineStart));
                    break;
                }
                std::string_view piece = para.substr(lineStart, breakAt - lineStart);
                // Blanks around a wrap belong to neither line, while those ending a paragraph's
                // last line are kept, since that line is added whole.
                while (!piece.empty() && piece.back() == ' ')
                    piece.remove_suffix(1);
                lines.emplace_back(piece);
                lineStart = breakAt;
                while (lineStart < para.size() && para[lineStart] == ' ')
                    ++lineStart;
                if (lineStart >= para.size())
                    break;
            }
        }
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

} // namespace DnDbTextMetrics
