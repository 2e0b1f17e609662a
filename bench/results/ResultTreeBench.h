/*
 * Fills a caller's root from the top down, attaching each node to its parent before setting its
 * fields, with scores computed from indices so that equal arguments give equal trees.
 */
#pragma once
// A result tree as a class of the benchmarks: every paper with the same number of score
// items, objects and details, their scores varying from paper to paper.
#include <string>

#include "results/CScoreData.h"

inline void BuildBenchClass(CScoreResultData& root, const std::string& folder, int papers,
                            int items, int objects, int details) {
    root.setSampleName(HrString("/样卷库/机械/零件图.dxf"));
    root.setName(HrString("零件图.dxf"));
    root.setRuleName(HrString("期末规则"));
    for (int p = 0; p < papers; ++p) {
        auto* paper = new CScorePaperData(&root);
        root.addChild(paper);
        // The folder is joined as it stands, so it must end in a slash; otherwise its last part
        // would run into the file name and the paper's name below.
        const std::string path = folder + "学生" + std::to_string(p) + ".dxf";
        paper->setPath(HrString(path.c_str()));
        paper->setName(HrString(path.substr(path.rfind('/') + 1).c_str()));
        for (int i = 0; i < items; ++i) {
            auto* item = new CScoreBigitemData(paper);
            paper->addChild(item);
            item->setName(HrString(("尺寸标注" + std::to_string(i)).c_str()));
            item->setFullScore(4);
            // Cycles through 0 to 4, so full marks occur too: paper 3, item 4 gets 7 % 5 = 2.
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
                    // Independent of the object's own score: in paper 1, object 0 has 1 while its
                    // details 0 to 2 get 1, 0, 1.
                    detail->setAchievedScore(float((p + d) % 2));
                }
            }
        }
        // Runs once the paper's whole subtree is attached and scored.
        paper->recomputeScore();
        paper->scaleToItemScores();
    }
}
