// The repeated-feature class of the matching benchmarks.
#include "bench/match/RepeatedParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/db/entities/DnDbHatch.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbText.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace benchmatch {

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Kind { Line, Circle, Arc, Text, Hatch, Dim };

// Feature groups of a part; each but None is one score item.
enum Group { Outline, Bolts, Axes, Bore, None };

struct Shape {
    Kind kind = Kind::Line;
    int part = 0;
    int group = None;
    // Line and dimension: x1 y1 x2 y2 (a dimension's line lies at v[4] along the
    // normal); circle and arc: cx cy r (arc: start and end angle in degrees); text:
    // x y height; hatch: a rectangle x1 y1 x2 y2.
    double v[6] = {0, 0, 0, 0, 0, 0};
    const char* layer = "轮廓";
    int colour = 256;
    std::string text;
};

struct Family {
    double w, h, fillet, bolt, boltPitch, boltRows, bore, slot;
};

// Sizes repeat every four parts; within one part, kinds of one box shape are at
// least 2 apart, so a part keeps its own sizes apart.
Family FamilyOf(int part) {
    const int f = part % 4;
    Family s{};
    s.w = 170.0 + 20.0 * f;
    s.h = 120.0 + 12.0 * f;
    s.fillet = 6.0 + f;          // outline corners
    s.bolt = 3.0 + f;            // bolt hole radius: diameters 6, 8, 10, 12
    s.boltPitch = 26.0 + 3 * f;  // along x
    s.boltRows = 34.0 + 4.0 * f; // between the two rows
    s.bore = 16.0 + 3.0 * f;
    s.slot = 30.0 + 4.0 * f;
    return s;
}

// Where part k lies: six parts to a row.
void PartOrigin(int part, double& x, double& y) {
    x = 320.0 * (part % 6);
    y = 260.0 * (part / 6);
}

void AddLine(std::vector<Shape>& out, int part, int group, double x1, double y1, double x2,
             double y2, const char* layer = "轮廓") {
    Shape s;
    s.kind = Kind::Line;
    s.part = part;
    s.group = group;
    s.v[0] = x1, s.v[1] = y1, s.v[2] = x2, s.v[3] = y2;
    s.layer = layer;
    out.push_back(s);
}

void AddCircle(std::vector<Shape>& out, int part, int group, double x, double y, double r,
               const char* layer = "孔") {
    Shape s;
    s.kind = Kind::Circle;
    s.part = part;
    s.group = group;
    s.v[0] = x, s.v[1] = y, s.v[2] = r;
    s.layer = layer;
    out.push_back(s);
}

void AddArc(std::vector<Shape>& out, int part, int group, double x, double y, double r, double a0,
            double a1, const char* layer = "轮廓") {
    Shape s;
    s.kind = Kind::Arc;
    s.part = part;
    s.group = group;
    s.v[0] = x, s.v[1] = y, s.v[2] = r, s.v[3] = a0, s.v[4] = a1;
    s.layer = layer;
    out.push_back(s);
}

