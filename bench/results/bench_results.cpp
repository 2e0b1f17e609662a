// bench_results [papers items objects details]: builds a result tree (default 300 papers ×
// 30 items × 4 objects × 3 details), then reports, best of three runs into fresh folders,
// the CSV export (total table, one detail table per paper, the binary file) and the
// workbook export. Goals: CSV at most 1 s, workbook at most 4 s (release build).
//
// bench_results --class [papers]: the result of a class of the repeated-feature machine
// parts (bench/match/RepeatedParts.h, about 2,000 entities a paper; default 200 papers),
// each paper added from the sample's rules with scores drawn at random, as grading adds
// it. Reports the tree's bytes per paper (the nodes' heap, and the process's resident
// memory), what the result dialog's copy adds, and the exports: milliseconds per paper by
// the clock and of processor time (goal 20 ms for both) and how far each lifts the
// process's peak memory.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "ResultTreeBench.h"
#include "bench/match/RepeatedParts.h"
#include "core/RuleHeap.h"
#include "core/ScoreAppContext.h"
#include "dialogs/ScoreResultExporter.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"
#include "results/AdoDriver.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClassParts = 27; // about 2,000 entities
constexpr double kExportGoalMs = 20;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This process's processor time in seconds: steadier than the clock on a shared machine.
double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// "VmRSS" or "VmHWM" of this process, in MiB.
double statusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key) + 1) / 1024.0;
    return 0;
}

// The peak is measured from here on.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double heapBytes() {
    return double(RuleHeap::results().carvedBytes() - RuleHeap::results().freeBytes());
}

int madeUpShape(int argc, char** argv) {
    const int papers = argc > 4 ? std::atoi(argv[1]) : 300;
    const int items = argc > 4 ? std::atoi(argv[2]) : 30;
    const int objects = argc > 4 ? std::atoi(argv[3]) : 4;
    const int details = argc > 4 ? std::atoi(argv[4]) : 3;
    CScoreResultData root;
    BuildBenchClass(root, "/考生试卷/班级一/", papers, items, objects, details);
    const long cells = long(papers) * items * objects * details * 7 + papers * 2L;

    std::string base = (fs::temp_directory_path() / "bench_results_XXXXXX").string();
    if (!::mkdtemp(base.data()))
        return 1;
    double bestCsv = 1e9, bestBook = 1e9;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        const std::string folder = base + "/run" + std::to_string(run) + "/";
        fs::create_directories(folder);
        double t0 = now();
        ok = ScoreResultExporter().exportResults(HrString((folder + "成绩总表.csv").c_str()),
                                                 &root) &&
             ok;
        double t1 = now();
        ok = AdoDriver().exportResult(HrString((folder + "成绩.xlsx").c_str()), &root) && ok;
        double t2 = now();
        bestCsv = std::min(bestCsv, t1 - t0);
        bestBook = std::min(bestBook, t2 - t1);
    }
    std::error_code error;
    fs::remove_all(base, error);
    std::printf("papers %d × items %d × objects %d × details %d (%ld workbook cells)\n", papers,
                items, objects, details, cells);
    std::printf("CSV tables + binary file: %.3f s (goal 1 s)\n", bestCsv);
    std::printf("workbook:                 %.3f s (goal 4 s)\n", bestBook);
    return ok ? 0 : 1;
}

// The sample's scores drawn as a paper of the class earns them: most details right, some
// wrong, a few objects unmatched.
void ScoreAtRandom(VkScoreSampleRule& sample, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (VkScoreRule* item : sample.scoreRules()) {
        double achieved = 0;
        for (VkScoreObjectRule* object : item->objectRules()) {
            const bool matched = u(rng) > 0.03;
            for (VkScoreCmpSubRule* detail : object->subRules()) {
                detail->setAchievedScore(matched && u(rng) > 0.05 ? detail->getScore() : 0);
                achieved += detail->achievedScore();
            }
        }
        item->setAchievedScore(float(std::min(achieved, item->getScore())));
    }
}

