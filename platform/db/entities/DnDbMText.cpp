/*
 * Reads, edits and measures multiline text held as a flat list of tags. Codes are reused by the
 * embedded column data and the extended data that follow the entity's own tags, so most getters
 * look only in the main part, while the column getters search the later parts. Long contents are
 * split over several tags and joined again on reading, together with linked column texts. The
 * measuring methods share one layout pass, which wraps the joined contents and yields the line
 * count and the widest line.
 */
#include "platform/db/entities/DnDbMText.h"

#include "platform/db/DnDbInternal.h"
#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbTextMetrics.h"

#include <algorithm>
#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbMText, DnDbEntity, "MTEXT")
DNDB_REGISTER_CLASS(DnDbMText, "MTEXT")

namespace {
// Longest piece of contents one tag holds; longer contents continue in 3 tags.
constexpr size_t kChunk = 250;
} // namespace

DnDbMText::DnDbMText() {
    record().setDxfName("MTEXT");
    record().append(100, "AcDbMText");
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendDouble(40, 1.0);
    record().appendInt(71, DnDb::kTopLeft);
    record().append(1, "");
}

// The main part ends at the first embedded object marker (101) or extended data tag (1000 and up),
// whichever comes first.
int DnDbMText::mainPartEnd() const {
    const DnDbRecord& r = record();
    for (int i = 0; i < static_cast<int>(r.size()); ++i)
        if (r[i].code == 101 || r[i].code >= 1000)
            return i;
    return static_cast<int>(r.size());
}
// Gives the first match in the main part, or -1. Without this limit, a text lacking its own group
// 71 would take the column type of the embedded data for its attachment.
int DnDbMText::mainTag(int code) const {
    int end = mainPartEnd();
    for (int i = 0; i < end; ++i)
        if (record()[i].code == code)
            return i;
    return -1;
}

DnGePoint3d DnDbMText::location() const {
    int i = mainTag(10);
    return i < 0 ? DnGePoint3d() : record().pointAt(i);
}
void DnDbMText::setLocation(const DnGePoint3d& p) {
    record().setPoint(10, p);
}
double DnDbMText::textHeight() const {
    int i = mainTag(40);
    return i < 0 ? 0.0 : record().doubleAt(i);
}
void DnDbMText::setTextHeight(double h) {
    record().setDouble(40, h);
}
double DnDbMText::width() const {
    int i = mainTag(41);
    return i < 0 ? 0.0 : record().doubleAt(i);
}
double DnDbMText::lineSpacingFactor() const {
    int i = mainTag(44);
    double f = i < 0 ? 1.0 : record().doubleAt(i, 1.0);
    // A zero, negative, infinite or NaN factor falls back to 1, so line steps stay positive and
    // finite.
    return f > 0 && std::isfinite(f) ? f : 1.0;
}
DnDb::AttachmentPoint DnDbMText::attachment() const {
    int i = mainTag(71);
    int v = i < 0 ? 1 : record().intAt(i, 1);
    return v >= 1 && v <= 9 ? DnDb::AttachmentPoint(v) : DnDb::kTopLeft;
}
void DnDbMText::setAttachment(DnDb::AttachmentPoint a) {
    // Searching and inserting within the main part keeps the embedded group 71 from being
    // overwritten and puts a new tag ahead of the embedded and extended data.
    int i = mainTag(71);
    if (i >= 0)
        record().setIntAt(i, a);
    else
        record().insertInt(mainPartEnd(), 71, a);
}
DnDb::FlowDirection DnDbMText::flowDirection() const {
    int i = mainTag(72);
    int v = i < 0 ? 1 : record().intAt(i, 1);
    return v >= 1 && v <= 5 ? DnDb::FlowDirection(v) : DnDb::kLtoR;
}
DnGeVector3d DnDbMText::normal() const {
    return normalOf(record());
}

