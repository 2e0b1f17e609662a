/*
 * Builds, reads and edits the tag records of TEXT, ATTRIB and ATTDEF entities, and measures their
 * boxes. Since the same group code can occur in several parts of one record, many lookups are
 * bounded: textTag stops at textPartEnd, which the attribute classes override to end at their own
 * subclass marker, and attributeTag covers the stretch from that marker to the embedded 101
 * marker. Points pass through the normal's matrix on the way in and out, and angles switch between
 * stored degrees and radians. The default attribute constructors rework the record that the
 * DnDbText constructor leaves.
 */
#include "platform/db/entities/DnDbText.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbMText.h"
#include "platform/db/entities/DnDbTextMetrics.h"

#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbText, DnDbEntity, "TEXT")
DNRX_DEFINE_MEMBERS(DnDbAttribute, DnDbText, "ATTRIB")
DNRX_DEFINE_MEMBERS(DnDbAttributeDefinition, DnDbText, "ATTDEF")
DNDB_REGISTER_CLASS(DnDbText, "TEXT")
DNDB_REGISTER_CLASS(DnDbAttribute, "ATTRIB")
DNDB_REGISTER_CLASS(DnDbAttributeDefinition, "ATTDEF")

namespace {

// Writes no 50 tag for a zero rotation, which textDouble reads back as 0. A rotation of pi/2 is
// stored as 90.
void newTextRecord(DnDbRecord& r, const char* name, const DnGePoint3d& p, std::string_view text,
                   double height, double rotation) {
    r.setDxfName(name);
    r.append(100, "AcDbText");
    r.appendPoint(10, p);
    r.appendDouble(40, height);
    r.append(1, text);
    if (rotation != 0.0)
        r.appendDouble(50, rotation / kDegToRad);
}

// Index of the 101 tag that opens the embedded multiline text, or -1. The tags after it reuse
// codes such as 1 and 3, so the attribute lookups must stop here.
int embeddedMarker(const DnDbRecord& r) {
    for (int i = 0; i < static_cast<int>(r.size()); ++i)
        if (r[i].code == 101)
            return i;
    return -1;
}

// A record without the marker is searched from its start, matching textPartEnd, which then takes
// in the whole record.
int sectionStart(const DnDbRecord& r, std::string_view marker) {
    int i = r.findSubclass(marker);
    return i < 0 ? 0 : i;
}

} // namespace

DnDbText::DnDbText() : DnDbText(DnGePoint3d::kOrigin, "", DnDbObjectId(), 1.0, 0.0) {}

// A height of zero or less, including the declared default of 0, becomes 1. The point is written
// as the origin first, then setPosition replaces it with the converted one. A null style, or one
// without a name, writes no 7 tag, so textStyleName answers "Standard".
DnDbText::DnDbText(const DnGePoint3d& position, std::string_view text, DnDbObjectId style,
                   double height, double rotation) {
    newTextRecord(record(), "TEXT", DnGePoint3d::kOrigin, text, height > 0 ? height : 1.0,
                  rotation);
    setPosition(position);
    std::string styleName = style.isNull() ? std::string() : recordName(style);
    if (!styleName.empty())
        record().append(7, styleName);
    // The default attribute constructors look for this second marker as the next 100 tag after the
    // first and erase it, so no other 100 tag may come between the two.
    record().append(100, "AcDbText");
}

// Suits single tags such as 1 or 40: one past a point's first tag is still its y. When the code is
// missing, the fallback index is ahead of any attribute marker, so textTag will find what is
// inserted there.
int DnDbText::afterTextTag(int code) const {
    int i = textTag(code);
    return i >= 0 ? i + 1 : textPartEnd();
}

int DnDbText::textTag(int code) const {
    int end = textPartEnd();
    for (int i = 0; i < end; ++i)
        if (record()[i].code == code)
            return i;
    return -1;
}

double DnDbText::textDouble(int code, double def) const {
    int i = textTag(code);
    return i < 0 ? def : record().doubleAt(i, def);
}

