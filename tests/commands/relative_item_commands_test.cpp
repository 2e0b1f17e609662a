// Included-object and centre-line items, placed relative to a graphic item, run
// as typed in the real host with the plug-in loaded.
#include "item_drawing_fixture.h"

#include "core/ScoreLayout.h"

namespace {

// The tests build one graphic item from the wall layer as the reference, run the two commands with
// scripted answers, then compare the item list, the modified flag of R and the printed text.
// addReference is called by each test instead of SetUp, because the failure test first needs a
// sample without a graphic item. Scripted answers follow the order of the prompts: a button click,
// the picks, then the name and score fields and the closing button.
class RelativeItemCommandsTest : public ItemDrawingTest {
protected:
    void SetUp() override {
        ItemDrawingTest::SetUp();
        // With 200 set for both kinds, the typed scores of 120, 20 and 5 all lie below the layout
        // score.
        context->layout()->setIncludedScore(200);
        context->layout()->setCentreLineScore(200);
    }
    // The reference: the wall line and the circle around (50, 17.5).
    void addReference() {
        const std::vector<DnDbObjectId> wall = onLayer("墙");
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_GE(wall.size(), 2u);
        ASSERT_TRUE(sample->appendEntityRuleFromIds({wall[0], wall[1]}, "墙", 10));
        // Cleared so that a modified flag seen later comes from the command under test.
        sample->unmarkRuleFileModified("R");
    }
};

TEST_F(RelativeItemCommandsTest, IncludedItemFromARangeAndEntitiesPickedInTurn) {
    addReference();
    const std::vector<DnDbObjectId> wall = onLayer("墙");
    // The range is typed upper corner first, the window lower corner first; both span x from -10
    // to 110 and y from -10 to 40. The empty answer ends the entity selection.
    run("AppendIncludedObjectRule", {"@click rangeButton", "@result 3", "110,40", "-10,-10",
                                     "@click entitiesButton", "@result 4", "W", "-10,-10", "110,40",
                                     "", "@set nameEdit 包含", "@set scoreEdit 120", "@ok"});
    ASSERT_EQ(sample->scoreRules().size(), 2u);
    VkScoreRule* item = lastItem();
    EXPECT_EQ(Text(item->name()), "包含");
    EXPECT_EQ(item->itemType(), ItemType_Included);
    // 120 was typed; the item keeps 100.
    EXPECT_EQ(item->score(), 100);
    EXPECT_EQ(ObjectHandles(item), (std::vector<std::string>{Handle(wall[0]), Handle(wall[1])}));
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), item);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
}

TEST_F(RelativeItemCommandsTest, CentreLinesAcceptedOnlyWhenStraightAcrossTheReference) {
    addReference();
    const std::vector<DnDbObjectId> axes = onLayer("轴线");
    const std::vector<DnDbObjectId> wall = onLayer("墙");
    run("AppendMiddleLineRule",
        {"@click linesButton", "@result 5", Handle(axes[0]), Handle(axes[1]), "",
         "@set nameEdit 中心线", "@set scoreEdit 20", "@ok"});
    ASSERT_NE(sample->findScoreRule("中心线"), nullptr);
    VkScoreRule* item = lastItem();
    EXPECT_EQ(item->itemType(), ItemType_CentreLine);
    EXPECT_EQ(item->objectRules().size(), 2u);
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), item);

    // A circle is no centre line: the sample refuses the item.
    const std::string refused =
        run("AppendMiddleLineRule", {"@click linesButton", "@result 5", Handle(wall[1]), "",
                                     "@set nameEdit 圆", "@set scoreEdit 5", "@ok"});
    EXPECT_TRUE(Shows(refused, "添加失败！")) << refused;
    EXPECT_EQ(sample->findScoreRule("圆"), nullptr);
}

TEST_F(RelativeItemCommandsTest, FailedPicksAndMissingReferencesEndWithoutAnItem) {
    const std::string none = run("AppendIncludedObjectRule", {"@cancel"});
    EXPECT_TRUE(Shows(none, "没有有效的图元评分项作为参照，请先创建图元评分项！")) << none;
    // The reference is checked before the dialog opens, so its title must not appear.
    EXPECT_EQ(none.find("Dialog \"创建包含评分项\""), std::string::npos) << none;
    // A subjective item alone does not count as a reference, so the list is no longer empty but
    // the command still refuses.
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 5));
    EXPECT_TRUE(Shows(run("AppendMiddleLineRule", {"@cancel"}),
                      "没有有效的图元评分项作为参照，请先创建图元评分项！"));

    addReference();
    // Ctrl+C during a pick is told as a cancel, while an empty answer for the second corner is
    // told as a wrong selection.
    const struct {
        const char* command;
        std::vector<std::string> answers;
        const char* message; // "" none
    } kCases[] = {
        {"AppendIncludedObjectRule", {"@click rangeButton", "@result 3", "^C"}, "用户取消命令！"},
        {"AppendIncludedObjectRule",
         {"@click rangeButton", "@result 3", "10,5", ""},
         "用户选择出错！"},
        {"AppendIncludedObjectRule",
         {"@click entitiesButton", "@result 4", "^C"},
         "用户取消命令！"},
        {"AppendMiddleLineRule", {"@click linesButton", "@result 5", "^C"}, "用户取消命令！"},
        {"AppendMiddleLineRule", {"@cancel"}, ""},
    };
    const size_t before = sample->scoreRules().size();
    for (const auto& c : kCases) {
        const std::string shown = run(c.command, c.answers);
        if (*c.message) {
            EXPECT_TRUE(Shows(shown, c.message)) << c.command << shown;
        }
        EXPECT_EQ(shown.find("添加失败"), std::string::npos) << shown;
        EXPECT_EQ(sample->scoreRules().size(), before) << c.command;
        // Holds because addReference cleared the flag and no row may set it again.
        EXPECT_FALSE(sample->isRuleFileModified("R")) << c.command;
    }
}

} // namespace
