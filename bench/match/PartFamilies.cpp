// The part-family class of the matching benchmarks.
#include "bench/match/PartFamilies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace benchmatch {

namespace {

// Where part k lies: eight parts to a row of the sheet.
void PartOrigin(int part, double& x, double& y) {
    x = 260.0 * (part % 8);
    y = 220.0 * (part / 8);
}

void AddCross(std::vector<Shape>& out, int part, int group, double cx, double cy, double half) {
    AddLine(out, part, group, cx - half, cy, cx + half, cy, "中心线");
    AddLine(out, part, group, cx, cy - half, cx, cy + half, "中心线");
}

// A plate: a rounded outline with two locating holes, a 6 x 8 grid of holes, and a
// centre-line cross on every hole.
void DrawPlate(std::vector<Shape>& out, int k, int size, double x, double y) {
    const double pitch = 14.0 + 2 * size, r = 3.0 + 0.5 * size, margin = 18.0;
    const double w = 7 * pitch + 2 * margin, h = 5 * pitch + 2 * margin;
    AddRoundedBox(out, k, 0, x, y, x + w, y + h, 5.0 + size);
    AddCircle(out, k, 0, x + 9, y + h / 2, 4.5 + size);
    AddCircle(out, k, 0, x + w - 9, y + h / 2, 4.5 + size);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col)
            AddCircle(out, k, 1, x + margin + col * pitch, y + margin + row * pitch, r);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col)
            AddCross(out, k, 2, x + margin + col * pitch, y + margin + row * pitch, r + 2.5);
    AddDim(out, k, -1, x, y, x + w, y, -10);
    AddDim(out, k, -1, x + w, y, x + w, y + h, 10);
    AddDim(out, k, -1, x + margin, y + margin, x + margin + pitch, y + margin, -6);
    AddText(out, k, x, y - 20, 5, "底板 " + std::to_string(k + 1));
    AddText(out, k, x, y - 27, 3.5, "孔 48-Ø" + std::to_string(int(2 * r)));
}

// A flange: outer rim, hub and keyed bore, bolt holes on their pitch circle, the two
// main centre lines and a cross on every bolt hole.
void DrawFlange(std::vector<Shape>& out, int k, int size, double x, double y) {
    const double rim = 55.0 + 10 * size, hub = 30.0 + 5 * size, bore = 16.0 + 3 * size;
    const double pitchRadius = 42.0 + 8 * size, bolt = 4.5 + size;
    const int bolts = size == 0 ? 8 : 6;
    const double cx = x + rim + 8, cy = y + rim + 8;
    AddCircle(out, k, 0, cx, cy, rim, "轮廓");
    AddCircle(out, k, 0, cx, cy, hub, "轮廓");
    AddCircle(out, k, 0, cx, cy, bore, "轮廓");
    const double keyY = cy + std::sqrt(bore * bore - 9.0);
    AddLine(out, k, 0, cx - 3, keyY, cx - 3, cy + bore + 4);
    AddLine(out, k, 0, cx - 3, cy + bore + 4, cx + 3, cy + bore + 4);
    AddLine(out, k, 0, cx + 3, cy + bore + 4, cx + 3, keyY);
    AddCircle(out, k, 1, cx, cy, pitchRadius, "中心线");
    for (int i = 0; i < bolts; ++i) {
        const double a = (180.0 / bolts + 360.0 * i / bolts) * kPi / 180;
        AddCircle(out, k, 1, cx + pitchRadius * std::cos(a), cy + pitchRadius * std::sin(a), bolt);
    }
    AddCross(out, k, 2, cx, cy, rim + 5);
    for (int i = 0; i < bolts; ++i) {
        const double a = (180.0 / bolts + 360.0 * i / bolts) * kPi / 180;
        AddCross(out, k, 2, cx + pitchRadius * std::cos(a), cy + pitchRadius * std::sin(a),
                 bolt + 2.5);
    }
    AddDim(out, k, -1, cx - rim, cy, cx + rim, cy, rim + 8);
    AddDim(out, k, -1, cx - bore, cy, cx + bore, cy, -bore - 6);
    AddText(out, k, x, y - 12, 5, "法兰 " + std::to_string(k + 1));
}

