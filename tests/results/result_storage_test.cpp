// How the result tree is kept: names held once for all papers, copies that share their
// papers' items until a paper is changed, and nodes on a heap of their own whose freed
// blocks are caught when used.
#include "tests/results/result_fixture.h"

#include <thread>
#include <vector>

#include "results/ScoreName.h"

using namespace resulttest;

namespace {

// Two papers' worth of one item with one object of two details.
void Build(CScoreResultData& root) {
    Name(root, "/s/样卷.dxf", "规则");
    for (const char* path : {"/e/a.dxf", "/e/b.dxf"})
        AddPaper(root, path,
                 {{"尺寸", 10, 6, {{"直线", 5, 3, {{"长度", 2, 2}, {"图层", 3, 1}}}}},
                  {"主观", 5, 2, {}}});
}

TEST(ResultStorage, EqualNamesAreOneTextForEveryPaper) {
    const int before = ScoreName::entryCount();
    {
        CScoreResultData root;
        Build(root);
        const CScoreObjectData* a = root.childAt(0)->childAt(0)->childAt(0);
        const CScoreObjectData* b = root.childAt(1)->childAt(0)->childAt(0);
        EXPECT_EQ(&a->name(), &b->name());
        EXPECT_EQ(&a->childAt(1)->name(), &b->childAt(1)->name());
        EXPECT_EQ(a->childAt(1)->name(), HrString("图层"));
        // 尺寸 直线 长度 图层 主观, the root's name, two paper names and two paths.
        EXPECT_EQ(ScoreName::entryCount(), before + 10);
        // A renamed node leaves the others their name.
        root.childAt(1)->childAt(0)->setName(HrString("尺寸二"));
        EXPECT_EQ(root.childAt(0)->childAt(0)->name(), HrString("尺寸"));
        EXPECT_TRUE(ScoreName(HrString()).text().isEmpty());
    }
    EXPECT_EQ(ScoreName::entryCount(), before); // the last holder takes its text along
}

TEST(ResultStorage, NamesHeldAndDroppedOnSeveralThreads) {
    const int before = ScoreName::entryCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                ScoreName a(HrString(i % 2 ? "孔" : "轴"));
                ScoreName b = a;
                ScoreName c(HrString(std::to_string(i % 7).c_str()));
                EXPECT_EQ(b.text(), a.text());
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ScoreName::entryCount(), before);
}

class ResultSharing : public ResultTest {};

TEST_F(ResultSharing, ASharedCopyReadsTheSourceUntilAPaperIsChanged) {
    CScoreResultData source;
    Build(source);
    CScoreResultData copy;
    copy.shareTree(&source);
    ASSERT_EQ(copy.childCount(), 2);
    EXPECT_EQ(copy.sampleName(), source.sampleName());
    CScorePaperData* paper = copy.childAt(0);
    EXPECT_NE(paper, source.childAt(0));
    EXPECT_EQ(paper->parent(), &copy);
    EXPECT_TRUE(paper->sharesChildren());
    EXPECT_EQ(paper->childAt(0), source.childAt(0)->childAt(0)); // not copied

    // Changed: copies of its own with the same values, parents right, the source as it was.
    paper->ownChildren();
    EXPECT_FALSE(paper->sharesChildren());
    CScoreBigitemData* item = paper->childAt(0);
    ASSERT_NE(item, source.childAt(0)->childAt(0));
    EXPECT_EQ(item->parent(), paper);
    EXPECT_EQ(item->childAt(0)->childAt(1)->parent(), item->childAt(0));
    EXPECT_FLOAT_EQ(item->childAt(0)->childAt(1)->achievedScore(), 1);
    item->setScore(1);
    item->setScoreAndRescale();
    EXPECT_FLOAT_EQ(paper->score(), 3);
    EXPECT_FLOAT_EQ(source.childAt(0)->score(), 8);
    EXPECT_FLOAT_EQ(source.childAt(0)->childAt(0)->score(), 6);

    // Structure changes own the list first; a shared list never gives up a source node.
    CScorePaperData* other = copy.childAt(1);
    CScoreBigitemData* sourceItem = source.childAt(1)->childAt(1);
    other->removeChild(sourceItem);
    EXPECT_EQ(source.childAt(1)->childCount(), 2);
    other->addChild(new CScoreBigitemData(other));
    EXPECT_EQ(other->childCount(), 3);
    EXPECT_EQ(source.childAt(1)->childCount(), 2);

    // The paper and its items are written as a deep copy writes them.
    CScoreResultData shared, deep;
    shared.shareTree(&source);
    deep.copyTree(&source);
    const std::string a = dir + "shared.vko", b = dir + "deep.vko";
    ASSERT_TRUE(shared.saveBinary(HrString(a.c_str())));
    ASSERT_TRUE(deep.saveBinary(HrString(b.c_str())));
    EXPECT_EQ(ReadFile(a), ReadFile(b));
}

TEST_F(ResultSharing, SharedItemsOutliveTheSourcesPapers) {
    auto source = std::make_unique<CScoreResultData>();
    Build(*source);
    CScoreResultData copy;
    copy.shareTree(source.get());
    source.reset();
    const CScoreBigitemData* item = copy.childAt(1)->childAt(0);
    EXPECT_EQ(item->name(), HrString("尺寸"));
    EXPECT_EQ(item->parent(), nullptr); // its paper is gone
    EXPECT_FLOAT_EQ(item->childAt(0)->childAt(0)->achievedScore(), 2);
    copy.childAt(1)->ownChildren();
    EXPECT_EQ(copy.childAt(1)->childAt(0)->parent(), copy.childAt(1));
}

#if defined(__SANITIZE_ADDRESS__)
// Nodes lie on a heap of their own; a node used after it was deleted is reported all the
// same.
TEST(ResultStorageDeathTest, ADeletedNodeIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CScoreResultData root;
            Build(root);
            CScoreObjectData* object = root.childAt(0)->childAt(0)->childAt(0);
            CScoreDetailData* detail = object->childAt(0);
            object->deleteDetails();
            volatile float stale = detail->achievedScore();
            (void)stale;
        },
        "use-after-poison");
}
#endif

} // namespace
