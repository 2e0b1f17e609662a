// Papers of a part family (a plate whose 48 centre lines are one item, a flange, a
// bracket), graded with the engine and with grouping as first written: the same groups,
// candidates, scores and marked copies, and no item spends its work budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/plain_grouping.h"
#include "tests/rules/tree_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Data(const std::string& name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

// The items of data/make_family_drawings.py, entities in drawing order: the plate's
// outline, holes and crosses, the flange's, the bracket's outline, slots and holes.
constexpr size_t kItemSizes[] = {10, 24, 48, 6, 7, 14, 8, 8, 6};
constexpr int kPapers = 3;

struct Graded {
    std::vector<std::vector<uint64_t>> groups; // per item its groups, then its objects' candidates
    std::vector<double> scores;                // of the items and their details
    std::string copy;
    int choices = 0; // items with more than one group before the step between items
    bool exhausted = false;
};

std::vector<uint64_t> Handles(const MatchGroup* group) {
    std::vector<uint64_t> handles{group->head() ? group->head()->handle().value() : 0};
    for (const MatchEntry* member : group->members())
        handles.push_back(member ? member->handle().value() : 0);
    return handles;
}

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
        EXPECT_TRUE(sample.matchTopologyBetweenItems());
        for (VkScoreRule* item : sample.scoreRules()) {
            g.exhausted = g.exhausted || item->matchBudget().exhausted();
            for (const MatchGroup* group : item->candidates()->groups())
                g.groups.push_back(Handles(group));
            g.groups.push_back({});
            for (VkScoreObjectRule* object : item->objectRules()) {
                g.groups.emplace_back();
                for (const MatchEntry* entry : object->candidates())
                    g.groups.back().push_back(entry->handle().value());
            }
        }
        sample.keepBestCandidates();
        sample.matchReferencedItems(&exam);
        sample.resetAchievedScores();
        EXPECT_TRUE(sample.toCompWork(&exam));
        for (VkScoreRule* item : sample.scoreRules()) {
            g.scores.push_back(item->achievedScore());
            for (VkScoreObjectRule* object : item->objectRules())
                for (VkScoreCmpSubRule* detail : object->subRules())
                    g.scores.push_back(detail->achievedScore());
        }
        const fs::path copy = dir / ("匹配查询-" + paper);
        fs::copy_file(Data(paper), copy, fs::copy_options::overwrite_existing);
        DbDiffExamHelp marks;
        EXPECT_TRUE(marks.writeMatchMarks(&sample, HrString(copy.string().c_str())));
        std::ifstream in(copy, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        g.copy = bytes.str();
        sample.resetCandidates();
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

} // namespace
