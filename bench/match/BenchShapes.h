#pragma once
// The drawing records the generated classes of the matching benchmarks are made of:
// lines, circles, arcs, texts, hatches and dimensions on named layers, moved, resized
// and saved as a DXF drawing the way a CAD program writes one.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/db/DnDbObjectId.h"

class DbHelp;
class DnDbDatabase;

namespace benchmatch {

constexpr double kPi = 3.14159265358979323846;

// What one generated paper is.
struct PaperOfClass {
    bool sample = true; // the sample: nothing changed, the parts in order
    unsigned seed = 0;
};

enum class Kind { Line, Circle, Arc, Text, Hatch, Dim };

// One entity of a generated drawing.
struct Shape {
    Kind kind = Kind::Line;
    int part = 0;
    int group = -1; // the score item within its part; -1: none
    // Line and dimension: x1 y1 x2 y2 (a dimension's line lies at v[4] along the
    // normal); circle and arc: cx cy r (arc: start and end angle in degrees); text:
    // x y height; hatch: a rectangle x1 y1 x2 y2.
    double v[6] = {0, 0, 0, 0, 0, 0};
    const char* layer = "轮廓";
    int colour = 256;
    std::string text;
};

void AddLine(std::vector<Shape>& out, int part, int group, double x1, double y1, double x2,
             double y2, const char* layer = "轮廓");
void AddCircle(std::vector<Shape>& out, int part, int group, double x, double y, double r,
               const char* layer = "孔");
void AddArc(std::vector<Shape>& out, int part, int group, double x, double y, double r, double a0,
            double a1, const char* layer = "轮廓");
// A rectangle with rounded corners: four lines, then four quarter arcs.
void AddRoundedBox(std::vector<Shape>& out, int part, int group, double x0, double y0, double x1,
                   double y1, double r);
void AddDim(std::vector<Shape>& out, int part, int group, double x1, double y1, double x2,
            double y2, double offset);
void AddText(std::vector<Shape>& out, int part, double x, double y, double height,
             const std::string& text);
void AddHatch(std::vector<Shape>& out, int part, double x1, double y1, double x2, double y2);

void Move(Shape& s, double dx, double dy);
// Longer by `by` (a line at its second end), a circle's diameter larger by `by`.
void Resize(Shape& s, double by);

// Saves the shapes in order into a new drawing with the layers they name.
bool SaveShapes(const std::string& path, const std::vector<Shape>& shapes);
// Adds the named layers to a drawing being made; false when its layer table cannot be had.
bool AddLayers(DnDbDatabase& db, std::initializer_list<const char*> names);
// The model space's entities of a saved sample read back, in drawing order; false (and said
// why) when they are not the `drawn` shapes it was saved from.
bool ReadDrawnIds(DbHelp& drawing, size_t drawn, std::vector<DnDbObjectId>& ids);

} // namespace benchmatch