// A bracket: an L with a rounded heel and a filleted inner corner, two slots in its
// foot, two holes with their crosses in its upright.
void DrawBracket(std::vector<Shape>& out, int k, int size, double x, double y) {
    const double w = 90.0 + 10 * size, h = 80.0 + 8 * size, t = 14.0 + 2 * size;
    const double fillet = 6.0 + size, heel = 8.0;
    AddLine(out, k, 0, x + heel, y, x + w, y);
    AddLine(out, k, 0, x + w, y, x + w, y + t);
    AddLine(out, k, 0, x + w, y + t, x + t + fillet, y + t);
    AddLine(out, k, 0, x + t, y + t + fillet, x + t, y + h);
    AddLine(out, k, 0, x + t, y + h, x, y + h);
    AddLine(out, k, 0, x, y + h, x, y + heel);
    AddArc(out, k, 0, x + heel, y + heel, heel, 180, 270);
    AddArc(out, k, 0, x + t + fillet, y + t + fillet, fillet, 180, 270);
    const double length = 16.0 + 2 * size, half = 3.5 + 0.5 * size, sy = y + t / 2;
    for (const double share : {0.35, 0.75}) {
        const double sx = x + t + (w - t) * share;
        AddLine(out, k, 1, sx - length / 2, sy - half, sx + length / 2, sy - half);
        AddLine(out, k, 1, sx - length / 2, sy + half, sx + length / 2, sy + half);
        AddArc(out, k, 1, sx - length / 2, sy, half, 90, 270);
        AddArc(out, k, 1, sx + length / 2, sy, half, 270, 90);
    }
    const double r = 3.0 + 0.5 * size;
    for (const double share : {0.45, 0.85})
        AddCircle(out, k, 2, x + t / 2, y + t + (h - t) * share, r);
    for (const double share : {0.45, 0.85})
        AddCross(out, k, 2, x + t / 2, y + t + (h - t) * share, r + 2.5);
    AddDim(out, k, -1, x, y, x + w, y, -10);
    AddDim(out, k, -1, x, y, x, y + h, -10);
    AddHatch(out, k, x + t + 4, y + 2, x + t + 14, y + t - 2);
    AddText(out, k, x, y - 20, 5, "支架 " + std::to_string(k + 1));
}

// A kind of part: how it is drawn (its items are groups 0, 1 and 2) and its items' names.
struct PartKind {
    void (*draw)(std::vector<Shape>& out, int k, int size, double x, double y);
    int sizes;
    const char* items[3];
};

const PartKind kPlate{DrawPlate, 2, {"外形", "孔阵", "中心线"}};
const PartKind kFlange{DrawFlange, 2, {"外形", "螺栓孔", "中心线"}};
const PartKind kBracket{DrawBracket, 3, {"外形", "槽", "孔"}};
constexpr int kItemsPerPart = 3;

// The kinds take turns in sevens: a plate, then flanges and brackets by turns.
const PartKind& KindOf(int part) {
    const int turn = part % 7;
    return turn == 0 ? kPlate : turn % 2 == 1 ? kFlange : kBracket;
}

// The size of a part among its kind's: plates come two of one size in a row, flanges
// and brackets take their sizes by turns. Equal sizes are equal parts.
int SizeOf(int part) {
    const int round = part / 7, turn = part % 7;
    const PartKind& kind = KindOf(part);
    if (&kind == &kPlate)
        return round / 2 % kind.sizes;
    return (3 * round + (turn - 1) / 2) % kind.sizes;
}

std::vector<Shape> SampleShapes(int parts) {
    std::vector<Shape> shapes;
    for (int k = 0; k < parts; ++k) {
        double x = 0, y = 0;
        PartOrigin(k, x, y);
        KindOf(k).draw(shapes, k, SizeOf(k), x, y);
    }
    return shapes;
}

