// Graphic items from entities picked in the sample drawing, run as typed in the
// real host with the plug-in loaded.
#include "item_drawing_fixture.h"

#include "commands/ItemCreation.h"
#include "core/ScoreLayout.h"
#include "rules/ScoreTopology.h"

namespace {

class GraphicItemCommandsTest : public ItemDrawingTest {
protected:
    // A window around the wall line and the circle, then the dialog's entries.
    static std::vector<std::string> WindowPick(const std::string& name, const std::string& score) {
        // The lines follow the order of the prompts: window option, two corners, an empty line to
        // end the selection, then the dialog. A test that expects a second prompt has to write its
        // own script.
        return {"W",  "-10,-10", "110,40", "", "@set nameEdit " + name, "@set scoreEdit " + score,
                "@ok"};
    }
};

// The rows pin down how far a total may pass the limit. An excess just under 0.1 is accepted and
// one just over it is refused, so the float decides: 10.1f is slightly more than 10.1 and fails at
// 30 of 40, while 5.1f is slightly less than 5.1 and passes at 15 of 20. Changing the score to
// double would shift these edges.
TEST(ItemScoreLimit, EnteredScoresKeepTheirSinglePrecision) {
    const struct {
        double used;
        float score;
        double limit;
        bool over;
    } kCases[] = {
        {30, 10.0f, 40, false}, {30, 10.09f, 40, false}, {30, 10.1f, 40, true},
        {15, 5.1f, 20, false},  {15, 5.2f, 20, true},    {0, 150.0f, 200, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ScoreOverLimit(c.used, c.score, c.limit), c.over) << c.used << " " << c.score;
    // The first number in the message is the whole limit, 40, and the second is what is left of
    // it, 40 - 30 = 10.
    EXPECT_EQ(std::string(ScoreOverLimitMessage("图元评分项", 30, 40).text()),
              "分数超出，请重新输入！\n[图元评分项分数 40，可用分数 10]");
    EXPECT_EQ(CappedItemScore(150), 100);
    EXPECT_EQ(CappedItemScore(99.5), 99.5);
}

TEST_F(GraphicItemCommandsTest, PickedByWindowOrHandlesAndMadeCurrent) {
    // Checked beforehand so that the modified mark seen later is known to come from the command.
    ASSERT_FALSE(sample->isRuleFileModified("R"));
    run("CreateVisibleRuleObject", WindowPick("甲", "10"));
    ASSERT_EQ(sample->scoreRules().size(), 1u);
    VkScoreRule* first = lastItem();
    EXPECT_EQ(Text(first->name()), "甲");
    EXPECT_EQ(first->itemType(), ItemType_Entity);
    EXPECT_EQ(first->score(), 10);
    const std::vector<DnDbObjectId> wall = onLayer("墙");
    // Guards the two index accesses below. The layer may hold more entities, but the window must
    // catch exactly the first two.
    ASSERT_GE(wall.size(), 2u);
    EXPECT_EQ(ObjectHandles(first), (std::vector<std::string>{Handle(wall[0]), Handle(wall[1])}));
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    // The new item becomes the current one, and the path reaches down to its first object rule.
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), first);
    EXPECT_EQ(GetPathObjectRule(*context->currentSamplePath()), first->firstObjectRule());

    // Handles typed in a script, in the order given.
    const std::vector<DnDbObjectId> axes = onLayer("轴线");
    ASSERT_EQ(axes.size(), 2u);
    // Typed in reverse of the drawing order, so the check below can tell the order of picking from
    // the order in the drawing.
    run("CreateVisibleRuleObject",
        {Handle(axes[1]), Handle(axes[0]), "", "@set nameEdit 乙", "@set scoreEdit 20", "@ok"});
    ASSERT_EQ(sample->scoreRules().size(), 2u);
    VkScoreRule* second = lastItem();
    EXPECT_EQ(ObjectHandles(second), (std::vector<std::string>{Handle(axes[1]), Handle(axes[0])}));
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), second);
    // The two items are related, and the relation waits to be switched on.
    ScoreKeyTopologyMap* relations = sample->keyTopologyMap();
    ASSERT_NE(relations, nullptr);
    EXPECT_NE(relations->findRelation("甲", "乙"), nullptr);
    EXPECT_FALSE(relations->isRelationActive("甲", "乙"));
}