DnGeVector3d DnDbMText::direction() const {
    int i = mainTag(11);
    // A direction vector wins over the angle, but one of zero length can't be normalised and falls
    // through to group 50.
    if (i >= 0) {
        DnGeVector3d d = record().pointAt(i).asVector();
        if (!d.isZeroLength())
            return d.normal();
    }
    DnGeVector3d xa, ya;
    DnDbGeom::ocsAxes(normal(), xa, ya);
    int r = mainTag(50);
    // Group 50 of multiline text holds degrees, as the files are written.
    double a = r < 0 ? 0.0 : record().doubleAt(r) * kDegToRad;
    return (xa * std::cos(a) + ya * std::sin(a)).normal();
}
double DnDbMText::rotation() const {
    if (mainTag(11) < 0) {
        int r = mainTag(50);
        return r < 0 ? 0.0 : record().doubleAt(r) * kDegToRad;
    }
    // The angle is measured from the x axis of the object coordinate system towards its y axis: a
    // direction equal to ya has dot products 1 and 0, which gives a quarter turn.
    DnGeVector3d xa, ya, d = direction();
    DnDbGeom::ocsAxes(normal(), xa, ya);
    return DnDbGeom::normAngle(std::atan2(d.dotProduct(ya), d.dotProduct(xa)));
}
std::string DnDbMText::textStyleName() const {
    int i = mainTag(7);
    return i < 0 ? std::string("Standard") : std::string(record().stringAt(i));
}
DnDbObjectId DnDbMText::textStyle() const {
    return recordIdByName(this, Table::TextStyle, textStyleName());
}

std::vector<uint64_t> DnDbMText::linkedColumnHandles() const {
    std::vector<uint64_t> out;
    const DnDbRecord& r = record();
    // Handles count only inside the ACAD section and between the BEGIN and END markers. A new 1001
    // tag closes an open list, so a missing END can't draw in handles of another application.
    bool acad = false, inList = false;
    for (size_t i = size_t(mainPartEnd()); i < r.size(); ++i) {
        int code = r[i].code;
        std::string_view v = r[i].value();
        if (code == 1001) {
            acad = v == "ACAD";
            inList = false;
        } else if (acad && code == 1000) {
            if (v == "ACAD_MTEXT_COLUMNS_BEGIN")
                inList = true;
            else if (v == "ACAD_MTEXT_COLUMNS_END")
                inList = false;
        } else if (inList && code == 1005) {
            DnDbHandle h;
            if (h.setFromText(v) && !h.isNull())
                out.push_back(h.value());
        }
    }
    return out;
}

std::string DnDbMText::contents() const {
    std::string s = ownContents();
    // Handles can be resolved only through a database, so a text outside one gives just its own
    // contents.
    if (!stub() || !stub()->db)
        return s;
    for (uint64_t h : linkedColumnHandles()) {
        DnDbObjectId id;
        // Skips handles that don't resolve, this text itself, erased objects and those not flagged
        // as linked columns.
        if (stub()->db->getObjectId(id, false, DnDbHandle(h)) != Dn::eOk || id.stub() == stub() ||
            !id.stub()->linkedColumn || id.isErased())
            continue;
        // Takes the column's own contents and not contents(), so texts that list each other can't
        // recurse without end.
        if (auto* column = DnDbMText::cast(id.stub()->obj))
            s += column->ownContents();
    }
    return s;
}

// Group 3 pieces are joined in tag order and the group 1 piece goes last wherever it stands: 3
// "ab", 3 "cd", 1 "ef" gives "abcdef". With several group 1 tags the last one counts.
std::string DnDbMText::ownContents() const {
    std::string s, last;
    int end = mainPartEnd();
    for (int i = 0; i < end; ++i) {
        if (record()[i].code == 3)
            s += record().stringAt(i);
        else if (record()[i].code == 1)
            last = std::string(record().stringAt(i));
    }
    return s + last;
}

