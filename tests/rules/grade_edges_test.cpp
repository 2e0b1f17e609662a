// The edge cases of matching, scoring and marking: each a small row on the
// sample part, on a pair of lines, or on text.
#include "tests/rules/grade_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/Log.h"
#include "core/ScoreUtils.h"
#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreCmpSubRule.h"

using namespace gradetest;

namespace {

// ezdxf's audit, the same handles, nothing changed but the marks.
void ExpectSoundCopy(const fs::path& paper, const fs::path& copy) {
    const std::string check = "/usr/bin/python3 '" + std::string(ORV_TEST_DATA_DIR) +
                              "/check_marked_copy.py' '" + paper.string() + "' '" + copy.string() +
                              "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

// Runs steps 1 to 4 on the paper; false when one fails.
bool FirstFourSteps(VkScoreSampleRule& s, DbExamHelp& exam) {
    return s.fillBuckets() && s.collectExamCandidates(&exam) && s.matchItemTopology() &&
           s.matchTopologyBetweenItems();
}

int GroupCount(VkScoreRule* item) {
    return item && item->candidates() ? item->candidates()->count() : -1;
}

} // namespace

TEST(GradeSteps, ASampleWithoutItemsFailsTheFirstStep) {
    ASSERT_NE(treetest::Context(), nullptr);
    VkScoreSampleRule empty;
    EXPECT_FALSE(empty.fillBuckets()); // the command reports code 13
    DbExamHelp noDrawing;
    EXPECT_FALSE(empty.collectExamCandidates(nullptr));
    EXPECT_TRUE(empty.matchItemTopology());
    EXPECT_TRUE(empty.matchTopologyBetweenItems());
}

TEST(GradeSteps, MarkedTextLosesColourCodesOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\C1;红\\c5;字", "红字"},
        {"a\\c255;b\\C3;c", "abc"},
        {"无分号\\C1 之后", "无分号\\C1 之后"},
        {"\\c1;先\\c2 后\\C3;再", "先再"},      // a code runs to the next semicolon
        {"字面\\\\c3;保留", "字面\\\\c3;保留"}, // an escaped backslash is the student's text
        {"\\\\\\C1;x", "\\\\x"},
        {"\\P换行\\c2;", "\\P换行"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripMTextColourCodes(c.in), c.out) << c.in;
}

// Items on the pair drawing: two short lines 10 apart, one diagonal line.
class GradePairs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45});
        ASSERT_TRUE(drawing.readDrawing(
            HrString((std::string(ORV_TEST_DATA_DIR) + "/pair_sample.dxf").c_str())));
        std::vector<DnDbObjectId> ids;
        DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
        ASSERT_NE(space, nullptr);
        ids = space->entities();
        space->close();
        ASSERT_EQ(ids.size(), 3u);
        ASSERT_TRUE(sample.appendEntityRuleFromIds({ids[0], ids[1]}, HrString("一对"), 10));
        ASSERT_TRUE(sample.appendEntityRuleFromIds({ids[2]}, HrString("斜线"), 5));
    }
    bool open(DbExamHelp& exam, const char* name) {
        return exam.readDrawing(HrString((std::string(ORV_TEST_DATA_DIR) + "/" + name).c_str()));
    }

    DbHelp drawing;
    VkScoreSampleRule sample;
};

TEST_F(GradePairs, RelationWithinPrecisionAndAnyClassBySize) {
    const struct {
        const char* paper;
        int pairGroups; // 10.5 apart forms a group, 12 apart does not
    } cases[] = {{"pair_near.dxf", 1}, {"pair_far.dxf", 0}};
    for (const auto& c : cases) {
        DbExamHelp exam;
        ASSERT_TRUE(open(exam, c.paper));
        ASSERT_TRUE(FirstFourSteps(sample, exam)) << c.paper;
        VkScoreRule* pair = sample.findScoreRule(HrString("一对"));
        EXPECT_EQ(GroupCount(pair), c.pairGroups) << c.paper;
        // A circle whose box has the diagonal line's size is that line's candidate.
        VkScoreRule* diagonal = sample.findScoreRule(HrString("斜线"));
        ASSERT_EQ(GroupCount(diagonal), 1) << c.paper;
        EXPECT_TRUE(
            IsSameString(diagonal->candidates()->at(0)->head()->className(), HrString("CIRCLE")));
        sample.resetCandidates();
    }
}

