/*
 * Converts between UTF-8 and UTF-16 one code point at a time, on top of a lenient decoder,
 * utf8Next, and an unchecked encoder, appendUtf8. validUtf8At adds the strict checks that isUtf8
 * and bytesToUtf16 need. bytesToUtf16 and utf16ToBytes carry bad bytes through as lone surrogates,
 * while utf16ToUtf8 replaces lone surrogates for good. shownFileName tries UTF-8, then GBK, then
 * percent escapes.
 */
#include "platform/win/Utf8.h"

#include <iconv.h>

namespace dnwin {

namespace {

// The length of the whole, valid UTF-8 character at s[i] and its value; 0 for a byte that
// does not start one.
std::size_t validUtf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const std::size_t n = utf8Next(s, i, cp);
    // Length 1 means either ASCII or utf8Next's fallback for a bad byte; only the byte itself
    // tells them apart.
    if (n == 1)
        return static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 0;
    // An overlong form decodes to a value that needs fewer bytes: C0 80 gives cp 0 with n = 2, but
    // shortest is 1, so it is refused.
    const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (n != shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: 0xC0 | 0x03, then 0x80 | 0x29.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t utf8Next(std::string_view s, std::size_t i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; a continuation byte, or 0xF8 and above, gives 0.
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    // Set before the checks, so that every early return of 1 leaves the raw byte in cp.
    cp = c;
    if (n <= 1 || i + n > s.size())
        return 1;
    // Keeps only the lead byte's value bits: the mask is 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t v = c & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 1;
        v = (v << 6) | (t & 0x3F);
    }
    cp = v;
    return n;
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::size_t utf8CutLength(std::string_view s, std::size_t limit) {
    if (s.size() <= limit)
        return s.size();
    std::size_t n = limit;
    // Step back over continuation bytes: the cut must fall before a lead byte.
    int steps = 0;
    // s[n] is the first byte left out, and exists because s is longer than limit. For 61 E2 82 AC
    // with limit 3, n steps from AC over 82 to the lead byte E2, and the cut is 1.
    while (n > 0 && steps < 4 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
        --n;
        ++steps;
    }
    if (steps == 4) // not UTF-8 at all here; cut where asked
        return limit;
    return n;
}

bool isUtf8(std::string_view s) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = validUtf8At(s, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::u16string bytesToUtf16(std::string_view bytes) {
    std::u16string out;
    // Enough for the whole result: no UTF-8 character needs more UTF-16 units than it has bytes.
    out.reserve(bytes.size());
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = validUtf8At(bytes, i, cp);
        if (n == 0) {
            // Bad bytes are 0x80 or above, so they land in DC80..DCFF, the range utf16ToBytes
            // turns back: E9 becomes DCE9.
            out += char16_t(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += n;
    }
    return out;
}

std::string utf16ToBytes(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // Pairs are tested first, or the low half of a real pair could be taken for an escaped
        // byte. Unlike in utf16ToUtf8, a zero unit does not end the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string shownFileName(std::string_view bytes) {
    if (isUtf8(bytes))
        return std::string(bytes);
    if (iconv_t gbk = iconv_open("UTF-8", "GBK"); gbk != iconv_t(-1)) {
        std::string in(bytes), out(bytes.size() * 3, '\0');
        char* from = in.data();
        char* to = out.data();
        std::size_t left = in.size(), room = out.size();
        // The second call, with null input, flushes what the converter may still hold; input cut
        // inside a character fails the first.
        const bool whole = iconv(gbk, &from, &left, &to, &room) != std::size_t(-1) && left == 0 &&
                           iconv(gbk, nullptr, nullptr, &to, &room) != std::size_t(-1);
        iconv_close(gbk);
        if (whole) {
            // room is what iconv left unused at the end of out.
            out.resize(out.size() - room);
            return out;
        }
    }
    // Only the bytes that are no part of a UTF-8 character are escaped: the rest stays
    // readable.
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Next(bytes, i, cp);
        const auto b = static_cast<unsigned char>(bytes[i]);
        // utf8Next lets overlong forms and surrogates pass, so longer sequences are checked again.
        // In this loop C0 80 is refused as a pair and comes out as "%C0%80", one byte per turn.
        if (b == '%' || (b >= 0x80 && (n == 1 || !isUtf8(bytes.substr(i, n))))) {
            out.append(1, '%').append(1, hexDigit(b >> 4)).append(1, hexDigit(b));
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace dnwin