void DnDbMText::setContents(std::string_view s) {
    int end = mainPartEnd();
    int at = -1;
    // Going backwards keeps the indices still to be visited valid while tags are erased. In the
    // end at is the place of the first old piece, where the new ones go.
    for (int i = end - 1; i >= 0; --i) {
        if (record()[i].code == 3 || record()[i].code == 1) {
            record().erase(i);
            at = i;
        }
    }
    if (at < 0)
        at = mainPartEnd();
    // Pieces of at most kChunk bytes, never cut inside a UTF-8 character.
    while (s.size() > kChunk) {
        // s[n] is the first byte of the next piece. While it is a UTF-8 continuation byte the cut
        // moves back, so a two-byte character at bytes 249 and 250 gives a piece of 249 bytes.
        size_t n = kChunk;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        // Only continuation bytes were found, which is not valid UTF-8. A cut at full length keeps
        // the loop moving forward.
        if (n == 0)
            n = kChunk;
        record().insert(at++, 3, s.substr(0, n));
        s.remove_prefix(n);
    }
    // The rest, at most 250 bytes and perhaps empty, ends the contents: 600 ASCII bytes become
    // pieces of 250, 250 and 100.
    record().insert(at, 1, s);
}

std::string DnDbMText::text() const {
    return DnDbTextMetrics::plainText(contents());
}

void DnDbMText::layout(int& lines, double& widest) const {
    double h = textHeight();
    auto ls = DnDbTextMetrics::wrappedLines(contents(), h, 1.0, width());
    // Text without any lines still counts as one, so the height never drops below that of a single
    // line.
    lines = std::max<int>(1, static_cast<int>(ls.size()));
    widest = 0.0;
    for (const std::string& l : ls)
        widest = std::max(widest, DnDbTextMetrics::lineAdvance(l) * h);
}

double DnDbMText::ascent() const {
    return DnDbTextMetrics::kAscent * textHeight();
}
double DnDbMText::descent() const {
    int n = 1;
    double w = 0;
    layout(n, w);
    double h = textHeight();
    // Only the steps between baselines scale with the spacing factor: three lines have two steps,
    // and the part below the last baseline is added unscaled.
    return (n - 1) * DnDbTextMetrics::kLineSpacing * h * lineSpacingFactor() +
           DnDbTextMetrics::kDescent * h;
}
double DnDbMText::actualWidth() const {
    int n = 1;
    double w = 0;
    layout(n, w);
    return w;
}
double DnDbMText::actualHeight() const {
    return ascent() + descent();
}

bool DnDbMText::backgroundFillOn() const {
    int i = mainTag(90);
    // Either of the two low bits turns the fill on; a value of 4 alone leaves it off.
    return i >= 0 && (record().intAt(i) & 3) != 0;
}
Dn::ErrorStatus DnDbMText::getBackgroundFillColor(DnCmColor& c) const {
    int t = mainTag(421), k = mainTag(63);
    // A true colour takes precedence over an index. It is packed as red, green, blue from the high
    // byte down: 0xFF8000 gives 255, 128, 0.
    if (t >= 0) {
        uint32_t rgb = static_cast<uint32_t>(record().intAt(t));
        c.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        return Dn::eOk;
    }
    if (k >= 0) {
        // Clamping before the cast keeps a negative or huge index from wrapping in 16 bits.
        c.setColorIndex(static_cast<uint16_t>(std::clamp(record().intAt(k), 0, 256)));
        return Dn::eOk;
    }
    return Dn::eKeyNotFound;
}
Dn::ErrorStatus DnDbMText::getBackgroundTransparency(DnCmTransparency& t) const {
    int i = mainTag(441);
    if (i < 0)
        return Dn::eKeyNotFound;
    t.serializeIn(static_cast<uint32_t>(record().intAt(i)));
    return Dn::eOk;
}
Dn::ErrorStatus DnDbMText::getBackgroundScaleFactor(double& s) const {
    int i = mainTag(45);
    if (i < 0)
        return Dn::eKeyNotFound;
    s = record().doubleAt(i, 1.5);
    return Dn::eOk;
}

