// One traversal of a drawing turns every entity into pixel-space primitives; a painter
// sink draws them and a hit sink keeps them per entity for picking and selection.

#include "platform/gs/DnGsRender.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbEntities.h"
#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbTextMetrics.h"
#include "platform/gs/DnGi.h"
#include "platform/gs/DnGs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The limit also ends the walk of a block that inserts itself, directly or through other blocks.
constexpr int kMaxDepth = 16; // block nesting followed
// The cap covers a whole hatch, since its line families append to one shared list.
constexpr size_t kMaxPatternSegments = 200000;
constexpr int kMaxGridCells = 10000; // cells of one grid insert
// Pixels around the field in which entities are still drawn: line caps, point marks and
// text drawn a little beyond their measured box.
constexpr double kFieldMargin = 8;

// Drops the z of the transformed point: the view is parallel, so depth has no effect on the pixel.
QPointF toPx(const DnGeMatrix3d& m, const DnGePoint3d& p) {
    DnGePoint3d q = m * p;
    return {q.x, q.y};
}

// The affine map of a plane frame (origin, x and y axes in world) into pixels.
QTransform planeToPx(const DnGeMatrix3d& m, const DnGePoint3d& o, const DnGeVector3d& xa,
                     const DnGeVector3d& ya) {
    // Maps the origin and the tips of both axes, then takes differences as the matrix columns. A
    // local point (2, 3) lands at po + 2(px - po) + 3(py - po), so rotation, scale and mirroring
    // carry over.
    QPointF po = toPx(m, o), px = toPx(m, o + xa), py = toPx(m, o + ya);
    return QTransform(px.x() - po.x(), px.y() - po.y(), py.x() - po.x(), py.y() - po.y(), po.x(),
                      po.y());
}

// --- sinks ------------------------------------------------------------------------------------

class Sink {
public:
    virtual ~Sink() = default;
    // Announces a top-level entity before its primitives. What a nested block draws belongs to the
    // insert announced last, because the walk calls this at depth 0 only.
    virtual void begin(DnDbObjectId) {}
    // In this and the calls below, points are in pixels and hl asks for the highlighted look.
    virtual void stroke(const QPolygonF& pts, bool closed, const QColor& c, bool hl) = 0;
    virtual void fill(const QPainterPath& path, const QColor& c, bool hl) = 0;
    // Pattern segments clipped to a boundary.
    virtual void lines(const QPainterPath& clip, const std::vector<QLineF>& segs, const QColor& c,
                       bool hl) = 0;
    // Text in a local frame: x along the line in text heights, y up, baseline at 0.
    virtual void text(const QString& s, const QTransform& localToPx, double advance,
                      const QColor& c, bool hl) = 0;
    virtual void dot(QPointF p, const QColor& c, bool hl) = 0;
};

QFont drawingFont() {
    // A face that holds Chinese, so texts of exam drawings show as written.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setStyleHint(QFont::SansSerif);
    // The size is fixed at 100 so that a measure divided by 100 is in text heights.
    // PaintSink::text relies on this in its 0.01 scale factors.
    f.setPixelSize(100);
    return f;
}

class PaintSink : public Sink {
public:
    // mFont is declared before mMetrics and so is built first, which the metrics need.
    explicit PaintSink(QPainter& p) : mP(p), mFont(drawingFont()), mMetrics(mFont) {}
    void stroke(const QPolygonF& pts, bool closed, const QColor& c, bool hl) override {
        if (pts.size() < 2)
            return;
        mP.setPen(pen(c, hl));
        // A brush left by an earlier fill would otherwise fill closed polygons.
        mP.setBrush(Qt::NoBrush);
        if (closed)
            mP.drawPolygon(pts);
        else
            mP.drawPolyline(pts);
    }
    void fill(const QPainterPath& path, const QColor& c, bool hl) override {
        mP.setPen(Qt::NoPen);
        // A highlighted fill is a dot pattern, so it stays distinct from a plain fill of the same
        // colour.
        mP.setBrush(hl ? QBrush(c, Qt::Dense4Pattern) : QBrush(c));
        mP.drawPath(path);
    }
    void lines(const QPainterPath& clip, const std::vector<QLineF>& segs, const QColor& c,
               bool hl) override {
        mP.save();
        // Intersecting keeps any clip the painter already has; save and restore confine the new
        // one to this call.
        mP.setClipPath(clip, Qt::IntersectClip);
        mP.setPen(pen(c, hl));
        mP.drawLines(segs.data(), int(segs.size()));
        mP.restore();
    }
    void text(const QString& s, const QTransform& t, double advance, const QColor& c,
              bool hl) override {
        // The font's own width of the string, in text heights. A string without width would make
        // the division below fail, hence the check.
        double real = mMetrics.horizontalAdvance(s) / 100.0;
        if (real <= 0 || advance <= 0)
            return;
        // Stretched to the width the database measures, so boxes and letters agree.
        QTransform local = QTransform::fromScale(0.01 * advance / real, -0.01) * t;
        // Spans one text height above the baseline and a fifth below. Text under half a pixel both
        // ways is skipped.
        QRectF box = local.mapRect(QRectF(0, -100, real * 100, 120));
        if (box.width() < 0.5 && box.height() < 0.5)
            return;
        mP.save();
        // Combined with the painter's present transform instead of replacing it.
        mP.setTransform(local, true);
        mP.setFont(mFont);
        mP.setPen(hl ? c.lighter(150) : c);
        mP.drawText(QPointF(0, 0), s);
        mP.restore();
    }
    void dot(QPointF p, const QColor& c, bool hl) override {
        mP.setPen(Qt::NoPen);
        mP.setBrush(hl ? c.lighter(150) : c);
        mP.drawEllipse(p, 1.5, 1.5);
    }

private:
    QPen pen(const QColor& c, bool hl) const {
        QPen pen(c, 1.0);
        // Cosmetic pens keep their width of one pixel whatever transform the painter has.
        pen.setCosmetic(true);
        if (hl)
            pen.setStyle(Qt::DashLine);
        return pen;
    }
    QPainter& mP;
    QFont mFont;
    QFontMetricsF mMetrics;
};

// Keeps each top-level entity's primitives in pixels.
class HitSink : public Sink {
public:
    // pick measures distance to the strokes but tests the areas for containment, so outlines and
    // filled shapes are kept apart.
    struct Shape {
        std::vector<QPolygonF> strokes; // open or closed (closed ones repeat the first point)
        std::vector<QPolygonF> areas;   // filled
    };
    // Later primitives go to the entry added last. Primitives that arrive before any begin have no
    // owner and are dropped by the empty checks.
    void begin(DnDbObjectId id) override { mShapes.push_back({id, {}}); }
    void stroke(const QPolygonF& pts, bool closed, const QColor&, bool) override {
        if (mShapes.empty() || pts.isEmpty())
            return;
        QPolygonF p = pts;
        // Repeating the first point makes the closing side an ordinary segment, so pick and select
        // need no special case for closed strokes.
        if (closed)
            p << pts.front();
        mShapes.back().second.strokes.push_back(p);
    }
    void fill(const QPainterPath& path, const QColor&, bool) override {
        if (mShapes.empty())
            return;
        // toFillPolygons joins subpaths whose boxes overlap into one polygon, so a hole stays a
        // hole in pick's odd-even test.
        for (const QPolygonF& p : path.toFillPolygons())
            mShapes.back().second.areas.push_back(p);
    }
    void lines(const QPainterPath& clip, const std::vector<QLineF>&, const QColor& c,
               bool hl) override {
        // A pattern counts as its whole clip area, so a hatch can be picked between its lines as
        // well as on them.
        fill(clip, c, hl);
    }
    void text(const QString&, const QTransform& t, double advance, const QColor&, bool) override {
        if (mShapes.empty())
            return;
        // The box runs from 0.2 text heights below the baseline to 1 above it, and is mapped as a
        // polygon so that slanted or rotated text keeps its true outline.
        mShapes.back().second.areas.push_back(t.map(QPolygonF(QRectF(0, -0.2, advance, 1.2))));
    }
    void dot(QPointF p, const QColor&, bool) override {
        if (mShapes.empty())
            return;
        // Two equal points form a zero-length segment, which segDistance measures as a distance to
        // the point.
        mShapes.back().second.strokes.push_back(QPolygonF({p, p}));
    }
    std::vector<std::pair<DnDbObjectId, Shape>> mShapes;
};

double segDistance(QPointF p, QPointF a, QPointF b) {
    QPointF d = b - a;
    double len2 = d.x() * d.x() + d.y() * d.y();
    // t is the foot of the perpendicular as a fraction of a-b, clamped to the segment's ends. From
    // (0,0) to (10,0), the point (5,3) gives t 0.5 and distance 3; (13,4) gives t clamped to 1 and
    // distance 5. A zero-length segment uses t 0.
    double t =
        len2 > 0 ? std::clamp(((p - a).x() * d.x() + (p - a).y() * d.y()) / len2, 0.0, 1.0) : 0.0;
    QPointF q = a + d * t - p;
    return std::hypot(q.x(), q.y());
}

