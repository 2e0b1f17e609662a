// The host command table: its rows, registration with the real host, and what
// typed commands do before their bodies land.
#include "app_host_fixture.h"

#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/HostCommandTable.h"
#include "core/ScoreAppContext.h"
#include "rules/VkScoreSampleRule.h"

#include <set>
#include <string>

namespace {

class AppCommandTableTest : public AppHostTest {};

TEST(AppCommandTable, RowsAreComplete) {
    const std::set<std::string> session = {"OpenExamPaper",
                                           "OpenSamplePaper",
                                           "DebugView",
                                           "OpenExamCheckPaper",
                                           "AddandOpenSamplePaper",
                                           "NextStepAction",
                                           "OpenExamCheckPaperFromMenu",
                                           "UserGuide"};
    std::set<std::string> names;
    const HostCommandEntry* table = HostCommandTable();
    for (int i = 0; i < kHostCommandCount; ++i) {
        const HostCommandEntry& entry = table[i];
        std::string name = entry.globalName;
        EXPECT_STREQ(entry.groupName, "OrvelleCmds_");
        EXPECT_STREQ(entry.localName, entry.globalName);
        EXPECT_EQ(entry.flags, session.count(name) ? 0x600000 : 0x400000) << name;
        EXPECT_NE(entry.function, nullptr) << name;
        EXPECT_EQ(entry.localNameId, -1);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 89u);
    EXPECT_STREQ(table[0].globalName, "AppendUnvisiableScoreRule");
    EXPECT_STREQ(table[88].globalName, "ScoreAbout");

    // Every identifier names a command of the table, except the three nothing runs;
    // three commands have no identifier.
    std::set<std::string> withId;
    for (int i = 0; i < CommandIdCount(); ++i) {
        std::string name = CommandNameOfId(CommandIdAt(i));
        if (name.empty() || name == "MatchSampleObjectHighShow" ||
            name == "MatchExamObjectHighShow")
            continue;
        EXPECT_TRUE(names.count(name)) << name;
        withId.insert(name);
    }
    std::set<std::string> without;
    for (const std::string& name : names) {
        if (!withId.count(name))
            without.insert(name);
    }
    EXPECT_EQ(without, (std::set<std::string>{"MatchSampleObjectShow", "MatchExamObjectShow",
                                              "ScoreAbout"}));
}

TEST_F(AppCommandTableTest, RegisteredWhileLoadedAndGoneAfter) {
    RegisterHostCommands(Commands(), nullptr);
    for (int i = 0; i < kHostCommandCount; ++i)
        EXPECT_TRUE(Commands()->hasCommand(HostCommandTable()[i].globalName));
    RemoveHostCommands(Commands());
    for (int i = 0; i < kHostCommandCount; ++i)
        EXPECT_FALSE(Commands()->hasCommand(HostCommandTable()[i].globalName));
}

TEST_F(AppCommandTableTest, PlaceholderPrintsOneLineAndChangesNothing) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    ScoreAppContext* context = ScoreAppContext::get();
    context->setWorkState(WorkStateRuleEditing);
    for (const char* name : {"ScoreAbout", "AutoScoreExamToWork", "RemoveFrom"}) {
        DnHost::clearTranscript();
        EXPECT_TRUE(DnHost::runCommandLine(name));
        const std::string& out = DnHost::transcript();
        EXPECT_NE(out.find(std::string(name) + ": 此功能尚未提供"), std::string::npos) << out;
    }
    EXPECT_EQ(context->workState(), WorkStateRuleEditing);
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

TEST_F(AppCommandTableTest, ShowScoreRecordsTheRequestFirst) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    EXPECT_TRUE(DnHost::runCommandLine("ShowScore"));
    std::string text;
    DWORD size = 0;
    ASSERT_TRUE(ReadHandshake("COMMAND", text, size));
    EXPECT_EQ(text, "True");
    EXPECT_EQ(size, 50u);
    EXPECT_TRUE(ScoreAppContext::get()->isUiReady());
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

TEST_F(AppCommandTableTest, ContextOnlyBodiesChangeTheWorkState) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    ScoreAppContext* context = ScoreAppContext::get();
    const struct {
        const char* command;
        int before;
        int after;
    } cases[] = {
        {"SubmitRunExam", WorkStateScored, WorkStateIdle},
        {"SubmitAnsExam", WorkStateExamChecked, WorkStateIdle},
        {"ExitExamSet", WorkStateExamPaperSetting, WorkStateIdle},
        {"ExitEditScoreRule", WorkStateRuleEditing, WorkStateIdle},
        {"HideScore", WorkStateScored, WorkStateScored},
    };
    for (const auto& c : cases) {
        context->setWorkState(c.before);
        EXPECT_TRUE(DnHost::runCommandLine(c.command));
        EXPECT_EQ(context->workState(), c.after) << c.command;
    }
    int style = context->uiStyle();
    EXPECT_TRUE(DnHost::runCommandLine("ModifyUIStyle"));
    EXPECT_EQ(context->uiStyle(), 1 - style);

    context->addExamPaper("/x/a.dxf");
    context->setCurrentExamIndex(0);
    EXPECT_TRUE(DnHost::runCommandLine("RemoveAllExamPaper"));
    EXPECT_FALSE(context->hasExamPapers());
    EXPECT_EQ(context->currentExamIndex(), -1);
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

TEST_F(AppCommandTableTest, NoCommandSeesARemovedItemThroughASlot) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    ScoreAppContext* context = ScoreAppContext::get();
    auto* sample = new VkScoreSampleRule(HrString("/s/a.dxf"));
    ASSERT_TRUE(sample->appendSubjectiveRule("主观一", 10));
    ASSERT_EQ(context->addSample(sample), 0);
    auto* node = new ScoreRulePathObject;
    node->setRule(sample->scoreRules()[0]);
    *context->removePath() = node;

    EXPECT_TRUE(DnHost::runCommandLine("HideScore"));
    EXPECT_EQ(*context->removePath(), node); // still in the tree: kept

    sample->clearScoreRules(); // removed behind the context's back
    EXPECT_TRUE(DnHost::runCommandLine("HideScore"));
    EXPECT_EQ(*context->removePath(), nullptr);
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

} // namespace
