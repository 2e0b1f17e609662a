// Papers where which of an item's equal groups comes first could decide its score, graded by
// the engine and by the reference grading (reference_grading.h), which shares none of the
// engine's grouping: copies of a hole in every drawing order, concentric circles of near
// sizes, an outline drawn double, a sample that holds a hole twice against a grid drawn
// twice. Every item must score at least as the reference, alike in every order of the
// paper's entities, and full on a paper identical to the sample. Two more hold chamfer
// circles standing in for their holes among copies, a part drawn twice with a stray
// entity between the passes, an outline whose copied line starts a chain of its own, and
// two parts of one shape drawn twice; one a chamfer circle 1e-9 off its hole in every
// order, and one a paper without copies whose groups must be the reference's.
//
// A row whose `knownFault` is set is graded but skipped, with the reason and what it found;
// once the engine passes it the skip says so: clear the flag then.
//
// The random papers of reference_differential.cpp hold the engine to the same reference;
// run it before changing the engine (see its head for how).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/reference_comparison.h"
#include "tests/rules/reference_grading.h"
#include "tests/rules/sample_slices.h"
#include "tests/rules/tree_fixture.h"

namespace {

using slicetest::Data;
using slicetest::Slice;

// Consecutive entities of the sample drawing that make one item.
struct Row {
    const char* what;
    const char* sample;
    std::vector<Slice> items;
    // One drawing in several entity orders: each item scores alike in all of them.
    std::vector<std::string> papers;
    // What each item must score at least: what the paper's entities earn at best, which the
    // reference, scoring only the groups splitting leaves, need not find. Empty: the
    // reference's score only.
    std::vector<float> atLeast;
    const char* knownFault = nullptr;
    // A paper without copies: the engine keeps the reference's groups after the step
    // between items, not only its score.
    bool sameGroups = false;
    // Each paper is graded in every order of its entities too (a handful of them).
    bool everyOrder = false;
};

// Every order of `count` entities, as lists of their positions.
std::vector<std::vector<size_t>> EveryOrder(size_t count) {
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<std::vector<size_t>> orders;
    do {
        orders.push_back(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

// Draws the paper's entities in the given order of their places in the file.
void Reorder(DbExamHelp& exam, const std::vector<size_t>& order) {
    DnDbBlockTableRecord* space = exam.openModelSpace(DnDb::kForWrite);
    ASSERT_TRUE(space);
    const std::vector<DnDbObjectId> drawn = space->entities();
    std::vector<DnDbObjectId> ids;
    for (const size_t at : order)
        ids.push_back(drawn[at]);
    EXPECT_EQ(space->moveToEnd(ids), Dn::eOk);
    space->close();
}

std::vector<Row> Rows() {
    const std::vector<Slice> grid = {{"孔阵", 16, 40}};
    const std::vector<Slice> rings = {{"孔与倒角", 50, 40}};
    const std::vector<Slice> twice = {{"孔阵", 10, 30}};
    const std::vector<Slice> lines = {{"双线框", 8, 20}};
    return {
        // The hole at (0,0), a copy a hair off on layer 0, an exact copy, the hole above:
        // both holes are drawn right, so the item earns 2 of 16 holes' points.
        {"copy order, exact copy",
         "order_sample.dxf",
         grid,
         {"order_copy.dxf"},
         {5},
         nullptr,
         false,
         true},
        {"copy order, copy on layer 0",
         "order_sample.dxf",
         grid,
         {"order_layer.dxf"},
         {5},
         nullptr,
         false,
         true},
        {"copy order, no exact copy",
         "order_sample.dxf",
         grid,
         {"order_none.dxf"},
         {5},
         nullptr,
         false,
         true},
        {"concentric, identical",
         "ring_sample.dxf",
         rings,
         {"ring_sample.dxf", "ring_mixed_1.dxf", "ring_mixed_2.dxf"},
         {40}},
        {"concentric, drawn twice 0.01 off",
         "ring_sample.dxf",
         rings,
         {"ring_twice.dxf", "ring_twice_mixed.dxf"},
         {40}},
        // Every place holds a copy of its hole and of its chamfer circle: each object takes the
        // first of its own size, and scoring weighs the copies.
        {"concentric, drawn twice over",
         "ring4_sample.dxf",
         {{"孔与倒角", 32, 40}},
         {"ring4_copies_same.dxf", "ring4_copies_same_mixed.dxf"},
         {40}},
        {"concentric, copied onto layer 0",
         "ring4_sample.dxf",
         {{"孔与倒角", 32, 40}},
         {"ring4_copies_layer_mixed.dxf"},
         {40}},
        // r3 at (80.01,65); r3 and r3.4 at (50.01,80); r3.4 at (80.01,80).
        {"concentric, four circles",
         "ring_sample.dxf",
         rings,
         {"ring_four.dxf", "ring_four_mixed.dxf"},
         {}},
        {"concentric, six circles",
         "ring_sample.dxf",
         rings,
         {"ring_part_1.dxf", "ring_part_1_mixed.dxf"},
         {}},
        {"concentric, six other circles",
         "ring_sample.dxf",
         rings,
         {"ring_part_2.dxf", "ring_part_2_mixed.dxf"},
         {}},
        {"outline drawn double",
         "double_sample.dxf",
         lines,
         {"double_sample.dxf", "double_mixed_1.dxf", "double_mixed_2.dxf",
          "double_inner_first.dxf"},
         {20}},
        {"a hole twice, identical", "twice_sample.dxf", twice, {"twice_sample.dxf"}, {30}},
        {"a hole twice, grid drawn twice",
         "twice_sample.dxf",
         twice,
         {"twice_same.dxf", "twice_same_mixed.dxf"},
         {30}},
        {"a hole twice, grid copied onto layer 0",
         "twice_sample.dxf",
         twice,
         {"twice_layer.dxf", "twice_layer_mixed.dxf"},
         {}},
        // A chamfer circle standing in for its hole takes that hole's entity, not one more.
        {"chamfer circles, copies on two layers",
         "chamfer_sample.dxf",
         {{"倒角", 4, 10}},
         {"chamfer_copies.dxf"},
         {}},
        // A chamfer circle 1e-9 off its hole: the two are one place to every relation.
        {"chamfer circle a hair off its hole",
         "hair_sample.dxf",
         {{"倒角", 4, 10}},
         {"hair_paper.dxf"},
         {10},
         nullptr,
         false,
         true},
        // A group of a later object lying in a kept one must not keep a later chain from
        // meeting its equal, as the plain loop's does.
        {"near sizes, a group of the kept entities in another assignment",
         "settled_sample.dxf",
         {{"孔与倒角", 8, 8}},
         {"settled_paper.dxf", "settled_mixed.dxf"},
         {},
         nullptr,
         true},
        // The stray hole's group holds the corner's first entity before its turn comes.
        {"a diamond drawn twice, a stray hole between",
         "diamond_sample.dxf",
         {{"菱形", 4, 10}},
         {"diamond_twice.dxf", "diamond_twice_mixed.dxf"},
         {10}},
        // The top line's copy starts a chain of its own that the left line joins, past the
        // right line lying low on layer 0: a group of the three lines drawn right, where the
        // original's chains hold the low one.
        {"an outline with its top line drawn again",
         "outline_sample.dxf",
         {{"外形", 4, 10}},
         {"outline_top_twice.dxf"},
         {}},
        // Groups that differ only by a copy are apart, so the step between items keeps the
        // full group of the first grid for the first item.
        {"two grids of one shape drawn twice",
         "shapes_sample.dxf",
         {{"孔阵", 9, 10}, {"孔阵二", 9, 10}},
         {"shapes_twice.dxf"},
         {}},
    };
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

class GradeReference : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
    }
    void TearDown() override { sample.reset(); }

    void load(const char* file, const std::vector<Slice>& slices) {
        slicetest::LoadSample(file, slices, drawing, sample);
    }

    std::unique_ptr<DbHelp> drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

TEST_P(GradeReference, EveryItemScoresAtLeastAsTheReferenceInEveryOrder) {
    const Row& row = GetParam();
    load(row.sample, row.items);
    std::vector<std::string> faults;
    auto fault = [&](const std::string& paper, const std::string& what) {
        faults.push_back(paper + ": " + what);
    };
    std::vector<float> first;
    // Each paper as drawn, and where asked in every other order of its entities.
    std::vector<std::pair<std::string, std::vector<size_t>>> graded;
    for (const std::string& paper : row.papers) {
        DbExamHelp drawing;
        ASSERT_TRUE(drawing.readDrawing(HrString(Data(paper).c_str()))) << paper;
        DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
        ASSERT_TRUE(space);
        const size_t count = space->entityCount();
        space->close();
        for (const std::vector<size_t>& order : EveryOrder(row.everyOrder ? count : 0))
            graded.emplace_back(paper, order);
    }
    for (const auto& [file, order] : graded) {
        std::string paper = file;
        for (const size_t at : order)
            (paper += &at == &order.front() ? " in the order " : " ") += std::to_string(at);
        DbExamHelp exam;
        ASSERT_TRUE(exam.readDrawing(HrString(Data(file).c_str()))) << paper;
        if (!order.empty())
            Reorder(exam, order);
        const reftest::EngineGrading engine = reftest::GradeByEngine(*sample, exam);
        const reftest::ReferenceGrading reference = reftest::GradeByReference(*sample, exam);
        ASSERT_TRUE(engine.ok) << paper;
        if (engine.spent)
            fault(paper, "the work budget is spent");
        const reftest::Comparison c = reftest::Compare(engine, reference);
        if (!c.below.empty() || (row.sameGroups && !c.sameGroups))
            fault(paper, c.what);
        std::vector<float> scores;
        for (const reftest::EngineItem& item : engine.items)
            scores.push_back(item.score);
        for (size_t i = 0; i < row.atLeast.size() && i < scores.size(); ++i) {
            if (scores[i] < row.atLeast[i] - reftest::kScoreSlack)
                fault(paper, "item " + std::to_string(i) + " scores " + std::to_string(scores[i]) +
                                 " of the " + std::to_string(row.atLeast[i]) + " it earns");
        }
        if (first.empty())
            first = scores;
        else if (scores != first)
            fault(paper,
                  "scores otherwise than " + row.papers.front() + " as drawn, the same drawing");
    }
    std::ostringstream found;
    for (const std::string& f : faults)
        found << "\n  " << f;
    if (row.knownFault) {
        GTEST_SKIP() << "known fault: " << row.knownFault
                     << (faults.empty() ? "\n  passes now: clear its known fault" : found.str());
    }
    EXPECT_TRUE(faults.empty()) << row.what << found.str();
}

INSTANTIATE_TEST_SUITE_P(Papers, GradeReference, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
