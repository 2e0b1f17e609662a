// Drawing-environment and subjective items, run as typed in the real host with
// the plug-in loaded.
#include "item_drawing_fixture.h"

#include "core/OptionsSettingSet.h"
#include "core/OptionsSymbolTabSetting.h"
#include "core/ScoreLayout.h"

namespace {

class EnvironmentItemCommandsTest : public ItemDrawingTest {};

TEST_F(EnvironmentItemCommandsTest, RowsOfEveryTabBecomeItemsTheLastCurrent) {
    // The entered scores come to 150 + 150 + 5 = 305, which stays below the 400 set here.
    context->layout()->setEnvironmentScore(400);
    // Answers are consumed in order, so the 墙 row is filled in before the tab changes and the two
    // unit rows after it. A single @ok then has to create items from both tabs.
    run("InvisibleScoreRule",
        {"@cell recordList 墙 1 150", "@set tabBar 绘图单位", "@cell recordList 长度单位 1 150",
         "@cell recordList 角度单位 1 5", "@ok"});
    ASSERT_EQ(sample->scoreRules().size(), 3u);
    VkScoreRule* layer = sample->scoreRules()[0];
    EXPECT_EQ(layer->itemType(), ItemType_Layer);
    EXPECT_EQ(layer->score(), 150); // table records keep their score
    VkScoreRule* units = sample->scoreRules()[1];
    EXPECT_EQ(Text(units->name()), "长度单位");
    EXPECT_EQ(units->itemType(), ItemType_SysVar);
    // 150 was typed here as well, but a system variable item ends up with 100, unlike the layer
    // item above.
    EXPECT_EQ(units->score(), 100);
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), lastItem());
    EXPECT_EQ(Text(lastItem()->name()), "角度单位");
    EXPECT_TRUE(sample->isRuleFileModified("R"));
}

TEST_F(EnvironmentItemCommandsTest, NothingAskedOrAddedWithoutTableKindsOrWhenCancelled) {
    const std::string cancelled = run("InvisibleScoreRule", {"@cell recordList 墙 1 5", "@cancel"});
    // Finding the dialog title shows that the dialog did open, so the empty item list comes from
    // @cancel.
    EXPECT_NE(cancelled.find("Dialog \"HalvekTessarion--绘图环境评分项\""), std::string::npos)
        << cancelled;
    EXPECT_TRUE(sample->scoreRules().empty()) << cancelled;
    EXPECT_FALSE(sample->isRuleFileModified("R"));

    // With every symbol table switched off, the same row followed by @ok must give the message and
    // no dialog.
    for (OptionFlagItem& table : context->options()->symbolTabSetting()->tables())
        table.on = false;
    const std::string shown = run("InvisibleScoreRule", {"@cell recordList 墙 1 5", "@ok"});
    EXPECT_TRUE(Shows(shown, "当前绘图环境评分项为空！不能创建绘图环境评分项！")) << shown;
    EXPECT_EQ(shown.find("Dialog \"HalvekTessarion--绘图环境评分项\""), std::string::npos) << shown;
    EXPECT_TRUE(sample->scoreRules().empty());
}

TEST_F(EnvironmentItemCommandsTest, SubjectiveItemsNeedNoDrawingAndAreCapped) {
    sample->setDrawingOpen(false);
    ASSERT_TRUE(sample->appendSubjectiveRule("旧", 15));
    // Clears any mark left by the setup, so the later modified check reflects the command alone.
    sample->unmarkRuleFileModified("R");
    run("CreateSubjectiveScoreRule", {"@set nameEdit 美观", "@set scoreEdit 5", "@ok"});
    ASSERT_EQ(sample->scoreRules().size(), 2u);
    EXPECT_EQ(Text(lastItem()->name()), "美观");
    EXPECT_EQ(lastItem()->itemType(), ItemType_Subjective);
    EXPECT_EQ(lastItem()->score(), 5);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    EXPECT_NE(*context->currentSamplePath(), nullptr);

    // A taken name brings the dialog back with what was entered.
    context->layout()->setSubjectiveScore(300);
    // 美观 is already taken, so the first @ok is refused, and the second resubmits the dialog
    // unedited. Only the name is then changed, so the final score derives from the 150 typed at
    // the start, cut to 100 even though the layout allows 300.
    const std::string again =
        run("CreateSubjectiveScoreRule", {"@set nameEdit 美观", "@set scoreEdit 150", "@ok", "@ok",
                                          "@set nameEdit 整洁", "@ok"});
    EXPECT_TRUE(Shows(again, "名字已经存在，请重新命名！")) << again;
    ASSERT_NE(sample->findScoreRule("整洁"), nullptr) << again;
    EXPECT_EQ(sample->findScoreRule("整洁")->score(), 100);

    // In the idle state the command must refuse with a message and leave 丙 uncreated.
    context->setWorkState(WorkStateIdle);
    const std::string idle = run("CreateSubjectiveScoreRule", {"@set nameEdit 丙", "@ok"});
    EXPECT_TRUE(Shows(idle, "当前不是评分规则编辑状态，请通过\"评分规则 - 编辑\"进入编辑状态！"))
        << idle;
    EXPECT_EQ(sample->findScoreRule("丙"), nullptr);
}

} // namespace