DnGePoint3d DnDbText::position() const {
    int i = textTag(10);
    DnGePoint3d p = i < 0 ? DnGePoint3d() : record().pointAt(i);
    return DnDbGeom::ocsToWcs(normal()) * p;
}
// The transpose undoes ocsToWcs because that matrix is a pure rotation. The stored point depends
// on the normal at the time of the call.
void DnDbText::setPosition(const DnGePoint3d& p) {
    record().setPoint(10, DnDbGeom::ocsToWcs(normal()).transpose() * p);
}
DnGePoint3d DnDbText::alignmentPoint() const {
    int i = textTag(11);
    if (i < 0 || (horizontalMode() == DnDb::kTextLeft && verticalMode() == DnDb::kTextBase))
        return position();
    return DnDbGeom::ocsToWcs(normal()) * record().pointAt(i);
}
// The three coordinates sit in consecutive tags, so an existing point is overwritten at i, i + 1
// and i + 2. While the text is left and baseline aligned, alignmentPoint keeps answering the
// position, so a new point shows only once another mode is set.
void DnDbText::setAlignmentPoint(const DnGePoint3d& p) {
    DnGePoint3d o = DnDbGeom::ocsToWcs(normal()).transpose() * p;
    int i = textTag(11);
    if (i >= 0) {
        record().setDoubleAt(i, o.x);
        record().setDoubleAt(i + 1, o.y);
        record().setDoubleAt(i + 2, o.z);
    } else {
        record().insertPoint(afterTextTag(1), 11, o);
    }
}
double DnDbText::height() const {
    return textDouble(40, 0.0);
}
void DnDbText::setHeight(double h) {
    record().setDouble(40, h);
}
double DnDbText::widthFactor() const {
    return textDouble(41, 1.0);
}
double DnDbText::rotation() const {
    return textDouble(50, 0.0) * kDegToRad;
}
void DnDbText::setRotation(double a) {
    int i = textTag(50);
    if (i >= 0)
        record().setDoubleAt(i, a / kDegToRad);
    else
        record().insertDouble(afterTextTag(1), 50, a / kDegToRad);
}
double DnDbText::oblique() const {
    return textDouble(51, 0.0) * kDegToRad;
}
// Values outside 0 to 5 read as left, so callers never get an enum value without a name.
DnDb::TextHorzMode DnDbText::horizontalMode() const {
    int i = textTag(72);
    int v = i < 0 ? 0 : record().intAt(i);
    return v >= 0 && v <= 5 ? DnDb::TextHorzMode(v) : DnDb::kTextLeft;
}
// Looks in the whole record, not through textTag, since a 74 stored after the attribute marker
// lies beyond textPartEnd.
DnDb::TextVertMode DnDbText::verticalMode() const {
    int v = record().getInt(verticalCode(), 0);
    return v >= 0 && v <= 3 ? DnDb::TextVertMode(v) : DnDb::kTextBase;
}
void DnDbText::setHorizontalMode(DnDb::TextHorzMode m) {
    int i = textTag(72);
    if (i >= 0)
        record().setIntAt(i, m);
    else
        record().insertInt(afterTextTag(1), 72, m);
}
void DnDbText::setVerticalMode(DnDb::TextVertMode m) {
    record().setInt(verticalCode(), m);
}
bool DnDbText::isMirroredInX() const {
    int i = textTag(71);
    return i >= 0 && (record().intAt(i) & 2);
}
bool DnDbText::isMirroredInY() const {
    int i = textTag(71);
    return i >= 0 && (record().intAt(i) & 4);
}
double DnDbText::thickness() const {
    return textDouble(39, 0.0);
}
DnGeVector3d DnDbText::normal() const {
    return normalOf(record());
}
std::string DnDbText::textStyleName() const {
    int i = textTag(7);
    return i < 0 ? std::string("Standard") : std::string(record().stringAt(i));
}
DnDbObjectId DnDbText::textStyle() const {
    return recordIdByName(this, Table::TextStyle, textStyleName());
}
// An id that yields no name leaves the current style in place.
void DnDbText::setTextStyle(DnDbObjectId styleId) {
    std::string n = recordName(styleId);
    if (n.empty())
        return;
    int i = textTag(7);
    if (i >= 0)
        record().setStringAt(i, n);
    else
        record().insert(afterTextTag(1), 7, n);
}
std::string DnDbText::textString() const {
    int i = textTag(1);
    return i < 0 ? std::string() : std::string(record().stringAt(i));
}
// A missing 1 tag goes right after the height, the order newTextRecord writes.
void DnDbText::setTextString(std::string_view s) {
    int i = textTag(1);
    if (i >= 0)
        record().setStringAt(i, s);
    else
        record().insert(afterTextTag(40), 1, s);
}

