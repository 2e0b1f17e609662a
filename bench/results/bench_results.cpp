// bench_results [papers items objects details]: builds a result tree (default 300 papers ×
// 30 items × 4 objects × 3 details), then reports, best of three runs into fresh folders,
// the CSV export (total table, one detail table per paper, the binary file) and the
// workbook export. Goals: CSV at most 1 s, workbook at most 4 s (release build).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/ui/DqModal.h"
#include "results/AdoDriver.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void build(CScoreResultData& root, int papers, int items, int objects, int details) {
    root.setSampleName(HrString("/样卷库/机械/零件图.dxf"));
    root.setName(HrString("零件图.dxf"));
    root.setRuleName(HrString("期末规则"));
    for (int p = 0; p < papers; ++p) {
        auto* paper = new CScorePaperData(&root);
        root.addChild(paper);
        const std::string path = "/考生试卷/班级一/学生" + std::to_string(p) + ".dxf";
        paper->setPath(HrString(path.c_str()));
        paper->setName(HrString(path.substr(path.rfind('/') + 1).c_str()));
        for (int i = 0; i < items; ++i) {
            auto* item = new CScoreBigitemData(paper);
            paper->addChild(item);
            item->setName(HrString(("尺寸标注" + std::to_string(i)).c_str()));
            item->setFullScore(4);
            item->setScore(float((p + i) % 5));
            for (int o = 0; o < objects; ++o) {
                auto* object = new CScoreObjectData(item);
                item->addChild(object);
                object->setName(HrString(("直线" + std::to_string(o)).c_str()));
                object->setFullScore(3);
                object->setAchievedScore(float((p + o) % 4));
                for (int d = 0; d < details; ++d) {
                    auto* detail = new CScoreDetailData(object);
                    object->addChild(detail);
                    detail->setName(HrString(("长度" + std::to_string(d)).c_str()));
                    detail->setFullScore(1);
                    detail->setAchievedScore(float((p + d) % 2));
                }
            }
        }
        paper->recomputeScore();
        paper->scaleToItemScores();
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DqModal::setHeadless(true);
    const int papers = argc > 4 ? std::atoi(argv[1]) : 300;
    const int items = argc > 4 ? std::atoi(argv[2]) : 30;
    const int objects = argc > 4 ? std::atoi(argv[3]) : 4;
    const int details = argc > 4 ? std::atoi(argv[4]) : 3;
    CScoreResultData root;
    build(root, papers, items, objects, details);
    const long cells = long(papers) * items * objects * details * 7 + papers * 2L;

    std::string base = (std::filesystem::temp_directory_path() / "bench_results_XXXXXX").string();
    if (!::mkdtemp(base.data()))
        return 1;
    double bestCsv = 1e9, bestBook = 1e9;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        const std::string folder = base + "/run" + std::to_string(run) + "/";
        std::filesystem::create_directories(folder);
        double t0 = now();
        ok = ScoreResultFileHelper().exportResults(HrString((folder + "成绩总表.csv").c_str()),
                                                   &root) &&
             ok;
        double t1 = now();
        ok = AdoDriver().exportResult(HrString((folder + "成绩.xlsx").c_str()), &root) && ok;
        double t2 = now();
        bestCsv = std::min(bestCsv, t1 - t0);
        bestBook = std::min(bestBook, t2 - t1);
    }
    std::error_code error;
    std::filesystem::remove_all(base, error);
    std::printf("papers %d × items %d × objects %d × details %d (%ld workbook cells)\n", papers,
                items, objects, details, cells);
    std::printf("CSV tables + binary file: %.3f s (goal 1 s)\n", bestCsv);
    std::printf("workbook:                 %.3f s (goal 4 s)\n", bestBook);
    return ok ? 0 : 1;
}
