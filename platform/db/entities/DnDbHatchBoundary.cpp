// Reading a hatch's boundary loops (groups 91 to 97) in the order the format gives them.
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbHatch.h"

#include <algorithm>

using DnDbEntityUtil::TagCursor;

namespace {

constexpr int kMaxLoops = 10000;
constexpr int kMaxSplineCount = 100000;

bool takePoint(TagCursor& cur, int code, DnGePoint2d& p) {
    return cur.point(code, p.x, p.y);
}

// Polyline loop: 72 has-bulge, 73 closed, 93 count, then 10/20 [42] per vertex.
// False when the count is missing (the loop is dropped); `whole` false when a vertex is.
bool readPolyline(TagCursor& cur, DnDbHatchLoop& loop, bool& whole) {
    int hasBulge = 0, closed = 1, count = 0;
    cur.takeInt(72, hasBulge);
    cur.takeInt(73, closed);
    loop.closed = closed != 0;
    if (!cur.takeInt(93, count))
        return false;
    for (int k = 0; k < count && whole; ++k) {
        DnDbHatchLoop::Vertex v;
        whole = cur.point(10, v.x, v.y);
        cur.take(42, v.bulge);
        if (whole)
            loop.vertices.push_back(v);
    }
    return true;
}

bool readSpline(TagCursor& cur, DnDbHatchEdge& e) {
    int rational = 0, periodic = 0, nk = 0, nc = 0;
    bool ok = cur.takeInt(94, e.degree);
    cur.takeInt(73, rational);
    cur.takeInt(74, periodic);
    ok = ok && cur.takeInt(95, nk) && cur.takeInt(96, nc) && nk >= 0 && nc >= 0 &&
         nk <= kMaxSplineCount && nc <= kMaxSplineCount;
    for (int q = 0; q < nk && ok; ++q) {
        double v = 0;
        ok = cur.take(40, v);
        e.knots.push_back(v);
    }
    for (int q = 0; q < nc && ok; ++q) {
        DnGePoint2d p;
        double w = 0;
        ok = takePoint(cur, 10, p);
        e.controls.push_back(p);
        if (cur.take(42, w))
            e.weights.push_back(w);
    }
    if (!ok)
        return false;
    // Fit points and end tangents are not needed: skipped.
    int nf = 0;
    if (cur.takeInt(97, nf)) {
        for (int q = 0; q < nf && q < kMaxSplineCount; ++q) {
            DnGePoint2d p;
            if (!takePoint(cur, 11, p))
                break;
        }
    }
    DnGePoint2d t;
    if (takePoint(cur, 12, t))
        takePoint(cur, 13, t);
    return true;
}

// One edge after its 72; false when it is damaged.
bool readEdge(TagCursor& cur, DnDbHatchEdge& e) {
    int ccw = 1;
    bool ok = false;
    switch (e.type) {
    case DnDbHatchEdge::kLine:
        return takePoint(cur, 10, e.p0) && takePoint(cur, 11, e.p1);
    case DnDbHatchEdge::kArc:
        ok = takePoint(cur, 10, e.p0) && cur.take(40, e.radius) && cur.take(50, e.startAngle) &&
             cur.take(51, e.endAngle);
        break;
    case DnDbHatchEdge::kEllipticArc:
        ok = takePoint(cur, 10, e.p0) && takePoint(cur, 11, e.p1) && cur.take(40, e.radius) &&
             cur.take(50, e.startAngle) && cur.take(51, e.endAngle);
        break;
    case DnDbHatchEdge::kSpline:
        return readSpline(cur, e);
    default:
        return false;
    }
    if (ok)
        cur.takeInt(73, ccw);
    e.ccw = ccw != 0;
    return ok;
}

// Edge loop: 93 count, then per edge 72 type and its data. False when the count is missing
// (the loop is dropped); `whole` false when an edge is damaged.
bool readEdges(TagCursor& cur, DnDbHatchLoop& loop, bool& whole) {
    int edges = 0;
    if (!cur.takeInt(93, edges))
        return false;
    for (int k = 0; k < edges && whole; ++k) {
        DnDbHatchEdge e;
        whole = cur.takeInt(72, e.type) && readEdge(cur, e);
        if (whole)
            loop.edges.push_back(std::move(e));
    }
    return true;
}

} // namespace

DnDbHatchBoundary DnDbHatch::boundary() const {
    DnDbHatchBoundary out;
    const DnDbRecord& r = record();
    const int at = r.find(91);
    if (at < 0)
        return out;
    const int count = std::clamp(r.intAt(at), 0, kMaxLoops);
    TagCursor cur{r, at + 1};
    bool whole = true;
    for (int l = 0; l < count && whole; ++l) {
        DnDbHatchLoop loop;
        if (!cur.takeInt(92, loop.flags))
            break;
        if (!((loop.flags & 2) ? readPolyline(cur, loop, whole) : readEdges(cur, loop, whole)))
            break;
        out.loops.push_back(std::move(loop));
        // Source boundary objects.
        int sources = 0;
        if (cur.takeInt(97, sources))
            for (int k = 0; k < sources && cur.i < int(r.size()) && r[size_t(cur.i)].code == 330;
                 ++k)
                ++cur.i;
    }
    out.end = cur.i;
    return out;
}
