// bench_match [papers] [crafted-folder] [--class unique|repeated|families|both|all]
//             [--sizes N] [--size E]:
// grades a class of papers against a generated sample, the way the scoring worker does (without
// its pause per paper): each paper is read, matched (steps 1-4, best group, step 5),
// scored, and its marked copy written.
//
// Three classes: parts whose every size is their own ("unique"), machine parts whose
// features and sizes repeat ("repeated": bolt patterns, equal centre lines, fillets of one
// radius, part families; see RepeatedParts.h), and part families made apart from those
// ("families": plates with hole grids and 96 centre lines in one item, flanges, brackets,
// grids drawn twice; see PartFamilies.h). "both" is the first two, "all" (the default)
// every class. For each: per paper (read + match + score)
// median and maximum; the whole class with its marked copies; the per-entity cost at
// samples of 500, 2,000 and 8,000 entities (N papers of 8,000 entities' worth at each
// size, 31 unless --sizes says); the candidates per sample object; the resident memory
// along the class; the largest share of an item's work budget used. Then grids of 9 to
// 100 equal holes, identical, every entity twice, twice with a hole missing, three, four
// and eight times over, and with every tenth hole twice; samples holding a hole twice or
// holes with chamfer circles against papers that draw them twice; and the crafted papers
// of the tests, when their folder is given.
// With --size only the per-entity cost at a sample of E entities is measured (for a
// profiler: one short run of the grading alone).
// Times are process CPU time: single-threaded, and meaningful on a busy machine.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/match/PartFamilies.h"
#include "bench/match/RepeatedParts.h"
#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/MatchWorkBudget.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace fs = std::filesystem;

namespace {

double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One part of the sample: a rectangle, two holes and a slot of four short lines, ten
// entities. Every size of part k is its own: sizes of one kind step by 3 or more from
// part to part, and the kinds that share a box shape (the rectangle's and the slot's
// sides, the two holes) lie on different places of a 3-unit grid, at least 1.5 apart.
// No box is then within the match precision (1) of another part's, so a paper has the
// same share of same-size entities at every sample size. The parts lie in one row.
struct Part {
    double x, y, w, h, r, r2, sw, sh;
};

Part PartAt(int k) {
    Part p{};
    p.w = 30.0 + 9.0 * k;  // 0 on the grid
    p.sw = 13.5 + 3.0 * k; // 1.5
    p.h = 20.0 + 9.0 * k;  // 2
    p.sh = 6.5 + 3.0 * k;  // 0.5
    p.r = 2.0 + 1.5 * k;   // diameter at 1
    p.r2 = 1.25 + 1.5 * k; // diameter at 2.5
    // The row: every part 50 units after the one before.
    p.x = 80.0 * k + 4.5 * k * (k - 1.0);
    p.y = 0.0;
    return p;
}

// What a paper changes in a part.
enum class Change { None, HoleNear, HoleFar, Layer, Radius, Missing };

struct Paper {
    bool sample = true; // the sample itself: nothing changed
    double dx = 0, dy = 0;
    std::vector<Change> changes;
    int noise = 0;
    unsigned seed = 0;
};

void Add(DnDbBlockTableRecord* space, DnDbEntity* e, const char* layer = "0") {
    e->setLayer(layer, false, true);
    space->appendEntity(e);
    e->close();
}

// Writes the sample (no changes) or a paper.
bool WriteUniqueParts(const std::string& path, int parts, const Paper& paper) {
    DnDbDatabase db(true, true);
    benchmatch::AddLayers(db, {"轮廓", "孔"});
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    for (int k = 0; k < parts; ++k) {
        const Part p = PartAt(k);
        const Change c = paper.changes.empty() ? Change::None : paper.changes[size_t(k)];
        const double x = p.x + paper.dx, y = p.y + paper.dy;
        const DnGePoint3d corner[4] = {
            {x, y, 0}, {x + p.w, y, 0}, {x + p.w, y + p.h, 0}, {x, y + p.h, 0}};
        for (int i = 0; i < 4; ++i) {
            if (c == Change::Missing && i == 2)
                continue;
            Add(space, new DnDbLine(corner[i], corner[(i + 1) % 4]), "轮廓");
        }
        const double hole = c == Change::HoleNear ? 0.4 : c == Change::HoleFar ? 3.0 : 0.0;
        const double radius = p.r + (c == Change::Radius ? 0.3 : 0.0);
        Add(space, new DnDbCircle({x + p.w * 0.25 + hole, y + p.h / 2, 0}, {0, 0, 1}, radius),
            c == Change::Layer ? "0" : "孔");
        Add(space, new DnDbCircle({x + p.w * 0.75, y + p.h / 2, 0}, {0, 0, 1}, p.r2), "孔");
        const double sx = x + p.w * 0.4, sy = y + p.h * 0.05, sw = p.sw, sh = p.sh;
        Add(space, new DnDbLine({sx, sy, 0}, {sx + sw, sy, 0}), "轮廓");
        Add(space, new DnDbLine({sx + sw, sy, 0}, {sx + sw, sy + sh, 0}), "轮廓");
        Add(space, new DnDbLine({sx + sw, sy + sh, 0}, {sx, sy + sh, 0}), "轮廓");
        Add(space, new DnDbLine({sx, sy + sh, 0}, {sx, sy, 0}), "轮廓");
    }
    std::mt19937 rng(paper.seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < paper.noise; ++i) {
        const double x = paper.dx + u(rng) * 12000.0, y = paper.dy + 5000.0 + u(rng) * 3000.0;
        if (i % 3 == 0)
            Add(space, new DnDbCircle({x, y, 0}, {0, 0, 1}, 0.5 + u(rng) * 20.0));
        else
            Add(space, new DnDbLine({x, y, 0}, {x + u(rng) * 60.0, y + u(rng) * 60.0, 0}));
    }
    space->close();
    return db.saveAs(path.c_str()) == Dn::eOk;
}

// The score items: one per part, of its ten entities.
bool BuildUniqueItems(VkScoreSampleRule& sample, DbHelp& drawing, int /*parts*/) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (size_t k = 0; k * 10 < ids.size(); ++k) {
        std::vector<DnDbObjectId> part(ids.begin() + long(k * 10),
                                       ids.begin() + long(std::min(ids.size(), k * 10 + 10)));
        if (!sample.appendEntityRuleFromIds(part, HrString(("件" + std::to_string(k)).c_str()), 10))
            return false;
    }
    return true;
}