TEST_F(GradePairs, AFailedGroupingStepLeavesNothingHalfMatched) {
    DbExamHelp exam;
    ASSERT_TRUE(open(exam, "pair_near.dxf"));
    VkScoreRule* diagonal = sample.findScoreRule(HrString("斜线"));
    ASSERT_TRUE(sample.fillBuckets() && sample.collectExamCandidates(&exam));
    // A system-variable object in a graphic item fails the step.
    auto* variable = new VkScoreObjectRule();
    variable->setKind(ObjectKind_SysVar);
    variable->setParent(&diagonal->drawingRule());
    diagonal->objectRules().push_back(variable);
    EXPECT_FALSE(sample.matchItemTopology());
    for (VkScoreRule* it : sample.scoreRules()) {
        EXPECT_EQ(it->candidates(), nullptr);
        for (VkScoreObjectRule* o : it->objectRules())
            EXPECT_TRUE(o->candidates().empty());
        EXPECT_NE(it->objectTopology(), nullptr);
    }
    EXPECT_NE(
        sample.findScoreRule(HrString("一对"))
            ->objectTopology()
            ->findRelation(TopologyKeyOfHandle(
                               sample.findScoreRule(HrString("一对"))->objectRules()[0]->handle()),
                           TopologyKeyOfHandle(
                               sample.findScoreRule(HrString("一对"))->objectRules()[1]->handle())),
        nullptr);
}

class GradeEdges : public GradeSample {
protected:
    bool open(DbExamHelp& exam, const char* name) {
        return exam.readDrawing(HrString(Data(name).string().c_str()));
    }
};

TEST_F(GradeEdges, ReferencedItemsWithoutAPlace) {
    {
        // Unchanged, the keyway and the centre line (one group at most) are found.
        DbExamHelp exam;
        ASSERT_TRUE(open(exam, "grade_same.dxf"));
        ASSERT_TRUE(FirstFourSteps(*sample, exam));
        sample->matchReferencedItems(&exam);
        EXPECT_EQ(GroupCount(item("键槽")), 1);
        EXPECT_EQ(GroupCount(item("中心线")), 1);
        sample->resetCandidates();
    }
    const struct {
        const char* what;
        void (*change)(VkScoreSampleRule&);
    } cases[] = {
        {"empty referenced name",
         [](VkScoreSampleRule& s) { s.findScoreRule(HrString("键槽"))->setReferencedName({}); }},
        {"stored range is no box",
         [](VkScoreSampleRule& s) {
             s.findScoreRule(HrString("键槽"))->setReferencedExtents(SCalExtents());
         }},
        {"referenced item has no group",
         [](VkScoreSampleRule& s) {
             VkScoreRule* outline = s.findScoreRule(HrString("外形"));
             outline->candidates()->deleteAll();
             MatchRun run;
             outline->distributeCandidates(run);
         }},
    };
    for (const auto& c : cases) {
        DbExamHelp exam;
        ASSERT_TRUE(open(exam, "grade_same.dxf"));
        ASSERT_TRUE(FirstFourSteps(*sample, exam)) << c.what;
        c.change(*sample);
        sample->matchReferencedItems(&exam);
        VkScoreRule* key = item("键槽");
        EXPECT_LE(GroupCount(key), 0) << c.what;
        EXPECT_FALSE(key->referenceBox().isValid()) << c.what;
        for (VkScoreObjectRule* o : key->objectRules())
            EXPECT_TRUE(o->candidates().empty()) << c.what;
        sample->resetCandidates();
    }
}

