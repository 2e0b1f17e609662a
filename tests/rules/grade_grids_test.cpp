// Grids of equal holes against papers that hold them once, every entity twice, twice
// with a hole missing and three times over: a student who draws a pattern again over
// itself loses nothing, the work stays within the item's budget, and the copies drawn
// first are the ones matched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchWorkBudget.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/tree_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Data(const char* name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

// The grids of the drawings (data/make_grid_drawings.py), in drawing order.
constexpr int kSides[] = {6, 8, 10};

// Ids come back in drawing order, which the slicing in SetUp and the pass check in the test depend
// on. If model space can't be opened the list is empty.
std::vector<DnDbObjectId> ModelSpace(DbHelp& drawing) {
    std::vector<DnDbObjectId> ids;
    if (DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead)) {
        ids = space->entities();
        space->close();
    }
    return ids;
}

class GradeGrids : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
        ASSERT_TRUE(drawing.readDrawing(HrString(Data("grid_sample.dxf").c_str())));
        const std::vector<DnDbObjectId> ids = ModelSpace(drawing);
        size_t at = 0;
        // Each side n takes the next n * n ids: 0-35 for 6, 36-99 for 8 and 100-199 for 10.
        for (int n : kSides) {
            const std::vector<DnDbObjectId> grid(ids.begin() + long(at),
                                                 ids.begin() + long(at + size_t(n * n)));
            at += size_t(n * n);
            ASSERT_TRUE(sample.appendEntityRuleFromIds(
                grid, HrString(("孔阵" + std::to_string(n)).c_str()), 30));
        }
        // The sides and the drawing must agree: 36 + 64 + 100 holes use up all the ids, with no
        // entity left outside an item.
        ASSERT_EQ(at, ids.size());
    }

    DbHelp drawing;
    VkScoreSampleRule sample;
};

// The log of a run, written to a folder of its own.
class LogCapture {
public:
    // Points TMPDIR at the folder while the object lives, so only one capture should be active at
    // a time. The folder must exist before TMPDIR names it.
    explicit LogCapture(const fs::path& folder) : mFolder(folder) {
        fs::create_directories(folder);
        const char* old = std::getenv("TMPDIR");
        // Kept apart from the value so that the destructor can tell an unset TMPDIR from an empty
        // one.
        mHadTmp = old != nullptr;
        mOldTmp = old ? old : "";
        setenv("TMPDIR", folder.c_str(), 1);
        treetest::Context()->setLogLevel(2);
    }
    // Logging is turned down and TMPDIR restored before the folder is deleted.
    ~LogCapture() {
        treetest::Context()->setLogLevel(0);
        if (mHadTmp)
            setenv("TMPDIR", mOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(mFolder);
    }
    // Joins every file in the folder, so the log's file name need not be known. Files come in no
    // fixed order, which is enough for a substring search.
    std::string text() const {
        std::string logged;
        for (const auto& file : fs::directory_iterator(mFolder)) {
            std::ifstream in(file.path());
            std::stringstream all;
            all << in.rdbuf();
            logged += all.str();
        }
        return logged;
    }

private:
    fs::path mFolder;
    bool mHadTmp = false;
    std::string mOldTmp;
};

TEST_F(GradeGrids, PatternsDrawnOverAgainScoreExactlyWithinTheBudget) {
    const struct {
        const char* paper;
        int times;
        bool missing; // the middle hole of every grid, in every pass
    } cases[] = {
        {"grid_same.dxf", 1, false},
        {"grid_twice.dxf", 2, false},
        {"grid_twice_missing.dxf", 2, true},
        {"grid_thrice.dxf", 3, false},
    };
    for (const auto& c : cases) {
        // Built anew for each paper: the previous capture has already restored TMPDIR and removed
        // its folder, so the same name can be used again.
        LogCapture log(fs::temp_directory_path() / ("orv_grid_log_" + std::to_string(::getpid())));
        DbExamHelp exam;
        ASSERT_TRUE(exam.readDrawing(HrString(Data(c.paper).c_str()))) << c.paper;
        ASSERT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam) &&
                    sample.matchItemTopology() && sample.matchTopologyBetweenItems())
            << c.paper;
        sample.keepBestCandidates();
        sample.matchReferencedItems(&exam);
        sample.resetAchievedScores();
        ASSERT_TRUE(sample.toCompWork(&exam)) << c.paper;

        // Where each entity of the paper lies in its drawing order: the first pass
        // over the grids comes first.
        std::map<uint64_t, size_t> order;
        // A second reading of the same file supplies the drawing order; its entities are tied to
        // the matched ones by handle value, not by object id.
        DbHelp paper;
        ASSERT_TRUE(paper.readDrawing(HrString(Data(c.paper).c_str())));
        const std::vector<DnDbObjectId> ids = ModelSpace(paper);
        for (size_t i = 0; i < ids.size(); ++i)
            order[ids[i].handle().value()] = i;
        // Every pass holds equally many entities, so a paper of 400 drawn twice has its first pass
        // at indices 0-199.
        const size_t firstPass = ids.size() / size_t(c.times);

        // Item k belongs to kSides[k] because SetUp appends the items in that order.
        for (size_t k = 0; k < sample.scoreRules().size(); ++k) {
            VkScoreRule* grid = sample.scoreRules()[k];
            const int holes = kSides[k] * kSides[k];
            // One missing hole costs its equal share: 30 * 35 / 36, about 29.17, for the side of
            // 6, and 29.7 for the side of 10.
            const float expected =
                c.missing ? static_cast<float>(30.0 * (holes - 1) / holes) : 30.0f;
            EXPECT_FLOAT_EQ(grid->achievedScore(), expected) << c.paper << " grid " << holes;
            EXPECT_FALSE(grid->matchBudget().exhausted()) << c.paper << " grid " << holes;
            EXPECT_LT(grid->matchBudget().used(), MatchWorkBudget::kUnits / 4)
                << c.paper << " grid " << holes;
            ASSERT_NE(grid->candidates(), nullptr);
            ASSERT_EQ(grid->candidates()->count(), 1) << c.paper << " grid " << holes;
            const MatchGroup* group = grid->candidates()->at(0);
            // size() leaves out the head, so a full grid of 36 gives 35 and one with a hole
            // missing gives 34.
            EXPECT_EQ(group->size() + 1, holes - (c.missing ? 1 : 0)) << c.paper;
            std::vector<const MatchEntry*> entries{group->head()};
            entries.insert(entries.end(), group->members().begin(), group->members().end());
            for (const MatchEntry* entry : entries)
                EXPECT_LT(order.at(entry->handle().value()), firstPass) << c.paper;
        }
        // Must be read while the capture lives, as its destructor deletes the files.
        EXPECT_EQ(log.text().find("匹配工作量"), std::string::npos) << c.paper;
        // The fixture's sample serves all four papers, so one paper's candidates are dropped
        // before the next is collected.
        sample.resetCandidates();
    }
}

} // namespace
