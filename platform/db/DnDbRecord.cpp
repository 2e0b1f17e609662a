/*
 * Keeps an object's tags, pairs of group code and text, in one of two forms: a packed array
 * borrowed from the reader, or an array of full tags the record owns. mCap tells them apart, 0
 * meaning borrowed. Lookups work on both forms, while edits go through makeRoom, which first turns
 * a borrowed array into an owned one. Texts given to the insert and set calls are copied into a
 * chain of chunks that stays with the record. Numbers are stored as text, so the parse and format
 * functions at the end stand between tags and values.
 */
#include "platform/db/DnDbRecord.h"
#include "platform/db/DnDbGroupCodes.h"
#include "platform/db/DnDbObject.h"
#include "platform/win/WinMemory.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

// Head of one allocated block; the characters of the text follow directly behind it.
struct DnDbRecord::Chunk {
    Chunk* next;
};

static void freeChunks(DnDbRecord::Chunk*& c);

DnDbRecord::~DnDbRecord() {
    releaseTags();
    freeChunks(mOwned);
}

void freeChunks(DnDbRecord::Chunk*& c) {
    while (c) {
        DnDbRecord::Chunk* n = c->next;
        std::free(c);
        c = n;
    }
}

// Frees the array only when it is owned, as a borrowed one belongs to its lender. The text chunks
// are left alone; callers that drop them too call freeChunks.
void DnDbRecord::releaseTags() {
    if (mCap)
        std::free(mData);
    mData = nullptr;
    mSize = mCap = 0;
    mCodes = 0;
}

// The lender must keep the array alive until an edit unpacks it, and the texts even longer, since
// unpacking copies only the tags.
void DnDbRecord::borrowTags(const DnDbDetail::PackedTag* tags, uint32_t n) {
    releaseTags();
    mPacked = tags;
    mSize = n;
    mCap = 0;
    for (uint32_t i = 0; i < n; ++i)
        mCodes |= codeBit(tags[i].code());
}

// Makes the array owned with space for extra more tags. A borrowed record of 10 tags that needs
// one more gets room for exactly 11; the next growth doubles that to 22. Calling it with 0 only
// unpacks a borrowed record, which every change in place needs first.
void DnDbRecord::makeRoom(size_t extra) {
    size_t need = size_t(mSize) + extra;
    if (mCap && need <= mCap)
        return;
    size_t cap = mCap ? size_t(mCap) * 2 : need;
    if (cap < need)
        cap = need;
    // At least 4, so that mCap is not 0 afterwards even for an empty record; 0 would mark the
    // array as borrowed.
    if (cap < 4)
        cap = 4;
    if (cap > UINT32_MAX)
        throw std::bad_alloc();
    auto* d = static_cast<DnDbTag*>(dnwin::allocateBlock(cap * sizeof(DnDbTag)));
    if (!d)
        throw std::bad_alloc();
    if (mCap) {
        std::memcpy(d, mData, mSize * sizeof(DnDbTag));
        std::free(mData);
    } else {
        for (uint32_t i = 0; i < mSize; ++i)
            d[i] = mPacked[i].tag();
    }
    mData = d;
    mCap = uint32_t(cap);
}

void DnDbRecord::reserve(size_t n) {
    if (n > mSize)
        makeRoom(n - mSize);
}

// The assignment releases what the target holds, so it relies on the members having their initial
// values here.
DnDbRecord::DnDbRecord(DnDbRecord&& o) noexcept {
    *this = std::move(o);
}

DnDbRecord& DnDbRecord::operator=(DnDbRecord&& o) noexcept {
    if (this != &o) {
        releaseTags();
        freeChunks(mOwned);
        // The name and the tags are views; they stay valid because the chunks change owner without
        // moving in memory.
        mName = o.mName;
        if (o.mCap)
            mData = o.mData;
        else
            mPacked = o.mPacked;
        mSize = o.mSize;
        mCap = o.mCap;
        mCodes = o.mCodes;
        mOwned = o.mOwned;
        o.mOwned = nullptr;
        o.mName = {};
        o.mData = nullptr;
        o.mSize = o.mCap = 0;
        o.mCodes = 0;
    }
    return *this;
}