// The first row fills the limit exactly, 30 + 10 = 40, which is still allowed. The second sets the
// limit to 200 so that it cannot be what turns 150 into 100; the cap for a single item does that.
TEST_F(GraphicItemCommandsTest, ScoresCappedAndCheckedAgainstTheGraphicLimit) {
    const struct {
        double limit;
        double used; // by one item already there
        const char* typed;
        double stored;
    } kCases[] = {
        {40, 30, "10", 10},
        {200, 0, "150", 100},
    };
    for (const auto& c : kCases) {
        // Items from the row before would count towards the used score, and the name "新" would
        // already be taken.
        sample->clearScoreRules();
        context->layout()->setGraphicScore(c.limit);
        if (c.used > 0) {
            ASSERT_TRUE(sample->appendEntityRuleFromIds(onLayer("WALL"), "旧", c.used));
        }
        const std::string shown = run("CreateVisibleRuleObject", WindowPick("新", c.typed));
        ASSERT_NE(sample->findScoreRule("新"), nullptr) << c.typed << shown;
        EXPECT_EQ(sample->findScoreRule("新")->score(), c.stored) << c.typed;
    }
}

TEST_F(GraphicItemCommandsTest, EmptySelectionAndTakenNameAskAgain) {
    ASSERT_TRUE(sample->appendEntityRuleFromIds(onLayer("WALL"), "甲", 5));
    const std::string shown =
        run("CreateVisibleRuleObject",
            {"W", "-1000,-1000", "-999,-999", "", "W", "-10,-10", "110,40", "", "@set nameEdit 甲",
             "@set scoreEdit 7", "@ok", "@ok", "@set nameEdit 乙", "@ok"});
    EXPECT_TRUE(shown.find("用户选择零个对象！") != std::string::npos) << shown;
    EXPECT_TRUE(shown.find("名字已经存在，请重新命名！") != std::string::npos) << shown;
    ASSERT_EQ(sample->scoreRules().size(), 2u);
    // The dialog came back with the score entered before.
    EXPECT_EQ(Text(lastItem()->name()), "乙");
    EXPECT_EQ(lastItem()->score(), 7);
}

TEST_F(GraphicItemCommandsTest, NothingAddedWhenCancelledRefusedOrNotEditing) {
    // The one dimension serves the third row: picked alone it gives no item, even with a valid
    // name and score.
    const std::vector<DnDbObjectId> dims = onLayer("尺寸");
    ASSERT_EQ(dims.size(), 1u);
    const struct {
        const char* what;
        int state;
        std::vector<std::string> answers;
        std::vector<std::string> messages; // in this order
    } kCases[] = {
        {"selection cancelled",
         WorkStateRuleEditing,
         {"^C"},
         {"用户取消命令！", "图元(任意选)添加失败！"}},
        {"dialog cancelled",
         WorkStateRuleEditing,
         {"W", "-10,-10", "110,40", "", "@cancel"},
         {"图元(任意选)添加失败！"}},
        {"only a dimension",
         WorkStateRuleEditing,
         {Handle(dims[0]), "", "@set nameEdit 尺寸", "@set scoreEdit 5", "@ok"},
         {"图元(任意选)添加失败！"}},
        {"not editing",
         WorkStateIdle,
         {"W", "-10,-10", "110,40", ""},
         {"当前不是评分规则编辑状态，请通过\"评分规则 - 编辑\"进入编辑状态！"}},
    };
    for (const auto& c : kCases) {
        // Set for each row, and the last row leaves the idle state behind for the check after the
        // loop.
        context->setWorkState(c.state);
        // The pointer itself is compared later, so a failed command may not even replace the node
        // with an equal one.
        PathObjectBase* before = *context->currentSamplePath();
        const std::string shown = run("CreateVisibleRuleObject", c.answers);
        size_t at = 0;
        for (const std::string& message : c.messages) {
            // Each search starts at the previous hit, which enforces the order of the messages.
            // After a miss the position is npos, so the messages that follow are reported as
            // missing too.
            at = shown.find(Message(message), at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << message << shown;
        }
        EXPECT_TRUE(sample->scoreRules().empty()) << c.what;
        EXPECT_FALSE(sample->isRuleFileModified("R")) << c.what;
        EXPECT_EQ(*context->currentSamplePath(), before) << c.what;
    }
    // Still idle here, so the command must refuse before it asks for a pick.
    EXPECT_EQ(run("CreateVisibleRuleObject", {"^C"}).find("请选择图元"), std::string::npos);

    // The sample open, another drawing active: nothing is asked.
    context->setWorkState(WorkStateRuleEditing);
    const std::string other = (folder / "other.dxf").string();
    // A copy under another name opens as a second document and becomes the active one, while the
    // sample stays open behind it.
    fs::copy_file(path, other);
    ASSERT_TRUE(openDrawing(other));
    const std::string inactive = run("CreateVisibleRuleObject", {"^C"});
    EXPECT_TRUE(Shows(inactive, "样卷不是当前激活文档，请将其切换到激活状态！")) << inactive;
    EXPECT_EQ(inactive.find("请选择图元"), std::string::npos) << inactive;
    EXPECT_TRUE(sample->scoreRules().empty());
}

} // namespace
