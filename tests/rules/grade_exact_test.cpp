// Papers graded three ways: by the engine, by matching as first written
// (plain_grouping.h) and by the same with every copy of an entity drawn twice as a choice
// of its own. A sample that holds coincident copies, a grid of equal holes drawn twice
// with the second pass a hair off, and a sample of two identical parts: the engine must
// leave the plain loop's very groups, details and scores without spending its budget.
// Grids copied onto another layer: there it must score no lower than the plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "platform/db/DnDbOpened.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchWorkBudget.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/plain_grouping.h"
#include "tests/rules/sample_slices.h"
#include "tests/rules/tree_fixture.h"

namespace fs = std::filesystem;

namespace {

using slicetest::Data;
using slicetest::Slice;

using plaintest::Grouping;

struct Graded {
    std::vector<std::vector<uint64_t>> groups; // per item its groups, then its objects' candidates
    std::vector<double> details;               // per item its score, then its details'
    std::vector<float> items;
    int64_t budget = 0; // the largest an item used
    bool spent = false;
    std::vector<int64_t> budgets; // per item, what it used
};

class GradeExact : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
    }

    // The sample drawing cut into items.
    void load(const char* file, const std::vector<Slice>& slices) {
        slicetest::LoadSample(file, slices, drawing, sample);
    }

    Graded grade(const std::string& paper, Grouping grouping) {
        Graded g;
        DbExamHelp exam;
        EXPECT_TRUE(exam.readDrawing(HrString(Data(paper).c_str()))) << paper;
        EXPECT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam)) << paper;
        plaintest::GroupAndPrune(*sample, grouping, paper);
        for (VkScoreRule* item : sample->scoreRules()) {
            g.spent = g.spent || item->matchBudget().exhausted();
            g.budget = std::max(g.budget, item->matchBudget().used());
            g.budgets.push_back(item->matchBudget().used());
            for (const MatchGroup* group : item->candidates()->groups()) {
                g.groups.emplace_back();
                g.groups.back().push_back(group->head()->handle().value());
                for (const MatchEntry* member : group->members())
                    g.groups.back().push_back(member->handle().value());
            }
            g.groups.emplace_back();
            for (VkScoreObjectRule* object : item->objectRules()) {
                g.groups.emplace_back();
                for (const MatchEntry* entry : object->candidates())
                    g.groups.back().push_back(entry->handle().value());
            }
        }
        sample->keepBestCandidates();
        sample->matchReferencedItems(&exam);
        sample->resetAchievedScores();
        EXPECT_TRUE(sample->toCompWork(&exam)) << paper;
        for (VkScoreRule* item : sample->scoreRules()) {
            g.items.push_back(item->achievedScore());
            g.details.push_back(item->achievedScore());
            for (VkScoreObjectRule* object : item->objectRules())
                for (VkScoreCmpSubRule* detail : object->subRules())
                    g.details.push_back(detail->achievedScore());
        }
        sample->resetCandidates();
        return g;
    }

    // The paper's marked copy as the sample's groups and scores leave it, read back.
    void readMarkedCopy(const std::string& paper, DbHelp& marked) {
        const fs::path dir =
            fs::temp_directory_path() / ("orv_exact_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path copy = dir / ("匹配查询-" + paper);
        fs::copy_file(Data(paper), copy, fs::copy_options::overwrite_existing);
        DbDiffExamHelp marks;
        EXPECT_TRUE(marks.writeMatchMarks(sample.get(), HrString(copy.string().c_str())));
        EXPECT_TRUE(marked.readDrawing(HrString(copy.string().c_str())));
        fs::remove_all(dir);
    }

    void TearDown() override { sample.reset(); }

    std::unique_ptr<DbHelp> drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

// The sample of data/make_exact_drawings.py: a rectangle whose top line is drawn twice,
// and two equal holes, one drawn twice.
const std::vector<Slice> kCopies = {{"外框", 5, 20}, {"孔", 3, 20}};
// The 6 x 6 grid of data/make_grid_drawings.py.
const std::vector<Slice> kSmallGrid = {{"孔阵6", 36, 30}};
// data/make_exact_drawings.py: two equal plates side by side.
const std::vector<Slice> kTwins = {
    {"左外框", 4, 10}, {"左孔", 1, 10}, {"右外框", 4, 10}, {"右孔", 1, 10}};

TEST_F(GradeExact, TheEngineGroupsAsThePlainLoop) {
    const struct {
        const char* sample;
        const std::vector<Slice>* items;
        const char* paper;
        std::vector<float> scores;
    } cases[] = {
        // Two objects need an entity and its copy: only every copy as a choice gives both.
        {"copies_sample.dxf", &kCopies, "copies_sample.dxf", {20, 20}},
        {"copies_sample.dxf", &kCopies, "copies_mixed.dxf", {20, 20}},
        // The lone hole on layer 0 first, then on the sample's layer: scoring takes the second.
        {"copies_sample.dxf", &kCopies, "copies_layer.dxf", {20, 20}},
        // The second pass 0.01 off, also with the middle hole missing from both passes.
        {"grid_sample.dxf", &kSmallGrid, "grid_off.dxf", {30}},
        {"grid_sample.dxf", &kSmallGrid, "grid_off_mixed.dxf", {30}},
        {"grid_sample.dxf", &kSmallGrid, "grid_off_missing.dxf", {30.0f * 35 / 36}},
        {"grid_sample.dxf", &kSmallGrid, "grid_off_missing_mixed.dxf", {30.0f * 35 / 36}},
        // Holes a hair off their places, around every margin grouping leans on, the whole
        // moved by no round amount, and a second pass a billionth off: five holes lie
        // too far off to be placed with the others, and their second pass, at its place,
        // is taken first.
        {"grid_sample.dxf", &kSmallGrid, "grid_hairs.dxf", {30}},
        {"grid_sample.dxf", &kSmallGrid, "grid_hairs_mixed.dxf", {30}},
        // A second pass whose rows lie off by amounts around the 0.0001 of the codes and
        // around the precision, in x, in y and in both.
        {"grid_sample.dxf", &kSmallGrid, "grid_passes.dxf", {30}},
        {"grid_sample.dxf", &kSmallGrid, "grid_passes_mixed.dxf", {30}},
    };
    for (const auto& c : cases) {
        load(c.sample, *c.items);
        const Graded engine = grade(c.paper, Grouping::Engine);
        const Graded plain = grade(c.paper, Grouping::Plain);
        EXPECT_FALSE(engine.spent) << c.paper;
        // A copy of another record is a choice of the plain loop's own; the engine's objects
        // that share no place weigh it at scoring: there the scores are held to it.
        if (std::string(c.paper) == "copies_layer.dxf") {
            for (size_t i = 0; i < engine.items.size(); ++i)
                EXPECT_GE(engine.items[i], plain.items[i]) << c.paper << " item " << i;
        } else {
            EXPECT_EQ(engine.groups, plain.groups) << c.paper;
            EXPECT_EQ(engine.details, plain.details) << c.paper;
        }
        // Only the copies' papers hold entities drawn over others.
        if (c.items == &kCopies) {
            EXPECT_EQ(engine.items, grade(c.paper, Grouping::EveryCopy).items) << c.paper;
        }
        ASSERT_EQ(engine.items.size(), c.scores.size()) << c.paper;
        for (size_t i = 0; i < c.scores.size(); ++i)
            EXPECT_FLOAT_EQ(engine.items[i], c.scores[i]) << c.paper << " item " << i;
    }
}

// An editor may change a relation of an item in place between two papers: what grouping
// worked out of the relations for the first paper must not outlive it.
TEST_F(GradeExact, ARelationChangedInPlaceIsGroupedAfresh) {
    load("grid_sample.dxf", kSmallGrid);
    VkScoreRule& item = *sample->scoreRules().front();
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    auto relation = [&](size_t a, size_t b) {
        return item.objectTopology()->findRelation(TopologyKeyOfHandle(objects[a]->handle()),
                                                   TopologyKeyOfHandle(objects[b]->handle()));
    };
    ScoreTopoBase* across = relation(1, 2);
    ScoreTopoBase* down = relation(0, 6);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"as loaded", [] {}},
        {"a relation turned off", [&] { across->setRemoved(true); }},
        {"turned on again", [&] { across->setRemoved(false); }},
        {"a relation set from other points",
         [&] {
             down->setFromPoints(down->firstPoint(), down->secondPoint() + DnGeVector3d(0.5, 0, 0));
         }},
    };
    for (const auto& c : changes) {
        c.change();
        for (const char* paper : {"grid_off.dxf", "grid_hairs.dxf"}) {
            const Graded engine = grade(paper, Grouping::Engine);
            const Graded plain = grade(paper, Grouping::Plain);
            EXPECT_EQ(engine.groups, plain.groups) << c.name << ", " << paper;
            EXPECT_EQ(engine.details, plain.details) << c.name << ", " << paper;
        }
    }
}