TEST_F(GradeEdges, DecoysChoicesAndTheMatchedBox) {
    DbExamHelp exam;
    ASSERT_TRUE(open(exam, "grade_noise.dxf"));
    ASSERT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam) &&
                sample->matchItemTopology());
    VkScoreRule* hole = item("孔");
    // The hole and a same-size decoy: two groups of one entry each; the matched
    // box is that of the first group, the one scored.
    ASSERT_GE(GroupCount(hole), 2);
    const SCalExtents box = hole->matchedBox();
    EXPECT_DOUBLE_EQ(box.mCentre.x, hole->candidates()->at(0)->box().mCentre.x);
    // The inactive relation to the outline keeps the group in the right direction.
    ASSERT_TRUE(sample->matchTopologyBetweenItems());
    ASSERT_EQ(GroupCount(hole), 1);
    EXPECT_NEAR(hole->matchedBox().mCentre.x, 30, 1e-9);

    // Choosing by index: the count names no group.
    EXPECT_FALSE(hole->chooseCandidate(1));
    EXPECT_EQ(GroupCount(hole), 1);
    EXPECT_TRUE(hole->chooseCandidate(0));

    // Choosing an object's candidate drops every group that gives it another one.
    sample->resetCandidates();
    ASSERT_TRUE(sample->fillBuckets() && sample->collectExamCandidates(&exam) &&
                sample->matchItemTopology());
    VkScoreObjectRule* circle = hole->objectRules()[0];
    ASSERT_GE(circle->candidates().size(), 2u);
    int decoy = 0;
    while (size_t(decoy) < circle->candidates().size() &&
           circle->candidates()[size_t(decoy)]->box().mCentre.x != 500)
        ++decoy;
    ASSERT_LT(size_t(decoy), circle->candidates().size());
    MatchEntry* chosen = circle->candidates()[size_t(decoy)];
    ASSERT_TRUE(circle->chooseCandidate(decoy));
    ASSERT_EQ(GroupCount(hole), 1);
    // Read under the sanitizers: the group points at the kept entry only.
    EXPECT_EQ(hole->candidates()->at(0)->head(), chosen);
    EXPECT_EQ(circle->candidates().size(), 1u);
}

TEST_F(GradeEdges, AnItemsShareOfItsDetails) {
    // Full score 10, details of 1 and 3 that count (the others weigh nothing):
    // the layer detail fails on this paper, the radius detail earns 3.
    VkScoreRule* hole = item("孔");
    hole->setDefaultScore(10);
    for (VkScoreCmpSubRule* d : hole->objectRules()[0]->subRules())
        d->setDefaultScore(d->ruleKind() == 17 ? 1 : d->ruleKind() == 51 ? 3 : 0);
    const struct {
        const char* paper;
        float score;
    } cases[] = {{"grade_layer.dxf", 7.5f}, {"grade_same.dxf", 10.0f}, {"grade_radius_2.dxf", 0}};
    for (const auto& c : cases) {
        DbExamHelp exam;
        ASSERT_TRUE(open(exam, c.paper));
        ASSERT_TRUE(FirstFourSteps(*sample, exam));
        sample->keepBestCandidates();
        sample->matchReferencedItems(&exam);
        sample->resetAchievedScores();
        ASSERT_TRUE(sample->toCompWork(&exam));
        EXPECT_FLOAT_EQ(hole->achievedScore(), c.score) << c.paper;
        EXPECT_LE(GroupCount(hole), 1) << c.paper;
    }
}