Paper RandomUniquePaper(int parts, unsigned seed, std::mt19937& rng) {
    Paper p;
    p.sample = false;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    p.dx = std::floor(u(rng) * 2000.0) - 1000.0;
    p.dy = std::floor(u(rng) * 2000.0) - 1000.0;
    const Change kinds[] = {Change::None,  Change::HoleNear, Change::HoleFar,
                            Change::Layer, Change::Radius,   Change::Missing};
    for (int k = 0; k < parts; ++k)
        p.changes.push_back(u(rng) < 0.7 ? Change::None : kinds[size_t(u(rng) * 6) % 6]);
    p.noise = parts; // one noise entity in ten
    p.seed = seed;
    return p;
}

// The repeated class draws a paper from its seed alone.
Paper RandomRepeatedPaper(int /*parts*/, unsigned seed, std::mt19937& /*rng*/) {
    Paper p;
    p.sample = false;
    p.seed = seed;
    return p;
}

bool WriteRepeated(const std::string& path, int parts, const Paper& paper) {
    return benchmatch::WriteRepeatedParts(path, parts, {paper.sample, paper.seed});
}

bool WriteFamilies(const std::string& path, int parts, const Paper& paper) {
    return benchmatch::WritePartFamilies(path, parts, {paper.sample, paper.seed});
}

// A generated class: its sample, its papers and the sample's items.
struct ClassKind {
    const char* key; // as --class names it
    const char* name;
    int entitiesPerPart;
    Paper (*draw)(int parts, unsigned seed, std::mt19937& rng);
    bool (*write)(const std::string& path, int parts, const Paper& paper);
    bool (*build)(VkScoreSampleRule& sample, DbHelp& drawing, int parts);
};

const ClassKind kUnique{"unique",          "unique sizes",   10,
                        RandomUniquePaper, WriteUniqueParts, BuildUniqueItems};
const ClassKind kRepeated{"repeated",          "repeated features", benchmatch::kEntitiesPerPart,
                          RandomRepeatedPaper, WriteRepeated,       benchmatch::BuildRepeatedItems};
// Its papers, too, are drawn from their seeds alone.
const ClassKind kFamilies{"families",          "part families", benchmatch::kFamilyEntitiesPerPart,
                          RandomRepeatedPaper, WriteFamilies,   benchmatch::BuildFamilyItems};

struct Graded {
    double seconds = 0;
    int64_t budgetUsed = 0;
    size_t entities = 0; // of the paper's model space
    bool ok = false;
};

