// Scoring's choice among an item's equally large groups (rules/GroupChoice.h), beside the
// table that holds it to the reference grading (grade_reference_test.cpp): what the result
// names, papers of near sizes at one place graded with the plain loop, and a table of papers
// graded in many orders of their entities, each held to the reference in every order.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/entity_orders.h"
#include "tests/rules/plain_grouping.h"
#include "tests/rules/reference_comparison.h"
#include "tests/rules/sample_slices.h"
#include "tests/rules/tree_fixture.h"

namespace {

namespace fs = std::filesystem;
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

// A drawing graded in many orders of its entities (its own first; ordertest::Orders): every
// item scores at least as the reference and as `atLeast`, alike in every order.
struct OrderRow {
    const char* what;
    const char* sample;
    std::vector<Slice> items;
    const char* paper;
    size_t orders;
    std::vector<float> atLeast;
    // The relations between the items are made active: their vectors count.
    bool activeRelations = false;
    // Held to the reference too; off where the reference takes minutes (a sheet of hundreds
    // of entities, copies that it takes every one of), and `atLeast` is what it gives.
    bool reference = true;
};

void PrintTo(const OrderRow& row, std::ostream* os) {
    *os << row.what;
}

std::vector<OrderRow> OrderRows() {
    const std::vector<float> tens(12, 10);
    return {
        // Each entity drawn again 1e-9 to the right on layer 0: splitting leaves the right
        // one at a place to smaller groups, which the step between items drops.
        {"an outline and a hole drawn again a hair off",
         "choice_outline_sample.dxf",
         {{"外形", 4, 20}, {"孔", 1, 20}},
         "choice_outline_hair.dxf",
         60,
         {20, 20}},
        // A: a hole with its chamfer circle, and a hole; B: the second hole's chamfer circle.
        {"a chamfer circle of another item at a hole's place",
         "choice_chamfer_sample.dxf",
         {{"孔甲", 3, 20}, {"孔乙", 1, 20}},
         "choice_chamfer_sample.dxf",
         24,
         {20, 20},
         true},
        // Three holes with chamfer circles and an outline around them, related; a duplicate
        // of a hole falls in its chamfer's bucket and must not move the group's centre
        // away from the outline's. Full marks in every order.
        {"a hole drawn once more over itself",
         "choice_holes_sample.dxf",
         {{"孔组", 6, 20}, {"外形", 4, 20}},
         "choice_holes_over.dxf",
         30,
         {20, 20}},
        {"a hole drawn once more over itself, the relation active",
         "choice_holes_sample.dxf",
         {{"孔组", 6, 20}, {"外形", 4, 20}},
         "choice_holes_over.dxf",
         30,
         {20, 20},
         true},
        {"holes and outline drawn again a hair off",
         "choice_holes_sample.dxf",
         {{"孔组", 6, 20}, {"外形", 4, 20}},
         "choice_holes_hair.dxf",
         20,
         {20, 20}},
        {"holes and outline drawn again a hair off, the relation active",
         "choice_holes_sample.dxf",
         {{"孔组", 6, 20}, {"外形", 4, 20}},
         "choice_holes_hair.dxf",
         20,
         {20, 20},
         true},
        {"a part-family sheet drawn again a hair off",
         "family_sample.dxf",
         {{"板", 10, 10},
          {"板孔", 24, 10},
          {"板线", 48, 10},
          {"法兰", 6, 10},
          {"法兰孔", 7, 10},
          {"法兰线", 14, 10},
          {"支架", 8, 10},
          {"支架槽", 8, 10},
          {"支架孔", 6, 10},
          {"法兰二", 6, 10},
          {"法兰二孔", 7, 10},
          {"法兰二线", 14, 10}},
         "choice_plate_twice.dxf",
         4,
         tens,
         false,
         false},
        // Far out, the middle chamfer circle 1e-4 off its hole (inside the level bound
        // there, beyond it from the last hole, drawn 1e-9 off): the one largest group gives
        // the last hole object the chamfer circle there and leaves the chamfer object out.
        // That object standing in with the circle, or the hole object taking the hole,
        // score alike; the choice takes the one that keeps every relation test of the
        // group, whichever the paper draws first.
        {"a chamfer circle at the level bound far out",
         "choice_far_rings_sample.dxf",
         {{"孔与倒角", 6, 10}},
         "choice_far_rings_level.dxf",
         40,
         {10.0f * 25 / 30}},
        // Beyond the few-copies bound: the two objects of the hole held twice share its
        // entity and the copy, at a place that also has a chamfer circle.
        {"a hole twice in a grid beyond the bound, drawn twice over",
         "choice_twice_sample.dxf",
         {{"孔阵", 51, 40}},
         "choice_twice_twice.dxf",
         3,
         {40},
         false,
         false},
        // Beyond the bound: the chamfer circle is missing at five places, where the hole is
        // drawn twice; the chamfer object takes the copy and the details it earns.
        {"a hole twice where its chamfer circle is missing, beyond the bound",
         "choice_rings_sample.dxf",
         {{"孔与倒角", 98, 40}},
         "choice_rings_missing.dxf",
         3,
         {39.4f},
         false,
         false},
        // The same with the hole missing where the chamfer circle is drawn twice: the hole
        // object, the earlier of the place, takes the copy.
        {"a chamfer circle twice where its hole is missing, beyond the bound",
         "choice_rings_sample.dxf",
         {{"孔与倒角", 98, 40}},
         "choice_rings_holes_missing.dxf",
         3,
         {39.4f},
         false,
         false},
    };
}

class GradeOrders : public ::testing::TestWithParam<OrderRow> {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
        dir = fs::temp_directory_path() / ("orv_orders_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        sample.reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    std::unique_ptr<DbHelp> drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

TEST_P(GradeOrders, EveryOrderScoresAtLeastAsTheReference) {
    const OrderRow& row = GetParam();
    slicetest::LoadSample(row.sample, row.items, drawing, sample);
    for (size_t a = 0; row.activeRelations && a < row.items.size(); ++a) {
        for (size_t b = a + 1; b < row.items.size(); ++b) {
            ScoreTopoBase* relation = sample->keyTopologyMap()->findRelation(
                HrString(row.items[a].name), HrString(row.items[b].name));
            ASSERT_NE(relation, nullptr);
            relation->updateVector();
        }
    }
    const std::string from = Data(row.paper);
    std::vector<float> first;
    size_t n = 0;
    for (const std::vector<size_t>& order :
         ordertest::Orders(ordertest::EntityCount(from), row.orders)) {
        const std::string paper = (dir / ("order_" + std::to_string(n++) + ".dxf")).string();
        ASSERT_TRUE(ordertest::WriteInOrder(from, order, paper)) << from;
        DbExamHelp exam;
        ASSERT_TRUE(exam.readDrawing(HrString(paper.c_str()))) << paper;
        const reftest::EngineGrading engine = reftest::GradeByEngine(*sample, exam);
        ASSERT_TRUE(engine.ok) << paper;
        EXPECT_FALSE(engine.spent) << paper;
        if (row.reference) {
            const reftest::Comparison c =
                reftest::Compare(engine, reftest::GradeByReference(*sample, exam));
            EXPECT_TRUE(c.below.empty()) << "order " << n - 1 << ": " << c.what;
        }
        std::vector<float> scores;
        for (const reftest::EngineItem& item : engine.items)
            scores.push_back(item.score);
        for (size_t i = 0; i < row.atLeast.size() && i < scores.size(); ++i)
            EXPECT_GE(scores[i], row.atLeast[i] - reftest::kScoreSlack)
                << "order " << n - 1 << ", item " << i;
        if (first.empty())
            first = scores;
        EXPECT_EQ(scores, first) << "order " << n - 1 << " against the drawing's own";
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, GradeOrders, ::testing::ValuesIn(OrderRows()),
                         [](const ::testing::TestParamInfo<OrderRow>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
