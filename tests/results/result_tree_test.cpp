// The result tree: score texts, the item factor, deep copy, merging, sorting, the result
// dialog's re-balancing, handle lists, and a paper built from a scored rule tree.
#include "tests/results/result_fixture.h"

#include "tests/rules/tree_fixture.h"

#include "core/ScoreAppContext.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace resulttest;

namespace {

// Checks the result tree of papers, items, objects and details, mostly on small trees whose
// expected numbers can be worked out by hand. Scores entered in rule units are scaled down the
// tree by the item's factor, while paper totals are summed upwards from the items. Later tests
// change such trees by copying, merging, sorting and re-balancing, then look at sums, parents and
// order. The last one builds a paper from scoring rules made for an entity of a real drawing and
// expects the same scaling.
TEST(ResultTree, ScoreTextsRoundByTheCutOfHundredths) {
    // The two texts differ only for negative scores. -1.22 fits adding a half and cutting towards
    // zero: -123.4 + 0.5 = -122.9, which is cut to -122. The full score gives the nearest
    // hundredth, -1.23.
    const struct {
        float score;
        const char* text;
        const char* fullText;
    } cases[] = {
        {12.344f, "12.34", "12.34"},
        {12.345f, "12.35", "12.35"},
        {99.995f, "100.00", "100.00"},
        {-1.234f, "-1.22", "-1.23"},
        {0.0f, "0.00", "0.00"},
        {7.5f, "7.50", "7.50"},
        {3e9f, "3000000000.00", "3000000000.00"}, // beyond an int: printed as it is
    };
    for (const auto& c : cases) {
        CScoreDetailData d;
        d.setScore(c.score);
        d.setFullScore(c.score);
        EXPECT_STREQ(d.scoreText().text(), c.text) << c.score;
        EXPECT_STREQ(d.fullScoreText().text(), c.fullText) << c.score;
    }
}

// The factor is the item's full score divided by the sum of its objects' full scores. For the
// first item that is 10 / (4 + 1) = 2, and it multiplies the achieved scores of objects and
// details.
TEST(ResultTree, ItemFactorScalesObjectsAndDetails) {
    CScoreResultData root;
    CScorePaperData* paper =
        AddPaper(root, "/e/a.dxf",
                 {{"尺寸",
                   10,
                   7.5f,
                   {{"o1", 4, 3, {{"d1", 2, 2}, {"d2", 2, 1}}}, {"o2", 1, 1, {{"d3", 1, 1}}}}},
                  {"零分", 5, 2, {{"o3", 0, 0, {{"d4", 0, 0}}}}}, // objects sum to 0: factor 0
                  {"主观", 3, 3, {}}});                           // no objects
    // The paper adds the items' own scores, 7.5 + 2 + 3, and not those of the objects. The objects
    // of the first item come to 6 + 2 = 8 after scaling, yet it still counts as 7.5.
    EXPECT_FLOAT_EQ(paper->score(), 12.5f);
    EXPECT_FLOAT_EQ(paper->fullScore(), 18);
    EXPECT_FLOAT_EQ(root.fullScore(), 18);
    CScoreBigitemData* size = paper->childAt(0);
    EXPECT_FLOAT_EQ(size->childAt(0)->score(), 6);             // 3 × 10/5
    EXPECT_FLOAT_EQ(size->childAt(0)->childAt(1)->score(), 2); // 1 × 2
    EXPECT_FLOAT_EQ(size->childAt(0)->fullScore(), 4);         // rule units kept
    CScoreBigitemData* zero = paper->childAt(1);
    EXPECT_FLOAT_EQ(zero->childAt(0)->score(), 0);
    EXPECT_FLOAT_EQ(zero->score(), 2); // the item keeps its own score
}

TEST(ResultTree, DeepCopyReplacesWhatTheTargetHeld) {
    CScoreResultData source, target;
    Name(source, "/s/样卷.dxf", "规则1");
    CScorePaperData* p = AddPaper(source, "/e/a.dxf", {{"i", 2, 1, {{"o", 2, 1, {{"d", 2, 1}}}}}});
    p->childAt(0)->childAt(0)->setExamHandle(DnDbHandle(0x2A));
    // The target starts with two papers, so a copy that only appended would end with three.
    AddPaper(target, "/old/x.dxf", {{"old", 1, 1, {}}});
    AddPaper(target, "/old/y.dxf", {});
    target.copyTree(&source);
    ASSERT_EQ(target.childCount(), 1);
    EXPECT_STREQ(target.sampleName().text(), "/s/样卷.dxf");
    EXPECT_STREQ(target.ruleName().text(), "规则1");
    CScoreObjectData* o = target.childAt(0)->childAt(0)->childAt(0);
    EXPECT_EQ(o->examHandle(), DnDbHandle(0x2A));
    // Parent pointers must lead into the new tree. If they still pointed into the source, they
    // would dangle once it is destroyed.
    EXPECT_EQ(o->childAt(0)->parent(), o);
    EXPECT_EQ(target.childAt(0)->parent(), &target);
    EXPECT_STREQ(o->childAt(0)->typeName().text(), "ScoreDetailData");
    // Copying a paper into a paper that held items keeps only the copied ones.
    CScorePaperData other(nullptr);
    AddPaper(target, "/e/b.dxf", {{"x", 1, 1, {}}, {"y", 1, 1, {}}});
    // The first copy brings two items and the second brings one. A count of 1 shows that the
    // earlier items went away instead of adding up to three.
    other.copyTree(target.childAt(1));
    other.copyTree(target.childAt(0));
    EXPECT_EQ(other.childCount(), 1);
    EXPECT_STREQ(other.path().text(), "/e/a.dxf");
}

// Papers match by full path. Both trees hold a.dxf, but with different contents, so the result
// tells which one survived: one item and score 1 if kept, no items and score 9 if replaced.
TEST(ResultTree, MergeKeepsOrReplacesPapersOfTheSamePath) {
    for (bool replace : {false, true}) {
        CScoreResultData own, other;
        AddPaper(own, "/e/a.dxf", {{"i", 1, 1, {}}});
        AddPaper(other, "/e/a.dxf", {});
        other.childAt(0)->setScore(9);
        AddPaper(other, "/e/b.dxf", {});
        EXPECT_TRUE(own.mergePapers(&other, replace));
        // The count is 2 in both modes: the shared path is not doubled, and the paper known only
        // to the other tree is added at the end.
        ASSERT_EQ(own.childCount(), 2);
        CScorePaperData* a = own.findPaperByPath(HrString("/e/a.dxf"));
        EXPECT_EQ(a->childCount(), replace ? 0 : 1) << replace;
        EXPECT_FLOAT_EQ(a->score(), replace ? 9 : 1);
        EXPECT_STREQ(own.childAt(1)->path().text(), "/e/b.dxf");
        EXPECT_TRUE(own.sharesPaperWith(&other));
    }
}

TEST(ResultTree, SortsByNameAndFindsByNameAndPath) {
    CScoreResultData root;
    for (const char* p : {"/x/c.dxf", "/x/a.dxf", "/y/b.dxf", "/z/a.dxf"})
        AddPaper(root, p, {});
    // The file name decides and not the folder. Sorting whole paths would put /x/c.dxf second. The
    // two papers named a.dxf come out as /x before /z, which is also the order they were added in.
    root.sortPapersByName();
    std::string order;
    for (CScorePaperData* p : root.children())
        order += std::string(p->path().text()) + " ";
    EXPECT_EQ(order, "/x/a.dxf /z/a.dxf /y/b.dxf /x/c.dxf ");
    // With two papers of the same name, the first in the current order is returned. The path
    // search below needs the folder to match as well.
    EXPECT_STREQ(root.findPaperByName(HrString("a.dxf"))->path().text(), "/x/a.dxf");
    EXPECT_EQ(root.findPaperByPath(HrString("/q/a.dxf")), nullptr);
    CScoreResultData none;
    EXPECT_FALSE(root.sharesPaperWith(&none));
    EXPECT_FALSE(root.sharesPaperWith(nullptr));
}

// The object scores start equal to the achieved ones, because the objects' full scores 5 + 5 match
// the item's 10 and the factor is 1.
TEST(ResultTree, RebalancingKeepsTheSums) {
    CScoreResultData root;
    CScorePaperData* paper = AddPaper(
        root, "/e/a.dxf",
        {{"i", 10, 6, {{"o1", 5, 3, {{"d1", 2, 2}, {"d2", 3, 1}}}, {"o2", 5, 3, {{"d3", 5, 3}}}}}});
    CScoreBigitemData* item = paper->childAt(0);
    CScoreObjectData* o1 = item->childAt(0);
    CScoreObjectData* o2 = item->childAt(1);
    // Object 1 gets achieved 4: object 2 gives up 1 (3 → 2), scores follow the item.
    o1->rebalanceSiblings(0, 8, 4);
    o1->setAchievedScore(4);
    o1->setScore(8);
    o1->spreadToDetails();
    EXPECT_FLOAT_EQ(o2->achievedScore(), 2);
    // The achieved sum stays 4 + 2 = 6 and the item's score is 6, so one achieved point is worth
    // one point of score.
    EXPECT_FLOAT_EQ(o2->score(), 2 * 6.0f / 6.0f);
    // The details keep their proportion of 2 to 1: the achieved score of 4 is split into 8/3 and
    // 4/3.
    EXPECT_FLOAT_EQ(o1->childAt(0)->achievedScore() + o1->childAt(1)->achievedScore(), 4);
    EXPECT_FLOAT_EQ(o1->childAt(0)->score() + o1->childAt(1)->score(), 8);
    // A detail change moves its sibling the other way.
    CScoreDetailData* d1 = o1->childAt(0);
    d1->rebalanceSiblings(0, 0, d1->achievedScore() + 1);
    // The sibling held 4/3 after the spreading and gives up the 1 that the first detail gains.
    // Thirds are not exact in a float, hence the tolerance.
    EXPECT_NEAR(o1->childAt(1)->achievedScore(), 4.0f / 3.0f - 1.0f, 1e-5);
    // The item's score set: the paper sums again, objects and details scale to it.
    item->setScore(3);
    // It takes no argument and works from the score stored just before, so setScore has to come
    // first. Until then the objects add up to 8 + 2 = 10; afterwards they must add up to 3.
    item->setScoreAndRescale();
    EXPECT_FLOAT_EQ(paper->score(), 3);
    EXPECT_NEAR(o1->score() + o2->score(), 3, 1e-5);
    EXPECT_NEAR(o1->childAt(0)->score() + o1->childAt(1)->score(), o1->score(), 1e-5);
    // The only object of an item: nothing else changes.
    CScoreResultData lone;
    CScoreObjectData* only =
        AddPaper(lone, "/e/b.dxf", {{"i", 1, 1, {{"o", 1, 1, {}}}}})->childAt(0)->childAt(0);
    // There is no sibling to take the difference, and the object's own achieved score stays at 1
    // because storing the new value is left to the caller.
    only->rebalanceSiblings(0, 0, 0.5f);
    EXPECT_FLOAT_EQ(only->achievedScore(), 1);
    CScoreObjectData orphan;
    orphan.rebalanceSiblings(0, 1, 1); // no parent: nothing happens
}

// A handle that was never set is null and is left out. The second object has only a sample handle,
// so the lists end up with one and two entries, and equal positions in them need not belong to the
// same object.
TEST(ResultTree, HandleListsSkipNullHandles) {
    CScoreResultData root;
    CScoreBigitemData* item =
        AddPaper(root, "/e/a.dxf",
                 {{"i", 2, 2, {{"a", 1, 1, {}}, {"b", 1, 1, {}}}}, {"s", 1, 1, {}}})
            ->childAt(0);
    item->childAt(0)->setExamHandle(DnDbHandle(0x10));
    item->childAt(0)->setSampleHandle(DnDbHandle(0x20));
    item->childAt(1)->setSampleHandle(DnDbHandle(0x21));
    std::vector<DnDbHandle> exam, sample;
    EXPECT_TRUE(item->collectHandles(exam, sample));
    EXPECT_EQ(exam, std::vector<DnDbHandle>{DnDbHandle(0x10)});
    EXPECT_EQ(sample, (std::vector<DnDbHandle>{DnDbHandle(0x20), DnDbHandle(0x21)}));
    // An item without objects has no handles to give and reports false.
    EXPECT_FALSE(root.childAt(0)->childAt(1)->collectHandles(exam, sample));
}

TEST(ResultTree, PaperFromTheRulesOfARealSample) {
    ASSERT_NE(treetest::Context(), nullptr);
    treetest::EnableKinds({17, 18, 43, 44, 45});
    DbHelp drawing;
    ASSERT_TRUE(drawing.readDrawing(HrString(treetest::DataFile("tree_sample.dxf").c_str())));
    std::vector<DnDbObjectId> ids;
    ASSERT_TRUE(drawing.collectByLayer(HrString("Walls"), ids));

    VkScoreSampleRule sample;
    auto* item = new VkScoreRule();
    item->setParent(&sample);
    sample.scoreRules().push_back(item);
    ASSERT_TRUE(item->setName(HrString("墙线")));
    item->setDefaultScore(10);
    item->setAchievedScore(6);
    auto* object = new VkScoreObjectRule();
    // The entity has to be set before the sub rules are created from it. An empty id list would
    // make at() throw here.
    object->setEntityId(ids.at(0));
    object->setParent(&item->drawingRule());
    object->createSubRulesFromEntity();
    item->objectRules().push_back(object);
    ASSERT_FALSE(object->subRules().empty());
    // Sub rules at even positions earn their full score and the others none. The first one is
    // therefore known to be full, which the check of the first detail below relies on.
    for (std::size_t i = 0; i < object->subRules().size(); ++i)
        object->subRules()[i]->setAchievedScore(i % 2 == 0 ? object->subRules()[i]->getScore() : 0);
    auto* subjective = new VkScoreRule();
    subjective->setParent(&sample);
    sample.scoreRules().push_back(subjective);
    ASSERT_TRUE(subjective->setName(HrString("主观")));
    subjective->setDefaultScore(5);
    subjective->setAchievedScore(4);
    sample.scoreRules().push_back(nullptr); // null entries are skipped

    CScoreResultData root;
    EXPECT_FALSE(root.addPaperFromRules(nullptr, HrString("/e/a.dxf")));
    ASSERT_TRUE(root.addPaperFromRules(&sample, HrString("/exam/张三.dxf")));
    CScorePaperData* paper = root.childAt(0);
    EXPECT_STREQ(paper->name().text(), "张三.dxf");
    // Three entries were added to the sample, but the null one gives no item.
    ASSERT_EQ(paper->childCount(), 2);
    // The items' own achieved scores are summed, 6 + 4, whatever the sub rules earned. The full
    // score is 10 + 5.
    EXPECT_FLOAT_EQ(paper->score(), 10);
    EXPECT_FLOAT_EQ(paper->fullScore(), 15);
    EXPECT_FLOAT_EQ(root.fullScore(), 15);
    CScoreBigitemData* walls = paper->childAt(0);
    EXPECT_STREQ(walls->name().text(), "墙线");
    ASSERT_EQ(walls->childCount(), 1);
    CScoreObjectData* o = walls->childAt(0);
    const float full = float(object->fullScore());
    const float achieved = float(object->achievedScore());
    EXPECT_STREQ(o->name().text(), object->getTag().text());
    EXPECT_FLOAT_EQ(o->fullScore(), full);
    EXPECT_FLOAT_EQ(o->achievedScore(), achieved);
    // The item has a single object, so the factor is the item's 10 divided by that object's full
    // score.
    EXPECT_FLOAT_EQ(o->score(), achieved * 10 / full);
    EXPECT_EQ(o->sampleHandle(), object->handle());
    EXPECT_TRUE(o->examHandle().isNull()); // nothing matched
    ASSERT_EQ(o->childCount(), int(object->subRules().size()));
    EXPECT_FLOAT_EQ(o->childAt(0)->score(), float(object->subRules()[0]->getScore()) * 10 / full);
    EXPECT_EQ(paper->childAt(1)->childCount(), 0);
}

} // namespace
