// bench_grade [--runs R] [--papers N] [--class unique|repeated|families] [--parts P]
//             [--exports] [--host PATH --plugin PATH] [--write-class DIR]:
// grades a generated class in the real host, headless, as a teacher's automatic run does:
// the plug-in loaded, the sample made current, N papers added, AutoScoreExamToWork (each
// paper read, matched, scored, marked) and the result dialog closed. The class "unique"
// has papers of about 1,000 entities whose parts have sizes of their own; "repeated" has
// papers of about 2,000 entities of machine parts whose features and sizes repeat (see
// bench/match/RepeatedParts.h); "families" has papers of about 2,000 entities of plates
// with hole grids, flanges and brackets (see bench/match/PartFamilies.h).
//
// Each run is a fresh host process timed from start to exit (wall clock: the run pauses
// 300 ms per paper by design). A run of one paper beside each run of N papers takes out
// the host's start-up and the plug-in's load: per paper = (T(N) - T(1)) / (N - 1), and the
// work beyond the pause is that less 300 ms. The processor time per paper (the host's user
// and system time) is taken the same way. Beside each pair, the host opens the N papers
// (OPEN, one after another) and starts alone: what opening one paper costs, against which
// the work beyond the pause is set. Prints min and median of the runs and the machine's
// load.
//
// --exports: the results are then shown again and exported from the result dialog, the
// CSV tables (with the binary file) and the workbook, as a teacher ends the run; the
// host's peak memory per paper, (peak(N) - peak(1)) / (N - 1), is reported against its
// goal of 1 MiB (the tree, the dialog's copy and both exports included).
//
// --parts P draws the repeated or families papers with P parts (27 and 42 unless said; 168
// families parts make papers of about 8,000 entities). --write-class DIR writes the class
// as scripts/grade-class.sh grades it (DIR/样卷/sample.dxf with its rule file, DIR/试卷/ the
// papers) and times nothing: whole class runs through the host, against another build.
#include "bench/db/BenchProcess.h"
#include "bench/match/BenchShapes.h"
#include "bench/match/PartFamilies.h"
#include "bench/match/RepeatedParts.h"

#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/win/windows.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kParts = 100; // ten entities each: a sample of 1,000 entities
constexpr double kPauseMs = 300;

// Part k: an outline, two holes and a slot, sizes of its own so parts keep apart.
void AddPart(DnDbBlockTableRecord* space, int k, int change, double dx, double dy) {
    const double w = 30.0 + 1.5 * k, h = 20.0 + 1.5 * k, r = 2.0 + 0.75 * k;
    const double x = 80.0 * k + 0.75 * k * (k - 1) + dx, y = dy;
    auto add = [space](DnDbEntity* e, const char* layer) {
        e->setLayer(layer, false, true);
        space->appendEntity(e);
        e->close();
    };
    const DnGePoint3d c[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
    for (int i = 0; i < 4; ++i)
        if (!(change == 1 && i == 2)) // a missing edge
            add(new DnDbLine(c[i], c[(i + 1) % 4]), "轮廓");
    add(new DnDbCircle({x + w * 0.25, y + h / 2, 0}, {0, 0, 1}, r + (change == 2 ? 0.3 : 0)),
        change == 3 ? "0" : "孔");
    add(new DnDbCircle({x + w * 0.75, y + h / 2, 0}, {0, 0, 1}, r * 0.5), "孔");
    const double sx = x + w * 0.4, sy = y + h * 0.05, sw = 6.0 + 0.3 * k, sh = 2.0 + 1.1 * k;
    const DnGePoint3d s[4] = {
        {sx, sy, 0}, {sx + sw, sy, 0}, {sx + sw, sy + sh, 0}, {sx, sy + sh, 0}};
    for (int i = 0; i < 4; ++i)
        add(new DnDbLine(s[i], s[(i + 1) % 4]), "轮廓");
}

// The sample (seed 0: no change, no offset) or a paper with a few parts changed.
bool WriteUniqueDrawing(const std::string& path, unsigned seed) {
    DnDbDatabase db(true, true);
    if (!benchmatch::AddLayers(db, {"轮廓", "孔"}))
        return false;
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForWrite) != Dn::eOk)
        return false;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dx = seed ? std::floor(u(rng) * 2000.0) - 1000.0 : 0;
    const double dy = seed ? std::floor(u(rng) * 2000.0) - 1000.0 : 0;
    for (int k = 0; k < kParts; ++k)
        AddPart(space, k, seed && u(rng) < 0.2 ? 1 + int(u(rng) * 3) : 0, dx, dy);
    space->close();
    return db.saveAs(path.c_str()) == Dn::eOk;
}

