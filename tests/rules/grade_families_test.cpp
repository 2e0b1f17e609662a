// Papers of a part family (a plate whose 48 centre lines are one item, a flange, a
// bracket, a second flange of the first's size), graded with the engine and with grouping as first
// written: the same groups, candidates, scores and marked copies, and no item spends its work
// budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/MatchRun.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/graded_paper.h"
#include "tests/rules/plain_grouping.h"
#include "tests/rules/tree_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Data(const std::string& name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

// The items of data/make_family_drawings.py, entities in drawing order: the plate's
// outline, holes and crosses, the flange's, the bracket's outline, slots and holes, and
// the second flange's.
constexpr size_t kItemSizes[] = {10, 24, 48, 6, 7, 14, 8, 8, 6, 6, 7, 14};
constexpr int kPapers = 3;

struct Graded : gradetest::GradedPaper {
    int choices = 0; // items with more than one group before the step between items
};

class GradeFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
        ASSERT_TRUE(drawing.readDrawing(HrString(Data("family_sample.dxf").c_str())));
        std::vector<DnDbObjectId> ids;
        if (DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead)) {
            ids = space->entities();
            space->close();
        }
        size_t at = 0;
        for (const size_t size : kItemSizes) {
            ASSERT_LE(at + size, ids.size());
            const std::vector<DnDbObjectId> item(ids.begin() + long(at),
                                                 ids.begin() + long(at + size));
            ASSERT_TRUE(sample.appendEntityRuleFromIds(
                item, HrString(("件" + std::to_string(at)).c_str()), 10));
            at += size;
        }
        ASSERT_EQ(at, ids.size());
        dir = fs::temp_directory_path() / ("orv_families_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Graded grade(const std::string& paper, bool plain) {
        Graded g;
        DbExamHelp exam;
        EXPECT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
        EXPECT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam));
        if (plain) {
            for (VkScoreRule* item : sample.scoreRules())
                plaintest::PlainGrouping(*item, false);
        } else {
            EXPECT_TRUE(sample.matchItemTopology());
        }
        for (VkScoreRule* item : sample.scoreRules())
            g.choices += item->groupCount() > 1 ? 1 : 0;
        gradetest::FinishGrading(sample, exam, Data(paper), dir / ("匹配查询-" + paper), g);
        return g;
    }

    DbHelp drawing;
    VkScoreSampleRule sample;
    fs::path dir;
};

TEST_F(GradeFamilies, TheEngineGroupsAsThePlainLoopWithinTheBudget) {
    int choices = 0;
    double earned = 0;
    for (int seed = 1; seed <= kPapers; ++seed) {
        const std::string paper = "family_paper_" + std::to_string(seed) + ".dxf";
        const Graded engine = grade(paper, false);
        const Graded plain = grade(paper, true);
        EXPECT_FALSE(engine.exhausted) << paper;
        EXPECT_EQ(engine.groups, plain.groups) << paper;
        EXPECT_EQ(engine.scores, plain.scores) << paper;
        EXPECT_TRUE(engine.copy == plain.copy) << paper;
        choices += engine.choices;
        for (const double score : engine.scores)
            earned += score;
    }
    // The papers must leave items groups to choose from and earn scores.
    EXPECT_GT(choices, kPapers);
    EXPECT_GT(earned, 0);
}

// The second flange's items take the first's groups: their relations lie apart in the last
// bits only. The test above holds them to the plain loop's groups.
TEST_F(GradeFamilies, TheSecondFlangeTakesTheFirstsGroups) {
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(HrString(Data("family_paper_1.dxf").c_str())));
    ASSERT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam));
    MatchRun run(true);
    for (VkScoreRule* item : sample.scoreRules())
        ASSERT_TRUE(item->matchTopology(run));
    EXPECT_EQ(run.shapes.count(), std::size(kItemSizes) - 3);
    sample.resetCandidates();
}

} // namespace