// The larger grids of data/make_grid_drawings.py; the papers hold all three.
const std::vector<Slice> kGrid8 = {{nullptr, 36, 0}, {"孔阵8", 64, 30}};
const std::vector<Slice> kGrid10 = {{nullptr, 100, 0}, {"孔阵10", 100, 30}};

struct GridRow {
    const std::vector<Slice>* items;
    const char* paper;
    float score;
};

class GradeExactGrids : public GradeExact, public ::testing::WithParamInterface<GridRow> {};

// A grid of 64 or 100 equal holes drawn twice, the second pass 0.01 off, also with one hole
// missing from both, in drawing order and shuffled: every hole of the paper is a candidate
// of every object, at every place the grid could lie; and the 64 holes each a hair off a
// margin, where splitting leaves groups of one size that share all but one hole. Each row
// is a test of its own: the plain loop takes seconds on them.
TEST_P(GradeExactGrids, AHairOffGroupsAsThePlainLoop) {
    const GridRow& row = GetParam();
    load("grid_sample.dxf", *row.items);
    const Graded engine = grade(row.paper, Grouping::Engine);
    const Graded plain = grade(row.paper, Grouping::Plain);
    EXPECT_FALSE(engine.spent);
    EXPECT_EQ(engine.groups, plain.groups);
    EXPECT_EQ(engine.details, plain.details);
    ASSERT_EQ(engine.items.size(), 1u);
    EXPECT_FLOAT_EQ(engine.items[0], row.score);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GradeExactGrids,
    ::testing::Values(GridRow{&kGrid8, "grid_off.dxf", 30},
                      GridRow{&kGrid8, "grid_off_mixed.dxf", 30},
                      GridRow{&kGrid8, "grid_off_missing.dxf", 30.0f * 63 / 64},
                      GridRow{&kGrid8, "grid_off_missing_mixed.dxf", 30.0f * 63 / 64},
                      GridRow{&kGrid8, "grid_hairs_mixed.dxf", 30},
                      GridRow{&kGrid10, "grid_off.dxf", 30},
                      GridRow{&kGrid10, "grid_off_mixed.dxf", 30},
                      GridRow{&kGrid10, "grid_off_missing.dxf", 30.0f * 99 / 100},
                      GridRow{&kGrid10, "grid_off_missing_mixed.dxf", 30.0f * 99 / 100}));

