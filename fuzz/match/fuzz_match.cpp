// Feeds arbitrary bytes to the grading road as an exam drawing: matching steps 1 to
// 5, scoring and the marked copy, against the part sample of the grading tests.
// Seeds: the papers beside that sample (tests/rules/data/grade_*.dxf). Run with
// -timeout so that a stall is reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "fuzz/FuzzContext.h"
#include "platform/db/DnDb.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// An item of one kind made by hand: the builders of included-object and centre-line
// items take the host's selections, which a fuzz run has not.
VkScoreRule* ReferringItem(VkScoreSampleRule& sample, const char* name, int32_t type,
                           DnDbObjectId entity) {
    auto* item = new VkScoreRule();
    item->setName(HrString(name));
    item->setGraphic(true);
    item->setItemType(type);
    item->setDefaultScore(5);
    item->setReferencedName(HrString("外形"));
    item->setParent(&sample);
    auto* object = new VkScoreObjectRule();
    object->setKind(type);
    object->setParent(&item->drawingRule());
    object->setEntityId(entity);
    object->setEntityClassName(entity);
    object->createSubRulesFromEntity();
    item->objectRules().push_back(object);
    sample.scoreRules().push_back(item);
    return item;
}

struct Workspace {
    FuzzContext context{"orv_fuzz_match"};
    std::string folder = context.folder;
    DbHelp drawing;
    VkScoreSampleRule sample;

    Workspace() {
        if (!drawing.readDrawing(HrString(ORV_FUZZ_SAMPLE)))
            std::abort();
        DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
        if (!space)
            std::abort();
        const std::vector<DnDbObjectId> ids = space->entities();
        space->close();
        // The part: four outline lines, the holes, the pins, the keyway arc, the
        // centre line, the mark (make_grading_drawings.py).
        if (ids.size() < 11 ||
            !sample.appendEntityRuleFromIds({ids[0], ids[1], ids[2], ids[3]}, HrString("外形"),
                                            20) ||
            !sample.appendEntityRuleFromIds({ids[4]}, HrString("孔"), 10) ||
            !sample.appendEntityRuleFromIds({ids[6], ids[7]}, HrString("销孔"), 8) ||
            !sample.appendEntityRuleFromIds({ids[10]}, HrString("标记"), 4))
            std::abort();
        VkScoreRule* key = ReferringItem(sample, "键槽", ItemType_Included, ids[8]);
        SCalExtents range;
        range.setFromExtents(DnGePoint3d(-10, 10, 0), DnGePoint3d(10, 26, 0));
        key->setReferencedExtents(range);
        VkScoreRule* axis = ReferringItem(sample, "中心线", ItemType_CentreLine, ids[9]);
        axis->firstObjectRule()->computeCentreLineOffset(DnGePoint3d(50, 30, 0));
        sample.appendSubjectiveRule(HrString("整洁"), 5);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace ws;
    const std::string paper = ws.folder + "/paper.dxf";
    const std::string copy = ws.folder + "/匹配查询-paper.dxf";
    WriteFuzzInput(paper, data, size);
    {
        DbExamHelp exam;
        if (exam.readDrawing(HrString(paper.c_str())) && ws.sample.fillBuckets() &&
            ws.sample.collectExamCandidates(&exam) && ws.sample.matchItemTopology() &&
            ws.sample.matchTopologyBetweenItems()) {
            ws.sample.keepBestCandidates();
            ws.sample.matchReferencedItems(&exam);
            ws.sample.resetAchievedScores();
            ws.sample.toCompWork(&exam);
            WriteFuzzInput(copy, data, size);
            DbDiffExamHelp marks;
            marks.writeMatchMarks(&ws.sample, HrString(copy.c_str()));
        }
    }
    ws.sample.resetCandidates();
    return 0;
}
