// bench_merge [rows papers]: a class (default 40 papers of 30 items × 4 objects × 3 details)
// exported into a folder whose earlier total table and binary file hold many papers
// (default 160,000, as a school's years of classes). Reports, best of three runs into fresh
// copies of the folder, the wall and CPU time of the export that reads the earlier table,
// merges the class into it and writes the set again. Goal: at most 2 s (release build).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

#include "ResultTreeBench.h"
#include "dialogs/ScoreResultExporter.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's CPU time (user and system): on a busy machine it says more than the clock.
double cpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Rows of earlier classes: a total table holds no items. Papers of one file name in the
// folders of many classes, as real years have; none named as one of this term's papers.
void buildEarlier(CScoreResultData& root, int rows) {
    root.setSampleName(HrString("/样卷库/机械/零件图.dxf"));
    root.setName(HrString("零件图.dxf"));
    root.setRuleName(HrString("期末规则"));
    for (int r = 0; r < rows; ++r) {
        const std::string path = "/考生试卷/" + std::to_string(2000 + r / 4000) + "级/班级" +
                                 std::to_string(r / 40 % 100) + "/考生" + std::to_string(r % 40) +
                                 ".dxf";
        auto* paper = new CScorePaperData(&root);
        root.addChild(paper);
        paper->setPath(HrString(path.c_str()));
        paper->setName(HrString(path.substr(path.rfind('/') + 1).c_str()));
        paper->setScore(float(r % 41));
        paper->setFullScore(40);
    }
    root.setFullScore(40);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DqModal::setHeadless(true);
    const int rows = argc > 2 ? std::atoi(argv[1]) : 160000;
    const int papers = argc > 2 ? std::atoi(argv[2]) : 40;
    CScoreResultData earlier, current;
    buildEarlier(earlier, rows);
    BuildBenchClass(current, "/考生试卷/本学期/", papers, 30, 4, 3);

    namespace fs = std::filesystem;
    std::string base = (fs::temp_directory_path() / "bench_merge_XXXXXX").string();
    if (!::mkdtemp(base.data()))
        return 1;
    const std::string seed = base + "/seed/";
    fs::create_directories(seed);
    ScoreResultFileHelper helper;
    if (!helper.writeTotalResult(HrString((seed + "成绩总表.csv").c_str()), &earlier) ||
        !helper.saveBinaryResult(HrString((seed + "成绩总表.csv").c_str()), &earlier)) {
        std::fprintf(stderr, "the earlier set could not be written\n");
        return 1;
    }
    double best = 1e9, bestCpu = 1e9;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        const std::string folder = base + "/run" + std::to_string(run) + "/";
        fs::copy(seed, folder, fs::copy_options::recursive);
        const double t0 = now(), c0 = cpu();
        ok = ScoreResultExporter().exportResults(HrString((folder + "成绩总表.csv").c_str()),
                                                 &current) &&
             ok;
        best = std::min(best, now() - t0);
        bestCpu = std::min(bestCpu, cpu() - c0);
        CScoreResultData back;
        ok = helper.readTotalResult(HrString((folder + "成绩总表.csv").c_str()), &back) && ok;
        ok = back.childCount() == rows + papers && ok;
    }
    std::error_code error;
    fs::remove_all(base, error);
    std::printf("earlier rows %d + papers %d (30 items × 4 objects × 3 details)\n", rows, papers);
    std::printf("export merged into the earlier set: %.3f s, CPU %.3f s (goal 2 s)%s\n", best,
                bestCpu, ok ? "" : "  FAILED: rows lost or a write failed");
    return ok ? 0 : 1;
}