bool segCrossesRect(QPointF a, QPointF b, const QRectF& r) {
    // A segment wholly inside crosses no side, so the ends are tested first. With both ends
    // outside, it can only touch the rectangle by meeting a side.
    if (r.contains(a) || r.contains(b))
        return true;
    QLineF s(a, b);
    QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    for (int i = 0; i < 4; ++i)
        if (s.intersects(QLineF(c[i], c[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

// --- geometry helpers -------------------------------------------------------------------------

int arcSteps(double sweep, double radiusPx) {
    // Steps grow with the square root of the radius, which holds the gap between chord and arc
    // near 1/18 pixel. A full circle of radius 100 pixels gives 6.283 * 10 * 1.5 = 94 steps. The
    // clamp keeps tiny arcs round and bounds huge ones.
    double n = std::fabs(sweep) * std::sqrt(std::max(radiusPx, 1.0)) * 1.5;
    if (!std::isfinite(n))
        return 8;
    return int(std::clamp(n, 8.0, 720.0));
}

// Points of c + u cos t + v sin t for t from t0 to t1.
QPolygonF ellipsePoints(const DnGeMatrix3d& m, const DnGePoint3d& c, const DnGeVector3d& u,
                        const DnGeVector3d& v, double t0, double t1) {
    // The radius in pixels, taken from the longer axis and the largest scale of the map, sets how
    // finely the curve is divided.
    double rpx = std::max(u.length(), v.length()) * m.scale();
    int n = arcSteps(t1 - t0, rpx);
    QPolygonF pts;
    pts.reserve(n + 1);
    // Both ends are included, so n steps give n + 1 points.
    for (int i = 0; i <= n; ++i) {
        double t = t0 + (t1 - t0) * i / n;
        pts << toPx(m, c + u * std::cos(t) + v * std::sin(t));
    }
    return pts;
}

// A NURBS curve by de Boor's algorithm; empty when the data do not make one.
std::vector<DnGePoint3d> nurbs(int degree, const std::vector<double>& knots,
                               const std::vector<DnGePoint3d>& ctrl,
                               const std::vector<double>& weights, int samples) {
    std::vector<DnGePoint3d> out;
    int n = int(ctrl.size());
    // The knot count must be control points + degree + 1, or the indexing below would leave the
    // arrays. Four control points of degree 3 need 8 knots.
    int p = degree;
    if (p < 1 || p > 11 || n <= p || int(knots.size()) != n + p + 1)
        return out;
    for (size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1]))
            return out;
    // The curve is defined between knots[p] and knots[n]; the knots outside serve only the
    // blending. An empty range has nothing to sample.
    double a = knots[p], b = knots[n];
    if (!(b > a))
        return out;
    // Weights are used only when there is one per control point; otherwise each counts as 1.
    bool rational = weights.size() == ctrl.size();
    std::vector<double> hx(p + 1), hy(p + 1), hz(p + 1), hw(p + 1);
    for (int s = 0; s <= samples; ++s) {
        double t = a + (b - a) * s / samples;
        int k = p;
        // Finds the span with knots[k] <= t < knots[k+1]. The stop at n - 1 keeps the last sample,
        // where t equals b, in the final span.
        while (k < n - 1 && t >= knots[k + 1])
            ++k;
        for (int j = 0; j <= p; ++j) {
            const DnGePoint3d& c = ctrl[k - p + j];
            double w = rational ? weights[k - p + j] : 1.0;
            // Non-positive weights become 1, so the weight sum divided by at the end stays
            // positive.
            if (!(w > 0))
                w = 1.0;
            // Points are blended multiplied by their weights, together with the weights
            // themselves; the division at the end turns the result back into a plain point.
            hx[j] = c.x * w;
            hy[j] = c.y * w;
            hz[j] = c.z * w;
            hw[j] = w;
        }
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                int i = k - p + j;
                double den = knots[i + p - r + 1] - knots[i];
                // Repeated knots give a zero denominator; the factor is then 0 and the lower
                // neighbour is taken.
                double al = den > 0 ? (t - knots[i]) / den : 0.0;
                hx[j] = (1 - al) * hx[j - 1] + al * hx[j];
                hy[j] = (1 - al) * hy[j - 1] + al * hy[j];
                hz[j] = (1 - al) * hz[j - 1] + al * hz[j];
                hw[j] = (1 - al) * hw[j - 1] + al * hw[j];
            }
        out.emplace_back(hx[p] / hw[p], hy[p] / hw[p], hz[p] / hw[p]);
    }
    return out;
}

// A smooth curve through fit points (Catmull-Rom), for splines given by fit points only.
std::vector<DnGePoint3d> throughPoints(const std::vector<DnGePoint3d>& f) {
    std::vector<DnGePoint3d> out;
    size_t n = f.size();
    if (n < 3)
        return f;
    const int steps = 16;
    for (size_t i = 0; i + 1 < n; ++i) {
        // The first and last points stand in for their missing neighbours, so the curve reaches
        // both ends without reading outside the list.
        DnGePoint3d p0 = f[i == 0 ? 0 : i - 1], p1 = f[i], p2 = f[i + 1],
                    p3 = f[i + 2 < n ? i + 2 : n - 1];
        // Each span emits t from 0 up to 15/16. At t 0 the formula gives p1 exactly, so the curve
        // passes through the fit points and joins are not doubled. Three points give 2 * 16 + 1 =
        // 33, counting the final one added after the loop.
        for (int k = 0; k < steps; ++k) {
            double t = double(k) / steps, t2 = t * t, t3 = t2 * t;
            auto c = [&](double a, double b, double cc, double d) {
                return 0.5 * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 +
                              (-a + 3 * b - 3 * cc + d) * t3);
            };
            out.emplace_back(c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y),
                             c(p0.z, p1.z, p2.z, p3.z));
        }
    }
    out.push_back(f.back());
    return out;
}

