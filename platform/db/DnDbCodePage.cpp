/*
 * Converts the texts of a drawing file to UTF-8 on reading and back on writing, with iconv doing
 * the code page work. setCodePage comes first, since it opens the two converters that decode and
 * encode use; in UTF-8 mode neither is opened. decode converts the bytes and then resolves
 * escapes, while encode writes an escape for a character the page lacks. The converters carry
 * state from call to call, so one codec must not serve two threads at once.
 */
#include "platform/db/DnDbCodePage.h"
#include "platform/db/DnDbInternal.h"
#include "platform/win/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace DnDbDetail {

namespace {
struct CodePageName {
    const char* dwg;
    const char* iconv;
};
// Several names can share one converter: ANSI_936 and GB2312 both go to GBK, which contains
// GB2312, and ANSI_932 and DOS932 both go to CP932.
const CodePageName kCodePages[] = {
    {"ANSI_874", "CP874"},       {"ANSI_932", "CP932"},       {"ANSI_936", "GBK"},
    {"ANSI_949", "CP949"},       {"ANSI_950", "BIG5"},        {"ANSI_1250", "CP1250"},
    {"ANSI_1251", "CP1251"},     {"ANSI_1252", "CP1252"},     {"ANSI_1253", "CP1253"},
    {"ANSI_1254", "CP1254"},     {"ANSI_1255", "CP1255"},     {"ANSI_1256", "CP1256"},
    {"ANSI_1257", "CP1257"},     {"ANSI_1258", "CP1258"},     {"ANSI_1361", "JOHAB"},
    {"DOS437", "CP437"},         {"DOS850", "CP850"},         {"DOS852", "CP852"},
    {"DOS855", "CP855"},         {"DOS857", "CP857"},         {"DOS860", "CP860"},
    {"DOS861", "CP861"},         {"DOS863", "CP863"},         {"DOS864", "CP864"},
    {"DOS865", "CP865"},         {"DOS869", "CP869"},         {"DOS932", "CP932"},
    {"ISO8859-1", "ISO-8859-1"}, {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-5", "ISO-8859-5"},
    {"ISO8859-7", "ISO-8859-7"}, {"GB2312", "GBK"},           {"BIG5", "BIG5"},
    {"UTF8", "UTF-8"},
};

// Converts one double-byte character of an older Asian code page to UTF-8.
bool mbcsToUtf8(int page, uint32_t bytes, std::string& out) {
    // The index is the digit N of the escape. Entry 0 is there only so that the digits 1 to 5 need
    // no shift; the range check below keeps it from being used.
    static const char* const kPages[] = {nullptr, "CP932", "BIG5", "CP949", "JOHAB", "GBK"};
    if (page < 1 || page > 5)
        return false;
    iconv_t cd = iconv_open("UTF-8", kPages[page]);
    if (cd == iconv_t(-1))
        return false;
    // The lead byte goes first whatever the machine's byte order: 0x82A0 becomes 0x82, 0xA0, which
    // CP932 reads as the one character U+3042.
    char in[2] = {char(bytes >> 8), char(bytes & 0xFF)};
    char buf[8];
    char* src = in;
    size_t srcLeft = 2;
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    // Both bytes must be used up. Otherwise out is left untouched and the caller keeps the escape
    // as plain text.
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0;
    iconv_close(cd);
    if (ok)
        out.append(buf, size_t(dst - buf));
    return ok;
}

// Resolves \U+XXXX (exactly four hex digits) and \M+NXXXX (a double-byte character of code
// page N: 1 Japanese, 2 Traditional Chinese, 3 Korean, 4 Johab, 5 Simplified Chinese) in
// UTF-8 text.
void resolveEscapes(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    // Whatever is not a complete, valid escape falls through to the last line and is copied byte
    // by byte, so the backslash in C:\temp survives.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 6 < in.size() && (in[i + 1] == 'U' || in[i + 1] == 'u') &&
            in[i + 2] == '+') {
            int a = dnwin::hexValue(in[i + 3]), b = dnwin::hexValue(in[i + 4]),
                c = dnwin::hexValue(in[i + 5]), d = dnwin::hexValue(in[i + 6]);
            if (a >= 0 && b >= 0 && c >= 0 && d >= 0) {
                // For \U+00E9 the digits are 0, 0, 14 and 9, which gives 0xE9. Zero would put a
                // NUL into the text and surrogates have no UTF-8 form, so both stay as written. i
                // moves by 6 here and by 1 in the loop, past all seven characters.
                uint32_t cp = uint32_t((a << 12) | (b << 8) | (c << 4) | d);
                if (cp != 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                    dnwin::appendUtf8(out, cp);
                    i += 6;
                    continue;
                }
            }
        }
        if (in[i] == '\\' && i + 7 < in.size() && (in[i + 1] == 'M' || in[i + 1] == 'm') &&
            in[i + 2] == '+' && in[i + 3] >= '1' && in[i + 3] <= '5') {
            int a = dnwin::hexValue(in[i + 4]), b = dnwin::hexValue(in[i + 5]),
                c = dnwin::hexValue(in[i + 6]), d = dnwin::hexValue(in[i + 7]);
            if (a >= 0 && b >= 0 && c >= 0 && d >= 0 &&
                mbcsToUtf8(in[i + 3] - '0', uint32_t((a << 12) | (b << 8) | (c << 4) | d), out)) {
                i += 7;
                continue;
            }
        }
        out += in[i];
    }
}

} // namespace