// One graphic item per part.
bool BuildUniqueItems(VkScoreSampleRule& sample, DbHelp& drawing) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (size_t k = 0; k * 10 < ids.size(); ++k) {
        const std::vector<DnDbObjectId> part(ids.begin() + long(k * 10),
                                             ids.begin() + long(k * 10 + 10));
        if (!sample.appendEntityRuleFromIds(part, HrString(("件" + std::to_string(k)).c_str()),
                                            0.4))
            return false;
    }
    return true;
}

// A generated class: its drawings and the sample's items, of `parts` parts where the kind
// has parts.
struct ClassKind {
    const char* name;
    double goalMs;                                                    // per paper beyond the pause
    int parts;                                                        // unless --parts says
    bool (*write)(const std::string& path, int parts, unsigned seed); // seed 0: the sample
    bool (*build)(VkScoreSampleRule& sample, DbHelp& drawing, int parts);
};

const ClassKind kClasses[] = {
    {"unique", 100, kParts,
     [](const std::string& path, int, unsigned seed) { return WriteUniqueDrawing(path, seed); },
     [](VkScoreSampleRule& sample, DbHelp& drawing, int) {
         return BuildUniqueItems(sample, drawing);
     }},
    {"repeated", 50, 27, // about 2,000 entities
     [](const std::string& path, int parts, unsigned seed) {
         return benchmatch::WriteRepeatedParts(path, parts, {seed == 0, seed});
     },
     benchmatch::BuildRepeatedItems},
    {"families", 50, 42, // about 2,000 entities
     [](const std::string& path, int parts, unsigned seed) {
         return benchmatch::WritePartFamilies(path, parts, {seed == 0, seed});
     },
     benchmatch::BuildFamilyItems},
};

