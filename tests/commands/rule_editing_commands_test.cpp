// The score allocation around rule editing, the double click on a rule file,
// the relation between two items and the result dialog, run as typed in the
// real host with the plug-in loaded.
#include "command_host_fixture.h"

#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"

namespace {

class RuleEditingCommandsTest : public PlanSampleTest {
protected:
    void SetUp() override {
        PlanSampleTest::SetUp();
        ASSERT_TRUE(openDrawing(path));
        context->setWorkState(WorkStateRuleEditing);
    }
    static size_t ItemsOnDisk(const std::string& drawing, const char* ruleFile) {
        VkScoreSampleRule reread(HrString(drawing.c_str()));
        reread.loadSampleFile();
        return reread.loadRuleFile(ruleFile) ? reread.scoreRules().size() : size_t(-1);
    }
    static int Count(const std::string& text, const std::string& piece) {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }
};

// The saves made without a question tell a failed write, and the rule file
// stays unsaved in the modified list.
TEST_F(RuleEditingCommandsTest, SavesWithoutAQuestionReportAFailedWrite) {
    const struct {
        const char* command;
        std::vector<std::string> answers; // the allocation dialog: Esc saves and leaves
        int failures;                     // writes the command tries
    } kCases[] = {
        {"EditRule", {"@cancel"}, 1},
        {"RuleFileListDoubleClick", {"@cancel"}, 2}, // before editing again, and on leaving
        {"EditScoreResult", {"@cancel"}, 1},
    };
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    blockFile(folder / "R");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        context->setWorkState(WorkStateRuleEditing);
        putFileName(context->ruleFilePath(), "R");
        const std::string shown = run(c.command, c.answers);
        EXPECT_EQ(Count(shown, Message("R保存失败！")), c.failures) << shown;
        EXPECT_TRUE(sample->isRuleFileModified("R"));
        EXPECT_EQ(sample->scoreRules().size(), 1u);
        EXPECT_EQ(context->workState(), WorkStateIdle);
    }
    fs::remove_all(folder / "R");
    context->setWorkState(WorkStateRuleEditing);
    EXPECT_EQ(run("EditRule", {"@cancel"}).find("Message"), std::string::npos);
    EXPECT_FALSE(sample->isRuleFileModified("R"));
    EXPECT_EQ(ItemsOnDisk(path, "R"), 1u);
}

TEST_F(RuleEditingCommandsTest, LeavingWithoutItemsAsksAndCancelReturnsToTheAllocation) {
    const std::string shown = run("EditRule", {"@cancel", "@cancel", "@cancel", "@ok"});
    EXPECT_EQ(Count(shown, "当前评分规则内没有评分项，不能进行有效评分，是否退出编辑？"), 2)
        << shown;
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(ItemsOnDisk(path, "R"), 0u);

    // Without a current sample: told, no dialog.
    context->rules()->setCurrentSampleIndex(-1);
    const std::string none = run("EditRule", {"@cancel"});
    EXPECT_NE(none.find(Message("未设置当前样卷，\n请通过\"文件 - 打开样卷\"设置当前样卷！")),
              std::string::npos)
        << none;
    EXPECT_EQ(none.find("Dialog"), std::string::npos);
}

// Leaving the allocation with the guide on points at the exam papers still missing.
TEST_F(RuleEditingCommandsTest, LeavingWithTheGuideOnShowsTheExamPaperHint) {
    addOutlineItems();
    for (bool guideOn : {false, true}) {
        SCOPED_TRACE(guideOn);
        context->setWorkState(WorkStateRuleEditing);
        context->setGuideOff(!guideOn);
        const std::string shown = run("EditRule", {"@cancel", "@ok"});
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_EQ(Count(shown, "Dialog \"Tessarion - 评分向导\""), guideOn ? 1 : 0) << shown;
    }
    context->setGuideOff(true);
}

TEST_F(RuleEditingCommandsTest, TopologyBetweenTwoItemsIsSwitchedOnOnce) {
    std::string shown = run("EditTopoBetweenRules", {"@ok"});
    EXPECT_NE(shown.find(Message("图元评分项少于两个，不能建立评分间拓扑关系！")),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Dialog"), std::string::npos);

    addOutlineItems();
    sample->unmarkRuleFileModified("R");
    ASSERT_FALSE(sample->keyTopologyMap()->isRelationActive("甲", "乙"));
    shown = run("EditTopoBetweenRules", {"@select firstCombo 甲", "@select secondCombo 乙", "@ok"});
    EXPECT_NE(shown.find("Dialog \"HalvekTessarion — 评分项间拓扑编辑\""), std::string::npos)
        << shown;
    EXPECT_TRUE(sample->keyTopologyMap()->isRelationActive("甲", "乙"));
    EXPECT_TRUE(sample->isRuleFileModified("R"));

    // Cancel changes nothing.
    sample->keyTopologyMap()->removeRelation("甲", "乙");
    sample->unmarkRuleFileModified("R");
    run("EditTopoBetweenRules", {"@cancel"});
    EXPECT_FALSE(sample->keyTopologyMap()->isRelationActive("甲", "乙"));
    EXPECT_FALSE(sample->isRuleFileModified("R"));
}

TEST_F(RuleEditingCommandsTest, SettingsSheetOpensOnTheTermsPage) {
    const std::string shown = run("InvisibleScoreConfig", {"@cancel"});
    EXPECT_NE(shown.find("Dialog"), std::string::npos) << shown;
    EXPECT_EQ(context->workState(), WorkStateRuleEditing);
}

} // namespace