int classShape(int papers) {
    const fs::path dir = fs::temp_directory_path() / ("bench_results_" + std::to_string(getpid()));
    fs::create_directories(dir / "out");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR"}) {
        fs::create_directories(dir / name);
        setenv(name, (dir / name).c_str(), 1);
    }
    if (!ScoreAppContext::create())
        return 1;
    const std::string samplePath = (dir / "sample.dxf").string();
    DbHelp drawing;
    VkScoreSampleRule sample{HrString(samplePath.c_str())};
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 1;
    day.wDay = 5;
    if (!benchmatch::WriteRepeatedParts(samplePath, kClassParts, {true, 0}) ||
        !drawing.readDrawing(HrString(samplePath.c_str())) ||
        !sample.createRuleFile(HrString("R"), HrString("bench"), day) ||
        !benchmatch::BuildRepeatedItems(sample, drawing, kClassParts)) {
        std::fprintf(stderr, "the class was not made\n");
        return 1;
    }
    long objects = 0, details = 0;
    for (VkScoreRule* item : sample.scoreRules())
        for (VkScoreObjectRule* object : item->objectRules()) {
            ++objects;
            details += long(object->subRules().size());
        }
    std::printf("class of %d parts: %zu score items, %ld objects, %ld details a paper\n",
                kClassParts, sample.scoreRules().size(), objects, details);

    auto root = std::make_unique<CScoreResultData>();
    root->setSampleName(HrString(samplePath.c_str()));
    root->setName(HrString("sample.dxf"));
    root->setRuleName(HrString("R"));
    std::mt19937 rng(7);
    // The first paper makes the names every later one shares.
    const double heap0 = heapBytes(), rss0 = statusMiB("VmRSS");
    double t0 = now();
    for (int p = 0; p < papers; ++p) {
        ScoreAtRandom(sample, rng);
        const std::string path = (dir / ("学生" + std::to_string(1000 + p) + ".dxf")).string();
        root->addPaperFromRules(&sample, HrString(path.c_str()));
    }
    const double addMs = (now() - t0) * 1000 / papers;
    const double perPaper = (heapBytes() - heap0) / papers;
    std::printf("result tree: %.0f KiB a paper on its heap (%.0f bytes an object with its "
                "details), %.2f MiB resident a paper; %.2f ms to add a paper\n",
                perPaper / 1024, perPaper / double(objects), (statusMiB("VmRSS") - rss0) / papers,
                addMs);

    CScoreResultData copy;
    const double heap1 = heapBytes();
    copy.shareTree(root.get());
    std::printf("the result dialog's copy: %.2f KiB a paper\n",
                (heapBytes() - heap1) / 1024 / papers);
    copy.childAt(0)->ownChildren();
    std::printf("a changed paper of the copy: %.0f KiB\n", (heapBytes() - heap1) / 1024);

    bool ok = true;
    const std::string total = (dir / "out" / "成绩总表.csv").string();
    const std::string book = (dir / "out" / "成绩.xlsx").string();
    struct Export {
        const char* what;
        std::function<bool()> run;
    } exports[] = {
        {"CSV tables + binary file",
         [&] { return ScoreResultExporter().exportResults(HrString(total.c_str()), &copy); }},
        {"workbook", [&] { return AdoDriver().exportResult(HrString(book.c_str()), &copy); }},
    };
    for (const Export& e : exports) {
        const double before = statusMiB("VmRSS");
        resetPeak();
        t0 = now();
        const double c0 = cpuNow();
        ok = e.run() && ok;
        const double ms = (now() - t0) * 1000 / papers, cpuMs = (cpuNow() - c0) * 1000 / papers;
        std::printf("%-25s %.1f ms a paper, %.1f ms of processor time (goal %.0f ms), peak %.1f "
                    "MiB above the tree\n",
                    e.what, ms, cpuMs, kExportGoalMs, statusMiB("VmHWM") - before);
    }
    copy.reset();
    root.reset();
    ScoreAppContext::destroy();
    std::error_code error;
    fs::remove_all(dir, error);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DqModal::setHeadless(true);
    if (argc > 1 && std::string(argv[1]) == "--class")
        return classShape(argc > 2 ? std::max(2, std::atoi(argv[2])) : 200);
    return madeUpShape(argc, argv);
}