TEST_F(GradeEdges, AnExistingMarkLayerIsReusedAndSwitchedOn) {
    DbExamHelp exam;
    ASSERT_TRUE(open(exam, "grade_locked.dxf"));
    ASSERT_TRUE(FirstFourSteps(*sample, exam));
    sample->keepBestCandidates();
    sample->matchReferencedItems(&exam);
    sample->resetAchievedScores();
    ASSERT_TRUE(sample->toCompWork(&exam));
    const fs::path copy = dir / "匹配查询-grade_locked.dxf";
    fs::copy_file(Data("grade_locked.dxf"), copy);
    DbDiffExamHelp marks;
    ASSERT_TRUE(marks.writeMatchMarks(sample.get(), HrString(copy.string().c_str())));
    DbHelp marked;
    ASSERT_TRUE(marked.readDrawing(HrString(copy.string().c_str())));
    DnDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(dnOpenObject(layer, marked.layerIdByName(HrString("UNDISPOSED")), DnDb::kForRead),
              Dn::eOk);
    EXPECT_FALSE(layer->isOff());
    EXPECT_FALSE(layer->isFrozen());
    EXPECT_FALSE(layer->isLocked());
    EXPECT_EQ(layer->color().colorIndex(), 8);
    layer->close();
    ExpectSoundCopy(Data("grade_locked.dxf"), copy);

    // A path that is no drawing is refused and left as it was.
    const fs::path junk = dir / "junk.dxf";
    std::ofstream(junk) << "not a drawing";
    DbDiffExamHelp refused;
    EXPECT_FALSE(refused.writeMatchMarks(sample.get(), HrString(junk.string().c_str())));
    std::ifstream in(junk);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "not a drawing");
    EXPECT_FALSE(refused.writeMatchMarks(nullptr, HrString(copy.string().c_str())));
}

TEST_F(GradeEdges, ALargePaperOfPartsApartScoresWithinTheWorkBudget) {
    // The part as the sample draws it, and its outline and hole drawn again 9,000 times
    // beside it, each apart from the others, as a student's sheet grows: every copy heads
    // a group that shares no entity with another. Walking the split list for each group
    // and comparing every pair spent the outline's and the hole's budgets (about the
    // square of the groups); such a group costs a look-up now, the pairs between the
    // items are found by place, and the part scores full.
    DbHelp drawn;
    ASSERT_TRUE(drawn.readDrawing(HrString(Data("grade_same.dxf").string().c_str())));
    DnDbBlockTableRecord* space = drawn.openModelSpace(DnDb::kForWrite);
    ASSERT_NE(space, nullptr);
    auto add = [space](DnDbEntity* e, const char* layer) {
        e->setLayer(layer, false, true);
        space->appendEntity(e);
        e->close();
    };
    for (int k = 1; k <= 9000; ++k) {
        const double x = 300.0 * (k % 100), y = 500.0 + 200.0 * (k / 100);
        const DnGePoint3d c[4] = {{x, y, 0}, {x + 100, y, 0}, {x + 100, y + 60, 0}, {x, y + 60, 0}};
        for (int i = 0; i < 4; ++i)
            add(new DnDbLine(c[i], c[(i + 1) % 4]), "轮廓");
        add(new DnDbCircle({x + 30, y + 30, 0}, {0, 0, 1}, 8), "孔");
    }
    space->close();
    const fs::path paper = dir / "grade_parts_apart.dxf";
    ASSERT_TRUE(drawn.saveAs(HrString(paper.string().c_str())));
    DbExamHelp exam;
    ASSERT_TRUE(exam.readDrawing(HrString(paper.string().c_str())));
    ASSERT_TRUE(FirstFourSteps(*sample, exam));
    for (const char* name : {"外形", "孔"}) {
        EXPECT_FALSE(item(name)->matchBudget().exhausted())
            << name << " used " << item(name)->matchBudget().used();
    }
    sample->keepBestCandidates();
    sample->matchReferencedItems(&exam);
    sample->resetAchievedScores();
    ASSERT_TRUE(sample->toCompWork(&exam));
    EXPECT_FLOAT_EQ(item("外形")->achievedScore(), 20.0f);
    EXPECT_FLOAT_EQ(item("孔")->achievedScore(), 10.0f);
}