// A rectangle with rounded corners: four lines, then four quarter arcs.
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
void DrawPart(std::vector<Shape>& out, int k) {
    const Family f = FamilyOf(k);
    double x = 0, y = 0;
    PartOrigin(k, x, y);
    // Outline with a keyway cut into its top.
    AddRoundedBox(out, k, Outline, x, y, x + f.w, y + f.h, f.fillet);
    const double kx = x + f.w / 2;
    AddLine(out, k, Outline, kx - 5, y + f.h - 2, kx - 5, y + f.h - 11);
    AddLine(out, k, Outline, kx - 5, y + f.h - 11, kx + 5, y + f.h - 11);
    AddLine(out, k, Outline, kx + 5, y + f.h - 11, kx + 5, y + f.h - 2);
    // The bolt pattern: two rows of four, each hole with its thread arc.
    const double bx = x + 22, by = y + 20;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) {
            const double cx = bx + col * f.boltPitch, cy = by + row * f.boltRows;
            AddCircle(out, k, Bolts, cx, cy, f.bolt);
            AddArc(out, k, Bolts, cx, cy, f.bolt * 1.2, 0, 270, "孔");
        }
    }
    // Centre lines: a cross on every bolt hole and on the bore.
    const double bore_x = x + f.w - 45, bore_y = y + f.h / 2;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) {
            const double cx = bx + col * f.boltPitch, cy = by + row * f.boltRows;
            const double half = f.bolt + 3;
            AddLine(out, k, Axes, cx - half, cy, cx + half, cy, "中心线");
            AddLine(out, k, Axes, cx, cy - half, cx, cy + half, "中心线");
        }
    }
    AddLine(out, k, Axes, bore_x - f.bore - 6, bore_y, bore_x + f.bore + 6, bore_y, "中心线");
    AddLine(out, k, Axes, bore_x, bore_y - f.bore - 6, bore_x, bore_y + f.bore + 6, "中心线");
    // Bore with its counterbore, a slot, a pocket with fillets of one radius, and
    // four corner holes of one size: the same in every part.
    AddCircle(out, k, Bore, bore_x, bore_y, f.bore);
    AddCircle(out, k, Bore, bore_x, bore_y, f.bore + 4);
    const double sx = x + 24, sy = y + f.h - 28;
    AddLine(out, k, Bore, sx, sy, sx + f.slot, sy);
    AddLine(out, k, Bore, sx, sy + 8, sx + f.slot, sy + 8);
    AddArc(out, k, Bore, sx, sy + 4, 4, 90, 270);
    AddArc(out, k, Bore, sx + f.slot, sy + 4, 4, 270, 90);
    AddRoundedBox(out, k, Bore, x + f.w - 80, y + 12, x + f.w - 12, y + 34, 3);
    for (const double cx : {x + 8.0, x + f.w - 8.0})
        for (const double cy : {y + 8.0, y + f.h - 8.0})
            AddCircle(out, k, Bore, cx, cy, 2.5);
    // Dimensions, texts and hatches: no item scores them.
    AddDim(out, k, None, x, y, x + f.w, y, -12);
    AddDim(out, k, None, x + f.w, y, x + f.w, y + f.h, 12);
    AddDim(out, k, None, bx, by, bx + f.boltPitch, by, -8);
    AddDim(out, k, None, bx, by, bx, by + f.boltRows, -8);
    AddDim(out, k, None, bore_x - f.bore, bore_y, bore_x + f.bore, bore_y, f.bore + 10);
    AddDim(out, k, None, sx - 4, sy + 4, sx + f.slot + 4, sy + 4, 14);
    const char* const texts[] = {"零件", "材料 45", "未注圆角 R3"};
    for (int i = 0; i < 3; ++i) {
        Shape s;
        s.kind = Kind::Text;
        s.part = k;
        s.v[0] = x + 10, s.v[1] = y - 24 - 6 * i, s.v[2] = i == 0 ? 5 : 3.5;
        s.layer = "文字";
        s.text = texts[i];
        if (i == 0) {
            s.text += ' ';
            s.text += std::to_string(k + 1);
        }
        out.push_back(s);
    }
    for (int i = 0; i < 2; ++i) {
        Shape s;
        s.kind = Kind::Hatch;
        s.part = k;
        s.v[0] = x + f.w - 80 + 34 * i, s.v[1] = y + 40, s.v[2] = x + f.w - 50 + 34 * i,
        s.v[3] = y + 52;
        s.layer = "剖面线";
        out.push_back(s);
    }
}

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
        if (len > 0)
            s.v[2] += dx / len * by, s.v[3] += dy / len * by;
        break;
    }
    case Kind::Circle:
    case Kind::Arc:
        s.v[2] += by / 2;
        break;
    case Kind::Text:
        s.v[2] *= 1.4;
        break;
    }
}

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
    rec.appendInt(93, 4);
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
    return nullptr;
}

bool AddLayers(DnDbDatabase& db) {
    DnDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const char* name : {"轮廓", "孔", "中心线", "尺寸", "文字", "剖面线"}) {
        auto* layer = new DnDbLayerTableRecord();
        layer->setName(name);
        if (table->add(layer) == Dn::eOk)
            layer->close();
        else
            delete layer;
    }
    table->close();
    return true;
}

bool Save(const std::string& path, const std::vector<Shape>& shapes) {
    DnDbDatabase db(true, true);
    if (!AddLayers(db))
        return false;
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const Shape& s : shapes) {
        DnDbEntity* e = MakeEntity(s);
        e->setLayer(s.layer, false, true);
        if (s.colour != 256)
            e->setColorIndex(static_cast<uint16_t>(s.colour), false);
        space->appendEntity(e);
        e->close();
    }
    space->close();
    return db.saveAs(path.c_str()) == Dn::eOk;
}

std::vector<Shape> SampleShapes(int parts) {
    std::vector<Shape> shapes;
    for (int k = 0; k < parts; ++k)
        DrawPart(shapes, k);
    return shapes;
}