// Read, match and score one paper the way the scoring worker does.
Graded Grade(VkScoreSampleRule& sample, const std::string& path) {
    Graded g;
    const double t0 = CpuNow();
    DbExamHelp exam;
    if (exam.readDrawing(HrString(path.c_str())) && sample.fillBuckets() &&
        sample.collectExamCandidates(&exam) && sample.matchItemTopology() &&
        sample.matchTopologyBetweenItems()) {
        sample.keepBestCandidates();
        sample.matchReferencedItems(&exam);
        sample.resetAchievedScores();
        g.ok = sample.toCompWork(&exam);
    }
    g.seconds = CpuNow() - t0;
    for (VkScoreRule* item : sample.scoreRules())
        g.budgetUsed = std::max(g.budgetUsed, item->matchBudget().used());
    if (DnDbBlockTableRecord* space = exam.openModelSpace(DnDb::kForRead)) {
        g.entities = space->entities().size();
        space->close();
    }
    return g;
}

bool MarkCopy(VkScoreSampleRule& sample, const std::string& paper, const std::string& copy) {
    std::error_code error;
    fs::copy_file(paper, copy, fs::copy_options::overwrite_existing, error);
    DbDiffExamHelp marks;
    return !error && marks.writeMatchMarks(&sample, HrString(copy.c_str()));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Candidates per sample object after the scan (step 2) of a paper, before grouping
// keeps the best: the grading's work per entity grows with it.
double CandidatesPerObject(VkScoreSampleRule& sample, const std::string& path) {
    DbExamHelp exam;
    double candidates = 0, objects = 0;
    if (exam.readDrawing(HrString(path.c_str())) && sample.fillBuckets() &&
        sample.collectExamCandidates(&exam)) {
        for (VkScoreRule* item : sample.scoreRules()) {
            for (VkScoreObjectRule* object : item->objectRules()) {
                candidates += double(object->candidates().size());
                objects += 1;
            }
        }
    }
    sample.resetCandidates();
    return objects > 0 ? candidates / objects : 0;
}

// A sample of the class written and its items built.
bool MakeSample(const ClassKind& kind, const std::string& path, int parts, DbHelp& drawing,
                VkScoreSampleRule& sample) {
    return kind.write(path, parts, Paper()) && drawing.readDrawing(HrString(path.c_str())) &&
           kind.build(sample, drawing, parts);
}

struct PerEntityCost {
    double median = 0;
    double least = 0;
    double steady = 0;
    double candidates = 0; // per sample object after the scan of a paper
};

// Per-entity grading time of papers at a sample size: the median, and the least,
// which a busy machine inflates least. Steady: the median of ten of the papers graded
// again several times each, warm, which shows the engine's own growth with size apart
// from the cost of a paper that was just written. Every size grades as many entities
// (`rounds` papers of 8,000): a small size timed over a few papers' milliseconds would
// catch one moment of a busy machine.
PerEntityCost PerEntity(const fs::path& dir, const ClassKind& kind, int entities, int rounds) {
    const int parts = std::max(1, (entities + kind.entitiesPerPart / 2) / kind.entitiesPerPart);
    const std::string samplePath = (dir / ("sample_" + std::to_string(entities) + ".dxf")).string();
    DbHelp drawing;
    VkScoreSampleRule sample;
    if (!MakeSample(kind, samplePath, parts, drawing, sample))
        return {};
    std::mt19937 rng(7);
    std::vector<double> times;
    std::vector<std::string> kept;
    const int share = std::max(1, 8000 / entities);
    for (int i = 0; i < rounds * share; ++i) {
        const std::string path = (dir / ("size_paper_" + std::to_string(i) + ".dxf")).string();
        kind.write(path, parts, kind.draw(parts, unsigned(i), rng));
        const Graded g = Grade(sample, path);
        times.push_back(g.seconds / double(std::max<size_t>(1, g.entities)));
        if (kept.size() < 10)
            kept.push_back(path);
        else
            fs::remove(path);
    }
    std::vector<double> again;
    for (int round = 0; round < std::max(1, rounds / 6) * share; ++round) {
        for (const std::string& path : kept) {
            const Graded g = Grade(sample, path);
            again.push_back(g.seconds / double(std::max<size_t>(1, g.entities)));
        }
    }
    const double candidates = CandidatesPerObject(sample, kept.front());
    for (const std::string& path : kept)
        fs::remove(path);
    return {Median(times), *std::min_element(times.begin(), times.end()), Median(again),
            candidates};
}

// The class of `papers` papers of about 2,000 entities, with their marked copies.
// False when a paper failed.
bool GradeClass(const fs::path& dir, const ClassKind& kind, int papers) {
    const int parts = (2000 + kind.entitiesPerPart / 2) / kind.entitiesPerPart;
    const std::string samplePath = (dir / "sample.dxf").string();
    DbHelp drawing;
    VkScoreSampleRule sample;
    if (!MakeSample(kind, samplePath, parts, drawing, sample)) {
        std::fprintf(stderr, "sample not built\n");
        return false;
    }
    std::printf("sample: %d entities, %zu items\n", parts * kind.entitiesPerPart,
                sample.scoreRules().size());

    std::mt19937 rng(2026);
    // The class is drawn up first, so that the memory read along it is the grading's.
    std::vector<Paper> papersOfClass;
    for (int i = 0; i < papers; ++i)
        papersOfClass.push_back(kind.draw(parts, unsigned(i), rng));
    std::vector<double> perPaper;
    std::vector<double> withCopy;
    double classSeconds = 0;
    int64_t budgetUsed = 0;
    int failed = 0;
    std::vector<long> resident;
    const std::string paper = (dir / "paper.dxf").string();
    for (int i = 0; i < papers; ++i) {
        const std::string copy = (dir / "匹配查询-paper.dxf").string();
        kind.write(paper, parts, papersOfClass[size_t(i)]); // not timed
        const Graded g = Grade(sample, paper);
        const double t0 = CpuNow();
        const bool marked = MarkCopy(sample, paper, copy);
        const double total = g.seconds + (CpuNow() - t0);
        classSeconds += total;
        perPaper.push_back(g.seconds);
        withCopy.push_back(total);
        budgetUsed = std::max(budgetUsed, g.budgetUsed);
        failed += g.ok && marked ? 0 : 1;
        if ((i + 1) % (papers / 4 > 0 ? papers / 4 : 1) == 0)
            resident.push_back(ResidentKb());
    }
    std::printf("papers: %d (%d failed), candidates per sample object %.2f\n", papers, failed,
                CandidatesPerObject(sample, paper));
    std::printf("per paper (read, match, score): median %.2f ms, max %.2f ms\n",
                Median(perPaper) * 1e3,
                perPaper.empty() ? 0 : *std::max_element(perPaper.begin(), perPaper.end()) * 1e3);
    // The slowest papers graded again: a paper slow every time costs by its data, one
    // fast when graded again was slowed by the machine.
    std::vector<size_t> order(perPaper.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return perPaper[a] > perPaper[b]; });
    for (size_t k = 0; k < std::min<size_t>(3, order.size()); ++k) {
        kind.write(paper, parts, papersOfClass[order[k]]);
        std::vector<double> again;
        for (int r = 0; r < 5; ++r)
            again.push_back(Grade(sample, paper).seconds);
        std::printf("slow paper %zu: %.2f ms, graded again: least %.2f ms, median %.2f ms\n",
                    order[k], perPaper[order[k]] * 1e3,
                    *std::min_element(again.begin(), again.end()) * 1e3, Median(again) * 1e3);
    }
    sample.resetCandidates();
    std::printf("class with marked copies: %.2f s (per paper median %.2f ms)\n", classSeconds,
                Median(withCopy) * 1e3);
    std::printf("resident memory along the class (KiB):");
    for (long kb : resident)
        std::printf(" %ld", kb);
    std::printf("\nlargest work of one item: %lld of %lld units (%.4f%%)\n",
                static_cast<long long>(budgetUsed), static_cast<long long>(MatchWorkBudget::kUnits),
                100.0 * double(budgetUsed) / double(MatchWorkBudget::kUnits));
    return failed == 0;
}