// Copies a text into a new chunk at the head of the chain and ends it with a NUL. Chunks do not
// move and a replaced text is not freed early, so s may itself be a text of this record.
std::string_view DnDbRecord::own(std::string_view s) {
    auto* c = static_cast<Chunk*>(dnwin::allocateBlock(sizeof(Chunk) + s.size() + 1));
    if (!c)
        return {};
    char* data = reinterpret_cast<char*>(c + 1);
    if (!s.empty())
        std::memcpy(data, s.data(), s.size());
    data[s.size()] = 0;
    c->next = mOwned;
    mOwned = c;
    return {data, s.size()};
}

// Copies the name and every value, so the clone depends neither on this record nor on the buffers
// it borrows from.
DnDbRecord DnDbRecord::clone() const {
    DnDbRecord r;
    r.mName = r.own(mName);
    r.reserve(mSize);
    for (const DnDbTag& t : *this)
        r.insert(-1, t.code, t.value());
    return r;
}

// Every property read searches its record: a read record's packed tags are matched by
// their code bits, one mask and compare a tag, wide tags by their full code.
int DnDbRecord::find(int code, int from) const {
    // A clear bit proves that the code is absent. A set bit proves nothing, since erasing tags or
    // changing a code leaves the old bit behind, so the search must still run.
    if (!(mCodes & codeBit(code)))
        return -1;
    size_t i = from < 0 ? 0 : size_t(from);
    if (mCap) {
        for (; i < mSize; ++i)
            if (mData[i].code == code)
                return int(i);
        return -1;
    }
    using DnDbDetail::PackedTag;
    // A code outside the packed range can only stand in a wide tag, so the full code is compared.
    if (code < PackedTag::kMinCode || code > PackedTag::kMaxCode) {
        for (; i < mSize; ++i)
            if (mPacked[i].code() == code)
                return int(i);
        return -1;
    }
    const uint64_t want = PackedTag::codeBits(code);
    for (; i < mSize; ++i) {
        const uint64_t raw = mPacked[i].raw();
        if ((raw & PackedTag::kCodeMask) == want || ((raw & 1) && mPacked[i].code() == code))
            return int(i);
    }
    return -1;
}

int DnDbRecord::findSubclass(std::string_view marker) const {
    if (!(mCodes & codeBit(100)))
        return -1;
    for (size_t i = 0; i < mSize; ++i)
        if (codeAt(i) == 100 && (*this)[i].value() == marker)
            return int(i);
    return -1;
}

// Searches one subclass section, from its marker to the next 100. In "100 AcDbEntity, 8, 100
// AcDbLine, 10" a search for 10 under AcDbEntity stops at index 2 and gives -1.
int DnDbRecord::findIn(std::string_view marker, int code) const {
    int start = findSubclass(marker);
    // A record with no markers at all, as in old files, is searched whole. When other markers
    // exist, the section is really missing.
    if (start < 0)
        return find(100) < 0 ? find(code) : -1;
    for (size_t i = size_t(start) + 1; i < mSize; ++i) {
        int c = codeAt(i);
        if (c == 100)
            break;
        if (c == code)
            return int(i);
    }
    return -1;
}

// The getters read the first tag with the code. An absent code arrives at the "At" functions as
// index -1, which they answer with the default.
std::string_view DnDbRecord::getString(int code, std::string_view def) const {
    return stringAt(find(code), def);
}
double DnDbRecord::getDouble(int code, double def) const {
    return doubleAt(find(code), def);
}
int32_t DnDbRecord::getInt(int code, int32_t def) const {
    return intAt(find(code), def);
}

