// Random papers graded by the engine and by the reference grading (reference_grading.h),
// which shares none of the engine's grouping. Run it whole before changing the engine (the
// release build's, or build/test/bin/ at about a tenth of the speed):
//
//   build/release/bin/reference_differential                 5,000 papers, seed 1
//   ... --papers 20000 --seed 7                              more, other papers
//   ... --paper 1234 --keep /tmp/p --verbose                 one paper, its drawings kept
//   ... --strict                                             known faults fail too
//   ... --list                                               every paper with a fault
//
// Each paper is a sample of one to three items drawn from patterns matching leans on (hole
// grids, rotated and polar patterns, concentric circles of near sizes, also in items beyond
// the few-copies bound (a quarter as often: the reference takes seconds), outlines drawn
// double, parts of one shape at two places, a sample holding a hole twice), at far
// coordinates or near the origin, now and then with an entity a hair off level or another
// match precision, and a student's paper made of it: moved, entities shifted by amounts at
// every margin matching keeps (1e-9 to 2e-4 around 0.00001, 0.0001, 0.0002 and the
// precision), left out, on the wrong layer, resized, drawn again over themselves (on the
// same or another layer, a hair off, a whole second pass, a circle twice where the other
// of its place is left out), noise of the sample's sizes,
// shuffled. For each paper the engine must keep the reference's groups after the step
// between items, unless the paper holds entities drawn over others (the engine folds such
// copies), and score no item below the reference; the same paper shuffled is held to the
// reference too. The suite runs two hundred papers (ctest -R reference_differential).
//
// An item the shuffled paper scores otherwise is told by cause. Where the reference keeps
// the same largest groups of the item in both orders (by place: whichever of the entities
// drawn over each other they hold), the engine alone is to blame: its choice among them, or
// its folding of copies. Where it keeps others, the rules themselves do: grouping splits an
// item's candidates into chains in the order the paper lists them, so entities closer than
// the precision may fall into other chains, or another item's grouping does so and the
// step between items carries it over.
//
// Findings the engine is known to fail today, and those the rules cause, are rows of
// kFindings with `knownFault` set: they are counted apart and do not fail a run. Clear a
// row's flag once the engine is mended for it, and the run holds the engine to it from then
// on.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "core/OptionsColorSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbHelp.h"
#include "rules/ScoreTopology.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/reference_comparison.h"
#include "tests/rules/reference_grading.h"

namespace fs = std::filesystem;