// Two identical parts: each item of one has a group at the other's place as large as its
// own, and the relations between items tell the two apart by direction only. The intact
// paper scores full; a paper that lacks the left plate's top line has the left outline's
// own group pruned as the smaller one, and the outline scores full at the right plate's
// place. The plain loop does the same; the README names it among what the system does not do.
TEST_F(GradeExact, TwinPartsScoreAsThePlainLoop) {
    const struct {
        const char* paper;
        std::vector<float> scores;
    } cases[] = {
        {"twin_sample.dxf", {10, 10, 10, 10}},
        {"twin_no_top.dxf", {10, 10, 10, 10}},
    };
    load("twin_sample.dxf", kTwins);
    for (const auto& c : cases) {
        const Graded engine = grade(c.paper, Grouping::Engine);
        const Graded plain = grade(c.paper, Grouping::Plain);
        EXPECT_EQ(engine.groups, plain.groups) << c.paper;
        EXPECT_EQ(engine.details, plain.details) << c.paper;
        EXPECT_EQ(engine.items, c.scores) << c.paper;
    }
}

// A hole drawn first on layer 0 and again on the sample's layer: the group holds the
// first, scoring takes the second, and the result and the marked copy name the second.
TEST_F(GradeExact, TheCopyThatScoresBestIsTheMatch) {
    load("copies_sample.dxf", kCopies);
    const std::string paper = "copies_layer.dxf";
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
    std::vector<DnDbHandle> circles; // in drawing order: layer 0, then the sample's layer
    if (DnDbBlockTableRecord* space = exam.openModelSpace(DnDb::kForRead)) {
        for (const DnDbObjectId& id : space->entities()) {
            if (DnDbOpened<DnDbEntity> entity(id, DnDb::kForRead);
                entity && std::string(entity->isA()->dxfName()) == "CIRCLE")
                circles.push_back(id.handle());
        }
        space->close();
    }
    ASSERT_EQ(circles.size(), 4u);
    ASSERT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam));
    ASSERT_TRUE(sample->matchItemTopology() && sample->matchTopologyBetweenItems());
    VkScoreRule* holes = sample->scoreRules()[1];
    VkScoreObjectRule* lone = holes->objectRules()[0];
    ASSERT_EQ(holes->candidates()->at(0)->handleForRule(lone), circles[0]);
    sample->keepBestCandidates();
    sample->matchReferencedItems(&exam);
    sample->resetAchievedScores();
    ASSERT_TRUE(sample->toCompWork(&exam));
    EXPECT_FLOAT_EQ(holes->achievedScore(), 20);
    EXPECT_DOUBLE_EQ(lone->achievedScore(), lone->fullScore());
    EXPECT_EQ(lone->matchedHandle(holes), circles[1]);
    EXPECT_EQ(lone->matchedId().handle(), circles[1]);

    DbHelp marked;
    readMarkedCopy(paper, marked);
    const struct {
        DnDbHandle circle;
        const char* layer;
    } expected[] = {{circles[0], "UNDISPOSED"}, {circles[1], "完全匹配(SCORE_VALID)"}};
    for (const auto& m : expected) {
        DnDbOpened<DnDbEntity> entity(marked.objectIdOfHandle(m.circle), DnDb::kForRead);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->layer(), m.layer);
    }
}