// What students hand in: the shares of each change are those of real classes.
std::vector<Shape> PaperShapes(int parts, unsigned seed) {
    const std::vector<Shape> sample = SampleShapes(parts);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dx = std::floor(u(rng) * 2000.0) - 1000.0;
    const double dy = std::floor(u(rng) * 2000.0) - 1000.0;
    std::vector<Shape> paper;
    for (Shape s : sample) {
        Move(s, dx, dy);
        const double r = u(rng);
        if (r < 0.03)
            continue; // left out
        if (r < 0.06) {
            const double a = u(rng) * 2 * kPi, d = u(rng) * 0.5;
            Move(s, d * std::cos(a), d * std::sin(a));
        } else if (r < 0.08) {
            const double a = u(rng) * 2 * kPi, d = 5.0 + u(rng) * 15.0;
            Move(s, d * std::cos(a), d * std::sin(a));
        } else if (r < 0.10) {
            s.layer = "0";
        } else if (r < 0.12) {
            s.colour = 1;
        } else if (r < 0.14) {
            Resize(s, 2.0 + u(rng) * 4.0);
        } else if (r < 0.15) {
            paper.push_back(s); // drawn twice
        }
        paper.push_back(s);
    }
    // Noise: lines and circles over the parts' area, half of them of the sample's sizes.
    double width = 0, height = 0;
    PartOrigin(parts - 1, width, height);
    width = std::max(width, 5 * 320.0) + 320.0;
    height += 260.0;
    const int noise = int(sample.size()) / 20;
    for (int i = 0; i < noise; ++i) {
        const Shape& like = sample[size_t(u(rng) * double(sample.size())) % sample.size()];
        Shape s;
        s.part = -1;
        s.layer = "0";
        const double x = dx + u(rng) * width, y = dy + u(rng) * height;
        if (i % 2 == 0 && (like.kind == Kind::Line || like.kind == Kind::Circle)) {
            s = like;
            s.layer = "0";
            Move(s, x - s.v[0], y - s.v[1]);
        } else if (i % 3 == 0) {
            s.kind = Kind::Circle;
            s.v[0] = x, s.v[1] = y, s.v[2] = 0.5 + u(rng) * 20.0;
        } else {
            s.kind = Kind::Line;
            s.v[0] = x, s.v[1] = y, s.v[2] = x + u(rng) * 60.0, s.v[3] = y + u(rng) * 60.0;
        }
        paper.push_back(s);
    }
    std::shuffle(paper.begin(), paper.end(), rng);
    return paper;
}

} // namespace

bool WriteRepeatedParts(const std::string& path, int parts, const PaperOfClass& paper) {
    if (parts < 1)
        return false;
    return Save(path, paper.sample ? SampleShapes(parts) : PaperShapes(parts, paper.seed));
}

bool BuildRepeatedItems(VkScoreSampleRule& sample, DbHelp& drawing, int parts) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    const std::vector<Shape> shapes = SampleShapes(parts);
    if (ids.size() != shapes.size()) {
        std::fprintf(stderr, "%zu entities read, %zu drawn\n", ids.size(), shapes.size());
        return false;
    }
    const char* const names[] = {"外形", "螺栓孔", "中心线", "孔槽"};
    for (int k = 0; k < parts; ++k) {
        for (int g = Outline; g < None; ++g) {
            std::vector<DnDbObjectId> item;
            for (size_t i = 0; i < shapes.size(); ++i)
                if (shapes[i].part == k && shapes[i].group == g)
                    item.push_back(ids[i]);
            const std::string name = std::string(names[g]) + std::to_string(k + 1);
            if (!sample.appendEntityRuleFromIds(item, HrString(name.c_str()), 10)) {
                std::fprintf(stderr, "item %s not made\n", name.c_str());
                return false;
            }
        }
    }
    return true;
}

bool WriteHoleGrid(const std::string& path, int n, int times, int missing) {
    std::vector<Shape> shapes;
    for (int i = 0; i < n * n; ++i) {
        if (i == missing)
            continue;
        AddCircle(shapes, 0, Bolts, 12.0 * (i % n), 12.0 * (i / n), 3.0);
    }
    const size_t once = shapes.size();
    for (int t = 1; t < times; ++t)
        for (size_t i = 0; i < once; ++i)
            shapes.push_back(shapes[i]);
    return Save(path, shapes);
}

} // namespace benchmatch