// Symbols of the geometric tolerance font, by the letter that stands for them.
std::string gdtSymbols(const std::string& s) {
    static const std::map<char, const char*> sym = {
        {'a', "\u2220"}, {'b', "\u22A5"}, {'c', "\u25B1"}, {'d', "\u2313"}, {'e', "\u25CB"},
        {'f', "\u2225"}, {'g', "\u232D"}, {'h', "\u2197"}, {'i', "\u232F"}, {'j', "\u2295"},
        {'k', "\u2312"}, {'l', "\u24C1"}, {'m', "\u24C2"}, {'n', "\u2300"}, {'p', "\u24C5"},
        {'r', "\u25CE"}, {'s', "\u24C8"}, {'t', "\u2330"}, {'u', "\u23E4"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // Matches nine characters: the seven of the prefix, one letter and the closing brace.
        // "{\Fgdt;j}" becomes U+2295. A letter missing from the table leaves the markup in the
        // output unchanged.
        if (s.compare(i, 7, "{\\Fgdt;") == 0 && i + 9 <= s.size() && s[i + 8] == '}') {
            auto it = sym.find(char(std::tolower(static_cast<unsigned char>(s[i + 7]))));
            if (it != sym.end()) {
                out += it->second;
                i += 9;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// A vertex of a 2-D polyline in its plane.
struct PV {
    // The bulge and the start and end widths sw and ew describe the segment that begins at this
    // vertex.
    double x, y, bulge, sw, ew;
};

// Points of a bulged segment in the plane (without its end point).
void segmentPoints(const PV& a, const PV& b, double pxPerUnit,
                   std::vector<std::pair<double, double>>& out, std::vector<double>* t) {
    // Leaving out the end point lets consecutive segments be appended to one list without doubled
    // points; the caller adds the last one where it is needed. When t is given, it receives each
    // point's fraction along the segment, which poly2d uses to interpolate widths.
    DnDbGeom::BulgeArc arc = DnDbGeom::bulgeArc(a.x, a.y, b.x, b.y, a.bulge);
    if (!arc.isArc) {
        out.push_back({a.x, a.y});
        if (t)
            t->push_back(0);
        return;
    }
    // The arc is divided by its size in pixels, so the same bulge gets more points when zoomed in.
    int n = arcSteps(arc.sweep, arc.radius * pxPerUnit);
    for (int i = 0; i < n; ++i) {
        double ang = arc.startAngle + arc.sweep * i / n;
        out.push_back({arc.cx + arc.radius * std::cos(ang), arc.cy + arc.radius * std::sin(ang)});
        if (t)
            t->push_back(double(i) / n);
    }
}

QString resolveTextCodes(const std::string& utf8) {
    QString s = QString::fromUtf8(utf8.data(), int(utf8.size()));
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // A code is two percent signs and a character, so "%%c25%%p0.1" becomes a diameter sign,
        // 25, a plus-minus sign and 0.1. Each branch skips i to the code's last character and
        // leaves the final step to the loop. Unknown codes stay as written.
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            QChar c = s[i + 2].toLower();
            if (c == 'd') {
                out += QChar(0xB0);
                i += 2;
                continue;
            }
            if (c == 'c') {
                out += QChar(0x2300);
                i += 2;
                continue;
            }
            if (c == 'p') {
                out += QChar(0xB1);
                i += 2;
                continue;
            }
            // The underline and overline switches are removed without drawing a line.
            if (c == 'u' || c == 'o') {
                i += 2;
                continue;
            }
            if (c == '%') {
                out += '%';
                i += 2;
                continue;
            }
            // Three digits give a character by its decimal number: "%%065" becomes "A". With fewer
            // than three characters left, the text is kept as it is.
            if (c.isDigit() && i + 4 < s.size()) {
                bool ok = false;
                int code = s.mid(i + 2, 3).toInt(&ok);
                if (ok) {
                    out += QChar(code);
                    i += 4;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// --- the walk -------------------------------------------------------------------------------

struct Ctx {
    DnGeMatrix3d m; // coordinates of the current block -> pixels
    // The colour that ByBlock entities take; insert sets it to the colour of the insert itself.
    QColor byBlock{255, 255, 255};
    std::string layer; // the layer that layer "0" stands for inside a block
    // 0 for the block being viewed and one more for each insert or dimension block entered.
    // Culling, layer loading and begin happen at 0 only.
    int depth = 0;
    // Copied into nested contexts, so the content of a highlighted insert is highlighted with it.
    bool hl = false;
};

struct LayerInfo {
    QColor color{255, 255, 255};
    bool hidden = false;
};

QColor cmColor(const DnCmColor& c, const QColor& byLayer, const QColor& byBlock) {
    // The three special methods are settled before the index is looked up, because only a plain
    // index has an entry of its own in the palette.
    if (c.isByColor())
        return QColor(c.red(), c.green(), c.blue());
    if (c.isByLayer())
        return byLayer;
    if (c.isByBlock())
        return byBlock;
    return DnGsRender::indexColor(c.colorIndex());
}

class Walker {
public:
    explicit Walker(Sink& sink) : mSink(sink) {}

    // Top-level entities whose box lies wholly outside this pixel rectangle are skipped: a
    // small view of a large drawing draws only what it shows.
    void setField(const QRectF& field) {
        mField = field.adjusted(-kFieldMargin, -kFieldMargin, kFieldMargin, kFieldMargin);
        // Stays false unless a field is set. collect sets none, so picking and selection see
        // entities outside the picture too.
        mCull = true;
    }

    void walkBlock(DnDbObjectId blockId, const Ctx& c, const std::vector<uint64_t>* highlighted) {
        if (c.depth > kMaxDepth)
            return;
        DnDbBlockTableRecord* btr = nullptr;
        if (dnOpenObject(btr, blockId, DnDb::kForRead) != Dn::eOk)
            return;
        // The layer table is read once per walk; nested blocks reuse it.
        if (c.depth == 0)
            loadLayers(btr->database());
        // The ids are copied and the record closed first, so it is not held open while the
        // entities, and the blocks they insert, are walked.
        std::vector<DnDbObjectId> ids = btr->entities();
        btr->close();
        for (const DnDbObjectId& id : ids) {
            DnDbEntity* e = nullptr;
            if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
                continue;
            // Culled before begin, so the sink never hears of the entity. Nested entities are not
            // tested one by one; the insert's box has decided for them.
            if (c.depth == 0 && mCull && outsideField(*e, c.m)) {
                e->close();
                continue;
            }
            Ctx cc = c;
            if (c.depth == 0) {
                mSink.begin(id);
                // The binary search needs the handles in ascending order; drawBlock sorts its copy
                // for this.
                cc.hl = highlighted && std::binary_search(highlighted->begin(), highlighted->end(),
                                                          e->handle().value());
            }
            // Inside an insert the attribute definitions are only templates: insert draws the
            // insert's own attributes instead. In a block viewed directly they are drawn.
            if (!(c.depth > 0 && DnDbAttributeDefinition::cast(e)))
                entity(e, cc);
            e->close();
        }
    }

    bool outsideField(const DnDbEntity& e, const DnGeMatrix3d& m) const {
        DnDbExtents ext;
        // An entity without a usable box is kept, since skipping it could lose something visible.
        if (e.getGeomExtents(ext) != Dn::eOk || ext.isEmpty())
            return false;
        // Polyline widths are not part of the box.
        double grow = 0;
        if (const auto* pl = dynamic_cast<const DnDbPolyline*>(&e)) {
            // Takes the widest of the constant and vertex widths; half of it sticks out on either
            // side of the centre line. A width of 4 grows the box by 2 in x and y.
            grow = pl->constantWidth();
            for (int i = 0; i < pl->numVerts(); ++i) {
                double sw = 0, ew = 0;
                if (pl->getWidthsAt(i, sw, ew) == Dn::eOk)
                    grow = std::max({grow, sw, ew});
            }
            grow /= 2;
        }
        const DnGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        // All eight corners are mapped because a rotated view can put the extremes of the pixel
        // box at any of them.
        for (int k = 0; k < 8; ++k) {
            const DnGePoint3d corner(k & 1 ? hi.x + grow : lo.x - grow,
                                     k & 2 ? hi.y + grow : lo.y - grow, k & 4 ? hi.z : lo.z);
            const QPointF p = toPx(m, corner);
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        // Pixel y runs down here, so the field's top is its smallest y. Boxes that only touch the
        // field count as inside.
        return x0 > mField.right() || y0 > mField.bottom() || x1 < mField.left() ||
               y1 < mField.top();
    }

    void loadLayers(DnDbDatabase* db) {
        // Cleared before the checks, so layers of a previously walked drawing are not used when
        // this table cannot be read.
        mLayers.clear();
        DnDbLayerTable* t = nullptr;
        if (!db || db->getLayerTable(t, DnDb::kForRead) != Dn::eOk)
            return;
        std::vector<DnDbObjectId> ids = t->records();
        t->close();
        for (const DnDbObjectId& id : ids) {
            DnDbLayerTableRecord* l = nullptr;
            if (dnOpenObject(l, id, DnDb::kForRead) != Dn::eOk)
                continue;
            LayerInfo info;
            // A layer has no outer layer or block to inherit from, so white stands in for both.
            info.color = cmColor(l->color(), QColor(255, 255, 255), QColor(255, 255, 255));
            info.hidden = l->isHidden();
            mLayers[l->name()] = info;
            l->close();
        }
    }

    // Colour and visibility of an entity in its context; false when its layer hides it.
    bool resolve(const DnDbEntity* e, const Ctx& c, QColor& color, std::string& layer) const {
        layer = e->layer();
        // Layer "0" inside a block takes the layer of the insert. At the top level c.layer is
        // empty and the entity keeps its own.
        if (layer == "0" && !c.layer.empty())
            layer = c.layer;
        // A layer missing from the table counts as white and visible.
        LayerInfo info;
        auto it = mLayers.find(layer);
        if (it != mLayers.end())
            info = it->second;
        if (info.hidden)
            return false;
        color = cmColor(e->color(), info.color, c.byBlock);
        // Remembered for annotationColor, which must therefore run before the next entity is
        // resolved.
        mLayerColor = info.color;
        return true;
    }

    void entity(DnDbEntity* e, const Ctx& c) {
        QColor col;
        std::string layer;
        // A hidden layer on an insert or dimension hides its content as well, since the nested
        // block is never entered.
        if (!resolve(e, c, col, layer))
            return;
        const DnGeMatrix3d& m = c.m;
        if (auto* l = DnDbLine::cast(e)) {
            mSink.stroke(QPolygonF({toPx(m, l->startPoint()), toPx(m, l->endPoint())}), false, col,
                         c.hl);
        } else if (auto* x = DnDbXline::cast(e)) {
            infinite(m, x->basePoint(), x->unitDir(), true, col, c.hl);
        } else if (auto* r = DnDbRay::cast(e)) {
            infinite(m, r->basePoint(), r->unitDir(), false, col, c.hl);
        } else if (auto* ci = DnDbCircle::cast(e)) {
            DnGeVector3d xa, ya;
            DnDbGeom::ocsAxes(ci->normal(), xa, ya);
            mSink.stroke(
                ellipsePoints(m, ci->center(), xa * ci->radius(), ya * ci->radius(), 0, 2 * kPi),
                true, col, c.hl);
        } else if (auto* a = DnDbArc::cast(e)) {
            DnGeVector3d xa, ya;
            DnDbGeom::ocsAxes(a->normal(), xa, ya);
            double s = a->startAngle(), en = a->endAngle();
            // Makes the end follow the start counter-clockwise: 350 to 10 degrees becomes 350 to
            // 370, a sweep of 20. Equal angles become a full turn.
            while (en <= s)
                en += 2 * kPi;
            mSink.stroke(ellipsePoints(m, a->center(), xa * a->radius(), ya * a->radius(), s, en),
                         false, col, c.hl);
        } else if (auto* el = DnDbEllipse::cast(e)) {
            double s = el->startParam(), en = el->endParam();
            while (en <= s)
                en += 2 * kPi;
            bool closed = el->isClosed();
            if (closed)
                en = s + 2 * kPi;
            mSink.stroke(ellipsePoints(m, el->center(), el->majorAxis(), el->minorAxis(), s, en),
                         closed, col, c.hl);
        } else if (auto* pl = DnDbPolyline::cast(e)) {
            lwpolyline(*pl, m, col, c.hl);
        } else if (auto* p2 = DnDb2dPolyline::cast(e)) {
            std::vector<PV> vs;
            // The polyline's default widths are given to each of its segments.
            for (const auto& v : p2->curveVertices())
                vs.push_back({v.x, v.y, v.bulge, p2->defaultStartWidth(), p2->defaultEndWidth()});
            poly2d(vs, p2->isClosed(), m * DnDbGeom::ocsToWcs(p2->normal()), p2->elevation(), col,
                   c.hl);
        } else if (auto* p3 = DnDb3dPolyline::cast(e)) {
            QPolygonF pts;
            for (const DnGePoint3d& p : p3->curveVertices())
                pts << toPx(m, p);
            mSink.stroke(pts, p3->isClosed(), col, c.hl);
        } else if (auto* sp = DnDbSpline::cast(e)) {
            spline(*sp, m, col, c.hl);
        } else if (auto* pt = DnDbPoint::cast(e)) {
            mSink.dot(toPx(m, pt->position()), col, c.hl);
        } else if (auto* so = DnDbSolid::cast(e)) {
            DnGePoint3d p[4];
            for (int i = 0; i < 4; ++i)
                so->getPointAt(i, p[i]);
            QPainterPath path;
            path.addPolygon(
                QPolygonF({toPx(m, p[0]), toPx(m, p[1]), toPx(m, p[3]), toPx(m, p[2])}));
            path.closeSubpath();
            mSink.fill(path, col, c.hl);
        } else if (auto* f = DnDbFace::cast(e)) {
            QPolygonF pts;
            for (int i = 0; i < 4; ++i) {
                DnGePoint3d p;
                f->getVertexAt(i, p);
                pts << toPx(m, p);
            }
            mSink.stroke(pts, true, col, c.hl);
        } else if (auto* t = DnDbText::cast(e)) {
            // Attributes also pass the text cast, so the invisible ones are filtered out before
            // drawing.
            if (auto* att = DnDbAttribute::cast(e); att && att->isInvisible())
                return;
            text(*t, m, col, c.hl);
        } else if (auto* mt = DnDbMText::cast(e)) {
            mtext(*mt, m, col, c.hl);
        } else if (auto* h = DnDbHatch::cast(e)) {
            hatch(*h, m, col, c.hl);
        } else if (auto* br = DnDbBlockReference::cast(e)) {
            insert(*br, c, col, layer);
        } else if (auto* d = DnDbDimension::cast(e)) {
            dimension(*d, c, col, layer);
        } else if (auto* ld = DnDbLeader::cast(e)) {
            leader(*ld, m, annotationColor(ld->dimclrd(), col), c.hl);
        } else if (auto* fc = DnDbFcf::cast(e)) {
            tolerance(*fc, m, annotationColor(fc->dimclrd(), col),
                      annotationColor(fc->dimclrt(), col), c.hl);
        } else if (auto* ml = DnDbMline::cast(e)) {
            QPolygonF pts;
            for (int i = 0; i < ml->numVertices(); ++i) {
                DnGePoint3d p;
                if (ml->vertexAt(i, p) == Dn::eOk)
                    pts << toPx(m, p);
            }
            mSink.stroke(pts, ml->isClosed(), col, c.hl);
        }
    }

private:
    QColor annotationColor(const DnCmColor& own, const QColor& entityColor) const {
        // ByBlock on a part of an annotation means the colour of the annotation itself, not that
        // of an enclosing block.
        if (own.isByBlock())
            return entityColor;
        return cmColor(own, mLayerColor, entityColor);
    }

    void infinite(const DnGeMatrix3d& m, const DnGePoint3d& base, const DnGeVector3d& dir,
                  bool both, const QColor& col, bool hl) {
        DnGeVector3d d = dir.normal();
        // 20000 pixels expressed in drawing units: at 2 pixels per unit this is 10000 units. The
        // lower bound on the scale avoids dividing by zero.
        double len = 20000.0 / std::max(m.scale(), 1e-12);
        // A ray starts at its base, while an xline also runs the same length backwards.
        DnGePoint3d a = both ? base - d * len : base;
        mSink.stroke(QPolygonF({toPx(m, a), toPx(m, base + d * len)}), false, col, hl);
    }

    void lwpolyline(const DnDbPolyline& pl, const DnGeMatrix3d& m, const QColor& col, bool hl) {
        std::vector<PV> vs;
        int n = pl.numVerts();
        double cw = pl.constantWidth();
        vs.reserve(size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            DnGePoint2d p;
            double b = 0, sw = 0, ew = 0;
            pl.getPointAt(i, p);
            pl.getBulgeAt(i, b);
            pl.getWidthsAt(i, sw, ew);
            // The constant width applies only where the vertex has no widths of its own.
            if (cw > 0 && sw <= 0 && ew <= 0)
                sw = ew = cw;
            vs.push_back({p.x, p.y, b, sw, ew});
        }
        // The plane-to-world matrix is applied first and the pixel map after it, so poly2d works
        // in plane coordinates throughout.
        poly2d(vs, pl.isClosed(), m * DnDbGeom::ocsToWcs(pl.normal()), pl.elevation(), col, hl);
    }

public:
    // A polyline in a plane: ocsM maps plane coordinates (z = elevation) to pixels.
    void poly2d(const std::vector<PV>& vs, bool closed, const DnGeMatrix3d& ocsM, double elevation,
                const QColor& col, bool hl) {
        size_t n = vs.size();
        if (n == 0)
            return;
        double ppu = ocsM.scale();
        auto px = [&](double x, double y) { return toPx(ocsM, DnGePoint3d(x, y, elevation)); };
        // An open polyline has one segment fewer than vertices. Widths stored at its last vertex
        // are ignored, as no segment starts there.
        size_t segs = closed ? n : n - 1;
        bool wide = false;
        for (size_t i = 0; i < segs; ++i)
            wide = wide || vs[i].sw > 0 || vs[i].ew > 0;
        // One vertex makes no segment, so it is shown as a dot and still gives the hit sink
        // something to find.
        if (n == 1) {
            mSink.dot(px(vs[0].x, vs[0].y), col, hl);
            return;
        }
        if (!wide) {
            std::vector<std::pair<double, double>> pts;
            for (size_t i = 0; i < segs; ++i)
                segmentPoints(vs[i], vs[(i + 1) % n], ppu, pts, nullptr);
            // segmentPoints leaves out end points, so an open line still lacks its last vertex. A
            // closed one ends where it began, and the sink closes it.
            if (!closed)
                pts.push_back({vs[n - 1].x, vs[n - 1].y});
            QPolygonF poly;
            for (auto& p : pts)
                poly << px(p.first, p.second);
            mSink.stroke(poly, closed, col, hl);
            return;
        }
        // Wide segments become quads along the segment, their widths interpolated; segments
        // without width stay lines.
        QPainterPath path;
        // Neighbouring quads overlap at bends. They all run round the same way, so winding fill
        // keeps the overlaps solid where odd-even fill would leave gaps.
        path.setFillRule(Qt::WindingFill);
        for (size_t i = 0; i < segs; ++i) {
            const PV& a = vs[i];
            const PV& b = vs[(i + 1) % n];
            std::vector<std::pair<double, double>> pts;
            std::vector<double> ts;
            segmentPoints(a, b, ppu, pts, &ts);
            // The segment's end, with fraction 1, completes the list so that the last quad reaches
            // the next vertex.
            pts.push_back({b.x, b.y});
            ts.push_back(1.0);
            if (a.sw <= 0 && a.ew <= 0) {
                QPolygonF poly;
                for (auto& p : pts)
                    poly << px(p.first, p.second);
                mSink.stroke(poly, false, col, hl);
                continue;
            }
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                double x0 = pts[k].first, y0 = pts[k].second, x1 = pts[k + 1].first,
                       y1 = pts[k + 1].second;
                double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
                // Doubled points have no direction, and dividing by their length would fail.
                if (len <= 0)
                    continue;
                // Half widths at both ends of the piece, interpolated along the whole segment.
                // With sw 2, ew 0 and fraction 0.5, the half width is 0.5.
                double w0 = (a.sw + (a.ew - a.sw) * ts[k]) / 2,
                       w1 = (a.sw + (a.ew - a.sw) * ts[k + 1]) / 2;
                // The unit normal to the left of the direction; the quad goes out along the left
                // side and back along the right.
                double nx = -dy / len, ny = dx / len;
                QPolygonF q({px(x0 + nx * w0, y0 + ny * w0), px(x1 + nx * w1, y1 + ny * w1),
                             px(x1 - nx * w1, y1 - ny * w1), px(x0 - nx * w0, y0 - ny * w0)});
                path.addPolygon(q);
                path.closeSubpath();
            }
        }
        mSink.fill(path, col, hl);
    }

private:
    void spline(const DnDbSpline& sp, const DnGeMatrix3d& m, const QColor& col, bool hl) {
        std::vector<DnGePoint3d> ctrl, fit;
        // The counts are capped so that a bad number in the data cannot make the loops run away.
        int nc = std::min(sp.numControlPoints(), 100000), nf = std::min(sp.numFitPoints(), 100000);
        for (int i = 0; i < nc; ++i) {
            DnGePoint3d p;
            if (sp.getControlPointAt(i, p) == Dn::eOk)
                ctrl.push_back(p);
        }
        for (int i = 0; i < nf; ++i) {
            DnGePoint3d p;
            if (sp.getFitPointAt(i, p) == Dn::eOk)
                fit.push_back(p);
        }
        std::vector<double> knots, weights;
        const DnDbRecord& r = sp.record();
        // Scanning starts at the spline's own subclass, so the same codes earlier in the record
        // are not taken for knots or weights. If the marker is not found, the scan starts at the
        // beginning.
        int from = std::max(0, r.findSubclass("AcDbSpline"));
        for (size_t i = size_t(from); i < r.size(); ++i) {
            if (r[i].code == 40)
                knots.push_back(r.doubleAt(int(i)));
            else if (r[i].code == 41)
                weights.push_back(r.doubleAt(int(i)));
        }
        // Sixteen samples per control point: 10 points give 160, and from 250 points on the limit
        // of 4000 holds.
        int samples = std::clamp(int(ctrl.size()) * 16, 16, 4000);
        std::vector<DnGePoint3d> pts = nurbs(sp.degree(), knots, ctrl, weights, samples);
        // nurbs returns nothing when knots, degree and points do not fit together. The fit points
        // are then tried, and the bare control polygon is the last resort.
        if (pts.empty())
            pts = fit.size() >= 2 ? throughPoints(fit) : ctrl;
        QPolygonF poly;
        for (const DnGePoint3d& p : pts)
            poly << toPx(m, p);
        mSink.stroke(poly, false, col, hl);
    }

    // Draws one line of text whose frame is given in world coordinates.
    void textLine(const QString& s, const DnGeMatrix3d& m, const DnGePoint3d& origin,
                  const DnGeVector3d& xUnit, const DnGeVector3d& yUnit, double advance,
                  double shear, const QColor& col, bool hl) {
        if (s.isEmpty() || advance <= 0)
            return;
        QTransform t = planeToPx(m, origin, xUnit, yUnit);
        if (shear != 0)
            t = QTransform(1, 0, shear, 1, 0, 0) * t;
        mSink.text(s, t, advance, col, hl);
    }

    void text(const DnDbText& t, const DnGeMatrix3d& m, const QColor& col, bool hl) {
        using namespace DnDbTextMetrics;
        double h = t.height();
        if (!(h > 0))
            return;
        std::string raw = t.textString();
        double wf = t.widthFactor() > 0 ? t.widthFactor() : 1.0;
        // The natural width in drawing units, which the alignment below uses to place or stretch
        // the line.
        double w = textWidth(raw, h, wf);
        DnDb::TextHorzMode hm = t.horizontalMode();
        DnDb::TextVertMode vm = t.verticalMode();
        DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(t.normal());
        // The transpose serves as the inverse, which holds because the plane's axes form a pure
        // rotation.
        DnGeMatrix3d toOcs = ocs.transpose();
        DnGePoint3d pos = toOcs * t.position();
        DnGePoint3d anchor = pos;
        double rot = t.rotation();
        // hx and hy are the text size along and across the line, dx and dy the shift from the
        // anchor, and span the width to fill.
        double hx = h, hy = h, dx = 0, dy = 0, span = w;
        if (hm == DnDb::kTextAlign || hm == DnDb::kTextFit) {
            DnGePoint3d al = toOcs * t.alignmentPoint();
            double len = std::hypot(al.x - pos.x, al.y - pos.y);
            // Aligned and fitted text runs from the position to the alignment point, so that
            // direction replaces the stored rotation. If the points coincide, the stored one is
            // kept.
            if (len > 0)
                rot = std::atan2(al.y - pos.y, al.x - pos.x);
            if (len > 0 && w > 0) {
                // Align scales the height with the width: height 2.5 and natural width 10 over a
                // length of 20 give 5. Fit keeps the height at 2.5 and only stretches the letters
                // to the span.
                if (hm == DnDb::kTextAlign)
                    hx = hy = h * len / w;
                span = len;
            }
        } else {
            // Left baseline text is placed by its position; every other justification is placed by
            // the alignment point.
            if (hm != DnDb::kTextLeft || vm != DnDb::kTextBase)
                anchor = toOcs * t.alignmentPoint();
            dx = hm == DnDb::kTextCenter || hm == DnDb::kTextMid ? -w / 2
                 : hm == DnDb::kTextRight                        ? -w
                                                                 : 0;
            // The middle mode fixes the vertical shift by itself, so it is tested before the
            // vertical modes.
            if (hm == DnDb::kTextMid)
                dy = -kAscent * h / 2;
            else if (vm == DnDb::kTextBottom)
                dy = kDescent * h;
            else if (vm == DnDb::kTextVertMid)
                dy = -kAscent * h / 2;
            else if (vm == DnDb::kTextTop)
                dy = -kAscent * h;
        }
        double c = std::cos(rot), s = std::sin(rot);
        DnGeVector3d xd = ocs * DnGeVector3d(c, s, 0), yd = ocs * DnGeVector3d(-s, c, 0);
        // The shifts run along the rotated text axes, not the plane's, so justification follows
        // the text's direction.
        DnGePoint3d o = ocs * anchor + xd * dx + yd * dy;
        double shear = std::tan(t.oblique());
        if (!std::isfinite(shear))
            shear = 0;
        // The line spans span drawing units; the frame's x unit is hx.
        textLine(resolveTextCodes(raw), m, o, xd * hx, yd * hy, span / hx, shear, col, hl);
    }

    void mtext(const DnDbMText& mt, const DnGeMatrix3d& m, const QColor& col, bool hl) {
        using namespace DnDbTextMetrics;
        double h = mt.textHeight();
        if (!(h > 0))
            return;
        // The lines come back already broken to the text's width, so the code below only measures
        // and places them.
        std::vector<std::string> lines = wrappedLines(mt.contents(), h, 1.0, mt.width());
        if (lines.size() > 10000)
            lines.resize(10000);
        double w = 0;
        for (const std::string& l : lines)
            w = std::max(w, lineAdvance(l) * h);
        double step = kLineSpacing * h * mt.lineSpacingFactor();
        // From the top of the first line to the bottom of the last: ascent, one step per further
        // line, and descent.
        double H = kAscent * h + (std::max<size_t>(lines.size(), 1) - 1) * step + kDescent * h;
        // Zero-based, the attachment splits into a column (a % 3: left, centre, right) and a row
        // (a / 3: top, middle, bottom). Attachment 5 gives a = 4, so the block is shifted by -w/2
        // and H/2 and is centred on the location.
        int a = mt.attachment() - 1;
        double x0 = -w * (a % 3) / 2.0, y1 = H * (a / 3) / 2.0;
        DnGeVector3d xd = mt.direction().normal();
        DnGeVector3d yd = mt.normal().crossProduct(xd).normal();
        DnGePoint3d base = mt.location();
        for (size_t i = 0; i < lines.size(); ++i) {
            double lw = lineAdvance(lines[i]) * h;
            // A shorter line is placed inside the widest one by the same column: no shift, half
            // the difference or all of it.
            double x = x0 + (w - lw) * (a % 3) / 2.0;
            // Line i's baseline: one ascent below the top of the block, then i steps down.
            double y = y1 - kAscent * h - double(i) * step;
            textLine(QString::fromStdString(lines[i]), m, base + xd * x + yd * y, xd * h, yd * h,
                     lw / h, 0, col, hl);
        }
    }

    void hatch(const DnDbHatch& h, const DnGeMatrix3d& m, const QColor& col, bool hl);

    void insert(const DnDbBlockReference& br, const Ctx& c, const QColor& col,
                const std::string& layer) {
        Ctx child = c;
        // Content that is ByBlock, or on layer "0", takes the colour and layer already resolved
        // for the insert, so inheritance passes through several levels.
        child.byBlock = col;
        child.layer = layer;
        child.depth = c.depth + 1;
        DnGeMatrix3d bt = br.blockTransform();
        int cols = std::max(1, br.columnCount()), rows = std::max(1, br.rowCount());
        // An oversized grid is reduced to a single cell. The 64-bit product keeps two large counts
        // from overflowing before the comparison.
        if (int64_t(cols) * rows > kMaxGridCells)
            cols = rows = 1;
        // The frame has the insert's rotation and plane but not its scale, so the grid spacing is
        // in unscaled drawing units.
        DnGeMatrix3d frame = DnDbGeom::ocsToWcs(br.normal()) *
                             DnGeMatrix3d::rotation(br.rotation(), DnGeVector3d::kZAxis);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k) {
                DnGeVector3d off =
                    frame * DnGeVector3d(br.columnSpacing() * k, br.rowSpacing() * r, 0);
                // Read from the right: the block transform places the content, the offset moves it
                // to its cell, and c.m takes it to pixels. A column spacing of 10 puts three
                // columns at 0, 10 and 20.
                child.m = c.m * DnGeMatrix3d::translation(off) * bt;
                walkBlock(br.blockTableRecord(), child, nullptr);
            }
        // Attributes are placed in the coordinates that hold the insert, so they use c.m and not
        // the child's matrix. They are drawn once, not per grid cell.
        Ctx attCtx = c;
        attCtx.byBlock = col;
        attCtx.layer = layer;
        for (size_t i = 0; i < br.attributeCount(); ++i) {
            DnDbEntity* att = nullptr;
            if (dnOpenObject(att, br.attributeId(i), DnDb::kForRead) != Dn::eOk)
                continue;
            entity(att, attCtx);
            att->close();
        }
    }

    void dimension(const DnDbDimension& d, const Ctx& c, const QColor& col,
                   const std::string& layer) {
        DnDbObjectId blk = d.dimBlockId();
        if (!blk.isNull()) {
            // The dimension's block is already in the coordinates of the dimension, so the matrix
            // stays and only colour, layer and depth change.
            Ctx child = c;
            child.byBlock = col;
            child.layer = layer;
            child.depth = c.depth + 1;
            walkBlock(blk, child, nullptr);
            return;
        }
        // No block: the definition points joined and the measurement at the text position.
        const DnDbRecord& r = d.record();
        QPolygonF pts;
        // Points the record lacks are left out, so the line joins whichever are present.
        for (int code : {13, 14, 10}) {
            if (r.has(code))
                pts << toPx(c.m, r.getPoint(code));
        }
        mSink.stroke(pts, false, col, c.hl);
        std::string txt = d.dimensionText();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4g", d.measurement());
        // An empty text or "<>" stands for the measured value, shown with four significant digits:
        // 12.3456 becomes "12.35".
        if (txt.empty() || txt == "<>")
            txt = buf;
        double th = DnDbEntityUtil::styleDouble(&d, 140, 2.5);
        if (!(th > 0))
            th = 2.5;
        double adv = DnDbTextMetrics::textWidth(txt, th, 1.0);
        // Moves back half the width and down half the height, which centres the line on the text
        // position.
        DnGePoint3d o = d.textPosition() + DnGeVector3d(-adv / 2, -th / 2, 0);
        textLine(resolveTextCodes(txt), c.m, o, DnGeVector3d(th, 0, 0), DnGeVector3d(0, th, 0),
                 adv / th, 0, col, c.hl);
    }

    void leader(const DnDbLeader& ld, const DnGeMatrix3d& m, const QColor& col, bool hl) {
        std::vector<DnGePoint3d> vs;
        for (int i = 0; i < std::min(ld.numVertices(), 100000); ++i) {
            DnGePoint3d p;
            if (ld.vertexAt(i, p) == Dn::eOk)
                vs.push_back(p);
        }
        QPolygonF pts;
        for (const DnGePoint3d& p : vs)
            pts << toPx(m, p);
        mSink.stroke(pts, false, col, hl);
        // The arrow needs a direction, and that takes the first two vertices.
        if (!ld.hasArrowHead() || vs.size() < 2)
            return;
        double scale = DnDbEntityUtil::styleDouble(&ld, 40, 1.0);
        // The arrow size is multiplied by the overall scale; a scale of zero or less counts as 1.
        double size = DnDbEntityUtil::styleDouble(&ld, 41, 2.5) * (scale > 0 ? scale : 1.0);
        DnGeVector3d d = vs[1] - vs[0];
        if (d.isZeroLength() || !(size > 0))
            return;
        d = d.normal();
        // The direction turned a quarter left in the xy plane; it spreads the arrow's base.
        DnGeVector3d n(-d.y, d.x, 0);
        DnGePoint3d b = vs[0] + d * size;
        QPainterPath path;
        // The tip is at the first vertex and the base one size along the line. At size/6 to either
        // side, an arrow of size 3 has a base 1 wide.
        path.addPolygon(
            QPolygonF({toPx(m, vs[0]), toPx(m, b + n * (size / 6)), toPx(m, b - n * (size / 6))}));
        path.closeSubpath();
        mSink.fill(path, col, hl);
    }

    void tolerance(const DnDbFcf& f, const DnGeMatrix3d& m, const QColor& lineCol,
                   const QColor& textCol, bool hl) {
        double h = f.textHeight();
        if (!(h > 0))
            return;
        // Symbols are replaced before rows and cells are split, so the widths measured below are
        // those of the symbols and not of their markup.
        std::string t = gdtSymbols(f.text());
        DnGeVector3d xd = f.direction().normal();
        // normal() leaves a zero direction unchanged, so the x axis is used instead.
        if (xd.isZeroLength())
            xd = DnGeVector3d(1, 0, 0);
        DnGeVector3d yd = f.normal().crossProduct(xd).normal();
        DnGePoint3d o = f.location();
        std::vector<std::string> rows;
        for (size_t start = 0;;) {
            // "^J" separates the rows of the frame. The piece after the last separator is a row
            // too, and the count stops at 100.
            size_t br = t.find("^J", start);
            rows.push_back(
                t.substr(start, br == std::string::npos ? std::string::npos : br - start));
            if (br == std::string::npos || rows.size() >= 100)
                break;
            start = br + 2;
        }
        double widest = 0;
        for (const std::string& r : rows)
            widest =
                std::max(widest, DnDbTextMetrics::lineAdvance(DnDbTextMetrics::plainText(r)) * h);
        // The frame is as wide as its widest row, with half a text height free at either end.
        double w = widest + h;
        auto at = [&](double x, double y) { return toPx(m, o + xd * x + yd * y); };
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows are two text heights tall and the first is centred on the location. With h 2.5,
            // row 0 runs from 2.5 to -2.5 and row 1 from -2.5 to -7.5.
            double top = h - 2 * h * double(i), bottom = top - 2 * h;
            mSink.stroke(QPolygonF({at(0, top), at(w, top), at(w, bottom), at(0, bottom)}), true,
                         lineCol, hl);
            // Cells are separated by "%%v".
            double x = 0;
            std::string row = rows[i];
            for (size_t start = 0;;) {
                size_t sep = row.find("%%v", start);
                std::string cell = DnDbTextMetrics::plainText(
                    row.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
                double adv = DnDbTextMetrics::lineAdvance(cell);
                textLine(QString::fromStdString(cell), m,
                         o + xd * (x + h / 2) + yd * (bottom + 0.6 * h), xd * h, yd * h, adv, 0,
                         textCol, hl);
                // Moves past the cell's text and the half-height margins on both sides, so x is
                // where the next cell begins. The last cell needs no margin, as no divider follows
                // it.
                x += adv * h + (sep == std::string::npos ? 0 : h);
                if (sep == std::string::npos)
                    break;
                // A divider at or beyond the right edge would fall outside the frame.
                if (x < w)
                    mSink.stroke(QPolygonF({at(x, top), at(x, bottom)}), false, lineCol, hl);
                start = sep + 3;
            }
        }
    }

    Sink& mSink;
    QRectF mField;
    bool mCull = false;
    std::map<std::string, LayerInfo> mLayers;
    // Written by the const resolve, hence mutable; it holds the layer colour of the entity
    // resolved last.
    mutable QColor mLayerColor{255, 255, 255};
};

// --- hatch ------------------------------------------------------------------------------------

// The pattern data are read with the tag cursor of the entities.
using DnDbEntityUtil::TagCursor;

// Starts the path at (x, y), or draws a line to it.
void pathTo(QPainterPath& path, bool& started, double x, double y) {
    // The first point of a loop opens the path. Later edges join with a line, which also bridges a
    // small gap between one edge's end and the next one's start.
    if (!started)
        path.moveTo(x, y), started = true;
    else
        path.lineTo(x, y);
}

void arcTo(QPainterPath& path, bool& started, double cx, double cy, double rx, double ry, double ux,
           double uy, double a0, double a1, double ppu) {
    // Points of c + u*cos(t)*rx-frame ... an elliptic arc with major direction (ux, uy).
    double vx = -uy, vy = ux;
    int n = arcSteps(a1 - a0, std::max(rx, ry) * ppu);
    for (int k = 0; k <= n; ++k) {
        double t = a0 + (a1 - a0) * k / n;
        double x = cx + ux * rx * std::cos(t) + vx * ry * std::sin(t);
        double y = cy + uy * rx * std::cos(t) + vy * ry * std::sin(t);
        pathTo(path, started, x, y);
    }
}

// A pattern's lines: families of parallel lines (angle, base, offset, dashes), already
// scaled; the pattern data follow the boundary (from tag `from`). A hatch without them is
// drawn with a family of its pattern's spacing and angle.
struct Family {
    // The angle is in radians, (bx, by) lies on the first line and (ox, oy) leads from one line to
    // the next. In dashes a positive length is drawn, a negative one is a gap and zero is a dot.
    double angle, bx, by, ox, oy;
    std::vector<double> dashes;
};

std::vector<Family> patternFamilies(const DnDbHatch& h, int from) {
    const DnDbRecord& r = h.record();
    std::vector<Family> fams;
    // Searching starts after the boundary, whose tags could otherwise be taken for the pattern's
    // line count.
    int nl = r.find(78, from);
    if (nl >= 0) {
        TagCursor fc{r, nl + 1};
        int count = std::clamp(r.intAt(nl), 0, 1000);
        for (int k = 0; k < count; ++k) {
            Family f;
            int nd = 0;
            // Reading stops at the first incomplete family, and the families read before it are
            // kept.
            if (!(fc.take(53, f.angle) && fc.point(43, f.bx, f.by) && fc.point(45, f.ox, f.oy) &&
                  fc.takeInt(79, nd)))
                break;
            for (int q = 0; q < nd && q < 1000; ++q) {
                double d;
                if (!fc.take(49, d))
                    break;
                f.dashes.push_back(d);
            }
            f.angle *= kPi / 180;
            fams.push_back(f);
        }
    }
    // The substitute family runs at 45 degrees to the pattern angle. Its offset is perpendicular
    // to the lines, so sp is the true distance between them: at pattern angle 0 and sp 2 the
    // offset is (-1.41, 1.41).
    if (fams.empty()) {
        double sp =
            h.patternType() == DnDb::kUserDefined ? h.patternSpace() : 3.175 * h.patternScale();
        double a = h.patternAngle() + kPi / 4;
        fams.push_back({a, 0, 0, -std::sin(a) * sp, std::cos(a) * sp, {}});
    }
    return fams;
}

// The segments (in pixels) of one family's lines across the boundary's box.
void familySegments(const Family& f, const QRectF& box, const QTransform& toPxT, double ppu,
                    std::vector<QLineF>& segs) {
    double dx = std::cos(f.angle), dy = std::sin(f.angle);
    double nx = -dy, ny = dx;
    // Only the part of the offset across the lines separates them; the part along them staggers
    // the dashes from line to line.
    double step = f.ox * nx + f.oy * ny; // distance between lines
    // The negated test also drops a family whose step is NaN.
    if (!(std::fabs(step) * ppu > 0.5))
        return; // denser than a pixel: skip the family
    double lo = 1e300, hi = -1e300, tlo = 1e300, thi = -1e300;
    for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        double px = c.x() - f.bx, py = c.y() - f.by;
        // Counts how many steps the corner lies from the base line, so lo and hi become the range
        // of line numbers that can meet the box. For a 10 x 10 box at the origin, angle 0 and step
        // 2, the range is 0 to 5: six lines. A negative step works too, as both limits are kept.
        double d = (px * nx + py * ny) / step;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        double t = px * dx + py * dy;
        tlo = std::min(tlo, t);
        thi = std::max(thi, t);
    }
    // The length of one repeat of the dash pattern, gaps included.
    double total = 0;
    for (double d : f.dashes)
        total += std::fabs(d);
    // Lines from a damaged file must not run away: a bounded number per family.
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi - lo > 100000)
        return;
    for (long k = long(std::floor(lo));
         k <= long(std::ceil(hi)) && segs.size() < kMaxPatternSegments; ++k) {
        double ox = f.bx + f.ox * k, oy = f.by + f.oy * k; // a point of line k
        // Parameter along the line measured from the foot of ox,oy.
        double t0 = tlo - ((ox - f.bx) * dx + (oy - f.by) * dy),
               t1 = thi - ((ox - f.bx) * dx + (oy - f.by) * dy);
        auto seg = [&](double a, double b) {
            segs.emplace_back(toPxT.map(QPointF(ox + dx * a, oy + dy * a)),
                              toPxT.map(QPointF(ox + dx * b, oy + dy * b)));
        };
        // A repeat shorter than a pixel would look solid anyway. The test also catches a pattern
        // of dots alone, whose total of 0 could not be used in the remainder below.
        if (f.dashes.empty() || total * ppu < 1.0) {
            seg(t0, t1);
            continue;
        }
        // Goes back to a multiple of total at or before t0, so dashes keep their place when the
        // box changes. With total 3, t0 7 starts at 6 and t0 -4 starts at -6.
        double start = t0 - std::fmod(t0, total) - (t0 < 0 ? total : 0);
        // Counts the repeats as well, because a pattern of gaps adds no segment and the segment
        // limit alone would not stop the loop.
        size_t rounds = 0;
        for (double t = start;
             t < t1 && segs.size() < kMaxPatternSegments && rounds < kMaxPatternSegments;
             t += total, ++rounds) {
            double p = t;
            for (double d : f.dashes) {
                double len = std::fabs(d);
                if (d > 0)
                    seg(p, p + len);
                else if (d == 0)
                    seg(p, p + 1e-9);
                p += len;
            }
        }
    }
}

// Turns an arc's stored angles (degrees; clockwise edges mirrored) into the angles it is
// drawn from and to.
void arcAngles(const DnDbHatchEdge& e, double& a0, double& a1) {
    a0 = e.startAngle * kPi / 180;
    a1 = e.endAngle * kPi / 180;
    // Clockwise edges store mirrored angles, so both are negated and the end is then brought below
    // the start. Stored 10 to 80 is drawn from -10 to -80, while a counter-clockwise 350 to 10
    // becomes 350 to 370.
    if (!e.ccw) {
        a0 = -a0;
        a1 = -a1;
    }
    if (e.ccw) {
        while (a1 <= a0)
            a1 += 2 * kPi;
    } else {
        while (a1 >= a0)
            a1 -= 2 * kPi;
    }
}

// Adds one boundary edge to the loop's path; false when the rest of the loop cannot be
// drawn (an elliptic arc without a major axis).
bool edgeTo(QPainterPath& loop, bool& started, const DnDbHatchEdge& e, double ppu) {
    double a0 = 0, a1 = 0;
    switch (e.type) {
    case DnDbHatchEdge::kLine:
        // Joins to the previous edge first, then draws this one; as the first edge, it starts the
        // path at p0.
        pathTo(loop, started, e.p0.x, e.p0.y);
        loop.lineTo(e.p1.x, e.p1.y);
        return true;
    case DnDbHatchEdge::kArc:
        arcAngles(e, a0, a1);
        arcTo(loop, started, e.p0.x, e.p0.y, e.radius, e.radius, 1, 0, a0, a1, ppu);
        return true;
    case DnDbHatchEdge::kEllipticArc: {
        // For an elliptic arc p1 is the major axis seen from the centre, and radius is the ratio
        // of minor to major. With p1 (4, 3) and ratio 0.5 the radii are 5 and 2.5 and the
        // direction is (0.8, 0.6).
        double len = std::hypot(e.p1.x, e.p1.y);
        if (!(len > 0))
            return false;
        arcAngles(e, a0, a1);
        arcTo(loop, started, e.p0.x, e.p0.y, len, len * e.radius, e.p1.x / len, e.p1.y / len, a0,
              a1, ppu);
        return true;
    }
    case DnDbHatchEdge::kSpline: {
        std::vector<DnGePoint3d> ctrl;
        for (const DnGePoint2d& p : e.controls)
            ctrl.emplace_back(p.x, p.y, 0);
        const int nc = int(ctrl.size());
        std::vector<DnGePoint3d> pts =
            nurbs(e.degree, e.knots, ctrl, e.weights, std::clamp(nc * 16, 16, 4000));
        // When the data do not make a curve, the control polygon is used so that the loop still
        // closes near its shape.
        if (pts.empty())
            pts = ctrl;
        for (const DnGePoint3d& p : pts)
            pathTo(loop, started, p.x, p.y);
        return true;
    }
    }
    return false;
}

// A polyline loop is always drawn closed.
void polylineTo(QPainterPath& loop, bool& started, const DnDbHatchLoop& l, double ppu) {
    const auto& vs = l.vertices;
    for (size_t k = 0; k < vs.size(); ++k) {
        const auto& a = vs[k];
        // The index wraps, so the last vertex gets a segment back to the first, with its own
        // bulge.
        const auto& b = vs[(k + 1) % vs.size()];
        std::vector<std::pair<double, double>> pts;
        segmentPoints(PV{a.x, a.y, a.bulge, 0, 0}, PV{b.x, b.y, b.bulge, 0, 0}, ppu, pts, nullptr);
        for (auto& p : pts)
            pathTo(loop, started, p.first, p.second);
    }
}

// The boundary loops as one path in the hatch's plane (odd-even filled).
QPainterPath boundaryPath(const DnDbHatchBoundary& b, double ppu) {
    QPainterPath path;
    // Odd-even filling makes a loop inside another a hole, and a loop inside that one filled
    // again, whichever way the loops run.
    path.setFillRule(Qt::OddEvenFill);
    for (const DnDbHatchLoop& l : b.loops) {
        QPainterPath loop;
        bool started = false;
        // Bit 2 of the flags marks a loop stored as polyline vertices; other loops are lists of
        // edges.
        if (l.flags & 2)
            polylineTo(loop, started, l, ppu);
        else
            for (const DnDbHatchEdge& e : l.edges)
                if (!edgeTo(loop, started, e, ppu))
                    break;
        // A loop without a point adds nothing. One that stopped early is closed from the points it
        // has.
        if (started) {
            loop.closeSubpath();
            path.addPath(loop);
        }
    }
    return path;
}

void Walker::hatch(const DnDbHatch& h, const DnGeMatrix3d& m, const QColor& col, bool hl) {
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(h.normal());
    double elev = h.elevation();
    // Taken through the hatch's plane to pixels, because arcs and line spacing are worked out in
    // plane units.
    double ppu = (m * ocs).scale();
    const DnDbHatchBoundary boundary = h.boundary();
    QPainterPath path = boundaryPath(boundary, ppu); // in plane coordinates
    // No boundary, no hatch: the bounding box below would have no extent for the pattern lines to
    // cross.
    if (path.isEmpty())
        return;
    QTransform toPxT =
        planeToPx(m * ocs, DnGePoint3d(0, 0, elev), DnGeVector3d(1, 0, 0), DnGeVector3d(0, 1, 0));
    QPainterPath pathPx = toPxT.map(path);
    if (h.isSolidFill()) {
        mSink.fill(pathPx, col, hl);
        return;
    }
    // The box is in plane coordinates like the families. Segments overshoot the boundary to the
    // box's limits and beyond, and the sink clips them to pathPx.
    QRectF box = path.boundingRect();
    std::vector<QLineF> segs;
    for (const Family& f : patternFamilies(h, boundary.end))
        familySegments(f, box, toPxT, ppu, segs);
    mSink.lines(pathPx, segs, col, hl);
}

// --- drawables --------------------------------------------------------------------------------

class DrawContext : public DnGiWorldDraw, public DnGiViewportDraw, public DnGiGeometry {
public:
    DrawContext(Walker& w, Sink& s, DnGsView* view, const DnGeMatrix3d& m)
        : mWalker(w), mSink(s), mView(view), mM(m) {}
    DnGiSubEntityTraits& subEntityTraits() override { return mTraits; }
    // One object serves as both draw contexts and as their geometry, so shapes and colours use the
    // same traits whichever way the drawable is called.
    DnGiGeometry& geometry() override { return *this; }
    DnGsView* view() override { return mView; }
    bool pline(const DnDbPolyline& pl, uint32_t from, uint32_t num) override {
        std::vector<PV> vs;
        int n = pl.numVerts();
        for (int i = 0; i < n; ++i) {
            DnGePoint2d p;
            double b = 0, sw = 0, ew = 0;
            pl.getPointAt(i, p);
            pl.getBulgeAt(i, b);
            pl.getWidthsAt(i, sw, ew);
            vs.push_back({p.x, p.y, b, sw, ew});
        }
        bool closed = pl.isClosed();
        if (from > 0 || num > 0) {
            // num segments need num + 1 vertices. From vertex 1 with 2 segments, end is 4 and
            // vertices 1, 2 and 3 are kept; num 0 runs to the last vertex.
            size_t end = num > 0 ? std::min(vs.size(), size_t(from) + num + 1) : vs.size();
            if (from >= vs.size())
                return false;
            vs = std::vector<PV>(vs.begin() + from, vs.begin() + end);
            // Part of a closed polyline is drawn open, or a false side would join its ends.
            closed = false;
        }
        mWalker.poly2d(vs, closed, mM * DnDbGeom::ocsToWcs(pl.normal()), pl.elevation(), color(),
                       false);
        return true;
    }
    bool polyline(const std::vector<DnGePoint3d>& pts) override {
        QPolygonF poly;
        for (const DnGePoint3d& p : pts)
            poly << toPx(mM, p);
        mSink.stroke(poly, false, color(), false);
        return true;
    }
    // Read at each draw call, so a drawable can change its traits between two shapes.
    QColor color() const {
        // A drawable has no layer or enclosing block here, so ByLayer and ByBlock both come out
        // white.
        return cmColor(mTraits.trueColor(), QColor(255, 255, 255), QColor(255, 255, 255));
    }

private:
    Walker& mWalker;
    Sink& mSink;
    DnGsView* mView;
    DnGeMatrix3d mM;
    DnGiSubEntityTraits mTraits;
};

void walkDrawable(Sink& sink, DnGiDrawable* d, DnGsView* view, const DnGeMatrix3d& m) {
    if (!d)
        return;
    Walker w(sink);
    DrawContext ctx(w, sink, view, m);
    // The attributes are gathered first and copied into the context, so they are in force when
    // worldDraw begins; worldDraw may still override them.
    DnGiDrawableTraits traits;
    d->setAttributes(&traits);
    ctx.subEntityTraits().setTrueColor(traits.trueColor());
    // A false result sends the drawable on to viewportDraw with the same context, which can also
    // give it the view.
    if (!d->worldDraw(&ctx))
        d->viewportDraw(&ctx);
}

// Runs the same walk as drawing, so what is picked matches what is drawn for the same matrix. No
// field is set and nothing is highlighted.
HitSink collect(DnDbObjectId blockId, const DnGeMatrix3d& m) {
    HitSink sink;
    Walker w(sink);
    Ctx c;
    c.m = m;
    w.walkBlock(blockId, c, nullptr);
    return sink;
}

} // namespace

namespace DnGsRender {

QColor indexColor(int index) {
    // Index 7 and numbers outside 1 to 255 are white; the others come from the palette as red,
    // green and blue bytes from high to low.
    if (index == 7 || index <= 0 || index > 255)
        return QColor(255, 255, 255);
    uint32_t rgb = DnCmColor::indexToRGB(uint16_t(index));
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void drawBlock(QPainter& painter, DnDbObjectId blockId, const DnGeMatrix3d& m,
               const DnGsRenderOptions& o) {
    // Save and restore keep the pens, brushes and hints set here from leaking into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintSink sink(painter);
    Walker w(sink);
    // The field is the painter's device when nothing moves the drawing on it.
    if (const QPaintDevice* device = painter.device();
        device && painter.worldTransform().isIdentity())
        w.setField(QRectF(0, 0, device->width(), device->height()));
    Ctx c;
    c.m = m;
    std::vector<uint64_t> hl = o.highlighted;
    // walkBlock looks handles up by binary search, so the copy is sorted here and callers may pass
    // any order.
    std::sort(hl.begin(), hl.end());
    w.walkBlock(blockId, c, &hl);
    painter.restore();
}

void drawDrawable(QPainter& painter, DnGiDrawable* d, DnGsView* view, const DnGeMatrix3d& m,
                  const DnGsRenderOptions&) {
    painter.save();
    PaintSink sink(painter);
    walkDrawable(sink, d, view, m);
    painter.restore();
}

std::vector<DnDbObjectId> pick(DnDbObjectId blockId, const DnGeMatrix3d& m, QPointF pt,
                               double aperture) {
    HitSink s = collect(blockId, m);
    std::vector<DnDbObjectId> out;
    // Runs backwards, so the entity drawn last, which lies on top, comes first in the result.
    for (auto it = s.mShapes.rbegin(); it != s.mShapes.rend(); ++it) {
        bool hit = false;
        for (const QPolygonF& p : it->second.strokes) {
            // Stops at the first segment within the aperture, the limit itself included.
            for (int i = 0; i + 1 < p.size() && !hit; ++i)
                hit = segDistance(pt, p[i], p[i + 1]) <= aperture;
            if (p.size() == 1)
                hit = hit || segDistance(pt, p[0], p[0]) <= aperture;
        }
        for (const QPolygonF& p : it->second.areas)
            hit = hit || p.containsPoint(pt, Qt::OddEvenFill);
        if (hit)
            out.push_back(it->first);
    }
    return out;
}

std::vector<DnDbObjectId> select(DnDbObjectId blockId, const DnGeMatrix3d& m, QRectF rect,
                                 bool crossing) {
    // Allows a rectangle dragged in any direction, with negative width or height.
    rect = rect.normalized();
    HitSink s = collect(blockId, m);
    std::vector<DnDbObjectId> out;
    for (auto& [id, shape] : s.mShapes) {
        // all asks for each point to lie inside, which is enough for a window selection: the
        // rectangle is convex, so the segments between inside points are inside too. cross needs a
        // single contact.
        bool any = false, all = true, cross = false;
        auto visit = [&](const QPolygonF& p) {
            for (int i = 0; i < p.size(); ++i) {
                any = true;
                if (!rect.contains(p[i]))
                    all = false;
                if (i + 1 < p.size() && segCrossesRect(p[i], p[i + 1], rect))
                    cross = true;
                if (rect.contains(p[i]))
                    cross = true;
            }
        };
        for (const QPolygonF& p : shape.strokes)
            visit(p);
        for (const QPolygonF& p : shape.areas) {
            visit(p);
            // Areas need not repeat their first point, so the closing side is tested separately.
            if (p.size() > 1 && segCrossesRect(p.back(), p.front(), rect))
                cross = true;
            // Catches a rectangle lying wholly within a filled area, where no side of the area
            // touches it.
            if (p.containsPoint(rect.center(), Qt::OddEvenFill))
                cross = true;
        }
        // An entity that drew nothing still has all set to true, and a window would select it
        // without this check.
        if (!any)
            continue;
        if (crossing ? cross : all)
            out.push_back(id);
    }
    return out;
}

} // namespace DnGsRender
