// Papers of machine parts whose features and sizes repeat, graded with the engine
// and with grouping as first written (every candidate of every later object tested
// against every head, every group split): the same groups, scores and marked copies.
// And the same item scores as the full search, which also tries every copy of an
// entity drawn twice over as a choice of its own (it may match another copy, or
// another object of an item to a copy, so its details can fall elsewhere).
#include <bit>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ScoreTopology.h"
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

// The sample of data/make_repeated_drawings.py: four parts of four items, eight
// entities each, in drawing order.
constexpr int kParts = 4, kItemsPerPart = 4, kEntitiesPerItem = 8, kPapers = 8;

enum class Grouping { Engine, Plain, EveryCopy };

using plaintest::KeyOf;
using plaintest::PlainGrouping;

using gradetest::Handles;

struct Graded : gradetest::GradedPaper {
    int repeats = 0; // candidates that repeat an earlier entity
    int pending = 0; // items that took groups whose entries wait for the step between items
};

class GradeRepeated : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
        ASSERT_TRUE(drawing.readDrawing(HrString(Data("repeat_sample.dxf").c_str())));
        std::vector<DnDbObjectId> ids;
        if (DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead)) {
            ids = space->entities();
            space->close();
        }
        ASSERT_EQ(ids.size(), size_t(kParts * kItemsPerPart * kEntitiesPerItem));
        for (size_t at = 0; at < ids.size(); at += kEntitiesPerItem) {
            const std::vector<DnDbObjectId> item(ids.begin() + long(at),
                                                 ids.begin() + long(at + kEntitiesPerItem));
            ASSERT_TRUE(sample.appendEntityRuleFromIds(
                item, HrString(("项" + std::to_string(at / kEntitiesPerItem)).c_str()), 10));
        }
        dir = fs::temp_directory_path() / ("orv_repeated_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Graded grade(const std::string& paper, Grouping grouping) {
        Graded g;
        DbExamHelp exam;
        EXPECT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
        EXPECT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam));
        // Read by record: making every entry would keep items from taking each other's groups.
        for (VkScoreRule* item : sample.scoreRules()) {
            for (VkScoreObjectRule* object : item->objectRules()) {
                for (size_t k = 0; k < object->candidateCount(); ++k) {
                    const MatchEntity* record = object->candidateRecord(k);
                    g.repeats += record && record->repeat ? 1 : 0;
                }
            }
        }
        if (grouping == Grouping::Engine) {
            EXPECT_TRUE(sample.matchItemTopology());
            for (VkScoreRule* item : sample.scoreRules())
                g.pending += item->hasPendingGroups() ? 1 : 0;
        } else {
            for (VkScoreRule* item : sample.scoreRules())
                PlainGrouping(*item, grouping == Grouping::EveryCopy);
        }
        gradetest::FinishGrading(sample, exam, Data(paper), dir / ("匹配查询-" + paper), g);
        return g;
    }

    // Steps 1 and 2 on a paper: every object holds its candidates, no item is grouped.
    void scan(DbExamHelp& exam, const std::string& paper) {
        sample.resetCandidates();
        ASSERT_TRUE(exam.readDrawing(HrString(Data(paper).c_str())));
        ASSERT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam));
    }

    DbHelp drawing;
    VkScoreSampleRule sample;
    fs::path dir;
};