void PerEntityReport(const fs::path& dir, const ClassKind& kind, int rounds) {
    const PerEntityCost at500 = PerEntity(dir, kind, 500, rounds);
    const PerEntityCost at2000 = PerEntity(dir, kind, 2000, rounds);
    const PerEntityCost at8000 = PerEntity(dir, kind, 8000, rounds);
    std::printf("per entity, median: 500: %.2f us, 2000: %.2f us, 8000: %.2f us (8000/500: %.2f)\n",
                at500.median * 1e6, at2000.median * 1e6, at8000.median * 1e6,
                at500.median > 0 ? at8000.median / at500.median : 0.0);
    std::printf("per entity, least: 500: %.2f us, 2000: %.2f us, 8000: %.2f us (8000/500: %.2f)\n",
                at500.least * 1e6, at2000.least * 1e6, at8000.least * 1e6,
                at500.least > 0 ? at8000.least / at500.least : 0.0);
    std::printf("per entity, steady: 500: %.2f us, 2000: %.2f us, 8000: %.2f us (8000/500: %.2f)\n",
                at500.steady * 1e6, at2000.steady * 1e6, at8000.steady * 1e6,
                at500.steady > 0 ? at8000.steady / at500.steady : 0.0);
    // Work per entity grows with the candidates per object.
    std::printf("candidates per sample object: 500: %.2f, 2000: %.2f, 8000: %.2f\n",
                at500.candidates, at2000.candidates, at8000.candidates);
}