DnDbHandle DnDbRecord::getHandle(int code) const {
    int i = find(code);
    DnDbHandle h;
    if (i >= 0)
        h.setFromText((*this)[size_t(i)].value());
    return h;
}

DnGePoint3d DnDbRecord::getPoint(int code, const DnGePoint3d& def) const {
    return pointAt(find(code), def);
}

std::string_view DnDbRecord::stringAt(int i, std::string_view def) const {
    return i >= 0 && uint32_t(i) < mSize ? (*this)[size_t(i)].value() : def;
}

double DnDbRecord::doubleAt(int i, double def) const {
    double v;
    return i >= 0 && uint32_t(i) < mSize && parseDouble((*this)[size_t(i)].value(), v) ? v : def;
}

int32_t DnDbRecord::intAt(int i, int32_t def) const {
    int64_t v;
    if (i < 0 || uint32_t(i) >= mSize || !parseInt((*this)[size_t(i)].value(), v))
        return def;
    // A value beyond 32 bits, such as 3000000000, gives the default instead of being cut down.
    if (v < INT32_MIN || v > INT32_MAX)
        return def;
    return int32_t(v);
}

DnGePoint3d DnDbRecord::pointAt(int i, const DnGePoint3d& def) const {
    if (i < 0 || uint32_t(i) >= mSize)
        return def;
    // Each tag fetched once: every box of a drawing reads its points here.
    const size_t at = size_t(i);
    const DnDbTag x = (*this)[at];
    // Starts from the default, so each coordinate that is missing or unreadable keeps the
    // default's value.
    DnGePoint3d p = def;
    double v;
    if (parseDouble(x.value(), v))
        p.x = v;
    if (at + 1 < mSize) {
        const DnDbTag y = (*this)[at + 1];
        // For a point at code 11, y must be the very next tag with code 21 and z the one after
        // with 31. Without the y tag, z is not looked for.
        if (y.code == x.code + 10) {
            if (parseDouble(y.value(), v))
                p.y = v;
            if (at + 2 < mSize) {
                const DnDbTag z = (*this)[at + 2];
                if (z.code == x.code + 20 && parseDouble(z.value(), v))
                    p.z = v;
            }
        }
    }
    return p;
}

// Stores the view without copying it, so v must point to text that lives as long as the record,
// which insert ensures through own. An index below 0 or past the end appends.
void DnDbRecord::put(int at, int code, std::string_view v) {
    makeRoom(1);
    DnDbTag t{code, uint32_t(v.size()), v.data()};
    mCodes |= codeBit(code);
    if (at < 0 || uint32_t(at) >= mSize) {
        mData[mSize++] = t;
        return;
    }
    std::memmove(mData + at + 1, mData + at, (mSize - uint32_t(at)) * sizeof(DnDbTag));
    mData[at] = t;
    ++mSize;
}

void DnDbRecord::insert(int at, int code, std::string_view v) {
    put(at, code, own(v));
}

void DnDbRecord::insertDouble(int at, int code, double v) {
    char buf[32];
    insert(at, code, std::string_view(buf, size_t(formatDouble(v, buf))));
}

void DnDbRecord::insertInt(int at, int code, int64_t v) {
    // The longest 64-bit integer has 20 characters with its sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    insert(at, code, std::string_view(buf, size_t(r.ptr - buf)));
}

int DnDbRecord::insertPoint(int at, int code, const DnGePoint3d& p) {
    // Resolved before the first insert: with -1 left as it is, the y tag would go to at + 1 = 0,
    // the front of the record.
    if (at < 0 || uint32_t(at) > mSize)
        at = int(mSize);
    insertDouble(at, code, p.x);
    insertDouble(at + 1, code + 10, p.y);
    insertDouble(at + 2, code + 20, p.z);
    return at + 3;
}