namespace {

// ---- what a paper is found to be ----

enum class Finding {
    Agrees,
    GroupsFoldedCopies,  // other groups, on a paper with copies: the engine folds them
    GroupsBeyondFolding, // the same, and other groups even with the copies folded
    GroupsAtOnePlace,    // other groups, two candidates at one place, no copies
    Groups,              // other groups, otherwise
    BelowByChoice,       // below, the reference's groups: another of the largest is scored
    BelowCopies,         // below, on a paper with copies
    BelowAtOnePlace,     // below, two candidates at one place
    Below,               // below, otherwise
    // Another entity order scores an item otherwise, where the reference keeps the same
    // groups of it in both orders (by place): on a paper with copies, or without.
    OrderCopies,
    OrderChoice,
    // ... where the reference's own grouping of the item keeps other groups in that order,
    // or the step between items does, from another item's grouping.
    OrderSplitting,
    OrderBetweenItems,
    Spent,  // the engine spent its work budget
    Failed, // a step of the engine failed
    Count
};

struct FindingRow {
    Finding finding;
    const char* name;
    bool fault;      // against what the engine promises
    bool knownFault; // reported apart; clear once mended
};

// One row per finding. A fault whose `knownFault` is set does not fail the run.
const FindingRow kFindings[] = {
    {Finding::Agrees, "agreeing", false, false},
    {Finding::GroupsFoldedCopies, "other groups, copies folded (a mend)", false, false},
    {Finding::GroupsBeyondFolding, "other groups, copies folded, beyond the folding", false, false},
    {Finding::GroupsAtOnePlace, "other groups, two candidates at one place", true, false},
    {Finding::Groups, "other groups", true, false},
    {Finding::BelowByChoice, "below, another of the largest groups scored", true, false},
    {Finding::BelowCopies, "below, a paper with copies", true, false},
    {Finding::BelowAtOnePlace, "below, two candidates at one place", true, true},
    {Finding::Below, "below", true, false},
    {Finding::OrderCopies, "another order scores otherwise, copies", true, false},
    {Finding::OrderChoice, "another order scores otherwise, the choice", true, false},
    {Finding::OrderSplitting, "another order scores otherwise, the item's grouping", true, true},
    {Finding::OrderBetweenItems, "another order scores otherwise, between items", true, true},
    {Finding::Spent, "work budget spent", true, false},
    {Finding::Failed, "a step failed", true, false},
};

const FindingRow& RowOf(Finding f) {
    for (const FindingRow& row : kFindings) {
        if (row.finding == f)
            return row;
    }
    return kFindings[0];
}

// ---- drawings ----

struct Shape {
    bool circle = true;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a circle's centre is (x1, y1)
    double r = 0;
    const char* layer = "孔";
};

void Move(Shape& s, double dx, double dy) {
    s.x1 += dx, s.y1 += dy, s.x2 += dx, s.y2 += dy;
}

bool Save(const fs::path& path, const std::vector<Shape>& shapes) {
    DnDbDatabase db(true, true);
    DnDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const char* name : {"孔", "轮廓"}) {
        auto* layer = new DnDbLayerTableRecord();
        layer->setName(name);
        if (table->add(layer) == Dn::eOk)
            layer->close();
        else
            delete layer;
    }
    table->close();
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    for (const Shape& s : shapes) {
        DnDbEntity* e =
            s.circle ? static_cast<DnDbEntity*>(new DnDbCircle({s.x1, s.y1, 0}, {0, 0, 1}, s.r))
                     : new DnDbLine({s.x1, s.y1, 0}, {s.x2, s.y2, 0});
        e->setLayer(s.layer, false, true);
        space->appendEntity(e);
        e->close();
    }
    space->close();
    return db.saveAs(path.string().c_str()) == Dn::eOk;
}

// ---- samples ----

using Rng = std::mt19937_64;

double Uniform(Rng& rng, double lo, double hi) {
    return lo + (hi - lo) * double(rng() >> 11) * 0x1.0p-53;
}
int Int(Rng& rng, int lo, int hi) { // lo..hi
    return lo + int(rng() % uint64_t(hi - lo + 1));
}
bool Chance(Rng& rng, double p) {
    return Uniform(rng, 0, 1) < p;
}
template <class T> const T& Pick(Rng& rng, const std::vector<T>& v) {
    return v[size_t(rng() % v.size())];
}

struct Sample {
    std::vector<Shape> shapes;
    std::vector<int> items;            // consecutive shapes of each item
    std::vector<bool> activeWithFirst; // the relation to the first item made active
};

struct Frame {
    double x = 0, y = 0, angle = 0;
    DnGePoint3d at(double u, double v) const {
        const double c = std::cos(angle), s = std::sin(angle);
        return {x + u * c - v * s, y + u * s + v * c, 0};
    }
};

void Circle(Sample& s, const Frame& f, double u, double v, double r, const char* layer = "孔") {
    const DnGePoint3d p = f.at(u, v);
    Shape c;
    c.x1 = p.x, c.y1 = p.y, c.r = r, c.layer = layer;
    s.shapes.push_back(c);
}

void Line(Sample& s, const Frame& f, double u1, double v1, double u2, double v2) {
    const DnGePoint3d a = f.at(u1, v1), b = f.at(u2, v2);
    Shape l;
    l.circle = false;
    l.x1 = a.x, l.y1 = a.y, l.x2 = b.x, l.y2 = b.y, l.layer = "轮廓";
    s.shapes.push_back(l);
}

void EndItem(Sample& s) {
    int before = 0;
    for (int n : s.items)
        before += n;
    s.items.push_back(int(s.shapes.size()) - before);
}