// Makes `sample` one item of every entity of the sample drawing read into `drawing`.
bool OneItemOfAll(DbHelp& drawing, VkScoreSampleRule& sample) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    const std::vector<DnDbObjectId> ids = space ? space->entities() : std::vector<DnDbObjectId>();
    if (space)
        space->close();
    return sample.appendEntityRuleFromIds(ids, HrString("孔阵"), 30);
}

// Grids of equal holes, one item of all of them (full score 30), against papers that
// hold the grid once, twice, twice with its middle hole missing, three, four and eight times,
// and every tenth hole twice.
void HoleGrids(const fs::path& dir) {
    const struct {
        const char* what;
        int times;
        bool missing;
        int every;
    } papers[] = {{"identical", 1, false, 1},
                  {"twice", 2, false, 1},
                  {"twice, one missing", 2, true, 1},
                  {"three times", 3, false, 1},
                  {"four times", 4, false, 1},
                  {"eight times", 8, false, 1},
                  {"every tenth hole twice", 2, false, 10}};
    for (int n : {3, 4, 6, 8, 10}) {
        const std::string samplePath = (dir / "grid_sample.dxf").string();
        DbHelp drawing;
        VkScoreSampleRule sample;
        if (!benchmatch::WriteHoleGrid(samplePath, n, 1, -1) ||
            !drawing.readDrawing(HrString(samplePath.c_str()))) {
            std::printf("grid of %d not written\n", n * n);
            continue;
        }
        if (!OneItemOfAll(drawing, sample))
            continue;
        for (const auto& p : papers) {
            const std::string path = (dir / "grid_paper.dxf").string();
            benchmatch::WriteHoleGrid(path, n, p.times, p.missing ? n * n / 2 + n / 2 : -1,
                                      p.every);
            std::vector<double> times;
            Graded g;
            for (int r = 0; r < 3; ++r) {
                g = Grade(sample, path);
                times.push_back(g.seconds);
            }
            std::printf("grid of %d, %s: %.2f ms (least %.2f), score %.4f, budget used %lld%s\n",
                        n * n, p.what, Median(times) * 1e3,
                        *std::min_element(times.begin(), times.end()) * 1e3,
                        double(sample.scoreRules().front()->achievedScore()),
                        static_cast<long long>(g.budgetUsed),
                        sample.scoreRules().front()->matchBudget().exhausted() ? " (spent)" : "");
        }
        sample.resetCandidates();
    }
}

// Samples that hold an entity twice (one hole of a grid drawn again) or whose objects lie
// at one place (holes with chamfer circles), one item of all of them, against papers that
// draw the sample once, twice (the copy on the sample's layer or on layer 0), and twice
// shuffled: such items take copies of an entity as choices of their own.
void CopiedGrids(const fs::path& dir) {
    const struct {
        const char* what;
        benchmatch::CopiedGrid sample;
    } samples[] = {{"8 x 8, a hole twice", {8, false, 9}},
                   {"10 x 10, a hole twice", {10, false, 34}},
                   {"7 x 7 chamfered", {7, true, -1}}};
    const struct {
        const char* what;
        int times;
        const char* againOn;
        unsigned shuffle;
    } papers[] = {{"identical", 1, "孔", 0},
                  {"twice", 2, "孔", 0},
                  {"twice, the copy on layer 0", 2, "0", 0},
                  {"twice, shuffled", 2, "孔", 7}};
    for (const auto& s : samples) {
        const std::string samplePath = (dir / "copied_sample.dxf").string();
        DbHelp drawing;
        VkScoreSampleRule sample;
        if (!benchmatch::WriteCopiedGrid(samplePath, s.sample) ||
            !drawing.readDrawing(HrString(samplePath.c_str()))) {
            std::printf("%s not written\n", s.what);
            continue;
        }
        if (!OneItemOfAll(drawing, sample))
            continue;
        for (const auto& p : papers) {
            const std::string path = (dir / "copied_paper.dxf").string();
            benchmatch::CopiedGrid paper = s.sample;
            paper.times = p.times;
            paper.againOn = p.againOn;
            paper.shuffle = p.shuffle;
            benchmatch::WriteCopiedGrid(path, paper);
            std::vector<double> times;
            Graded g;
            for (int r = 0; r < 3; ++r) {
                g = Grade(sample, path);
                times.push_back(g.seconds);
            }
            std::printf("%s, %s: %.2f ms (least %.2f), score %.4f, budget used %lld%s\n", s.what,
                        p.what, Median(times) * 1e3,
                        *std::min_element(times.begin(), times.end()) * 1e3,
                        double(sample.scoreRules().front()->achievedScore()),
                        static_cast<long long>(g.budgetUsed),
                        sample.scoreRules().front()->matchBudget().exhausted() ? " (spent)" : "");
        }
        sample.resetCandidates();
    }
}