// The lone hole drawn again last, of the same record: the group holds the first, and the
// marked copy draws it after the grey copy, so that the teacher sees it green.
TEST_F(GradeExact, TheMatchedEntityIsDrawnOverItsCopies) {
    load("copies_sample.dxf", kCopies);
    const std::string paper = "copies_over.dxf";
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
    ASSERT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam));
    ASSERT_TRUE(sample->matchItemTopology() && sample->matchTopologyBetweenItems());
    sample->keepBestCandidates();
    sample->matchReferencedItems(&exam);
    sample->resetAchievedScores();
    ASSERT_TRUE(sample->toCompWork(&exam));
    EXPECT_FLOAT_EQ(sample->scoreRules()[1]->achievedScore(), 20);

    DbHelp marked;
    readMarkedCopy(paper, marked);
    // The layers of the lone hole's two circles, in the order they are drawn.
    std::vector<std::string> layers;
    if (DnDbBlockTableRecord* space = marked.openModelSpace(DnDb::kForRead)) {
        for (const DnDbObjectId& id : space->entities()) {
            DnDbOpened<DnDbEntity> entity(id, DnDb::kForRead);
            DnDbExtents box;
            if (entity && entity->getGeomExtents(box) == Dn::eOk && box.minPoint().x == 16 &&
                box.minPoint().y == 16)
                layers.push_back(entity->layer());
        }
        space->close();
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"UNDISPOSED", "完全匹配(SCORE_VALID)"}));
}