// A frame near the origin or far out, square or turned.
Frame SomeFrame(Rng& rng) {
    Frame f;
    switch (Int(rng, 0, 3)) {
    case 0:
        break;
    case 1:
        f.x = Uniform(rng, -500, 500), f.y = Uniform(rng, -500, 500);
        break;
    case 2:
        f.x = Uniform(rng, -1e6, 1e6), f.y = Uniform(rng, -1e6, 1e6);
        break;
    default:
        f.x = Uniform(rng, -1e9, 1e9), f.y = Uniform(rng, -1e9, 1e9);
        break;
    }
    if (Chance(rng, 0.3))
        f.angle = Pick(rng, std::vector<double>{0.5235987755982988, 0.7853981633974483,
                                                1.5707963267948966, Uniform(rng, 0, 6.28)});
    return f;
}

void Grid(Rng& rng, Sample& s, const Frame& f) {
    const int nx = Int(rng, 1, 4), ny = Int(rng, 1, 3);
    const double pitch = Pick(rng, std::vector<double>{5, 7.5, 12, 15, 0.7});
    const double r = Pick(rng, std::vector<double>{1, 2, 3, 0.25});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            Circle(s, f, i * pitch, j * pitch, r);
}

void Polar(Rng& rng, Sample& s, const Frame& f) {
    const int k = Int(rng, 3, 8);
    const double radius = Pick(rng, std::vector<double>{10, 25, 40});
    const double start = Uniform(rng, 0, 1);
    if (Chance(rng, 0.5))
        Circle(s, f, 0, 0, 6);
    for (int i = 0; i < k; ++i) {
        const double a = start + 2 * 3.141592653589793 * i / k;
        Circle(s, f, radius * std::cos(a), radius * std::sin(a), 2);
    }
}

// Holes with chamfer circles less than the precision larger.
void Rings(Rng& rng, Sample& s, const Frame& f) {
    const int nx = Int(rng, 1, 3), ny = Int(rng, 1, 2);
    const double delta = Pick(rng, std::vector<double>{0.4, 0.2, 0.9, 0.5});
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            Circle(s, f, i * 15.0, j * 15.0, 3);
            Circle(s, f, i * 15.0, j * 15.0, 3 + delta / 2);
        }
    }
}

// The same, 6 x 6: an item of 72 objects folds the copies of a paper drawing three circles
// twice (FewCopies), where the small ones take each as a choice. The reference takes each
// copy as a choice, which costs it seconds a paper.
void ManyRings(Rng& rng, Sample& s, const Frame& f) {
    const double delta = Pick(rng, std::vector<double>{0.4, 0.8});
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) {
            Circle(s, f, i * 15.0, j * 15.0, 3);
            Circle(s, f, i * 15.0, j * 15.0, 3 + delta / 2);
        }
    }
}

// An outline and a second one a fraction inside, or the two sides of a thin wall.
void DoubleLines(Rng& rng, Sample& s, const Frame& f) {
    const double inset = Pick(rng, std::vector<double>{0.3, 0.2, 0.45, 0.1});
    if (Chance(rng, 0.5)) {
        for (double d : {0.0, inset}) {
            Line(s, f, d, d, 60 - d, d);
            Line(s, f, 60 - d, d, 60 - d, 40 - d);
            Line(s, f, 60 - d, 40 - d, d, 40 - d);
            Line(s, f, d, 40 - d, d, d);
        }
    } else {
        Line(s, f, 0, 0, 40, 0);
        Line(s, f, 0, inset, 40, inset);
        Line(s, f, 0, 0, 0, inset);
        Line(s, f, 40, 0, 40, inset);
    }
}

void Outline(Rng& rng, Sample& s, const Frame& f) {
    const double w = Pick(rng, std::vector<double>{30, 60}),
                 h = Pick(rng, std::vector<double>{20, 40});
    Line(s, f, 0, 0, w, 0);
    Line(s, f, w, 0, w, h);
    Line(s, f, w, h, 0, h);
    Line(s, f, 0, h, 0, 0);
}

// A grid one of whose holes the sample holds twice.
void HoleTwice(Rng& rng, Sample& s, const Frame& f) {
    const size_t from = s.shapes.size();
    Grid(rng, s, f);
    const size_t n = s.shapes.size() - from;
    s.shapes.push_back(s.shapes[from + size_t(Int(rng, 0, int(n) - 1))]);
}

using Pattern = void (*)(Rng&, Sample&, const Frame&);

struct ScenarioRow {
    const char* name;
    std::function<void(Rng&, Sample&)> make;
    double weight = 1; // how often it is picked, against the others'
};