// The crafted papers of the tests against the part sample's outline.
void CraftedPapers(const fs::path& dir, const fs::path& data) {
    DbHelp part;
    VkScoreSampleRule partSample;
    if (!part.readDrawing(HrString((data / "grade_sample.dxf").c_str())))
        return;
    DnDbBlockTableRecord* space = part.openModelSpace(DnDb::kForRead);
    std::vector<DnDbObjectId> ids = space ? space->entities() : std::vector<DnDbObjectId>();
    if (space)
        space->close();
    if (ids.size() >= 4)
        partSample.appendEntityRuleFromIds({ids[0], ids[1], ids[2], ids[3]}, HrString("外形"), 20);
    for (const char* name : {"grade_stacked.dxf", "grade_selfnest.dxf"}) {
        const std::string paper = (data / name).string();
        if (!fs::exists(paper))
            continue;
        const Graded g = Grade(partSample, paper);
        const double t0 = CpuNow();
        const bool marked = MarkCopy(partSample, paper, (dir / "crafted.dxf").string());
        std::printf("%s: graded in %.2f ms (budget used %lld), marked in %.2f ms%s\n", name,
                    g.seconds * 1e3, static_cast<long long>(g.budgetUsed), (CpuNow() - t0) * 1e3,
                    marked ? "" : " (no copy)");
    }
    partSample.resetCandidates();
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int papers = 1000, rounds = 31, onlySize = 0;
    std::string which = "all";
    fs::path crafted;
    for (int i = 1, positional = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--class" && i + 1 < argc)
            which = argv[++i];
        else if (a == "--sizes" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc)
            onlySize = std::max(1, std::atoi(argv[++i]));
        else if (positional++ == 0)
            papers = std::max(1, std::atoi(a.c_str()));
        else
            crafted = a;
    }
    const fs::path dir = fs::temp_directory_path() / ("bench_match_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("DRAFTEON_REGISTRY_DIR", dir.c_str(), 1);
    if (!ScoreAppContext::create()) {
        std::fprintf(stderr, "no context\n");
        return 1;
    }
    bool ok = true;
    for (const ClassKind* kind : {&kUnique, &kRepeated, &kFamilies}) {
        if (which != "all" && which != kind->key && (which != "both" || kind == &kFamilies))
            continue;
        std::printf("== class of %s\n", kind->name);
        if (onlySize > 0) {
            const PerEntityCost cost = PerEntity(dir, *kind, onlySize, rounds);
            std::printf("per entity at %d: median %.2f us, least %.2f us, candidates per "
                        "sample object %.2f\n",
                        onlySize, cost.median * 1e6, cost.least * 1e6, cost.candidates);
            continue;
        }
        ok = GradeClass(dir, *kind, papers) && ok;
        PerEntityReport(dir, *kind, rounds);
    }
    if (onlySize > 0) {
        ScoreAppContext::destroy();
        fs::remove_all(dir);
        return 0;
    }
    std::printf("== grids of equal holes\n");
    HoleGrids(dir);
    std::printf("== samples that hold an entity twice or two at one place\n");
    CopiedGrids(dir);
    if (!crafted.empty())
        CraftedPapers(dir, crafted);
    ScoreAppContext::destroy();
    fs::remove_all(dir);
    return ok ? 0 : 2;
}
