/*
 * Holds text as UTF-8 in a heap buffer and converts it to and from wide text, QString and numbers.
 * Text reaches the buffer through setText, apart from moves, which take over the other string's
 * buffer; setText applies the optional length limit, copies, and only then frees the old buffer.
 * That limit counts code-page units, not bytes, so codePageLength and fitBytes must charge the
 * same cost per character. A null string has no buffer and differs from an empty one in
 * conversions, yet equals it in comparisons. Failed assignments leave the string null instead of
 * keeping the old text.
 */
#include "core/HrString.h"

#include "core/MemoryPools.h"
#include "core/ScoreUtils.h"
#include "platform/win/Utf8.h"

#include <QString>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

bool isContinuation(unsigned char c) {
    // Continuation bytes have the bit pattern 10xxxxxx, that is 0x80 to 0xBF.
    return (c & 0xC0) == 0x80;
}

// Byte length of the character that starts at i: a well-formed UTF-8 sequence,
// else the single byte.
std::size_t charBytes(const unsigned char* s, std::size_t n, std::size_t i) {
    unsigned char c = s[i];
    std::size_t want = c < 0x80                 ? 1
                       : c >= 0xF0 && c <= 0xF7 ? 4
                       : c >= 0xE0              ? 3
                       : c >= 0xC0              ? 2
                                                : 1;
    std::size_t k = 1;
    while (k < want && i + k < n && isContinuation(s[i + k]))
        ++k;
    // A sequence that is cut short counts as one byte: E4 BD A0 gives 3, but E4 BD at the end of
    // the text gives 1. The result is never 0, so loops that step by it always advance.
    return k == want ? want : 1;
}

// Wide text from outside may hold values that are no characters: they become U+FFFD.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    dnwin::appendUtf8(out, cp);
}

std::string fromWide(const wchar_t* text) {
    // Two-byte wchar_t holds UTF-16, where surrogate pairs must be joined; with a wider wchar_t
    // each element is one code point.
    if constexpr (sizeof(wchar_t) == 2) {
        return dnwin::utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
    } else {
        std::string out;
        for (const wchar_t* p = text; *p; ++p)
            appendUtf8(out, static_cast<char32_t>(*p));
        return out;
    }
}

bool isBlank(char c) {
    // The range from tab to carriage return also holds line feed, vertical tab and form feed. No
    // locale is involved.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

HrString fromBuffer(const char* text, int n) {
    HrString s;
    // A negative count, which snprintf returns on failure, leaves the string null.
    if (n >= 0)
        s.assign(text, static_cast<std::size_t>(n));
    return s;
}

} // namespace

// ---- construction and assignment ----

HrString::HrString(const HrString& other) {
    // Copies the text only; the source's length limit is not taken over.
    if (other.mText)
        setText(other.mText, static_cast<std::size_t>(other.mLength));
}

HrString::HrString(HrString&& other) noexcept
    : mText(other.mText), mLength(other.mLength), mBufferLength(other.mBufferLength) {
    // The source must give up its pointer, or both destructors would free the same buffer.
    other.mText = nullptr;
    other.mLength = 0;
    other.mBufferLength = 0;
}

HrString::HrString(const char* text) {
    if (text)
        setText(text, std::strlen(text));
}

HrString::HrString(const wchar_t* text) {
    *this = text;
}

HrString::HrString(const char16_t* text) {
    *this = text;
}

HrString::HrString(const QString& text) {
    *this = text;
}

HrString::~HrString() {
    freeBuffer();
}

HrString& HrString::operator=(const HrString& other) {
    if (this == &other)
        return *this;
    // A null source makes this string null, not empty.
    if (!other.mText)
        freeBuffer();
    else
        setText(other.mText, static_cast<std::size_t>(other.mLength));
    return *this;
}

