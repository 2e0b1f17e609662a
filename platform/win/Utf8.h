#pragma once

// UTF-8 and hex digits, written and read the same way everywhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace dnwin {

// Appends the one to four bytes of `cp`. Nothing is checked: a surrogate, or a value up to
// 0x1FFFFF that utf8Next decoded, is written back as the bytes it was read from. Callers
// that need valid text replace such values first.
void appendUtf8(std::string& out, char32_t cp);

// The length of the UTF-8 sequence at s[i] (i < s.size()) and, in cp, its value. A byte
// that does not start a whole sequence is one long and stands for its own value, so bad
// bytes survive a decode and a re-encode.
std::size_t utf8Next(std::string_view s, std::size_t i, char32_t& cp);

// UTF-16 text up to its first zero unit (or its end) as UTF-8; a surrogate without its
// partner becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

// True when s is UTF-8 as readers take it: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view s);

// A file name's bytes as UTF-16 and back, without loss: a byte that is no part of a whole
// UTF-8 character stands as the lone surrogate U+DC00 + byte, which no UTF-8 text gives.
std::u16string bytesToUtf16(std::string_view bytes);
std::string utf16ToBytes(std::u16string_view units);

// A file name as it can be shown: unchanged when it is UTF-8, else read as GBK (as archives
// made on Windows unpack), else with '%' and every byte that is no part of a UTF-8 character
// written as "%XX". Only for showing: the file is opened by its own bytes.
std::string shownFileName(std::string_view bytes);

// Largest n <= limit such that s[0, n) does not end inside a UTF-8 sequence: where file
// names (and other texts) are cut.
std::size_t utf8CutLength(std::string_view s, std::size_t limit);

// The value of a hex digit (either case), -1 for any other character.
constexpr int hexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// The upper-case hex digit of the low four bits of v.
constexpr char hexDigit(unsigned v) {
    return "0123456789ABCDEF"[v & 15];
}

} // namespace dnwin