// Looks in the embedded data first and falls back to the extended data. The two number the same
// property differently, hence two codes; v is set only when the result is true.
bool DnDbMText::columnValue(int embeddedCode, int xdataCode, double& v) const {
    const DnDbRecord& r = record();
    int n = static_cast<int>(r.size());
    int m = -1;
    for (int i = 0; i < n; ++i)
        if (r[i].code == 101) {
            m = i;
            break;
        }
    if (m >= 0) {
        // Embedded column data: 70, 10, 11, 40..43, then 71 type, 72 count, 44 width,
        // 45 gutter, 73 auto height, 74 flow reversed.
        for (int i = m + 1; i < n && r[i].code < 1000 && r[i].code != 101; ++i)
            if (r[i].code == embeddedCode) {
                v = r.doubleAt(i);
                return true;
            }
    }
    bool inColumns = false;
    // Extended data stores pairs, a 1070 tag with the property code and then its value: 1070 76
    // followed by 1070 3 means three columns. The loop stops one tag early so that r[i + 1]
    // exists.
    for (int i = 0; i + 1 < n; ++i) {
        if (r[i].code == 1000) {
            std::string_view s = r[i].value();
            if (s == "ACAD_MTEXT_COLUMN_INFO_BEGIN")
                inColumns = true;
            else if (s == "ACAD_MTEXT_COLUMN_INFO_END")
                inColumns = false;
        } else if (inColumns && r[i].code == 1070 && r.intAt(i, -1) == xdataCode &&
                   (r[i + 1].code == 1070 || r[i + 1].code == 1040)) {
            v = r.doubleAt(i + 1);
            return true;
        }
    }
    return false;
}

Dn::ErrorStatus DnDbMText::getColumnCount(int& n) const {
    double v = 0;
    // Counts from a file are bounded before they become integers.
    n = columnValue(72, 76, v) && v >= 0 && v <= 1000 ? static_cast<int>(v) : 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbMText::getColumnAutoHeight(bool& b) const {
    double v = 0;
    b = columnValue(73, 79, v) && v != 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbMText::getColumnFlowReversed(bool& b) const {
    double v = 0;
    b = columnValue(74, 78, v) && v != 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbMText::getColumnGutterWidth(double& w) const {
    double v = 0;
    w = columnValue(45, 49, v) ? v : 0.0;
    return Dn::eOk;
}

Dn::ErrorStatus DnDbMText::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    int lines = 1;
    double w = 0;
    layout(lines, w);
    int cols = 0;
    getColumnCount(cols);
    double colWidth = 0, gutter = 0;
    if (cols > 1 && columnValue(44, 48, colWidth) && colWidth > 0) {
        getColumnGutterWidth(gutter);
        // Several columns replace the measured width by the full span: three columns of 20 with a
        // gutter of 2 give 3 * 20 + 2 * 2 = 64.
        w = cols * colWidth + (cols - 1) * gutter;
    }
    double h = textHeight();
    double H = DnDbTextMetrics::kAscent * h +
               (lines - 1) * DnDbTextMetrics::kLineSpacing * h * lineSpacingFactor() +
               DnDbTextMetrics::kDescent * h;
    // Attachment 1 to 9 runs row by row, so the remainder by 3 gives the horizontal place and the
    // integer quotient the vertical one. Middle centre (5) gives a = 4, x0 = -w/2 and y1 = H/2;
    // bottom right (9) gives x0 = -w and y1 = H.
    int a = attachment() - 1;
    double x0 = -w * (a % 3) / 2.0;
    double y1 = H * (a / 3) / 2.0;
    DnGeVector3d xd = direction();
    DnGeVector3d yd = normal().crossProduct(xd).normal();
    DnGePoint3d base = location();
    // Bit 0 of k picks left or right, and the first two rounds take the top edge. All four corners
    // are needed because the box may be rotated.
    for (int k = 0; k < 4; ++k) {
        double x = x0 + (k % 2 ? w : 0);
        double y = y1 - (k < 2 ? 0 : H);
        DnDbGeom::addPoint(ext, xf, base + xd * x + yd * y);
    }
    return Dn::eOk;
}
