/*
 * Gives status codes their names, turns handles into hexadecimal text and back, and manages the
 * text a DnResBuf owns. Setting a text and copying a buffer both release the old value first, so a
 * buffer owns at most one text at a time.
 */
#include "platform/db/DnDbCore.h"
#include "platform/db/DnResBuf.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinMemory.h"

#include <cstdlib>
#include <cstring>

namespace Dn {

// The switch has no default, so a compiler can warn about a status left out; a number outside the
// enumeration reaches the last line.
const char* errorStatusText(ErrorStatus es) {
    switch (es) {
    case eOk:
        return "eOk";
    case eNotImplemented:
        return "eNotImplemented";
    case eInvalidInput:
        return "eInvalidInput";
    case eNullObjectId:
        return "eNullObjectId";
    case eNullHandle:
        return "eNullHandle";
    case eUnknownHandle:
        return "eUnknownHandle";
    case eKeyNotFound:
        return "eKeyNotFound";
    case eDuplicateKey:
        return "eDuplicateKey";
    case eWasErased:
        return "eWasErased";
    case eWasOpenForWrite:
        return "eWasOpenForWrite";
    case eWasNotOpenForWrite:
        return "eWasNotOpenForWrite";
    case eNotOpen:
        return "eNotOpen";
    case eNotThatKindOfClass:
        return "eNotThatKindOfClass";
    case eAlreadyInDb:
        return "eAlreadyInDb";
    case eNotInDatabase:
        return "eNotInDatabase";
    case eWrongDatabase:
        return "eWrongDatabase";
    case eInvalidExtents:
        return "eInvalidExtents";
    case eNestingTooDeep:
        return "eNestingTooDeep";
    case eFileNotFound:
        return "eFileNotFound";
    case eFileAccessErr:
        return "eFileAccessErr";
    case eDwgNotSupported:
        return "eDwgNotSupported";
    case eNotDxfFile:
        return "eNotDxfFile";
    case eBadDxfFile:
        return "eBadDxfFile";
    case eInputTooLarge:
        return "eInputTooLarge";
    case eUnsupportedCodePage:
        return "eUnsupportedCodePage";
    case eWriteFailed:
        return "eWriteFailed";
    case eNoDatabase:
        return "eNoDatabase";
    case eOutOfMemory:
        return "eOutOfMemory";
    }
    return "eUnknownError";
}

} // namespace Dn

bool DnDbHandle::setFromText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    // Sixteen digits fill 64 bits exactly, so the shifts below lose nothing. "1F" gives 1, then 1
    // * 16 + 15 = 31.
    if (s.empty() || s.size() > 16)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        const int d = dnwin::hexValue(c);
        if (d < 0)
            return false;
        v = (v << 4) | uint64_t(d);
    }
    mValue = v;
    return true;
}

// Bad text gives the null handle, and so does "0"; only ok tells them apart.
DnDbHandle DnDbHandle::fromText(std::string_view hex, bool* ok) {
    DnDbHandle h;
    bool good = h.setFromText(hex);
    if (ok)
        *ok = good;
    return h;
}

bool DnDbHandle::getIntoAsciiBuffer(char* buf, size_t size) const {
    char tmp[17];
    int n = 0;
    uint64_t v = mValue;
    // Digits come out lowest first: 0x1F fills tmp with F, 1 and is copied in reverse. The loop
    // body runs once even for 0, which gives "0".
    do {
        tmp[n++] = dnwin::hexDigit(unsigned(v));
        v >>= 4;
    } while (v);
    if (!buf || size < size_t(n) + 1)
        return false;
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    buf[n] = 0;
    return true;
}

std::string DnDbHandle::toText() const {
    char buf[17];
    getIntoAsciiBuffer(buf, sizeof buf);
    return buf;
}

// Afterwards the type is none, so a second release frees nothing.
void dnResBufRelease(DnResBuf& rb) {
    if (rb.restype == kDnRtText)
        std::free(rb.resval.rstring);
    rb.resval = {};
    rb.restype = kDnRtNone;
}

// A null utf8 is stored as an empty text. It must not point into dst's own text, which is released
// before utf8 is read. Without memory dst stays at type none.
void dnResBufSetText(DnResBuf& dst, const char* utf8) {
    dnResBufRelease(dst);
    size_t n = utf8 ? std::strlen(utf8) : 0;
    char* p = static_cast<char*>(dnwin::allocateBlock(n + 1));
    if (!p)
        return;
    if (n)
        std::memcpy(p, utf8, n);
    p[n] = 0;
    dst.restype = kDnRtText;
    dst.resval.rstring = p;
}

// A text is duplicated, so that each buffer frees its own. Copying a buffer onto itself must stop
// here, as the release would destroy the source.
void dnResBufCopy(DnResBuf& dst, const DnResBuf& src) {
    if (&dst == &src)
        return;
    dnResBufRelease(dst);
    if (src.restype == kDnRtText) {
        dnResBufSetText(dst, src.resval.rstring ? src.resval.rstring : "");
        return;
    }
    dst.restype = src.restype;
    dst.resval = src.resval;
}