const char* iconvName(std::string_view cp) {
    for (const CodePageName& c : kCodePages)
        if (ieq(cp, c.dwg))
            return c.iconv;
    return nullptr;
}

// Lets a caller notice an unknown page, which setCodePage takes as Latin-1 without a word.
bool codePageKnown(std::string_view cp) {
    return iconvName(cp) != nullptr;
}

TextCodec::~TextCodec() {
    close();
}

// Sets both converters back to -1, so closing twice, or closing a codec that opened none, does
// nothing.
void TextCodec::close() {
    if (mToUtf8 != iconv_t(-1))
        iconv_close(mToUtf8);
    if (mFromUtf8 != iconv_t(-1))
        iconv_close(mFromUtf8);
    mToUtf8 = mFromUtf8 = iconv_t(-1);
}

void TextCodec::setCodePage(std::string_view cp, bool utf8File) {
    close();
    const char* name = iconvName(cp);
    mUtf8 = utf8File || (name && std::strcmp(name, "UTF-8") == 0);
    if (mUtf8)
        return;
    if (!name)
        name = "ISO-8859-1";
    mToUtf8 = iconv_open("UTF-8", name);
    mFromUtf8 = iconv_open(name, "UTF-8");
    // One converter without the other would read and write by different rules. If either fails,
    // both are dropped and Latin-1 serves both ways.
    if (mToUtf8 == iconv_t(-1) || mFromUtf8 == iconv_t(-1)) {
        close();
        mToUtf8 = iconv_open("UTF-8", "ISO-8859-1");
        mFromUtf8 = iconv_open("ISO-8859-1", "UTF-8");
    }
}

bool TextCodec::decode(std::string_view in, std::string& out) {
    if (!needsDecode(in))
        return false;
    std::string utf;
    if (!mUtf8 && hasHighBytes(in) && mToUtf8 != iconv_t(-1)) {
        // A call with null arguments puts the converter back into its initial state, so a text
        // that failed halfway cannot affect this one.
        iconv(mToUtf8, nullptr, nullptr, nullptr, nullptr);
        // One byte can become two or three in UTF-8, so the buffer is larger than the input and is
        // cut to the true length afterwards.
        utf.resize(in.size() * 4 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = utf.data();
        size_t dstLeft = utf.size();
        size_t r = iconv(mToUtf8, &src, &srcLeft, &dst, &dstLeft);
        // Bytes the code page does not know: the text stays as it is in the file, so that
        // it is written back unchanged.
        if (r == size_t(-1) || srcLeft != 0)
            return false;
        utf.resize(size_t(dst - utf.data()));
    } else {
        utf.assign(in);
    }
    resolveEscapes(utf, out);
    // A lone backslash is enough to bring a text here, so the result can equal the input; false
    // then tells the caller to go on using in.
    return out != in;
}

void TextCodec::encode(std::string_view in, std::string& out) {
    out.clear();
    if (mUtf8 || !hasHighBytes(in)) {
        out.assign(in);
        return;
    }
    // Most texts convert whole; only a text with a character the code page lacks goes
    // character by character.
    if (mFromUtf8 != iconv_t(-1)) {
        iconv(mFromUtf8, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(mFromUtf8, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0) {
            out.resize(size_t(dst - out.data()));
            return;
        }
        out.clear();
    }
    // A text that is no UTF-8 holds bytes the reader could not decode (a program may have
    // changed other parts of it): its pairs of high bytes are no characters to convert.
    for (size_t i = 0; i < in.size();) {
        char32_t cp;
        size_t n = dnwin::utf8Next(in, i, cp);
        // A step of one byte with a value of 0x80 or more marks a byte that belongs to no
        // character, as real characters from there on take at least two. A single one leaves the
        // whole text as it is.
        if (n == 1 && cp >= 0x80) {
            out.assign(in);
            return;
        }
        i += n;
    }
    out.reserve(in.size() + 8);
    for (size_t i = 0; i < in.size();) {
        char32_t cp;
        size_t n = dnwin::utf8Next(in, i, cp);
        if (n == 1) {
            out += in[i];
            i += 1;
            continue;
        }
        char buf[8];
        char* src = const_cast<char*>(in.data() + i);
        size_t srcLeft = n;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        bool ok = false;
        if (mFromUtf8 != iconv_t(-1) && n > 1) {
            iconv(mFromUtf8, nullptr, nullptr, nullptr, nullptr);
            ok = iconv(mFromUtf8, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0;
        }
        if (ok)
            out.append(buf, size_t(dst - buf));
        else {
            char esc[16];
            // In a Latin-1 file the euro sign, U+20AC, becomes the seven characters \U+20AC, which
            // decode turns back. %04X pads small values with zeros, because the reader wants four
            // digits.
            std::snprintf(esc, sizeof esc, "\\U+%04X", unsigned(cp));
            out += esc;
        }
        i += n;
    }
}

} // namespace DnDbDetail