// Replaces the text and keeps the code; an index out of range is ignored.
void DnDbRecord::setStringAt(int i, std::string_view v) {
    if (i < 0 || uint32_t(i) >= mSize)
        return;
    std::string_view s = own(v);
    makeRoom(0);
    mData[i].data = s.data();
    mData[i].size = uint32_t(s.size());
}

void DnDbRecord::setDoubleAt(int i, double v) {
    char buf[32];
    setStringAt(i, std::string_view(buf, size_t(formatDouble(v, buf))));
}

void DnDbRecord::setIntAt(int i, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    setStringAt(i, std::string_view(buf, size_t(r.ptr - buf)));
}

void DnDbRecord::setCodeAt(int i, int code) {
    if (i < 0 || uint32_t(i) >= mSize)
        return;
    makeRoom(0);
    mData[i].code = code;
    // The bit of the old code stays set, which costs find a search but no wrong answer.
    mCodes |= codeBit(code);
}

// Changes only the first tag with the code; insertAt counts only when there is none.
void DnDbRecord::setString(int code, std::string_view v, int insertAt) {
    int i = find(code);
    if (i >= 0)
        setStringAt(i, v);
    else
        insert(insertAt, code, v);
}

void DnDbRecord::setDouble(int code, double v, int insertAt) {
    int i = find(code);
    if (i >= 0)
        setDoubleAt(i, v);
    else
        insertDouble(insertAt, code, v);
}

void DnDbRecord::setInt(int code, int64_t v, int insertAt) {
    int i = find(code);
    if (i >= 0)
        setIntAt(i, v);
    else
        insertInt(insertAt, code, v);
}

void DnDbRecord::setHandle(int code, DnDbHandle h, int insertAt) {
    // Room for the 16 hex digits of a 64-bit handle and the NUL.
    char buf[17];
    h.getIntoAsciiBuffer(buf, sizeof buf);
    setString(code, buf, insertAt);
}

void DnDbRecord::setPoint(int code, const DnGePoint3d& p, int insertAt) {
    int i = find(code);
    if (i < 0) {
        insertPoint(insertAt, code, p);
        return;
    }
    setDoubleAt(i, p.x);
    // Completes a partial point in place. For 10 followed by 30, the 20 is missing and inserted
    // between them, which moves the 30 to i + 2, where the second pass overwrites it.
    for (int k = 1; k <= 2; ++k) {
        double c = k == 1 ? p.y : p.z;
        if (uint32_t(i + k) < mSize && codeAt(size_t(i + k)) == code + 10 * k)
            setDoubleAt(i + k, c);
        else
            insertDouble(i + k, code + 10 * k, c);
    }
}

void DnDbRecord::erase(int at, int count) {
    if (at < 0 || count <= 0 || uint32_t(at) >= mSize)
        return;
    makeRoom(0);
    // Added as size_t, so a very large count cannot overflow and just means "to the end".
    size_t end = std::min(size_t(mSize), size_t(at) + size_t(count));
    std::memmove(mData + at, mData + end, (mSize - end) * sizeof(DnDbTag));
    mSize -= uint32_t(end - size_t(at));
}

int DnDbRecord::eraseAll(int code) {
    // Asked first so that a borrowed record without the code is not unpacked for nothing.
    if (find(code) < 0)
        return 0;
    makeRoom(0);
    uint32_t w = 0;
    // Closes the gaps in one pass, keeping the order of the remaining tags.
    for (uint32_t r = 0; r < mSize; ++r)
        if (mData[r].code != code)
            mData[w++] = mData[r];
    int removed = int(mSize - w);
    mSize = w;
    return removed;
}

// Removes surrounding blanks, a carriage return left at the end and one leading plus, which
// std::from_chars does not accept.
static std::string_view trimNumber(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    return s;
}

