// The drawing records of the generated benchmark classes.
#include "bench/match/BenchShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/db/entities/DnDbHatch.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbText.h"
#include "rules/DbHelp.h"

namespace benchmatch {

// Appends plain shape records to a caller's vector, edits them in place, and turns them into
// database entities saved as a drawing. The meaning of a record's v array depends on its kind, so
// the Add functions, Move, Resize and the Make functions must agree on that layout. SaveShapes
// creates the layers first, then converts the records one by one through MakeEntity and appends
// them to model space. Part and group are not written to the drawing, so a shape's position in the
// vector is its link to an entity. ReadDrawnIds relies on that when it returns ids to be paired
// with shapes by index.
void AddLine(std::vector<Shape>& out, int part, int group, double x1, double y1, double x2,
             double y2, const char* layer) {
    Shape s;
    s.kind = Kind::Line;
    s.part = part;
    s.group = group;
    s.v[0] = x1, s.v[1] = y1, s.v[2] = x2, s.v[3] = y2;
    s.layer = layer;
    out.push_back(s);
}

void AddCircle(std::vector<Shape>& out, int part, int group, double x, double y, double r,
               const char* layer) {
    Shape s;
    s.kind = Kind::Circle;
    s.part = part;
    s.group = group;
    s.v[0] = x, s.v[1] = y, s.v[2] = r;
    s.layer = layer;
    out.push_back(s);
}

// Angles are in degrees and run counterclockwise, so the start may exceed the end: 270 to 90 is
// the right half of a circle, as at the end of a slot.
void AddArc(std::vector<Shape>& out, int part, int group, double x, double y, double r, double a0,
            double a1, const char* layer) {
    Shape s;
    s.kind = Kind::Arc;
    s.part = part;
    s.group = group;
    s.v[0] = x, s.v[1] = y, s.v[2] = r, s.v[3] = a0, s.v[4] = a1;
    s.layer = layer;
    out.push_back(s);
}

// The sides are shortened by r at both ends and the arc centres sit r inside the corners, so the
// pieces meet end to end. For a box from (0, 0) to (100, 50) with r = 5, the bottom line runs from
// (5, 0) to (95, 0), and the first arc, centred on (95, 5), carries on from there to (100, 5).
// Both sides need to be longer than 2r, or the lines shrink to nothing or turn back.
void AddRoundedBox(std::vector<Shape>& out, int part, int group, double x0, double y0, double x1,
                   double y1, double r) {
    AddLine(out, part, group, x0 + r, y0, x1 - r, y0);
    AddLine(out, part, group, x1, y0 + r, x1, y1 - r);
    AddLine(out, part, group, x1 - r, y1, x0 + r, y1);
    AddLine(out, part, group, x0, y1 - r, x0, y0 + r);
    AddArc(out, part, group, x1 - r, y0 + r, r, 270, 360);
    AddArc(out, part, group, x1 - r, y1 - r, r, 0, 90);
    AddArc(out, part, group, x0 + r, y1 - r, r, 90, 180);
    AddArc(out, part, group, x0 + r, y0 + r, r, 180, 270);
}

void AddDim(std::vector<Shape>& out, int part, int group, double x1, double y1, double x2,
            double y2, double offset) {
    Shape s;
    s.kind = Kind::Dim;
    s.part = part;
    s.group = group;
    s.v[0] = x1, s.v[1] = y1, s.v[2] = x2, s.v[3] = y2, s.v[4] = offset;
    s.layer = "尺寸";
    out.push_back(s);
}

// The entities of one part, in the order a draughtsman would draw them.
void AddText(std::vector<Shape>& out, int part, double x, double y, double height,
             const std::string& text) {
    // The group keeps its default of -1, so a text belongs to no score item.
    Shape s;
    s.kind = Kind::Text;
    s.part = part;
    s.v[0] = x, s.v[1] = y, s.v[2] = height;
    s.layer = "文字";
    s.text = text;
    out.push_back(s);
}

void AddHatch(std::vector<Shape>& out, int part, double x1, double y1, double x2, double y2) {
    Shape s;
    s.kind = Kind::Hatch;
    s.part = part;
    s.v[0] = x1, s.v[1] = y1, s.v[2] = x2, s.v[3] = y2;
    s.layer = "剖面线";
    out.push_back(s);
}

// Only coordinates shift. For circles, arcs and texts v[2] is a radius or a height and must stay,
// and a dimension's offset in v[4] is relative to its points, so it needs no change.
void Move(Shape& s, double dx, double dy) {
    switch (s.kind) {
    case Kind::Line:
    case Kind::Dim:
    case Kind::Hatch:
        s.v[0] += dx, s.v[1] += dy, s.v[2] += dx, s.v[3] += dy;
        break;
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Text:
        s.v[0] += dx, s.v[1] += dy;
        break;
    }
}

void Resize(Shape& s, double by) {
    switch (s.kind) {
    case Kind::Line:
    case Kind::Dim:
    case Kind::Hatch: {
        // Longer by `by` at the second end.
        const double dx = s.v[2] - s.v[0], dy = s.v[3] - s.v[1];
        const double len = std::hypot(dx, dy);
        // A zero-length shape has no direction to grow in and is left alone, which also avoids
        // dividing by zero. Otherwise (0, 0) to (30, 40) resized by 5 has length 50 and ends at
        // (33, 44).
        if (len > 0)
            s.v[2] += dx / len * by, s.v[3] += dy / len * by;
        break;
    }
    case Kind::Circle:
    case Kind::Arc:
        // v[2] is a radius, so half of the change gives the full change in diameter.
        s.v[2] += by / 2;
        break;
    case Kind::Text:
        // Texts scale by a fixed factor and ignore `by`: a height of 5 becomes 7.
        s.v[2] *= 1.4;
        break;
    }
}

namespace {

DnDbEntity* MakeHatch(const Shape& s) {
    DnDbRecord rec;
    rec.setDxfName("HATCH");
    rec.append(100, "AcDbEntity");
    rec.append(8, "0");
    rec.append(100, "AcDbHatch");
    rec.appendPoint(10, DnGePoint3d(0, 0, 0));
    rec.appendPoint(210, DnGePoint3d(0, 0, 1));
    rec.append(2, "ANSI31");
    rec.appendInt(70, 0);
    rec.appendInt(71, 0);
    rec.appendInt(91, 1);
    rec.appendInt(92, 2);
    rec.appendInt(72, 0);
    rec.appendInt(73, 1);
    // This count must match the number of vertices appended below.
    rec.appendInt(93, 4);
    // The corners go round the rectangle, not across it, so the boundary does not cross itself.
    // The path is flagged as closed, so the first corner is not repeated.
    const double pts[4][2] = {
        {s.v[0], s.v[1]}, {s.v[2], s.v[1]}, {s.v[2], s.v[3]}, {s.v[0], s.v[3]}};
    for (const auto& p : pts) {
        rec.appendDouble(10, p[0]);
        rec.appendDouble(20, p[1]);
    }
    rec.appendInt(97, 0);
    rec.appendInt(75, 1);
    rec.appendInt(76, 1);
    rec.appendDouble(52, 0.0);
    rec.appendDouble(41, 1.0);
    rec.appendInt(77, 0);
    rec.appendInt(98, 0);
    return new DnDbHatch(std::move(rec));
}

// A linear dimension between two points, its line `offset` off them, without a block:
// it is measured by its definition points.
DnDbEntity* MakeDim(const Shape& s) {
    // The longer extent decides the direction, and a tie counts as horizontal. From (0, 0) to
    // (100, 0) with an offset of -10, the line passes through (100, -10) and the text sits at (50,
    // -10).
    const bool vertical = std::fabs(s.v[2] - s.v[0]) < std::fabs(s.v[3] - s.v[1]);
    const double off = s.v[4];
    const DnGePoint3d line =
        vertical ? DnGePoint3d(s.v[2] + off, s.v[3], 0) : DnGePoint3d(s.v[2], s.v[3] + off, 0);
    const DnGePoint3d text = vertical ? DnGePoint3d(s.v[0] + off, (s.v[1] + s.v[3]) / 2, 0)
                                      : DnGePoint3d((s.v[0] + s.v[2]) / 2, s.v[1] + off, 0);
    DnDbRecord rec;
    rec.setDxfName("DIMENSION");
    rec.append(100, "AcDbEntity");
    rec.append(8, "0");
    rec.append(100, "AcDbDimension");
    rec.appendPoint(10, line);
    rec.appendPoint(11, text);
    rec.appendInt(70, 32);
    rec.append(3, "Standard");
    rec.appendDouble(42, std::hypot(s.v[2] - s.v[0], s.v[3] - s.v[1]));
    rec.append(100, "AcDbAlignedDimension");
    rec.appendPoint(13, DnGePoint3d(s.v[0], s.v[1], 0));
    rec.appendPoint(14, DnGePoint3d(s.v[2], s.v[3], 0));
    rec.appendDouble(50, vertical ? 90.0 : 0.0);
    rec.append(100, "AcDbRotatedDimension");
    return new DnDbRotatedDimension(std::move(rec));
}

DnDbEntity* MakeEntity(const Shape& s) {
    switch (s.kind) {
    case Kind::Line:
        return new DnDbLine({s.v[0], s.v[1], 0}, {s.v[2], s.v[3], 0});
    case Kind::Circle:
        return new DnDbCircle({s.v[0], s.v[1], 0}, {0, 0, 1}, s.v[2]);
    case Kind::Arc: {
        auto* arc = new DnDbArc();
        arc->setCenter({s.v[0], s.v[1], 0});
        arc->setRadius(s.v[2]);
        // Shapes hold degrees while the arc takes radians, so 180 becomes pi.
        arc->setStartAngle(s.v[3] * kPi / 180);
        arc->setEndAngle(s.v[4] * kPi / 180);
        return arc;
    }
    case Kind::Text: {
        auto* text = new DnDbText();
        text->setPosition({s.v[0], s.v[1], 0});
        text->setHeight(s.v[2]);
        text->setTextString(s.text);
        return text;
    }
    case Kind::Hatch:
        return MakeHatch(s);
    case Kind::Dim:
        return MakeDim(s);
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return nullptr;
}

} // namespace

bool AddLayers(DnDbDatabase& db, std::initializer_list<const char*> names) {
    DnDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const char* name : names) {
        auto* layer = new DnDbLayerTableRecord();
        layer->setName(name);
        // Once added, the record belongs to the table and is only closed here; a refused one is
        // still ours to delete. A refused name does not stop the rest or change the result.
        if (table->add(layer) == Dn::eOk)
            layer->close();
        else
            delete layer;
    }
    table->close();
    return true;
}

bool SaveShapes(const std::string& path, const std::vector<Shape>& shapes) {
    DnDbDatabase db(true, true);
    // The layers must exist before the entities below are put on them by name.
    if (!AddLayers(db, {"轮廓", "孔", "中心线", "尺寸", "文字", "剖面线"}))
        return false;
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const Shape& s : shapes) {
        DnDbEntity* e = MakeEntity(s);
        e->setLayer(s.layer, false, true);
        // 256 means the colour follows the layer, so only an explicit colour is set.
        if (s.colour != 256)
            e->setColorIndex(static_cast<uint16_t>(s.colour), false);
        space->appendEntity(e);
        e->close();
    }
    // Model space is open for writing until here and is closed before the database is saved.
    space->close();
    return db.saveAs(path.c_str()) == Dn::eOk;
}

bool ReadDrawnIds(DbHelp& drawing, size_t drawn, std::vector<DnDbObjectId>& ids) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    ids = space->entities();
    space->close();
    // Callers index ids by shape position, so a single missing or extra entity would shift the
    // pairing or run past the end. Only the count is compared; the order is taken as saved.
    if (ids.size() != drawn) {
        std::fprintf(stderr, "%zu entities read, %zu drawn\n", ids.size(), drawn);
        return false;
    }
    return true;
}

} // namespace benchmatch
