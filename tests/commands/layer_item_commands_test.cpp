// Graphic items from whole layers, run as typed in the real host with the
// plug-in loaded.
#include "item_drawing_fixture.h"

#include "commands/GuideCommands.h"
#include "core/ScoreLayout.h"

namespace {

class LayerItemCommandsTest : public ItemDrawingTest {
protected:
    // The dialog's answers: the layers chosen in this order, then name and score.
    static std::vector<std::string> Choose(const std::vector<std::string>& layers,
                                           const std::string& name, const std::string& score) {
        std::vector<std::string> answers;
        for (const std::string& layer : layers) {
            answers.push_back("@select unchosenList " + layer);
            answers.push_back("@click chooseButton");
        }
        answers.push_back("@set nameEdit " + name);
        answers.push_back("@set scoreEdit " + score);
        answers.push_back("@ok");
        return answers;
    }
    std::vector<std::string> handlesOf(const std::vector<const char*>& layers) {
        std::vector<std::string> handles;
        for (const char* layer : layers)
            for (const DnDbObjectId& id : onLayer(layer))
                handles.push_back(Handle(id));
        return handles;
    }
};

TEST_F(LayerItemCommandsTest, LayersInTheOrderChosenThenModelSpaceOrderForEachCommand) {
    // 墙 holds a line, a circle and a block reference in model space, a line in
    // paper space and two inside the block: the three of model space count.
    const std::vector<std::string> expected = handlesOf({"轴线", "墙"});
    ASSERT_EQ(expected.size(), 5u);
    for (const char* command :
         {"AppendArcitechtureRule", "AppendMechanichalRule", "AppendCommonMulLayerRule"}) {
        sample->clearScoreRules();
        sample->unmarkRuleFileModified("R");
        const std::string shown = run(command, Choose({"轴线", "墙"}, "多层", "10"));
        ASSERT_EQ(sample->scoreRules().size(), 1u) << command << shown;
        VkScoreRule* item = lastItem();
        EXPECT_EQ(Text(item->name()), "多层");
        EXPECT_EQ(item->itemType(), ItemType_Entity);
        EXPECT_TRUE(item->isGraphic());
        EXPECT_EQ(item->score(), 10);
        EXPECT_EQ(ObjectHandles(item), expected) << command;
        EXPECT_EQ(GetPathRule(*context->currentSamplePath()), item);
        EXPECT_TRUE(sample->isRuleFileModified("R"));
    }
}

TEST_F(LayerItemCommandsTest, CappedAt100AndRefusedWithoutUsableEntities) {
    context->layout()->setGraphicScore(300);
    run("AppendCommonMulLayerRule", Choose({"WALL"}, "大", "200"));
    ASSERT_NE(sample->findScoreRule("大"), nullptr);
    EXPECT_EQ(sample->findScoreRule("大")->score(), 100);

    for (const char* layer : {"尺寸", "空"}) {
        const std::string shown = run("AppendMechanichalRule", Choose({layer}, "无", "5"));
        EXPECT_TRUE(Shows(shown, "图元(任意选)添加失败！")) << layer << shown;
        EXPECT_EQ(sample->findScoreRule("无"), nullptr) << layer;
    }
    const std::string cancelled = run(
        "AppendArcitechtureRule", {"@select unchosenList 墙", "@click chooseButton", "@cancel"});
    EXPECT_EQ(sample->scoreRules().size(), 1u);
    EXPECT_EQ(cancelled.find("添加失败"), std::string::npos) << cancelled;
}

// With the guide on, the topology hint follows the second graphic item, once, from
// the commands that offer it.
TEST_F(LayerItemCommandsTest, TopologyHintAfterTheSecondGraphicItem) {
    const struct {
        const char* command;
        std::vector<std::string> answers;
        bool itemsBefore; // one graphic item there already
        bool pendingAfter;
    } kCases[] = {
        {"AppendCommonMulLayerRule", Choose({"WALL"}, "新", "5"), false, true},
        {"AppendCommonMulLayerRule", Choose({"WALL"}, "新", "5"), true, false},
        {"AppendMechanichalRule", Choose({"WALL"}, "新", "5"), true, true},
        {"CreateVisibleRuleObject",
         {"W", "-10,-10", "110,40", "", "@set nameEdit 新", "@set scoreEdit 5", "@ok"},
         true,
         false},
        {"CreateVisibleRuleObject", {"^C"}, true, true}, // still one item
    };
    for (const auto& c : kCases) {
        sample->clearScoreRules();
        if (c.itemsBefore) {
            ASSERT_TRUE(sample->appendEntityRuleFromIds(onLayer("轴线"), "旧", 5));
        }
        context->setGuideOff(false);
        SetTopologyHintPending(true);
        run(c.command, c.answers);
        EXPECT_EQ(TopologyHintPending(), c.pendingAfter) << c.command << " " << c.itemsBefore;
    }
    SetTopologyHintPending(true);
}

} // namespace