// Eight digits read at once, the first in the lowest byte (the order memcpy gives here).
static_assert(std::endian::native == std::endian::little);
static bool eightDigits(uint64_t w) {
    // Every byte 0x30 to 0x39: its high half 3, and so after adding 6.
    return ((w & 0xF0F0F0F0F0F0F0F0ull) |
            (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull;
}
// Joins digits to pairs, then pairs to the number. For "12345678" the pairs are 12, 34, 56 and 78;
// the first product gives 12000000 + 5600 and the second 340000 + 78 in the upper halves, together
// 12345678. The text must have passed eightDigits.
static uint64_t eightDigitsValue(uint64_t w) {
    w -= 0x3030303030303030ull;
    w = w * 10 + (w >> 8); // pairs of digits
    return (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

// Append the digits from p on to value (wrapping past 2^64: the caller counts them and
// refuses too many) and return where they end. A coordinate's fraction, its longest run,
// goes eight digits at a time.
static inline __attribute__((always_inline)) const char*
appendDigits(const char* p, const char* end, uint64_t& value) {
    for (; p < end && unsigned(*p - '0') < 10u; ++p)
        value = value * 10 + uint64_t(*p - '0');
    return p;
}
static inline __attribute__((always_inline)) const char*
appendFraction(const char* p, const char* end, uint64_t& value) {
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        // A block with any other character in it is left to the digit by digit loop, which finds
        // the exact end.
        if (!eightDigits(w))
            break;
        value = value * 100000000ull + eightDigitsValue(w);
        p += 8;
    }
    return appendDigits(p, end, value);
}

// A plain decimal, an optional minus, digits and an optional point and digits, whose
// digits make a whole number below 2^53 and whose fraction has at most 22 digits: both
// the number and the power of ten are exact doubles, so one division rounds as a full
// conversion does. Most values a drawing holds are such; reading them was a good part
// of reading a drawing's boxes.
static bool parsePlainDecimal(std::string_view s, double& out) {
    // Indexed by the number of fraction digits. 1e22 is the largest power of ten a double holds
    // exactly, so the table ends there.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Collects the digits on both sides of the point: "-12.5" gives 125 with one fraction digit,
    // and 125 / 10 is then negated.
    uint64_t whole = 0;
    const char* const intFrom = p;
    p = appendDigits(p, end, whole);
    // False means only that the text has another form. Texts such as ".5", "5." or "1e3" are left
    // to std::from_chars in parseDouble.
    if (p == intFrom)
        return false;
    size_t digits = size_t(p - intFrom), fraction = 0;
    if (p < end && *p == '.') {
        const char* const fracFrom = ++p;
        p = appendFraction(p, end, whole);
        fraction = size_t(p - fracFrom);
        if (fraction == 0)
            return false;
        digits += fraction;
    }
    // 19 digits cannot overflow the whole number.
    if (p != end || digits > 19 || whole > (uint64_t(1) << 53) || fraction > 22)
        return false;
    const double v = double(whole) / kPowers[fraction];
    out = negative ? -v : v;
    return true;
}

// The whole text must be one finite number, so "1.5x" and "inf" fail. On failure out is untouched,
// and callers count on that by setting it to their default beforehand.
bool DnDbRecord::parseDouble(std::string_view s, double& out) {
    // Writers put nearly every number without blanks or a plus: nothing to trim.
    if (s.empty() || unsigned(s.back() - '0') >= 10u ||
        (unsigned(s.front() - '0') >= 10u && s.front() != '-'))
        s = trimNumber(s);
    if (s.empty())
        return false;
    if (parsePlainDecimal(s, out))
        return true;
    double v;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool DnDbRecord::isUnusableNumber(std::string_view s) {
    // Most values are short plain decimals, below the bound whatever their digits; the
    // blanks trimming takes away are none of those letters.
    if (!mayBeUnusableNumber(s))
        return false;
    // Asked again after trimming, since blanks may be what made the text look too long for a plain
    // value.
    s = trimNumber(s);
    if (!mayBeUnusableNumber(s))
        return false;
    double v;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ptr != s.data() + s.size())
        return false; // no number at all: read as the default, as before
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range, or so close to 0 that it is 0.
        const std::string copy(s);
        // std::from_chars reports both ends of the range alike, but strtod tells them apart:
        // "1e999" becomes infinite and is unusable, "1e-999" becomes about 0 and is fine. It needs
        // text ending in a NUL, hence the copy.
        return std::fabs(std::strtod(copy.c_str(), nullptr)) > 1;
    }
    // Written as a negated comparison so that a NaN, which compares false with everything, counts
    // as unusable.
    return r.ec == std::errc() && !(std::fabs(v) <= kMostMagnitude);
}

int DnDbRecord::firstUnusableNumber() const {
    // Extended data (codes 1000 and above) belongs to the applications that wrote it and is
    // never measured nor compared, with one exception: the columns of a multiline text,
    // which its width and gutter are read from.
    bool inColumns = false;
    for (size_t i = 0; i < mSize; ++i) {
        const int code = codeAt(i);
        // The two marker texts switch the exception on and off, so a real number such as a 1040 is
        // examined between them and skipped elsewhere.
        if (code == 1000) {
            const std::string_view s = (*this)[i].value();
            if (s == "ACAD_MTEXT_COLUMN_INFO_BEGIN")
                inColumns = true;
            else if (s == "ACAD_MTEXT_COLUMN_INFO_END")
                inColumns = false;
        }
        if (code >= 1000 && !inColumns)
            continue;
        if (DnDbDetail::binaryValueOf(code) != DnDbDetail::BinaryValue::Double)
            continue;
        if (isUnusableNumber((*this)[i].value()))
            return int(i);
    }
    return -1;
}

// Leaves out untouched on failure, as parseDouble does. A text with a fraction part is tried as a
// real and accepted when it is whole: "1.0" gives 1, "1.5" fails.
bool DnDbRecord::parseInt(std::string_view s, int64_t& out) {
    s = trimNumber(s);
    if (s.empty())
        return false;
    int64_t v;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
        out = v;
        return true;
    }
    // Some writers put integers as reals ("1.0").
    double d;
    // The bounds lie just inside the 64-bit range and are tested before the cast, which would be
    // undefined for a larger value.
    if (!parseDouble(s, d) || !(d >= -9.2e18 && d <= 9.2e18) || d != double(int64_t(d)))
        return false;
    out = int64_t(d);
    return true;
}

// Writes the shortest text that reads back as the same double and returns its length without the
// NUL. The caller's buffer must hold 32 characters.
int DnDbRecord::formatDouble(double v, char* buf) {
    if (v == 0)
        v = 0; // no "-0"
    auto r = std::to_chars(buf, buf + 30, v);
    int n = int(r.ptr - buf);
    bool plain = true;
    for (int i = 0; i < n; ++i)
        if (buf[i] == '.' || buf[i] == 'e' || buf[i] == 'n' || buf[i] == 'i')
            plain = false;
    // A bare whole number gets ".0", so 5 is written as "5.0"; texts with a point or exponent, and
    // nan or inf, stay as they are.
    if (plain) {
        buf[n++] = '.';
        buf[n++] = '0';
    }
    buf[n] = 0;
    return n;
}

namespace {
struct Registry {
    std::unordered_map<std::string, DnDbObjectCreateFn> map;
};
// Built at the first call, so classes can be added even while static objects of other files are
// still being constructed.
Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

bool DnDbClassRegistry::add(const char* dxfName, DnDbObjectCreateFn fn) {
    if (!dxfName || !fn)
        return false;
    // Adding a name again replaces the earlier function. Names are compared exactly, case
    // included.
    registry().map[dxfName] = fn;
    return true;
}

DnDbObjectCreateFn DnDbClassRegistry::find(std::string_view dxfName) {
    const auto& m = registry().map;
    // Spares the string that the lookup below has to build when nothing was added.
    if (m.empty())
        return nullptr;
    auto it = m.find(std::string(dxfName));
    return it == m.end() ? nullptr : it->second;
}