// Grids drawn twice, the second pass on layer 0 (data/make_grid_drawings.py), in drawing
// order and shuffled: the copy at each place is weighed at scoring, not in grouping. The
// engine must score no lower than the plain loop, no higher than full and alike in both
// orders, without spending its work budget.
TEST_F(GradeExact, AGridCopiedOntoAnotherLayerScoresAtLeastAsThePlainLoop) {
    // The plain loop's scores where it takes longer than the suite may, in drawing order
    // and shuffled: measured in the release build with DISABLED_GridFigures and
    // ORV_PLAIN=1 (8 x 8: 2.9 s and 1.4 s; 10 x 10: 44 s and 4.4 s; about ten times that
    // in the sanitizer build). The 6 x 6 grid is graded here.
    const struct {
        std::vector<Slice> items;
        float plain[2];
    } grids[] = {
        {kSmallGrid, {-1, -1}},
        {{{nullptr, 36, 0}, {"孔阵8", 64, 30}}, {29.90625f, 29.90625f}},
        {{{nullptr, 100, 0}, {"孔阵10", 100, 30}}, {29.94f, 30.0f}},
    };
    for (const auto& grid : grids) {
        load("grid_sample.dxf", grid.items);
        const char* papers[] = {"grid_layer.dxf", "grid_layer_mixed.dxf"};
        float scores[2] = {};
        for (size_t i = 0; i < 2; ++i) {
            const std::string what = grid.items.back().name + std::string(" ") + papers[i];
            const Graded engine = grade(papers[i], Grouping::Engine);
            EXPECT_FALSE(engine.spent) << what;
            scores[i] = engine.items.back();
            const float plain =
                grid.plain[i] >= 0 ? grid.plain[i] : grade(papers[i], Grouping::Plain).items.back();
            EXPECT_GE(scores[i], plain - 1e-3f) << what;
            EXPECT_LE(scores[i], 30.0f) << what;
        }
        EXPECT_EQ(scores[0], scores[1]) << grid.items.back().name;
    }
}

// The sample of data/make_doubled_drawings.py: an 8 x 8 and a 10 x 10 grid of equal holes,
// each with one hole drawn twice, and a 7 x 7 grid of holes with chamfer circles.
const std::vector<Slice> kDoubled = {{"孔阵8", 65, 30}, {"孔阵10", 101, 30}, {"倒角孔阵", 98, 40}};

// Items whose objects could take an entity and its copy at once (a hole the sample holds
// twice, a hole and its chamfer circle): only the objects that could hold a copy beside
// another of their size take copies. Papers that draw the sample once or twice over, the
// second pass on the sample's layer or on layer 0, in drawing order and shuffled, and twice
// with the doubled holes and a chamfered place left out of the second pass: every item is
// graded to the end on a small share of its budget and scores full.
TEST_F(GradeExact, ObjectsThatMayTakeCopiesGradeToTheEndAndScoreFull) {
    load("doubled_sample.dxf", kDoubled);
    for (const char* paper : {"doubled_sample.dxf", "doubled_same_mixed.dxf", "doubled_twice.dxf",
                              "doubled_twice_mixed.dxf", "doubled_thin.dxf", "doubled_layer.dxf",
                              "doubled_layer_mixed.dxf"}) {
        const Graded engine = grade(paper, Grouping::Engine);
        ASSERT_EQ(engine.items.size(), kDoubled.size()) << paper;
        for (size_t i = 0; i < kDoubled.size(); ++i) {
            EXPECT_LT(engine.budgets[i], MatchWorkBudget::kUnits / 20) << paper << " item " << i;
            EXPECT_FLOAT_EQ(engine.items[i], static_cast<float>(kDoubled[i].score))
                << paper << " item " << i;
        }
    }
}

