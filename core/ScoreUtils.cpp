/*
 * Compares and cuts strings and paths, converts numbers to and from text, and maps item types to
 * icon indexes. The functions keep no state; GetFileNameWithoutExt builds on GetFileNameOfPath,
 * and the rest stand alone. Bad input is answered with false, an empty string or index 0 rather
 * than an exception of their own.
 */
#include "core/ScoreUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>

void NoteUnexpected() {
    // Deliberately empty: a place to put a breakpoint.
}

bool IsSameString(const HrString& a, const HrString& b) {
    // The lengths must match before memcmp, which reads a.length() bytes from both buffers.
    if (!a.text() || !b.text() || a.length() != b.length())
        return false;
    return std::memcmp(a.text(), b.text(), static_cast<std::size_t>(a.length())) == 0;
}

bool IsStringGreater(const HrString& a, const HrString& b) {
    if (!a.text() || !b.text())
        return false;
    return a.compare(b) > 0;
}

int CompareMbString(const char* a, const char* b) {
    int c = std::strcmp(a ? a : "", b ? b : "");
    // strcmp promises just a sign, so the result is reduced to -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

HrString GetFileNameOfPath(const HrString& path) {
    if (path.isEmpty())
        return HrString("");
    int slash = path.reverseFind('/');
    if (slash < 0)
        return path;
    // A path that ends in '/' names a folder, so its file name is empty; "a/b.dwg" has its slash
    // at 1 and gives the text from 2 on.
    if (slash == path.length() - 1)
        return HrString("");
    return path.mid(slash + 1, -1);
}

HrString GetFileNameWithoutExt(const HrString& path) {
    HrString name = GetFileNameOfPath(path);
    int point = name.reverseFind('.');
    // Without a point the index is -1, and with a leading one it is 0; both keep the whole name,
    // so ".dwg" does not become empty.
    if (point <= 0)
        return name;
    return name.mid(0, point - 1);
}

HrString GetFolderOfPath(const HrString& path) {
    int slash = path.reverseFind('/');
    if (slash < 0)
        return path;
    return path.mid(0, slash);
}

bool ParseDouble(const HrString& text, double& value) {
    DecimalParts parts;
    if (!ScanDecimal(text.text(), text.length(), parts))
        return false;
    // Both sides of the point are required, so "5" is refused. value is written after this test,
    // which keeps the caller's number on failure.
    if (!parts.hasInt || !parts.hasFraction || !parts.intReads || !parts.fractionReads)
        return false;
    value = parts.value;
    return true;
}

bool FormatFloat(float value, HrString& out, int decimals) {
    if (decimals < 1 || decimals > 6)
        decimals = 7;
    char scratch[512];
    // The largest float has 39 digits before the point, so with 7 decimals the text fits easily.
    // to_chars ignores the locale and writes '.' as the point.
    auto r = std::to_chars(scratch, scratch + sizeof scratch, static_cast<double>(value),
                           std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return false;
    out.assign(scratch, static_cast<std::size_t>(r.ptr - scratch));
    return true;
}

bool IsNearlyEqual(double a, double b) {
    return std::fabs(a - b) <= 0.00001;
}

bool IsDrawingFileName(const HrString& name) {
    // Five bytes means at least one character before the extension: "a.dwg" passes, ".dwg" does
    // not.
    if (name.length() < 5)
        return false;
    HrString ext = name.mid(name.length() - 4, -1);
    return ext == ".dwg" || ext == ".dxf" || ext == ".DWG" || ext == ".DXF";
}

int RuleTypeToIndex(int itemType) {
    // The types are not contiguous: 10 to 13 give 1 to 4, 16 gives 5, and 100 to 104 give 6 to 10.
    switch (itemType) {
    case 10:
        return 1;
    case 11:
        return 2;
    case 12:
        return 3;
    case 13:
        return 4;
    case 16:
        return 5;
    case 100:
        return 6;
    case 101:
        return 7;
    case 102:
        return 8;
    case 103:
        return 9;
    case 104:
        return 10;
    default:
        return 0;
    }
}