TEST_F(GradeRepeated, TheEngineFindsWhatThePlainLoopAndTheFullSearchFind) {
    int repeats = 0, choices = 0, pending = 0;
    double earned = 0;
    for (int seed = 1; seed <= kPapers; ++seed) {
        const std::string paper = "repeat_paper_" + std::to_string(seed) + ".dxf";
        const Graded engine = grade(paper, Grouping::Engine);
        const Graded plain = grade(paper, Grouping::Plain);
        const Graded full = grade(paper, Grouping::EveryCopy);
        EXPECT_FALSE(engine.exhausted) << paper;
        EXPECT_EQ(engine.groups, plain.groups) << paper;
        EXPECT_EQ(engine.scores, plain.scores) << paper;
        EXPECT_TRUE(engine.copy == plain.copy) << paper;
        EXPECT_EQ(engine.items, full.items) << paper;
        repeats += engine.repeats;
        pending += engine.pending;
        for (const std::vector<uint64_t>& group : engine.groups)
            choices += group.size() > 1 ? 1 : 0;
        for (size_t i = 0; i < engine.scores.size(); ++i)
            earned += engine.scores[i];
    }
    // The papers must really hold copies, groups to choose from, and earn scores, and
    // items must take groups of their shape before their entries are made.
    EXPECT_GT(repeats, kPapers * 20);
    EXPECT_GT(pending, 0);
    EXPECT_GT(choices, kPapers * kParts * kItemsPerPart);
    EXPECT_GT(earned, 0);
}

// The item's groups, then each object's candidates.
std::vector<std::vector<uint64_t>> GroupsOf(VkScoreRule& item) {
    std::vector<std::vector<uint64_t>> groups;
    for (const MatchGroup* group : item.candidates()->groups()) {
        groups.push_back(Handles(group));
        // Where the group lies, to the last bit: the pairs of items are checked by it.
        const SCalExtents& box = group->box();
        groups.emplace_back();
        for (const DnGePoint3d& p : {group->centre(), box.mMin, box.mMax, box.mCentre})
            for (int i = 0; i < 3; ++i)
                groups.back().push_back(std::bit_cast<uint64_t>(p[i]));
        groups.back().push_back(std::bit_cast<uint64_t>(box.mWidth));
        groups.back().push_back(std::bit_cast<uint64_t>(box.mHeight));
        groups.back().push_back(box.mValid ? 1 : 0);
    }
    for (VkScoreObjectRule* object : item.objectRules()) {
        groups.emplace_back();
        for (const MatchEntry* entry : object ? object->candidates() : std::vector<MatchEntry*>())
            groups.back().push_back(entry->handle().value());
    }
    return groups;
}

// Parts 0 and 2 of the sample are equal, so are their items: the item of part 2 takes
// the groups of part 0's over its own entries. One relation or one slot different and it
// groups on its own. The pockets of all four parts are one shape too: parts of the other
// size hold theirs at places whose relations differ from part 0's in the last bits only,
// and the pocket of part 1 takes part 0's groups.
TEST_F(GradeRepeated, OnlyItemsOfOneShapeShareTheirGroups) {
    const size_t twin = 2 * kItemsPerPart + 1; // the bolt holes of part 2
    VkScoreRule& item = *sample.scoreRules()[twin];
    VkScoreRule& pocket = *sample.scoreRules()[1 * kItemsPerPart + 3];
    std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    ScoreTopoBase* relation =
        item.objectTopology()->findRelation(KeyOf(objects[1]), KeyOf(objects[5]));
    ASSERT_NE(relation, nullptr);
    VkScoreObjectRule* slot = objects[6];
    const struct {
        const char* name;
        std::function<void(bool)> change; // true: made, false: undone
        size_t shapes;
    } cases[] = {
        {"equal", [](bool) {}, size_t(kParts / 2 * kItemsPerPart - 1)},
        {"one relation removed", [&](bool on) { relation->setRemoved(on); },
         size_t(kParts / 2 * kItemsPerPart)},
        {"one slot empty", [&](bool on) { objects[6] = on ? nullptr : slot; },
         size_t(kParts / 2 * kItemsPerPart)},
    };
    for (const auto& c : cases) {
        c.change(true);
        DbExamHelp exam;
        scan(exam, "repeat_paper_3.dxf");
        MatchRun run(true);
        for (VkScoreRule* each : sample.scoreRules())
            ASSERT_TRUE(each->matchTopology(run)) << c.name;
        EXPECT_EQ(run.shapes.count(), c.shapes) << c.name;
        const auto shared = GroupsOf(item);
        const auto pocketShared = GroupsOf(pocket);
        EXPECT_GT(shared.size(), 1u) << c.name;
        scan(exam, "repeat_paper_3.dxf");
        MatchRun alone;
        ASSERT_TRUE(item.matchTopology(alone)) << c.name;
        EXPECT_EQ(shared, GroupsOf(item)) << c.name;
        scan(exam, "repeat_paper_3.dxf");
        ASSERT_TRUE(pocket.matchTopology(alone)) << c.name;
        EXPECT_EQ(pocketShared, GroupsOf(pocket)) << c.name;
        // Taken before their entries are made, the groups and candidates, once made, are
        // the same.
        scan(exam, "repeat_paper_3.dxf");
        MatchRun pending(true, true);
        for (VkScoreRule* each : sample.scoreRules())
            ASSERT_TRUE(each->matchTopology(pending)) << c.name;
        EXPECT_EQ(item.hasPendingGroups(), &c == &cases[0]) << c.name;
        ASSERT_TRUE(item.makePendingEntries(true)) << c.name;
        EXPECT_EQ(shared, GroupsOf(item)) << c.name;
        sample.resetCandidates();
        c.change(false);
    }
}