// The sample of data/make_repeated_drawings.py: four parts of four items of eight entities.
std::vector<Slice> RepeatedParts() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 16; ++i)
            n.push_back("项" + std::to_string(i));
        return n;
    }();
    std::vector<Slice> slices;
    for (const std::string& name : names)
        slices.push_back({name.c_str(), 8, 10});
    return slices;
}

// Papers the weighing of copies was not made for: machine parts with entities left out,
// moved, resized and on the wrong layer, whose entities drawn twice over have the second
// on layer 0, in shuffled order. Item by item the engine scores no lower than the plain
// loop and no higher than full, without spending its budget.
TEST_F(GradeExact, PartsWithCopiesOnAnotherLayerScoreAtLeastAsThePlainLoop) {
    load("repeat_sample.dxf", RepeatedParts());
    for (int seed = 1; seed <= 4; ++seed) {
        const std::string paper = "repeat_layer_" + std::to_string(seed) + ".dxf";
        // The paper must hold copies of other records for its objects to weigh.
        DbExamHelp exam;
        ASSERT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
        ASSERT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam));
        int copies = 0;
        for (VkScoreRule* item : sample->scoreRules()) {
            for (VkScoreObjectRule* object : item->objectRules()) {
                for (size_t k = 0; k < object->candidateCount(); ++k) {
                    const MatchEntity* record = object->candidateRecord(k);
                    copies += record && record->ownRecord ? 1 : 0;
                }
            }
        }
        sample->resetCandidates();
        EXPECT_GT(copies, 20) << paper;
        const Graded engine = grade(paper, Grouping::Engine);
        const Graded plain = grade(paper, Grouping::Plain);
        EXPECT_FALSE(engine.spent) << paper;
        ASSERT_EQ(engine.items.size(), plain.items.size()) << paper;
        for (size_t i = 0; i < engine.items.size(); ++i) {
            EXPECT_GE(engine.items[i], plain.items[i]) << paper << " item " << i;
            EXPECT_LE(engine.items[i], 10.0f) << paper << " item " << i;
        }
    }
}

} // namespace

// The figures kept in the tables above where the plain loop takes too long for the suite:
// run by hand in the release build with --gtest_also_run_disabled_tests; ORV_PLAIN=1 also
// grades each paper with the plain loop (the 10 x 10 grid on layer 0 takes several minutes);
// ORV_ONLY="8 x 8 grid_off" grades only the papers whose grid and name hold it.
TEST_F(GradeExact, DISABLED_GridFigures) {
    const bool plainToo = std::getenv("ORV_PLAIN") != nullptr;
    const std::string only = std::getenv("ORV_ONLY") ? std::getenv("ORV_ONLY") : "";
    const struct {
        const char* name;
        std::vector<Slice> items;
    } grids[] = {
        {"6 x 6", {{"孔阵6", 36, 30}}},
        {"8 x 8", kGrid8},
        {"10 x 10", kGrid10},
    };
    for (const auto& grid : grids) {
        load("grid_sample.dxf", grid.items);
        for (const char* paper :
             {"grid_off.dxf", "grid_off_mixed.dxf", "grid_off_missing.dxf",
              "grid_off_missing_mixed.dxf", "grid_layer.dxf", "grid_layer_mixed.dxf"}) {
            if ((std::string(grid.name) + " " + paper).find(only) == std::string::npos)
                continue;
            for (const Grouping grouping : {Grouping::Engine, Grouping::Plain}) {
                if (grouping == Grouping::Plain && !plainToo)
                    continue;
                const auto start = std::chrono::steady_clock::now();
                const Graded g = grade(paper, grouping);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("%-8s %-28s %-6s score %.4f  %.3f s  budget %lld%s\n", grid.name, paper,
                            grouping == Grouping::Engine ? "engine" : "plain",
                            double(g.items.back()), seconds, static_cast<long long>(g.budget),
                            g.spent ? " SPENT" : "");
                std::fflush(stdout);
            }
        }
    }
}