// A pattern as one item at a frame of its own.
void Item(Rng& rng, Sample& s, Pattern pattern, const Frame& f) {
    pattern(rng, s, f);
    EndItem(s);
}

const std::vector<ScenarioRow>& Scenarios() {
    static const std::vector<ScenarioRow> rows = {
        {"hole grid", [](Rng& rng, Sample& s) { Item(rng, s, Grid, SomeFrame(rng)); }},
        {"polar and grid",
         [](Rng& rng, Sample& s) {
             const Frame f = SomeFrame(rng);
             Item(rng, s, Polar, f);
             Frame g = f;
             g.x += 80;
             Item(rng, s, Grid, g);
         }},
        {"concentric near sizes", [](Rng& rng, Sample& s) { Item(rng, s, Rings, SomeFrame(rng)); }},
        {"double lines",
         [](Rng& rng, Sample& s) {
             const Frame f = SomeFrame(rng);
             Item(rng, s, DoubleLines, f);
             if (Chance(rng, 0.5)) {
                 Frame g = f;
                 g.y += 10;
                 Item(rng, s, Rings, g);
             }
         }},
        {"items of one shape",
         [](Rng& rng, Sample& s) {
             // The same part twice, the second at no round distance: its relations differ
             // from the first's in the last bits.
             Frame f = SomeFrame(rng);
             Rng copy = rng;
             Item(rng, s, Grid, f);
             f.x += Pick(rng, std::vector<double>{100, 123.456789012, 0.1 + 1e-7});
             f.y += Pick(rng, std::vector<double>{0, 45.678901234});
             Item(copy, s, Grid, f);
         }},
        {"a hole twice", [](Rng& rng, Sample& s) { Item(rng, s, HoleTwice, SomeFrame(rng)); }},
        {"concentric beyond the bound",
         [](Rng& rng, Sample& s) { Item(rng, s, ManyRings, SomeFrame(rng)); }, 0.25},
        {"part",
         [](Rng& rng, Sample& s) {
             const Frame f = SomeFrame(rng);
             Item(rng, s, Outline, f);
             Frame g = f;
             g.x += 10, g.y += 10;
             Item(rng, s, Pick(rng, std::vector<Pattern>{Grid, Polar, Rings, HoleTwice}), g);
             if (Chance(rng, 0.5)) {
                 g.x += 30;
                 Item(rng, s, Pick(rng, std::vector<Pattern>{Grid, Rings}), g);
             }
         }},
    };
    return rows;
}

const ScenarioRow& PickScenario(Rng& rng) {
    double total = 0;
    for (const ScenarioRow& row : Scenarios())
        total += row.weight;
    double at = Uniform(rng, 0, total);
    for (const ScenarioRow& row : Scenarios()) {
        if (at < row.weight)
            return row;
        at -= row.weight;
    }
    return Scenarios().back();
}

// ---- papers ----

// Shifts at and around every margin matching keeps.
const std::vector<double> kMargins = {1e-9,   -1e-9,   2.5e-8,    9e-6,     1e-5,     1.1e-5,
                                      9.9e-5, 1e-4,    1.0001e-4, 1.1e-4,   1.9e-4,   2e-4,
                                      2.1e-4, -1.2e-4, 0.5,       1 - 1e-9, 1 + 1e-9, 1.5};

// Sample entities off level by amounts around the margins of a relation's code.
const std::vector<double> kSampleHairs = {5e-6, 9e-6, 1.1e-5, 9e-5, 1.5e-4, 2.5e-4};