TEST_F(GradeEdges, CraftedPapersEndWithinTheWorkBudget) {
    // Thousands of lines on the outline's bottom edge: copies of it, which its first
    // copy stands for, or each a hair above the one before, which spend the item's
    // budget. An item that spends it keeps the largest group it found and scores by
    // it; the log (in the temporary folder) names the item and the paper, also with the
    // log level left at its default.
    const struct {
        const char* paper;
        bool spent;
    } cases[] = {{"grade_stacked.dxf", false}, {"grade_stacked_apart.dxf", true}};
    for (const auto& c : cases) {
        const fs::path logs = dir / "log";
        fs::create_directories(logs);
        const char* oldTmp = std::getenv("TMPDIR");
        const std::string savedTmp = oldTmp ? oldTmp : "";
        setenv("TMPDIR", logs.c_str(), 1);
        DbExamHelp stacked;
        ASSERT_TRUE(open(stacked, c.paper));
        const bool matched = FirstFourSteps(*sample, stacked);
        if (oldTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ASSERT_TRUE(matched) << c.paper;
        std::string logged;
        for (const auto& file : fs::directory_iterator(logs)) {
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            logged += text.str();
        }
        fs::remove_all(logs);
        const std::string line = std::string("->匹配工作量超出上限，保留已找到的最大候选组: "
                                             "大项 外形 试卷 ") +
                                 c.paper + " at ";
        EXPECT_EQ(logged.find(line) != std::string::npos, c.spent) << c.paper << logged;
        EXPECT_EQ(logged.find("大项 孔"), std::string::npos) << logged;
        VkScoreRule* outline = item("外形");
        EXPECT_EQ(outline->matchBudget().exhausted(), c.spent)
            << c.paper << " used " << outline->matchBudget().used();
        // The other items are untouched by it.
        EXPECT_FALSE(item("孔")->matchBudget().exhausted());
        EXPECT_EQ(GroupCount(item("孔")), 1);
        ASSERT_GE(GroupCount(outline), 1) << c.paper;
        EXPECT_EQ(outline->candidates()->at(0)->size(), 3) << c.paper;
        sample->keepBestCandidates();
        sample->matchReferencedItems(&stacked);
        sample->resetAchievedScores();
        EXPECT_TRUE(sample->toCompWork(&stacked));
        EXPECT_FLOAT_EQ(outline->achievedScore(), 20.0f) << c.paper;
        sample->resetCandidates();
    }

    // A block that holds a reference to itself still gets its marked copy.
    DbExamHelp nested;
    ASSERT_TRUE(open(nested, "grade_selfnest.dxf"));
    ASSERT_TRUE(FirstFourSteps(*sample, nested));
    sample->keepBestCandidates();
    sample->matchReferencedItems(&nested);
    sample->resetAchievedScores();
    ASSERT_TRUE(sample->toCompWork(&nested));
    const fs::path copy = dir / "匹配查询-grade_selfnest.dxf";
    fs::copy_file(Data("grade_selfnest.dxf"), copy);
    DbDiffExamHelp marks;
    ASSERT_TRUE(marks.writeMatchMarks(sample.get(), HrString(copy.string().c_str())));
    DbHelp marked;
    ASSERT_TRUE(marked.readDrawing(HrString(copy.string().c_str())));
    DnDbBlockTableRecord* space = marked.openModelSpace(DnDb::kForRead);
    ASSERT_NE(space, nullptr);
    bool sawLoop = false;
    for (const DnDbObjectId& id : space->entities()) {
        DnDbBlockReference* ref = nullptr;
        if (dnOpenObject(ref, id, DnDb::kForRead) != Dn::eOk)
            continue;
        if (ref->blockName() == "Loop") {
            sawLoop = true;
            EXPECT_EQ(ref->layer(), "UNDISPOSED");
        }
        ref->close();
    }
    space->close();
    EXPECT_TRUE(sawLoop);
    ExpectSoundCopy(Data("grade_selfnest.dxf"), copy);
}
