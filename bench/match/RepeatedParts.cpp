// The repeated-feature class of the matching benchmarks.
#include "bench/match/RepeatedParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/match/BenchShapes.h"
#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace benchmatch {

namespace {

// Feature groups of a part; each but None is one score item.
enum Group { Outline, Bolts, Axes, Bore, None };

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
    return SaveShapes(path, paper.sample ? SampleShapes(parts) : PaperShapes(parts, paper.seed));
}

bool BuildRepeatedItems(VkScoreSampleRule& sample, DbHelp& drawing, int parts) {
    const std::vector<Shape> shapes = SampleShapes(parts);
    std::vector<DnDbObjectId> ids;
    if (!ReadDrawnIds(drawing, shapes.size(), ids))
        return false;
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

bool WriteHoleGrid(const std::string& path, int n, int times, int missing, int every) {
    std::vector<Shape> shapes;
    for (int i = 0; i < n * n; ++i) {
        if (i == missing)
            continue;
        AddCircle(shapes, 0, Bolts, 12.0 * (i % n), 12.0 * (i / n), 3.0);
    }
    const size_t once = shapes.size();
    for (int t = 1; t < times; ++t)
        for (size_t i = 0; i < once; i += size_t(std::max(every, 1)))
            shapes.push_back(shapes[i]);
    return SaveShapes(path, shapes);
}

bool WriteCopiedGrid(const std::string& path, const CopiedGrid& grid) {
    const double pitch = grid.chamfered ? 15.0 : 12.0;
    std::vector<Shape> pass;
    for (int i = 0; i < grid.n * grid.n; ++i) {
        const double x = pitch * (i % grid.n), y = pitch * (i / grid.n);
        AddCircle(pass, 0, Bolts, x, y, 3.0);
        if (grid.chamfered)
            AddCircle(pass, 0, Bolts, x, y, 3.4);
    }
    std::vector<Shape> shapes = pass;
    if (grid.doubled >= 0 && grid.doubled < grid.n * grid.n)
        shapes.push_back(pass[size_t(grid.doubled)]);
    for (int t = 1; t < grid.times; ++t) {
        for (Shape s : pass) {
            s.layer = grid.againOn;
            shapes.push_back(s);
        }
    }
    if (grid.shuffle != 0) {
        std::mt19937 rng(grid.shuffle);
        std::shuffle(shapes.begin(), shapes.end(), rng);
    }
    return SaveShapes(path, shapes);
}

} // namespace benchmatch