// Groups an item took from an earlier item of its shape wait for their entries until the
// end of the step between items; until then reading an object's list makes nothing, so
// the item still takes those groups. Such groups are groups: the manual choice keeps the
// one chosen and scoring keeps the first, as they would of the groups made.
TEST_F(GradeRepeated, PendingGroupsAreMadeInOneStepAndChosenAsMadeOnes) {
    VkScoreRule& item = *sample.scoreRules()[2 * kItemsPerPart + 1]; // part 2's bolt holes
    auto group = [&](size_t index) { return Handles(item.candidates()->at(int(index))); };
    auto groupAll = [&](bool leavePending) {
        MatchRun run(true, leavePending);
        for (VkScoreRule* each : sample.scoreRules())
            ASSERT_TRUE(each->matchTopology(run));
    };
    DbExamHelp exam;
    scan(exam, "repeat_paper_3.dxf");
    groupAll(false);
    ASSERT_GT(item.candidates()->count(), 2);
    const auto made = GroupsOf(item);
    const struct {
        const char* what;
        std::function<bool()> act;
        int count;  // groups left, -1: all
        int chosen; // the group of those made that is left first
    } cases[] = {
        {"the list made",
         [&] {
             item.makeEntries();
             return true;
         },
         -1, 0},
        {"the second chosen", [&] { return item.chooseCandidate(1); }, 1, 1},
        {"the first kept",
         [&] {
             item.keepFirstCandidate();
             return true;
         },
         1, 0},
        {"no group chosen", [&] { return !item.chooseCandidate(item.groupCount()); }, -1, 0},
    };
    for (const auto& c : cases) {
        scan(exam, "repeat_paper_3.dxf");
        for (VkScoreObjectRule* object : item.objectRules())
            EXPECT_TRUE(object->candidates().empty()) << c.what;
        groupAll(true);
        ASSERT_TRUE(item.hasPendingGroups()) << c.what;
        for (VkScoreObjectRule* object : item.objectRules())
            EXPECT_TRUE(object->candidates().empty()) << c.what;
        EXPECT_TRUE(c.act()) << c.what;
        EXPECT_FALSE(item.hasPendingGroups()) << c.what;
        ASSERT_NE(item.candidates(), nullptr) << c.what;
        if (c.count < 0) {
            item.makeEntries();
            EXPECT_EQ(GroupsOf(item), made) << c.what;
            continue;
        }
        ASSERT_EQ(item.candidates()->count(), c.count) << c.what;
        EXPECT_EQ(group(0), made[size_t(c.chosen) * 2]) << c.what;
    }
    sample.resetCandidates();
}

} // namespace