// The sample's rule file `ruleName` of the class's items, and the candidates per sample object
// after the scan of the first paper (-1 when the file was not written).
double WriteRules(const ClassKind& kind, int parts, const std::string& samplePath,
                  const std::string& ruleName, const std::string& firstPaper) {
    DbHelp drawing;
    if (!drawing.readDrawing(HrString(samplePath.c_str())))
        return -1;
    VkScoreSampleRule sample{HrString(samplePath.c_str())};
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 1;
    day.wDay = 5;
    if (!sample.createRuleFile(HrString(ruleName.c_str()), HrString("bench"), day) ||
        !kind.build(sample, drawing, parts) ||
        !sample.saveRuleFile(HrString(ruleName.c_str()), false))
        return -1;
    DbExamHelp exam;
    double candidates = 0, objects = 0;
    if (exam.readDrawing(HrString(firstPaper.c_str())) && sample.fillBuckets() &&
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

constexpr double kPeakGoalMiB = 1;

// A host script for the first n papers of the folder; the result dialog is closed, or
// (exports) shown again and both exports run from it into dir/out_n.
std::string WriteScript(const fs::path& dir, const std::string& plugin, int n, bool exports) {
    const fs::path script = dir / ("grade_" + std::to_string(n) + ".scr");
    std::ofstream out(script);
    out << "APPLOAD " << plugin << "\nAddandOpenSamplePaper\n@" << (dir / "sample.dxf").string()
        << "\nGetAllExamPaper\n@";
    for (int i = 0; i < n; ++i)
        out << (i ? ";" : "")
            << (dir / "papers" / std::string("p").append(std::to_string(1000 + i)).append(".dxf"))
                   .string();
    out << "\nAutoScoreExamToWork\n@cancel\n";
    if (exports) {
        const fs::path folder = dir / ("out_" + std::to_string(n));
        fs::create_directories(folder);
        out << "EditScoreResult\n@click exportButton\n@click exportButton\n@cancel\n@"
            << (folder / "总表.csv").string() << "\n@ok\n@" << (folder / "成绩.xlsx").string()
            << "\n@ok\n";
    }
    return script.string();
}

// A host script that opens the first n papers one after another (n = 0: nothing).
std::string WriteOpenScript(const fs::path& dir, int n) {
    const fs::path script = dir / ("open_" + std::to_string(n) + ".scr");
    std::ofstream out(script);
    for (int i = 0; i < n; ++i)
        out << "OPEN "
            << (dir / "papers" / std::string("p").append(std::to_string(1000 + i)).append(".dxf"))
                   .string()
            << "\n";
    if (n == 0)
        out << "\n";
    return script.string();
}

// A fresh folder of papers: old marked copies would be taken for papers of a later run.
// Exports go into empty folders: files of an earlier run would be asked about.
void ClearCopies(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir / "papers"))
        if (e.path().filename().string().rfind("匹配查询-", 0) == 0)
            fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("out_", 0) == 0) {
            fs::remove_all(e.path());
            fs::create_directories(e.path());
        }
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 3, papers = 100, parts = 0;
    const ClassKind* kind = &kClasses[0];
    bool exports = false;
    std::string classDir;
    std::string self = fs::canonical("/proc/self/exe").parent_path().string();
    std::string host = self + "/drafteon", plugin = self + "/VkOrvelle.drx";
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--exports") {
            exports = true;
            --i;
        } else if (i + 1 == argc)
            break;
        else if (a == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (a == "--papers")
            papers = std::atoi(argv[i + 1]);
        else if (a == "--class") {
            kind = nullptr;
            for (const ClassKind& k : kClasses)
                if (k.name == std::string(argv[i + 1]))
                    kind = &k;
        } else if (a == "--host")
            host = argv[i + 1];
        else if (a == "--plugin")
            plugin = argv[i + 1];
        else if (a == "--parts")
            parts = std::atoi(argv[i + 1]);
        else if (a == "--write-class")
            classDir = argv[i + 1];
    }
    if (runs < 1 || papers < 2 || !kind || parts < 0) {
        std::fprintf(stderr, "usage: bench_grade [--runs R>=1] [--papers N>=2] "
                             "[--class unique|repeated|families] [--parts P] [--exports] "
                             "[--host H --plugin P] [--write-class DIR]\n");
        return 2;
    }
    parts = parts ? parts : kind->parts;
    const fs::path dir = fs::temp_directory_path() / ("bench_grade_" + std::to_string(getpid()));
    fs::create_directories(dir / "papers");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR"}) {
        fs::create_directories(dir / name);
        setenv(name, (dir / name).c_str(), 1);
    }
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
    // A class written for the class script: the sample with its rule file in 样卷/, the
    // papers in 试卷/.
    const fs::path sampleDir = classDir.empty() ? dir : fs::path(classDir) / "样卷";
    const fs::path paperDir = classDir.empty() ? dir / "papers" : fs::path(classDir) / "试卷";
    fs::create_directories(sampleDir);
    fs::create_directories(paperDir);
    auto paperPath = [&paperDir](int i) {
        return (paperDir / std::string("p").append(std::to_string(1000 + i)).append(".dxf"))
            .string();
    };
    bool ok = kind->write((sampleDir / "sample.dxf").string(), parts, 0);
    size_t entities = 0;
    for (int i = 0; ok && i < papers; ++i) {
        const std::string path = paperPath(i);
        ok = kind->write(path, parts, unsigned(i + 1));
        DnDbDatabase db(false, true);
        if (ok && db.readDxfFile(path.c_str()) == Dn::eOk) {
            DnDbBlockTableRecord* space = nullptr;
            if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForRead) == Dn::eOk) {
                entities += space->entities().size();
                space->close();
            }
        }
    }
    // A class's rule file has the default name, which the class script copies with the sample.
    const std::string ruleName = classDir.empty() ? "R" : "sample.dxf.000";
    const double candidates =
        ok && ScoreAppContext::create()
            ? WriteRules(*kind, parts, (sampleDir / "sample.dxf").string(), ruleName, paperPath(0))
            : -1;
    ScoreAppContext::destroy();
    if (!ok || candidates < 0) {
        std::fprintf(stderr, "the class was not written\n");
        return 1;
    }
    std::printf("class %s: %d papers, %.0f entities each on average; %.2f candidates per sample "
                "object\n",
                kind->name, papers, double(entities) / papers, candidates);
    if (!classDir.empty()) {
        fs::remove_all(dir);
        return 0;
    }
    std::printf("load before: %.2f\n", benchdb::loadAverage());

    const std::string one = WriteScript(dir, plugin, 1, exports),
                      all = WriteScript(dir, plugin, papers, exports);
    const std::string none = WriteOpenScript(dir, 0), opens = WriteOpenScript(dir, papers);
    std::vector<double> perPaper, beyond, whole, peakPerPaper, cpuPerPaper, openWall, openCpu;
    int failed = 0;
    for (int r = 0; r < runs; ++r) {
        ClearCopies(dir);
        const benchdb::ProcessCost base =
            benchdb::runProcess({host, "--headless", "--script", one}, env);
        ClearCopies(dir);
        const benchdb::ProcessCost run =
            benchdb::runProcess({host, "--headless", "--script", all}, env);
        const benchdb::ProcessCost empty =
            benchdb::runProcess({host, "--headless", "--script", none}, env);
        const benchdb::ProcessCost opened =
            benchdb::runProcess({host, "--headless", "--script", opens}, env);
        if (empty.ok && opened.ok) {
            openWall.push_back((opened.wallMs - empty.wallMs) / papers);
            openCpu.push_back((opened.cpuMs - empty.cpuMs) / papers);
        }
        size_t copies = 0;
        for (const auto& e : fs::directory_iterator(dir / "papers"))
            copies += e.path().filename().string().rfind("匹配查询-", 0) == 0;
        // Every export wrote its files: the total table, a detail table per paper, the
        // binary file and the workbook.
        size_t written = 0;
        if (exports)
            for (const auto& e : fs::recursive_directory_iterator(
                     dir / ("out_" + std::to_string(papers)), fs::directory_options{}))
                written += e.is_regular_file();
        if (!base.ok || !run.ok || copies != size_t(papers) ||
            (exports && written != size_t(papers) + 3)) {
            ++failed;
            std::printf("run %d failed (%zu marked copies)\n%s\n", r + 1, copies, run.out.c_str());
            continue;
        }
        const double per = (run.wallMs - base.wallMs) / (papers - 1);
        perPaper.push_back(per);
        beyond.push_back(per - kPauseMs);
        whole.push_back(run.wallMs);
        peakPerPaper.push_back((run.peakMiB - base.peakMiB) / (papers - 1));
        const double cpu = (run.cpuMs - base.cpuMs) / (papers - 1);
        cpuPerPaper.push_back(cpu);
        std::printf("run %d: %d papers %.0f ms, 1 paper %.0f ms, per paper %.1f ms (%.1f ms beyond "
                    "the pause; processor %.1f ms), peak %.0f MiB (1 paper %.0f MiB)\n",
                    r + 1, papers, run.wallMs, base.wallMs, per, per - kPauseMs, cpu, run.peakMiB,
                    base.peakMiB);
    }
    if (!whole.empty()) {
        const benchdb::Spread w = benchdb::spread(whole), p = benchdb::spread(perPaper),
                              b = benchdb::spread(beyond);
        std::printf("whole run of %d papers: min %.0f ms, median %.0f ms\n", papers, w.min,
                    w.median);
        std::printf("per paper: min %.1f ms, median %.1f ms\n", p.min, p.median);
        std::printf(
            "per paper beyond the 300 ms pause: min %.1f ms, median %.1f ms (goal %.0f ms)\n",
            b.min, b.median, kind->goalMs);
        const benchdb::Spread c = benchdb::spread(cpuPerPaper);
        std::printf("processor time per paper (the host's threads): min %.1f ms, median %.1f ms\n",
                    c.min, c.median);
        if (!openWall.empty()) {
            const benchdb::Spread ow = benchdb::spread(openWall), oc = benchdb::spread(openCpu);
            std::printf("host OPEN of a paper: min %.2f ms, median %.2f ms (processor: min %.2f "
                        "ms, median %.2f ms)\n",
                        ow.min, ow.median, oc.min, oc.median);
            std::printf("work beyond the pause / OPEN: %.1f x (medians; goal 25 x); processor "
                        "per paper / OPEN processor: %.1f x\n",
                        ow.median > 0 ? b.median / ow.median : 0.0,
                        oc.median > 0 ? c.median / oc.median : 0.0);
        }
        const benchdb::Spread m = benchdb::spread(peakPerPaper);
        std::printf("peak memory per paper%s: min %.2f MiB, median %.2f MiB (goal %.0f MiB)\n",
                    exports ? " with the result dialog and both exports" : "", m.min, m.median,
                    kPeakGoalMiB);
    }
    std::printf("load after: %.2f\n", benchdb::loadAverage());
    fs::remove_all(dir);
    return failed ? 1 : 0;
}
