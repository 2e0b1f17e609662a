// Scoring's choice among an item's equally large groups (rules/GroupChoice.h), beside the
// table that holds it to the reference grading (grade_reference_test.cpp): what the result
// names, and papers of near sizes at one place graded with the plain loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/plain_grouping.h"
#include "tests/rules/sample_slices.h"
#include "tests/rules/tree_fixture.h"

namespace {

using slicetest::Data;
using slicetest::Slice;

using plaintest::Grouping;

class GradeChoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
    }
    void TearDown() override { sample.reset(); }

    void load(const char* file, const std::vector<Slice>& slices) {
        slicetest::LoadSample(file, slices, drawing, sample);
    }

    // The items' scores; `named` is set when every object's result names the entity its
    // group gives it.
    std::vector<float> grade(const std::string& paper, Grouping grouping, bool* named = nullptr) {
        DbExamHelp exam;
        EXPECT_TRUE(exam.readDrawing(HrString(Data(paper).c_str()))) << paper;
        EXPECT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam)) << paper;
        plaintest::GroupAndPrune(*sample, grouping, paper);
        sample->keepBestCandidates();
        sample->matchReferencedItems(&exam);
        sample->resetAchievedScores();
        EXPECT_TRUE(sample->toCompWork(&exam)) << paper;
        std::vector<float> scores;
        if (named)
            *named = true;
        for (VkScoreRule* item : sample->scoreRules()) {
            scores.push_back(item->achievedScore());
            for (VkScoreObjectRule* object : item->objectRules()) {
                const DnDbHandle group = object->matchedHandle(item);
                if (named && !group.isNull() && object->matchedId().handle() != group)
                    *named = false;
            }
        }
        sample->resetCandidates();
        return scores;
    }

    std::unique_ptr<DbHelp> drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

// data/make_reference_drawings.py: a 5 x 5 grid of holes with chamfer circles, one item.
const std::vector<Slice> kRings = {{"孔与倒角", 50, 40}};

// Groups whose objects take the entities at a place otherwise, or whose twins stand in for
// them, score full on the paper identical to the sample in another order, and the result of
// each object names the entity its group gives it, as the marked copy reads it.
TEST_F(GradeChoice, TheResultNamesTheEntitiesChosen) {
    load("ring_sample.dxf", kRings);
    for (const char* paper : {"ring_mixed_1.dxf", "ring_mixed_2.dxf", "ring_twice_mixed.dxf"}) {
        bool named = false;
        const std::vector<float> scores = grade(paper, Grouping::Engine, &named);
        ASSERT_EQ(scores.size(), 1u) << paper;
        EXPECT_FLOAT_EQ(scores[0], 40.0f) << paper;
        EXPECT_TRUE(named) << paper;
    }
}

// Four of the circles, two of near size at one place: the settled groups leave the plain
// loop's assignment of them to objects, and each circle goes to an object of its size.
TEST_F(GradeChoice, NearSizesAtOnePlaceScoreAsThePlainLoop) {
    load("ring_sample.dxf", kRings);
    for (const char* paper : {"ring_four.dxf", "ring_four_mixed.dxf"}) {
        const std::vector<float> engine = grade(paper, Grouping::Engine);
        EXPECT_EQ(engine, grade(paper, Grouping::Plain)) << paper;
        EXPECT_EQ(engine, grade(paper, Grouping::EveryCopy)) << paper;
        EXPECT_FLOAT_EQ(engine.at(0), 40.0f * 4 / 50) << paper;
    }
}

} // namespace