// What students hand in.
std::vector<Shape> PaperShapes(int parts, unsigned seed) {
    const std::vector<Shape> sample = SampleShapes(parts);
    std::mt19937 rng(seed * 2654435761u + 17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dx = std::floor(u(rng) * 3000.0) - 1500.0;
    const double dy = std::floor(u(rng) * 3000.0) - 1500.0;
    // One paper in five draws a plate's grid and crosses twice over: at their place, on
    // another layer, or a hundredth off.
    int doubled = -1, how = 0;
    if (u(rng) < 0.2) {
        const int plates = (parts + 6) / 7;
        doubled = 7 * std::min(plates - 1, int(u(rng) * plates));
        how = int(u(rng) * 3) % 3;
    }
    std::vector<Shape> paper;
    for (Shape s : sample) {
        Move(s, dx, dy);
        if (s.part == doubled && s.group >= 1) {
            Shape copy = s;
            if (how == 1)
                copy.layer = "0";
            else if (how == 2)
                Move(copy, 0.01, 0);
            paper.push_back(copy);
        }
        const double r = u(rng);
        if (r < 0.02)
            continue; // left out
        if (r < 0.05) {
            const double a = u(rng) * 2 * kPi, d = u(rng) * 0.4;
            Move(s, d * std::cos(a), d * std::sin(a));
        } else if (r < 0.07) {
            const double a = u(rng) * 2 * kPi, d = 3.0 + u(rng) * 9.0;
            Move(s, d * std::cos(a), d * std::sin(a));
        } else if (r < 0.09) {
            s.layer = "0";
        } else if (r < 0.10) {
            s.colour = 3;
        } else if (r < 0.12) {
            Resize(s, 1.0 + u(rng) * 3.0);
        } else if (r < 0.13) {
            paper.push_back(s); // drawn twice
        }
        paper.push_back(s);
    }
    // Noise: stray lines, circles and copies of the sample's entities over the sheet.
    const int rows = (parts + 7) / 8;
    const double width = 260.0 * std::min(parts, 8), height = 220.0 * rows;
    const int noise = int(sample.size()) / 25;
    for (int i = 0; i < noise; ++i) {
        const double x = dx + u(rng) * width, y = dy + u(rng) * height;
        Shape s;
        s.part = -1;
        s.layer = "0";
        const Shape& like = sample[size_t(u(rng) * double(sample.size())) % sample.size()];
        if (i % 3 == 0 && (like.kind == Kind::Line || like.kind == Kind::Circle)) {
            s = like;
            s.part = -1;
            s.group = -1;
            Move(s, x - s.v[0], y - s.v[1]);
        } else if (i % 3 == 1) {
            s.kind = Kind::Circle;
            s.v[0] = x, s.v[1] = y, s.v[2] = 1.0 + u(rng) * 15.0;
        } else {
            s.kind = Kind::Line;
            s.v[0] = x, s.v[1] = y, s.v[2] = x + u(rng) * 40.0, s.v[3] = y + u(rng) * 40.0;
        }
        paper.push_back(s);
    }
    std::shuffle(paper.begin(), paper.end(), rng);
    return paper;
}

} // namespace

bool WritePartFamilies(const std::string& path, int parts, const PaperOfClass& paper) {
    if (parts < 1)
        return false;
    return SaveShapes(path, paper.sample ? SampleShapes(parts) : PaperShapes(parts, paper.seed));
}

bool BuildFamilyItems(VkScoreSampleRule& sample, DbHelp& drawing, int parts) {
    const std::vector<Shape> shapes = SampleShapes(parts);
    std::vector<DnDbObjectId> ids;
    if (!ReadDrawnIds(drawing, shapes.size(), ids))
        return false;
    // The entities of each part's items, in drawing order.
    std::vector<std::vector<DnDbObjectId>> items(size_t(parts) * kItemsPerPart);
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].group >= 0)
            items[size_t(shapes[i].part) * kItemsPerPart + size_t(shapes[i].group)].push_back(
                ids[i]);
    for (int k = 0; k < parts; ++k) {
        for (int g = 0; g < kItemsPerPart; ++g) {
            const std::string name = std::string(KindOf(k).items[g]) + std::to_string(k + 1);
            if (!sample.appendEntityRuleFromIds(items[size_t(k) * kItemsPerPart + size_t(g)],
                                                HrString(name.c_str()), 10)) {
                std::fprintf(stderr, "item %s not made\n", name.c_str());
                return false;
            }
        }
    }
    return true;
}

} // namespace benchmatch