HrString& HrString::operator=(HrString&& other) noexcept {
    if (this == &other)
        return *this;
    // Taking over the buffer would pass by the cut in setText. With a limit of 4, three two-unit
    // characters need 6 units, so the text is copied and cut to two characters.
    if (mMaxLength >= 0 && other.codePageLength() > mMaxLength) {
        // the limit cuts the text: take the copying road
        if (!other.mText)
            freeBuffer();
        else
            setText(other.mText, static_cast<std::size_t>(other.mLength));
        return *this;
    }
    // The old buffer goes first, as its pointer is about to be overwritten. The self-check above
    // matters here: without it a self-move would free the text it then keeps.
    freeBuffer();
    mText = other.mText;
    mLength = other.mLength;
    mBufferLength = other.mBufferLength;
    other.mText = nullptr;
    other.mLength = 0;
    other.mBufferLength = 0;
    return *this;
}

HrString& HrString::operator=(const char* text) {
    if (!text)
        freeBuffer();
    else
        setText(text, std::strlen(text));
    return *this;
}

HrString& HrString::operator=(const wchar_t* text) {
    if (!text) {
        freeBuffer();
        return *this;
    }
    // A conversion that throws, for example for lack of memory, ends in a null string instead of
    // an exception.
    try {
        std::string utf8 = fromWide(text);
        setText(utf8.data(), utf8.size());
    } catch (...) {
        freeBuffer();
    }
    return *this;
}

HrString& HrString::operator=(const char16_t* text) {
    if (!text) {
        freeBuffer();
        return *this;
    }
    try {
        std::string utf8 = dnwin::utf16ToUtf8(text);
        setText(utf8.data(), utf8.size());
    } catch (...) {
        freeBuffer();
    }
    return *this;
}