std::vector<Shape> Paper(Rng& rng, const Sample& sample, std::string& made) {
    std::vector<Shape> p = sample.shapes;
    auto note = [&](const char* what) { made += std::string(made.empty() ? "" : ", ") + what; };
    // Moved as a whole.
    switch (Int(rng, 0, 3)) {
    case 0:
        break;
    case 1:
        for (Shape& s : p)
            Move(s, 100, -50);
        note("moved");
        break;
    case 2:
        for (Shape& s : p)
            Move(s, 123.456789, -98.7654321);
        note("moved off round");
        break;
    default: {
        const double dx = Uniform(rng, -1e9, 1e9), dy = Uniform(rng, -1e9, 1e9);
        for (Shape& s : p)
            Move(s, dx, dy);
        note("moved far");
    }
    }
    const size_t n = p.size();
    if (Chance(rng, 0.6)) {
        for (int k = Int(rng, 1, 3); k > 0; --k) {
            const double m = Pick(rng, kMargins) * (Chance(rng, 0.5) ? 1 : -1);
            const int axes = Int(rng, 0, 2);
            Move(p[size_t(Int(rng, 0, int(n) - 1))], axes != 1 ? m : 0, axes != 0 ? m : 0);
        }
        note("shifted at margins");
    }
    // The reference takes every copy of a second pass over a large item as a choice of its
    // own, which takes it minutes.
    if (n <= 40 && Chance(rng, 0.15)) {
        // A second pass over the whole, a hair or a hundredth off, or on layer 0.
        const double off = Pick(rng, std::vector<double>{0, 0, 0.01, 1e-9, 1.1e-4});
        const bool layer0 = Chance(rng, 0.5);
        for (size_t i = 0; i < n; ++i) {
            Shape s = p[i];
            Move(s, off, off);
            if (layer0)
                s.layer = "0";
            p.push_back(s);
        }
        note("drawn twice");
    }
    if (Chance(rng, 0.3)) {
        for (int k = Int(rng, 1, 2); k > 0; --k) {
            Shape s = p[size_t(Int(rng, 0, int(n) - 1))];
            switch (Int(rng, 0, 2)) {
            case 0:
                break;
            case 1:
                s.layer = "0";
                break;
            default:
                Move(s, 4e-9, 0);
                s.layer = "0";
            }
            p.push_back(s);
        }
        note("copies");
    }
    // A circle drawn twice where the other circle of its place is left out: in a large item,
    // mostly at more places than its bound on copies lets every object take them.
    if (Chance(rng, n > 40 ? 0.8 : 0.3)) {
        bool any = false;
        for (int k = Int(rng, n > 40 ? 3 : 2, 6); k > 0; --k) {
            const size_t a = size_t(Int(rng, 0, int(n) - 1));
            for (size_t b = 0; b < n; ++b) {
                if (b != a && p[a].circle && p[b].circle && p[b].x1 == p[a].x1 &&
                    p[b].y1 == p[a].y1 && p[b].r != p[a].r) {
                    p[b] = p[a];
                    any = true;
                    break;
                }
            }
        }
        if (any)
            note("a circle twice for the other at its place");
    }
    if (Chance(rng, 0.3)) {
        for (int k = Int(rng, 1, 2); k > 0; --k)
            p[size_t(Int(rng, 0, int(n) - 1))].layer = "0";
        note("wrong layer");
    }
    if (Chance(rng, 0.2)) {
        Shape& s = p[size_t(Int(rng, 0, int(n) - 1))];
        if (s.circle)
            s.r += 0.2;
        note("resized");
    }
    if (Chance(rng, 0.25)) {
        // Noise of the sample's sizes at places of the paper.
        for (int k = Int(rng, 1, 3); k > 0; --k) {
            Shape s = p[size_t(Int(rng, 0, int(n) - 1))];
            Move(s, Pick(rng, std::vector<double>{7.5, 15, 33.3, -12}),
                 Pick(rng, std::vector<double>{0, 15, -7.5}));
            p.push_back(s);
        }
        note("noise");
    }
    if (Chance(rng, 0.25)) {
        for (int k = Int(rng, 1, 2); k > 0 && p.size() > 1; --k)
            p.erase(p.begin() + Int(rng, 0, int(p.size()) - 1));
        note("left out");
    }
    if (Chance(rng, 0.5)) {
        std::shuffle(p.begin(), p.end(), rng);
        note("shuffled");
    }
    return p;
}

// ---- grading ----

bool EnableKinds() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context) {
        ScoreAppContext::create();
        context = ScoreAppContext::get();
    }
    if (!context)
        return false;
    SubRuleCreatorRegistry* enabled = context->enabledSubRuleCreators();
    enabled->clear();
    for (int32_t type : {17, 18, 43, 44, 45, 51, 52, 53}) {
        VkTempRule* entry = context->subRuleCreators()->findCreator(type);
        if (!entry)
            return false;
        enabled->addCreator(entry->creator(), type);
    }
    return true;
}

