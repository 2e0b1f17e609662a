// Header variables by name, as result buffers.
#include "platform/db/DnDbInternal.h"

#include <cstring>

using namespace DnDbDetail;

// Drops one leading '$' and raises ASCII letters, so "$ltscale", "ltscale" and "LTSCALE" all
// become "LTSCALE", the form findVar compares with.
static std::string normName(std::string_view name) {
    if (!name.empty() && name[0] == '$')
        name.remove_prefix(1);
    std::string s(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

// Gives the result buffer type that stands for a group code. Codes outside the ranges below count
// as text, and 280 to 299 count as short along with the 70s.
static int16_t typeOfCode(int code) {
    if (code == 10)
        return kDnRtPoint;
    if (code >= 40 && code <= 48)
        return kDnRtReal;
    if (code >= 50 && code <= 58)
        return kDnRtAngle;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
        (code >= 270 && code <= 299) || (code >= 370 && code <= 389))
        return kDnRtShort;
    if (code >= 90 && code <= 99)
        return kDnRtLong;
    return kDnRtText;
}

// Index of the "9 $NAME" tag of the variable; -1 when absent.
static int findVar(const DnDbRecord& h, const std::string& upper) {
    for (int i = 0; i < int(h.size()); ++i) {
        if (h[size_t(i)].code != 9)
            continue;
        std::string_view v = h[size_t(i)].value();
        // The length test comes first because normName builds a string for each name it is given.
        // For "LTSCALE" only tags of 8 characters get that far, and the first match wins when a
        // name is repeated.
        if (v.empty() || v[0] != '$' || v.size() != upper.size() + 1)
            continue;
        if (normName(v) == upper)
            return i;
    }
    return -1;
}

// Converts the text of a value to the type its code calls for. The old content of out is released
// only once the number has been read, so a false return leaves out as it was; y and z matter for
// points alone.
static bool fill(DnResBuf& out, int code, std::string_view v, std::string_view y,
                 std::string_view z) {
    int16_t t = typeOfCode(code);
    double d = 0;
    int64_t n = 0;
    switch (t) {
    case kDnRtPoint: {
        // parseDouble leaves its target alone when it fails, so a missing or unreadable coordinate
        // stays 0 and a point never fails.
        double p[3] = {0, 0, 0};
        DnDbRecord::parseDouble(v, p[0]);
        DnDbRecord::parseDouble(y, p[1]);
        DnDbRecord::parseDouble(z, p[2]);
        dnResBufRelease(out);
        out.restype = t;
        for (int k = 0; k < 3; ++k)
            out.resval.rpoint[k] = p[k];
        return true;
    }
    case kDnRtReal:
    case kDnRtAngle:
        if (!DnDbRecord::parseDouble(v, d))
            return false;
        dnResBufRelease(out);
        out.restype = t;
        out.resval.rreal = d;
        return true;
    case kDnRtShort:
        if (!DnDbRecord::parseInt(v, n))
            return false;
        dnResBufRelease(out);
        out.restype = t;
        out.resval.rint = int16_t(n);
        return true;
    case kDnRtLong:
        if (!DnDbRecord::parseInt(v, n))
            return false;
        dnResBufRelease(out);
        out.restype = t;
        out.resval.rlong = int32_t(n);
        return true;
    default:
        dnResBufSetText(out, std::string(v).c_str());
        return true;
    }
}

// Looks in three places in turn: the drawing's own header tags, the handle seed for HANDSEED, then
// the table of defaults. A value that is there but cannot be read falls through to the later
// places.
Dn::ErrorStatus DnDbDatabase::getHeaderVar(std::string_view name, DnResBuf& out) const {
    std::string upper = normName(name);
    if (upper.empty())
        return Dn::eInvalidInput;
    const DnDbRecord& h = mImpl->header;
    int i = findVar(h, upper);
    // A name tag followed directly by another 9, or by nothing, has no value and is treated like a
    // missing one.
    if (i >= 0 && size_t(i) + 1 < h.size() && h[size_t(i) + 1].code != 9) {
        int code = h[size_t(i) + 1].code;
        std::string_view y, z;
        // The y and z tags count only when they directly follow as 20 and 30; otherwise their
        // views stay empty and read as 0.
        if (code == 10) {
            if (size_t(i) + 2 < h.size() && h[size_t(i) + 2].code == 20)
                y = h[size_t(i) + 2].value();
            if (size_t(i) + 3 < h.size() && h[size_t(i) + 3].code == 30)
                z = h[size_t(i) + 3].value();
        }
        if (fill(out, code, h[size_t(i) + 1].value(), y, z))
            return Dn::eOk;
    }
    if (upper == "HANDSEED") {
        dnResBufSetText(out, handseed().toText().c_str());
        return Dn::eOk;
    }
    const HeaderDefault* d = findHeaderDefault(upper);
    // Without a default, the error tells a name that stands in the header without a readable value
    // from a name that is not there.
    if (!d)
        return i >= 0 ? Dn::eBadDxfFile : Dn::eKeyNotFound;
    if (d->code == 10) {
        std::string_view v = d->value;
        // For "1,2,3" the commas are at 1 and 3, which gives the pieces "1", "2" and "3".
        size_t c1 = v.find(','), c2 = v.find(',', c1 + 1);
        return fill(out, 10, v.substr(0, c1), v.substr(c1 + 1, c2 - c1 - 1), v.substr(c2 + 1))
                   ? Dn::eOk
                   : Dn::eBadDxfFile;
    }
    return fill(out, d->code, d->value, {}, {}) ? Dn::eOk : Dn::eBadDxfFile;
}

Dn::ErrorStatus DnDbDatabase::setHeaderVar(std::string_view name, const DnResBuf& v) {
    std::string upper = normName(name);
    if (upper.empty() || v.restype == kDnRtNone || v.restype == kDnRtEntName)
        return Dn::eInvalidInput;
    DnDbRecord& h = mImpl->header;
    ++mImpl->changes;
    int i = findVar(h, upper);
    int code;
    if (i >= 0 && size_t(i) + 1 < h.size() && h[size_t(i) + 1].code != 9) {
        // The code found in the drawing is kept. All value tags up to the next 9 go, since a point
        // has three: with the name at 4 and the next name at 8, erase(5, 3) removes them.
        code = h[size_t(i) + 1].code;
        int end = i + 1;
        while (size_t(end) < h.size() && h[size_t(end)].code != 9)
            ++end;
        h.erase(i + 1, end - i - 1);
    } else {
        // With no value to take the code from, the type of the buffer proposes one, such as 70 for
        // a short.
        const HeaderDefault* d = findHeaderDefault(upper);
        switch (v.restype) {
        case kDnRtPoint:
            code = 10;
            break;
        case kDnRtReal:
            code = 40;
            break;
        case kDnRtAngle:
            code = 50;
            break;
        case kDnRtShort:
            code = 70;
            break;
        case kDnRtLong:
            code = 90;
            break;
        default:
            code = 1;
            break;
        }
        if (d)
            code = d->code; // a known variable keeps its own type
        // A name that stood without a value is used again; otherwise the name is appended, and i,
        // the size before the insert, is its index.
        if (i < 0) {
            i = int(h.size());
            h.insert(-1, 9, "$" + upper);
        }
    }
    // A long may go into a short code and an angle into a real code, because each pair is written
    // by the same insert call. The reverse is refused, such as a short for code 90.
    if (typeOfCode(code) != v.restype &&
        !(typeOfCode(code) == kDnRtShort && v.restype == kDnRtLong) &&
        !(typeOfCode(code) == kDnRtReal && v.restype == kDnRtAngle))
        return Dn::eInvalidInput;
    // The value must directly follow its name, where getHeaderVar looks for it.
    int at = i + 1;
    switch (v.restype) {
    case kDnRtPoint:
        h.insertPoint(at, 10, {v.resval.rpoint[0], v.resval.rpoint[1], v.resval.rpoint[2]});
        break;
    case kDnRtReal:
    case kDnRtAngle:
        h.insertDouble(at, code, v.resval.rreal);
        break;
    case kDnRtShort:
        h.insertInt(at, code, v.resval.rint);
        break;
    case kDnRtLong:
        h.insertInt(at, code, v.resval.rlong);
        break;
    default:
        // A null string is written as an empty value, so the name still has a value tag behind it.
        h.insert(at, code, v.resval.rstring ? v.resval.rstring : "");
        break;
    }
    return Dn::eOk;
}
