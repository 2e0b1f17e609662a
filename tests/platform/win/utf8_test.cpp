// UTF-8 and hex digits as every reader and writer of texts sees them.
#include "platform/win/Utf8.h"

#include <gtest/gtest.h>
#include <string>

// A byte that does not start a whole sequence stands for itself; a whole sequence, even of a
// surrogate or of a value above U+10FFFF, is written back as the bytes it was read from.
TEST(Utf8, SequencesDecodeAndEncodeAsTheyWereWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string values;
        bool whole; // every value a whole sequence: encoding gives the bytes back
    } cases[] = {
        {"ascii and CJK", "a\xE5\x9B\xBE", U"a\u56FE", true},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600", true},
        {"an encoded surrogate", "\xED\xA0\x80", {0xD800}, true},
        {"above U+10FFFF", "\xF7\xBF\xBF\xBF", {0x1FFFFF}, true},
        {"a stray continuation", "\x80z", {0x80, 'z'}, false},
        {"a cut sequence", "\xE5\x9B", {0xE5, 0x9B}, false},
        {"a lead without continuation", "\xC3z", {0xC3, 'z'}, false},
        {"a byte that leads nothing", "\xF8\x80", {0xF8, 0x80}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string values;
        std::string again;
        for (std::size_t i = 0; i < c.bytes.size();) {
            char32_t cp = 0;
            i += dnwin::utf8Next(c.bytes, i, cp);
            values += cp;
            dnwin::appendUtf8(again, cp);
        }
        EXPECT_EQ(values, c.values);
        if (c.whole) {
            EXPECT_EQ(again, c.bytes);
        }
    }
}

TEST(Utf8, Utf16EndsAtItsTerminatorAndMendsLoneSurrogates) {
    struct Case {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"图a", "\xE5\x9B\xBE"
                 "a"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD83D, 'x'}, "\xEF\xBF\xBDx"},
        {{0xDE00}, "\xEF\xBF\xBD"},
        {{0xD83D}, "\xEF\xBF\xBD"},
        {{'a', 0, 'b'}, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dnwin::utf16ToUtf8(c.units), c.utf8);
}

TEST(Utf8, HexDigits) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(dnwin::hexValue(digits[i]), i < 16 ? int(i) : int(i) - 6) << digits[i];
    for (char c : std::string("gG/:@` x"))
        EXPECT_EQ(dnwin::hexValue(c), -1) << c;
    EXPECT_EQ(dnwin::hexDigit(0xAB), 'B');
    EXPECT_EQ(dnwin::hexDigit(10), 'A');
    EXPECT_EQ(dnwin::hexDigit(0), '0');
}

// A file name goes through UTF-16 (Qt's texts) and back with every byte, whatever it holds;
// UTF-8 names become their plain UTF-16. Shown, a name that is not UTF-8 is read as GBK, or
// has its odd bytes as "%XX".
TEST(Utf8, FileNamesKeepTheirBytesThroughUtf16AndAreShownDecoded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"UTF-8", "\xE5\x9B\xBE\xE7\xBA\xB8.dxf", "\xE5\x9B\xBE\xE7\xBA\xB8.dxf"},
        {"four bytes", "\xF0\x9F\x98\x80.dxf", "\xF0\x9F\x98\x80.dxf"},
        {"GBK", "13-\xD6\xD0\xCE\xC4.dxf", "13-\xE4\xB8\xAD\xE6\x96\x87.dxf"},
        // GBK "图纸" is UTF-8 too: as UTF-8 it stays.
        {"GBK that is UTF-8", "\xCD\xBC\xD6\xBD", "\xCD\xBC\xD6\xBD"},
        {"neither", "\xFF%\x80\xFF.dxf", "%FF%25%80%FF.dxf"},
        {"a cut GBK character", "a\xD6", "a%D6"},
        // Neither as a whole: only the odd bytes are escaped, the characters beside them stay.
        {"UTF-8 beside odd bytes", "\xE4\xB8\xAD\xFF-\xE6\x96.dxf", "\xE4\xB8\xAD%FF-%E6%96.dxf"},
        // Each would decode to a value an escaped byte stands for, or to a byte of its own.
        {"an encoded surrogate", "\xED\xB3\x96", "%ED%B3%96"},
        {"an overlong slash", "\xC0\xAF/", "\xE8\x9C\xA1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string units = dnwin::bytesToUtf16(c.bytes);
        EXPECT_EQ(dnwin::utf16ToBytes(units), c.bytes);
        EXPECT_EQ(dnwin::isUtf8(c.bytes), c.bytes == c.shown);
        if (c.bytes == c.shown) {
            EXPECT_EQ(dnwin::utf16ToUtf8(units), c.bytes);
        }
        EXPECT_EQ(dnwin::shownFileName(c.bytes), c.shown);
    }
    // Two escaped bytes never join into one character, nor split a pair.
    EXPECT_EQ(dnwin::utf16ToBytes(u"\xDCD6\xDCD0"), "\xD6\xD0");
    EXPECT_EQ(dnwin::bytesToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}