struct Options {
    int papers = 5000;
    uint64_t seed = 1;
    int only = -1;
    bool verbose = false;
    bool strict = false;
    bool list = false; // every paper with a fault, known or not
    std::string keep;
};

struct Tally {
    std::map<Finding, int> papers;
    int itemsBelow = 0;
    double worstEngine = 0, worstReference = 0;
    int worstEnginePaper = -1, worstReferencePaper = -1;
    std::map<std::string, std::map<Finding, int>> byScenario;
    std::map<std::string, int> scenarioPapers, scenarioOff;
};

bool Differ(float a, float b) {
    return std::fabs(a - b) > reftest::kScoreSlack;
}

// Groups as sets of object slots and places (class and box): alike whatever the paper's
// order, and whichever of the entities drawn at a place they hold.
using PlacedGroups = std::set<std::set<std::pair<size_t, std::string>>>;

PlacedGroups ByPlace(const std::vector<std::vector<std::pair<size_t, uint64_t>>>& groups,
                     const reftest::ReferenceGrading& g) {
    PlacedGroups out;
    for (const auto& group : groups) {
        std::set<std::pair<size_t, std::string>> entries;
        for (const auto& [slot, handle] : group)
            entries.emplace(slot, g.placeName.at(handle));
        out.insert(std::move(entries));
    }
    return out;
}

// The reference's largest groups of an item after the step between items: the ones scoring
// chooses among.
PlacedGroups LargestByPlace(const reftest::ReferenceItem& item,
                            const reftest::ReferenceGrading& g) {
    size_t largest = 0;
    for (const std::vector<uint64_t>& group : item.groups)
        largest = std::max(largest, group.size());
    std::vector<std::vector<std::pair<size_t, uint64_t>>> groups;
    for (size_t k = 0; k < item.groups.size(); ++k) {
        if (item.groups[k].size() != largest)
            continue;
        groups.emplace_back();
        for (size_t e = 0; e < item.groups[k].size(); ++e)
            groups.back().emplace_back(item.slots[k][e], item.groups[k][e]);
    }
    return ByPlace(groups, g);
}

// Groups by exam handles, head first (the handles of paper.dxf or paper_shuffled.dxf).
void PrintGroups(const char* whose, const std::vector<std::vector<uint64_t>>& groups) {
    std::printf("    %s:", whose);
    for (const std::vector<uint64_t>& group : groups) {
        std::printf(" (");
        for (size_t h = 0; h < group.size(); ++h)
            std::printf(h ? " %llX" : "%llX", static_cast<unsigned long long>(group[h]));
        std::printf(")");
    }
    std::printf("\n");
}