// Works in object coordinates: builds a box around an anchor, shifts it for the alignment, slants
// and mirrors it, then rotates each corner into place. Returns eOk for empty text too.
Dn::ErrorStatus DnDbText::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    using namespace DnDbTextMetrics;
    double h = height();
    double w = textWidth(textString(), h, widthFactor());
    DnDb::TextHorzMode hm = horizontalMode();
    DnDb::TextVertMode vm = verticalMode();
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    DnGeMatrix3d toOcs = ocs.transpose();
    DnGePoint3d pos = toOcs * position();
    DnGePoint3d anchor = pos;
    double rot = rotation();
    // Offsets from the anchor before rotation, with the baseline at y = 0 and the descent below
    // it.
    double x0 = 0, x1 = w, y0 = -kDescent * h, y1 = kAscent * h;
    if (hm == DnDb::kTextAlign || hm == DnDb::kTextFit) {
        // The text runs from the position to the alignment point.
        DnGePoint3d al = toOcs * alignmentPoint();
        double len = std::hypot(al.x - pos.x, al.y - pos.y);
        // Coincident points, or a missing 11 (alignmentPoint then answers the position), leave len
        // at 0; the stored rotation and the natural width are used instead.
        if (len > 0)
            rot = std::atan2(al.y - pos.y, al.x - pos.x);
        // Aligned text scales its height along with its width, while fitted text keeps its height:
        // w = 10 and len = 20 give k = 2, which doubles y0 and y1 for kTextAlign alone.
        if (hm == DnDb::kTextAlign && w > 0 && len > 0) {
            double k = len / w;
            y0 *= k;
            y1 *= k;
        }
        x1 = len > 0 ? len : w;
    } else {
        if (hm != DnDb::kTextLeft || vm != DnDb::kTextBase)
            anchor = toOcs * alignmentPoint();
        // With w = 10, centred text spans -5 to 5 and right-aligned text -10 to 0.
        double dx = hm == DnDb::kTextCenter || hm == DnDb::kTextMid ? -w / 2
                    : hm == DnDb::kTextRight                        ? -w
                                                                    : 0;
        // Bottom brings y0 to 0 and top brings y1 to 0; the middle modes put half the ascent on
        // the anchor. kTextMid is tested first, so it overrides the vertical mode.
        double dy = 0;
        if (hm == DnDb::kTextMid)
            dy = -kAscent * h / 2;
        else if (vm == DnDb::kTextBottom)
            dy = kDescent * h;
        else if (vm == DnDb::kTextVertMid)
            dy = -kAscent * h / 2;
        else if (vm == DnDb::kTextTop)
            dy = -kAscent * h;
        x0 += dx;
        x1 += dx;
        y0 += dy;
        y1 += dy;
    }
    double shear = std::tan(oblique());
    if (!std::isfinite(shear))
        shear = 0;
    double c = std::cos(rot), s = std::sin(rot);
    // k walks the corners (x0, y0), (x1, y0), (x0, y1), (x1, y1).
    for (int k = 0; k < 4; ++k) {
        double y = k < 2 ? y0 : y1;
        double x = (k % 2 ? x1 : x0) + y * shear;
        // Mirrored text is drawn in place: the box stays, the slant turns.
        if (isMirroredInX())
            x = x0 + x1 - x;
        // y is flipped only after its old value has slanted x; flipping it earlier would leave the
        // slant unturned.
        if (isMirroredInY())
            y = y0 + y1 - y;
        DnGePoint3d p(anchor.x + x * c - y * s, anchor.y + x * s + y * c, anchor.z);
        DnDbGeom::addPoint(ext, xf * ocs, p);
    }
    return Dn::eOk;
}

// ---- attribute ----

DnDbAttribute::DnDbAttribute() {
    record().setDxfName("ATTRIB");
    int i = record().findSubclass("AcDbText");
    // Only one text section for attributes; the attribute section follows.
    int second = record().find(100, i + 1);
    if (second >= 0)
        record().erase(second);
    record().append(100, "AcDbAttribute");
    // The empty 2 tag gives setTag something to overwrite, so the name stays ahead of the 70.
    record().append(2, "");
    record().appendInt(70, 0);
}

int DnDbAttribute::textPartEnd() const {
    int i = record().findSubclass("AcDbAttribute");
    return i < 0 ? static_cast<int>(record().size()) : i;
}
int DnDbAttribute::attributeTag(int code) const {
    int end = embeddedMarker(record());
    if (end < 0)
        end = static_cast<int>(record().size());
    for (int i = sectionStart(record(), "AcDbAttribute"); i < end; ++i)
        if (record()[i].code == code)
            return i;
    return -1;
}
std::string DnDbAttribute::tag() const {
    int i = attributeTag(2);
    return i < 0 ? std::string() : std::string(record().stringAt(i));
}
void DnDbAttribute::setTag(std::string_view t) {
    int i = attributeTag(2);
    if (i >= 0)
        record().setStringAt(i, t);
    else
        record().append(2, t);
}
// The flag methods test single bits of one value: a 70 of 9 answers 1 here and in isPreset, 0 in
// isConstant and isVerifiable. A missing 70 answers 0 in all four.
int DnDbAttribute::isInvisible() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 1) ? 1 : 0;
}
int DnDbAttribute::isConstant() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 2) ? 1 : 0;
}
int DnDbAttribute::isVerifiable() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 4) ? 1 : 0;
}
int DnDbAttribute::isPreset() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 8) ? 1 : 0;
}
// The search starts at the 2 tag, so a 280 ahead of it is not taken for the lock flag, and one
// past the embedded marker is rejected.
bool DnDbAttribute::lockPositionInBlock() const {
    int t = attributeTag(2);
    if (t < 0)
        return false;
    int i = record().find(280, t);
    int end = embeddedMarker(record());
    return i >= 0 && (end < 0 || i < end) && record().intAt(i) != 0;
}
bool DnDbAttribute::isMTextAttribute() const {
    return embeddedMarker(record()) >= 0;
}