HrString& HrString::operator=(const QString& text) {
    // QString also tells null from empty, and both states are kept; toQString does the same on the
    // way back.
    if (text.isNull()) {
        freeBuffer();
        return *this;
    }
    QByteArray utf8 = text.toUtf8();
    setText(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return *this;
}

bool HrString::assign(const char* source, std::size_t n) {
    // Assigning null counts as success, so false means that the text was too long or memory ran
    // out.
    if (!source) {
        freeBuffer();
        return true;
    }
    return setText(source, n);
}

QString HrString::toQString() const {
    if (!mText)
        return QString();
    return QString::fromUtf8(mText, mLength);
}

bool HrString::setText(const char* source, std::size_t n) {
    // The cut comes before the size check, so a long text with a small limit is still accepted.
    if (mMaxLength >= 0)
        n = fitBytes(source, n, mMaxLength);
    // Lengths are kept in 32-bit signed fields, and the buffer length is one more than the text;
    // this bound keeps both from overflowing.
    if (n > 0x7FFFFFF0u) {
        freeBuffer();
        return false;
    }
    // the source may lie in our own buffer: copy before freeing
    char* buffer = static_cast<char*>(MemoryPools::instance().heap.alloc(n + 1));
    if (buffer && n > 0)
        std::memcpy(buffer, source, n);
    // Runs also when the allocation failed, so the old text is lost then and the string becomes
    // null.
    freeBuffer();
    if (!buffer)
        return false;
    mText = buffer;
    mLength = static_cast<int32_t>(n);
    mBufferLength = mLength + 1;
    return true;
}

void HrString::freeBuffer() {
    if (mText)
        MemoryPools::instance().heap.free(mText);
    // Resetting the fields makes a second call harmless. The length limit is left as it is.
    mText = nullptr;
    mLength = 0;
    mBufferLength = 0;
}

void HrString::clear() {
    freeBuffer();
}

// ---- code-page size ----

int HrString::codePageLength(const char* text, std::size_t n) {
    if (!text)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int units = 0;
    for (std::size_t i = 0; i < n;) {
        // An ASCII byte costs 1 and any other character 2, whatever its UTF-8 length: "A" followed
        // by one three-byte character is 4 bytes but 3 units. A stray byte above 0x7F costs 2 by
        // itself.
        units += s[i] < 0x80 ? 1 : 2;
        i += charBytes(s, n, i);
    }
    return units;
}

int HrString::codePageLength() const {
    return codePageLength(mText, static_cast<std::size_t>(mLength));
}

std::size_t HrString::fitBytes(const char* text, std::size_t n, int limit) {
    // A negative limit means no limit.
    if (!text || limit < 0)
        return text ? n : 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int units = 0;
    std::size_t i = 0;
    while (i < n) {
        int cost = s[i] < 0x80 ? 1 : 2;
        // Stops before a character that would not fit whole, so none is split. For "A" and two
        // three-byte characters with a limit of 4, the units go 1, 3, then 5 would be too many,
        // and the result is 4 bytes.
        if (units + cost > limit)
            break;
        units += cost;
        i += charBytes(s, n, i);
    }
    return i;
}

// ---- comparison ----

bool HrString::isEqual(const HrString& other) const {
    if (mLength != other.mLength)
        return false;
    // The length test keeps memcmp away from the null pointers of null strings, which therefore
    // equal empty ones.
    return mLength == 0 || std::memcmp(mText, other.mText, static_cast<std::size_t>(mLength)) == 0;
}

bool HrString::isEqual(const char* other) const {
    if (!other)
        return isEmpty();
    std::size_t n = std::strlen(other);
    if (n != static_cast<std::size_t>(mLength))
        return false;
    return n == 0 || std::memcmp(mText, other, n) == 0;
}

int HrString::compare(const HrString& other) const {
    std::size_t n = static_cast<std::size_t>(mLength < other.mLength ? mLength : other.mLength);
    int c = n ? std::memcmp(mText, other.mText, n) : 0;
    // Reduces the result of memcmp to -1 or 1. If the common part is equal, the shorter text comes
    // first: "ab" before "abc".
    if (c != 0)
        return c < 0 ? -1 : 1;
    return mLength < other.mLength ? -1 : mLength > other.mLength ? 1 : 0;
}

int HrString::compareNoCase(const HrString& other) const {
    // Only ASCII letters are folded; bytes of other characters compare as they are. Folding to
    // lower case affects the order: "_" (95) comes before "B", which counts as 98.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    int n = mLength < other.mLength ? mLength : other.mLength;
    for (int i = 0; i < n; ++i) {
        int a = lower(static_cast<unsigned char>(mText[i]));
        int b = lower(static_cast<unsigned char>(other.mText[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return mLength < other.mLength ? -1 : mLength > other.mLength ? 1 : 0;
}

// ---- search and slicing ----

// ASCII bytes never occur inside a UTF-8 sequence, so a byte search cannot match
// part of another character.
int HrString::find(char c) const {
    if (!mText)
        return -1;
    const void* hit = std::memchr(mText, c, static_cast<std::size_t>(mLength));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - mText) : -1;
}

int HrString::reverseFind(char c) const {
    if (!mText)
        return -1;
    for (int i = mLength - 1; i >= 0; --i)
        if (mText[i] == c)
            return i;
    return -1;
}

HrString HrString::mid(int first, int last) const {
    // Out-of-range requests give an empty string, not a null one.
    if (!mText || first < 0 || first >= mLength)
        return HrString("");
    // last is inclusive, and a negative or too large value means up to the end; end is one past
    // it.
    int end = (last < 0 || last >= mLength) ? mLength : last + 1;
    if (end - first < 1)
        return HrString("");
    const auto* s = reinterpret_cast<const unsigned char*>(mText);
    std::size_t n = static_cast<std::size_t>(mLength);
    // widen to the characters that hold the first and the last byte
    std::size_t begin = 0, stop = 0;
    // Walks from the start, because boundaries are known only from there. With "A" and two
    // three-byte characters, mid(2, 2) asks for a byte inside the second character: begin becomes
    // 1, stop becomes 4, and that whole character is returned.
    for (std::size_t i = 0; i < n;) {
        std::size_t k = charBytes(s, n, i);
        if (i <= static_cast<std::size_t>(first))
            begin = i;
        if (i < static_cast<std::size_t>(end))
            stop = i + k;
        else
            break;
        i += k;
    }
    HrString result;
    if (!result.assign(mText + begin, stop - begin))
        return HrString("");
    return result;
}

// ---- concatenation ----

bool HrString::append(const HrString& other) {
    if (other.mLength < 1)
        return true;
    try {
        // The joined text is built apart, so appending a string to itself works, and a length
        // limit then cuts the total. On failure the original text is dropped as well.
        std::string joined;
        joined.reserve(static_cast<std::size_t>(mLength) + static_cast<std::size_t>(other.mLength));
        if (mText)
            joined.append(mText, static_cast<std::size_t>(mLength));
        joined.append(other.mText, static_cast<std::size_t>(other.mLength));
        if (!setText(joined.data(), joined.size())) {
            freeBuffer();
            return false;
        }
        return true;
    } catch (...) {
        freeBuffer();
        return false;
    }
}

HrString& HrString::operator+=(const HrString& other) {
    // The result of append is not passed on; after a failure the string is null.
    append(other);
    return *this;
}

HrString HrString::concat(const HrString& other) const {
    HrString result(*this);
    result.append(other);
    return result;
}

// ---- numbers ----

namespace {

// "%d": leading blanks, optional sign, digits. Clamped to the int range.
bool readInt(const char* s, int n, long long& value, int* used = nullptr) {
    int i = 0;
    while (i < n && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int start = i;
    long long v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        // Stops adding digits once the value reaches ten billion, so it cannot overflow yet stays
        // beyond the int range for clampInt. The remaining digits are still consumed.
        if (v < 10000000000LL)
            v = v * 10 + (s[i] - '0');
        ++i;
    }
    // A sign or blanks without a digit are no number, and value stays untouched. Text after the
    // digits is ignored: "12abc" reads as 12.
    if (i == start)
        return false;
    value = negative ? -v : v;
    if (used)
        *used = i;
    return true;
}

int clampInt(long long v) {
    if (v > 2147483647LL)
        return 2147483647;
    if (v < -2147483648LL)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

} // namespace

bool ScanDecimal(const char* text, int length, DecimalParts& parts) {
    parts = DecimalParts();
    if (!text || length <= 0)
        return false;
    std::string intText, fracText;
    bool inFraction = false;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\0')
            break;
        // Only the first point splits the text and later ones are skipped: "1.2.3" gives "1" and
        // "23", hence 1.23.
        if (c == '.') {
            inFraction = true;
            continue;
        }
        (inFraction ? fracText : intText) += c;
    }
    // These flags say that characters stand on a side, whereas intReads and fractionReads say that
    // digits were read there. For "-.5" hasInt is true and intReads is false, and the value is
    // -0.5.
    parts.hasInt = !intText.empty();
    parts.hasFraction = !fracText.empty();
    if (!parts.hasInt && !parts.hasFraction)
        return false;

    // integer part: blanks, sign, every digit
    std::size_t i = 0;
    while (i < intText.size() && isBlank(intText[i]))
        ++i;
    bool negative = i < intText.size() && intText[i] == '-';
    if (i < intText.size() && (intText[i] == '-' || intText[i] == '+'))
        ++i;
    std::string digits;
    while (i < intText.size() && intText[i] >= '0' && intText[i] <= '9')
        digits += intText[i++];
    parts.intReads = !digits.empty();

    std::size_t j = 0;
    while (j < fracText.size() && isBlank(fracText[j]))
        ++j;
    std::string fraction;
    while (j < fracText.size() && fracText[j] >= '0' && fracText[j] <= '9')
        fraction += fracText[j++];
    parts.fractionReads = !fraction.empty();

    // An absent side is filled with 0, so from_chars gets a plain decimal with a point, whatever
    // the locale.
    std::string number =
        (digits.empty() ? std::string("0") : digits) + "." + (fraction.empty() ? "0" : fraction);
    double magnitude = 0;
    std::from_chars(number.data(), number.data() + number.size(), magnitude);
    // the sign applies to the whole number, also to a fraction without digits before it
    parts.value = negative ? -magnitude : magnitude;
    return true;
}

bool HrString::toInt(int& out) const {
    long long v = 0;
    if (!mText || mLength == 0 || !readInt(mText, mLength, v))
        return false;
    // Numbers out of range are clamped: "99999999999" gives 2147483647.
    out = clampInt(v);
    return true;
}

bool HrString::toHex(int& out) const {
    if (!mText || mLength == 0)
        return false;
    int i = 0;
    while (i < mLength && isBlank(mText[i]))
        ++i;
    bool negative = false;
    if (i < mLength && (mText[i] == '-' || mText[i] == '+'))
        negative = mText[i++] == '-';
    // Skips the prefix only if something follows it. A bare "0x" reads its 0 as the digit and
    // gives 0.
    if (i + 2 < mLength && mText[i] == '0' && (mText[i + 1] == 'x' || mText[i + 1] == 'X'))
        i += 2;
    unsigned int v = 0;
    int start = i;
    for (; i < mLength; ++i) {
        char c = mText[i];
        int d = dnwin::hexValue(c);
        if (d < 0)
            break;
        // Unsigned arithmetic wraps, so only the low 32 bits remain: "ffffffff" gives -1, which
        // matches what fromHex writes for -1.
        v = v * 16u + static_cast<unsigned int>(d);
    }
    if (i == start)
        return false;
    out = static_cast<int>(negative ? 0u - v : v);
    return true;
}

bool HrString::toDouble(double& out) const {
    DecimalParts parts;
    if (!ScanDecimal(mText, mLength, parts))
        return false;
    // ScanDecimal accepts a text such as "abc", but then no side has digits and the result is
    // false.
    if (parts.intReads) {
        out = parts.value;
        return true;
    }
    if (parts.fractionReads) {
        out += parts.value;
        return true;
    }
    return false;
}

bool HrString::toFloat(float& out) const {
    double value = out;
    if (!toDouble(value))
        return false;
    out = static_cast<float>(value);
    return true;
}

HrString HrString::fromInt(int value) {
    char scratch[512];
    int n = std::snprintf(scratch, sizeof scratch, "%d", value);
    return fromBuffer(scratch, n);
}

HrString HrString::fromHex(int value) {
    char scratch[512];
    int n = std::snprintf(scratch, sizeof scratch, "%x", static_cast<unsigned int>(value));
    return fromBuffer(scratch, n);
}

HrString HrString::fromDouble(double value) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(value < 1e50)) {
        NoteUnexpected();
        return HrString("");
    }
    // to_chars does not follow the locale: the settings and rule files always
    // hold a point
    char scratch[512];
    // Fixed notation with seven decimals: 1.5 becomes "1.5000000".
    auto r = std::to_chars(scratch, scratch + sizeof scratch, value, std::chars_format::fixed, 7);
    if (r.ec != std::errc())
        return HrString("");
    return fromBuffer(scratch, static_cast<int>(r.ptr - scratch));
}

HrString HrString::fromFloat(float value) {
    return fromDouble(static_cast<double>(value));
}

HrString HrString::fromDate(int year, int month, int day) {
    char scratch[512];
    // Month and day are not padded with zeros.
    int n = std::snprintf(scratch, sizeof scratch, "%d/%d/%d", year, month, day);
    return fromBuffer(scratch, n);
}

// ---- pooled allocation ----

void* HrString::operator new(std::size_t size) {
    void* block = MemoryPools::instance().pool4.alloc(size);
    // An operator new that may throw must not return null, or the constructor would run on a null
    // address. Objects come from pool4, their text from the heap pool.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void HrString::operator delete(void* block, std::size_t size) {
    MemoryPools::instance().pool4.free(block, size);
}

void* HrString::operator new[](std::size_t size) {
    void* block = MemoryPools::instance().pool4.alloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void HrString::operator delete[](void* block, std::size_t size) {
    // The block must go back to the pool that operator new[] took it from, together with its size.
    MemoryPools::instance().pool4.free(block, size);
}