// Grades paper `k`; false when its drawings could not be made or read.
bool GradePaper(int k, const Options& o, const fs::path& dir, Tally& tally) {
    Rng rng(o.seed * 1000003u + uint64_t(k));
    const ScenarioRow& scenario = PickScenario(rng);
    Sample sample;
    scenario.make(rng, sample);
    std::string made;
    if (Chance(rng, 0.2)) {
        // A sample entity a hair off level with the others, around the margins by which a
        // relation's code is decided: the item's relations are no longer exact translations.
        const double m = Pick(rng, kSampleHairs) * (Chance(rng, 0.5) ? 1 : -1);
        const bool across = Chance(rng, 0.5);
        Move(sample.shapes[size_t(Int(rng, 0, int(sample.shapes.size()) - 1))], across ? m : 0,
             across ? 0 : m);
        made = "sample a hair off";
    }
    std::vector<Shape> paper = Paper(rng, sample, made);
    std::vector<Shape> shuffled = paper;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const bool activate = Chance(rng, 0.3);
    // Mostly the default precision; now and then one that moves every margin with it.
    const double precision =
        Chance(rng, 0.7) ? 1.0 : Pick(rng, std::vector<double>{0.5, 0.05, 2.0});
    if (precision != 1.0)
        made += std::string(made.empty() ? "" : ", ") + "precision " + std::to_string(precision);
    ScoreAppContext::get()->options()->colorSetting()->setMatchPrecision(precision);

    const fs::path samplePath = dir / "sample.dxf", paperPath = dir / "paper.dxf",
                   otherPath = dir / "paper_shuffled.dxf";
    if (!Save(samplePath, sample.shapes) || !Save(paperPath, paper) || !Save(otherPath, shuffled))
        return false;
    DbHelp drawing;
    if (!drawing.readDrawing(HrString(samplePath.string().c_str())))
        return false;
    std::vector<DnDbObjectId> ids;
    if (DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead)) {
        ids = space->entities();
        space->close();
    }
    if (ids.size() != sample.shapes.size())
        return false;
    VkScoreSampleRule rules;
    size_t at = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < sample.items.size(); ++i) {
        const std::vector<DnDbObjectId> item(ids.begin() + long(at),
                                             ids.begin() + long(at + size_t(sample.items[i])));
        at += size_t(sample.items[i]);
        names.push_back("项" + std::to_string(i));
        if (!rules.appendEntityRuleFromIds(item, HrString(names.back().c_str()), 10))
            return false;
    }
    if (activate && names.size() > 1 && rules.keyTopologyMap()) {
        if (ScoreTopoBase* r = rules.keyTopologyMap()->findRelation(HrString(names[0].c_str()),
                                                                    HrString(names[1].c_str())))
            r->updateVector();
    }

    DbExamHelp exam;
    if (!exam.readDrawing(HrString(paperPath.string().c_str())))
        return false;
    const auto t0 = std::chrono::steady_clock::now();
    const reftest::EngineGrading engine = reftest::GradeByEngine(rules, exam);
    const auto t1 = std::chrono::steady_clock::now();
    const reftest::ReferenceGrading reference = reftest::GradeByReference(rules, exam);
    const auto t2 = std::chrono::steady_clock::now();
    DbExamHelp other;
    if (!other.readDrawing(HrString(otherPath.string().c_str())))
        return false;
    const reftest::EngineGrading again = reftest::GradeByEngine(rules, other);

    const double te = std::chrono::duration<double>(t1 - t0).count();
    const double tr = std::chrono::duration<double>(t2 - t1).count();
    if (te > tally.worstEngine)
        tally.worstEngine = te, tally.worstEnginePaper = k;
    if (tr > tally.worstReference)
        tally.worstReference = tr, tally.worstReferencePaper = k;

    const reftest::ReferenceGrading referenceAgain = reftest::GradeByReference(rules, other);
    std::vector<Finding> found;
    auto find = [&found](Finding f) {
        if (std::find(found.begin(), found.end(), f) == found.end())
            found.push_back(f);
    };
    const bool copies = reference.copies, crowded = reference.twoAtOnePlace;
    if (!engine.ok || !again.ok)
        find(Finding::Failed);
    if (engine.spent || again.spent)
        find(Finding::Spent);
    // Both orders of the paper are held to the reference.
    std::string what;
    for (const auto& [e, r] :
         {std::pair{&engine, &reference}, std::pair{&again, &referenceAgain}}) {
        const reftest::Comparison c = reftest::Compare(*e, *r);
        what += c.what;
        if (!c.sameGroups) {
            find(copies    ? (c.sameFoldedGroups ? Finding::GroupsFoldedCopies
                                                 : Finding::GroupsBeyondFolding)
                 : crowded ? Finding::GroupsAtOnePlace
                           : Finding::Groups);
        }
        if (!c.below.empty()) {
            tally.itemsBelow += int(c.below.size());
            find(c.belowByChoice.size() == c.below.size() ? Finding::BelowByChoice
                 : copies                                 ? Finding::BelowCopies
                 : crowded                                ? Finding::BelowAtOnePlace
                                                          : Finding::Below);
        }
    }
    // An item the two orders score otherwise, told by cause: where the reference keeps other
    // largest groups of it in the other order, its grouping of the item does, or the step
    // between items from another item's grouping; where it keeps the same, the engine.
    for (size_t i = 0; i < reference.items.size() && i < engine.items.size(); ++i) {
        if (!Differ(engine.items[i].score, again.items[i].score))
            continue;
        const reftest::ReferenceItem &r = reference.items[i], &s = referenceAgain.items[i];
        find(LargestByPlace(r, reference) == LargestByPlace(s, referenceAgain)
                 ? (copies ? Finding::OrderCopies : Finding::OrderChoice)
             : ByPlace(r.grouped, reference) != ByPlace(s.grouped, referenceAgain)
                 ? Finding::OrderSplitting
                 : Finding::OrderBetweenItems);
    }
    if (found.empty())
        found.push_back(Finding::Agrees);

    bool fails = false;
    ++tally.scenarioPapers[scenario.name];
    tally.scenarioOff[scenario.name] += found.front() == Finding::Agrees ? 0 : 1;
    for (Finding f : found) {
        ++tally.papers[f];
        ++tally.byScenario[scenario.name][f];
        const FindingRow& row = RowOf(f);
        fails = fails || (row.fault && (!row.knownFault || o.strict));
    }
    bool anyFault = false;
    for (Finding f : found)
        anyFault = anyFault || RowOf(f).fault;
    if (o.verbose || fails || (o.list && anyFault)) {
        std::printf("paper %d (%s; %s):", k, scenario.name, made.c_str());
        for (Finding f : found)
            std::printf(" [%s]", RowOf(f).name);
        std::printf(" %s\n", what.c_str());
        if (o.verbose) {
            for (size_t i = 0; i < reference.items.size(); ++i) {
                std::printf("  item %zu: engine %.4f (%zu groups), reference %.4f (%zu groups); "
                            "shuffled: engine %.4f, reference %.4f\n",
                            i, double(engine.items[i].score), engine.items[i].groups.size(),
                            double(reference.items[i].score), reference.items[i].groups.size(),
                            double(again.items[i].score), double(referenceAgain.items[i].score));
                PrintGroups("engine", engine.items[i].groups);
                PrintGroups("reference", reference.items[i].groups);
                PrintGroups("shuffled, engine", again.items[i].groups);
                PrintGroups("shuffled, reference", referenceAgain.items[i].groups);
            }
        }
    }
    if (!o.keep.empty()) {
        const fs::path keep = fs::path(o.keep) / ("paper_" + std::to_string(k));
        fs::create_directories(keep);
        for (const fs::path& p : {samplePath, paperPath, otherPath})
            fs::copy_file(p, keep / p.filename(), fs::copy_options::overwrite_existing);
    }
    return !fails;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--papers")
            o.papers = std::atoi(next());
        else if (a == "--seed")
            o.seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--paper")
            o.only = std::atoi(next());
        else if (a == "--keep")
            o.keep = next();
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--strict")
            o.strict = true;
        else if (a == "--list")
            o.list = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--papers N] [--seed S] [--paper K] [--keep DIR] "
                         "[--verbose] [--strict] [--list]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!EnableKinds()) {
        std::fprintf(stderr, "the detail kinds cannot be had\n");
        return 2;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("orv_differential_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Tally tally;
    int failing = 0, graded = 0;
    const int first = o.only >= 0 ? o.only : 0;
    const int last = o.only >= 0 ? o.only + 1 : o.papers;
    for (int k = first; k < last; ++k) {
        if (!GradePaper(k, o, dir, tally))
            ++failing;
        ++graded;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    std::printf("\n%d papers, seed %llu\n", graded, static_cast<unsigned long long>(o.seed));
    for (const FindingRow& row : kFindings) {
        const int n = tally.papers.count(row.finding) ? tally.papers.at(row.finding) : 0;
        std::printf("  %-52s %6d%s\n", row.name, n,
                    !row.fault || n == 0 ? ""
                    : row.knownFault     ? "  (known fault)"
                                         : "  FAULT");
    }
    std::printf("  %-52s %6d\n", "items below the reference", tally.itemsBelow);
    std::printf("  worst time per paper: engine %.3f s (paper %d), reference %.3f s (paper %d)\n",
                tally.worstEngine, tally.worstEnginePaper, tally.worstReference,
                tally.worstReferencePaper);
    std::printf("\nby pattern (papers not agreeing):\n");
    for (const auto& [name, counts] : tally.byScenario) {
        std::printf("  %-28s %5d of %5d:", name.c_str(), tally.scenarioOff[name],
                    tally.scenarioPapers[name]);
        for (const auto& [f, n] : counts) {
            if (f != Finding::Agrees)
                std::printf(" %s %d;", RowOf(f).name, n);
        }
        std::printf("\n");
    }
    std::printf("\n%d papers failing\n", failing);
    return failing == 0 ? 0 : 1;
}