namespace {
// Contents of the embedded multiline text: its 3 tags then its 1 tag.
std::string embeddedContents(const DnDbRecord& r, int from) {
    // Tags 3 "ab", 3 "cd" and 1 "e" give "abcde". The 1 tag is held back so that it ends the text
    // wherever it stands; codes from 1000 up are extended data and end the scan.
    std::string s, last;
    for (int i = from; i < static_cast<int>(r.size()) && r[i].code < 1000; ++i) {
        if (r[i].code == 3)
            s += r.stringAt(i);
        else if (r[i].code == 1)
            last = std::string(r.stringAt(i));
    }
    return s + last;
}
} // namespace

// Only the layer is carried over from the attribute's own tags; the rest comes from behind the 101
// tag, up to the extended data.
DnDbMText* DnDbAttribute::getMTextAttribute() const {
    int m = embeddedMarker(record());
    if (m < 0)
        return nullptr;
    DnDbMText* t = new DnDbMText();
    DnDbRecord& r = t->record();
    r.clear();
    r.append(100, "AcDbEntity");
    r.append(8, layer());
    r.append(100, "AcDbMText");
    for (int i = m + 1; i < static_cast<int>(record().size()) && record()[i].code < 1000; ++i)
        r.append(record()[i].code, record()[i].value());
    return t;
}
std::string DnDbAttribute::mtextAttributeContents() const {
    int m = embeddedMarker(record());
    return m < 0 ? std::string() : embeddedContents(record(), m + 1);
}

// ---- attribute definition ----

DnDbAttributeDefinition::DnDbAttributeDefinition() {
    record().setDxfName("ATTDEF");
    int i = record().findSubclass("AcDbText");
    int second = record().find(100, i + 1);
    if (second >= 0)
        record().erase(second);
    record().append(100, "AcDbAttributeDefinition");
    record().append(3, "");
    record().append(2, "");
    record().appendInt(70, 0);
}
int DnDbAttributeDefinition::textPartEnd() const {
    int i = record().findSubclass("AcDbAttributeDefinition");
    return i < 0 ? static_cast<int>(record().size()) : i;
}
// The end bound matters for prompt: embedded text can hold 3 tags of its own, which would
// otherwise pass for the prompt when the definition has none.
int DnDbAttributeDefinition::attributeTag(int code) const {
    int end = embeddedMarker(record());
    if (end < 0)
        end = static_cast<int>(record().size());
    for (int i = sectionStart(record(), "AcDbAttributeDefinition"); i < end; ++i)
        if (record()[i].code == code)
            return i;
    return -1;
}
std::string DnDbAttributeDefinition::tag() const {
    int i = attributeTag(2);
    return i < 0 ? std::string() : std::string(record().stringAt(i));
}
std::string DnDbAttributeDefinition::prompt() const {
    int i = attributeTag(3);
    return i < 0 ? std::string() : std::string(record().stringAt(i));
}
int DnDbAttributeDefinition::isInvisible() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 1) ? 1 : 0;
}
int DnDbAttributeDefinition::isConstant() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 2) ? 1 : 0;
}
int DnDbAttributeDefinition::isVerifiable() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 4) ? 1 : 0;
}
int DnDbAttributeDefinition::isPreset() const {
    int i = attributeTag(70);
    return i >= 0 && (record().intAt(i) & 8) ? 1 : 0;
}
bool DnDbAttributeDefinition::lockPositionInBlock() const {
    int t = attributeTag(2);
    if (t < 0)
        return false;
    int i = record().find(280, t);
    int end = embeddedMarker(record());
    return i >= 0 && (end < 0 || i < end) && record().intAt(i) != 0;
}
bool DnDbAttributeDefinition::isMTextAttributeDefinition() const {
    return embeddedMarker(record()) >= 0;
}
