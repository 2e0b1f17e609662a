// The host command table: its rows, registration with the real host, and what
// typed commands do before their bodies land.
#include "app_host_fixture.h"

#include "app/HostCommandTable.h"
#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/ScoreAppContext.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Checks the host command table twice over: a plain test compares its rows and identifiers with a
// hand-written list, and fixture tests register the table with the host and type commands into it.
// The typed commands act on the application context, so those tests create the context first,
// register second, and read the result from the context or the key store. They take everything
// down in reverse, commands before context, because both outlive a single call and would otherwise
// leak into the next test.
class AppCommandTableTest : public AppHostTest {};

// The commands in registration order with their identifiers (-1: none), as the
// host and the buttons know them; written out here, not taken from the code.
const struct {
    // The position in this array counts too: row i is compared with row i of the real table, so a
    // new command has to be added at the same place in both.
    const char* name;
    int id;
} kGolden[] = {
    {"AppendUnvisiableScoreRule", 10},
    {"ShowScore", 210},
    {"HideScore", 211},
    {"HighlightScoreRule", 11},
    {"ScoreExamToWork", 201},
    {"AutoSwitch", 202},
    {"ReexamScoreRule", 203},
    {"OpenExamPaper", 103},
    {"XrefSamplePaper", 151},
    {"CreateVisibleRuleObject", 12},
    {"OpenSamplePaper", 152},
    {"CreateCurDocSample", 153},
    {"GetAllExamPaper", 104},
    {"CloseSamplePaper", 154},
    {"CloseCurExamPaper", 105},
    {"AjustExamSamplePaper", 204},
    {"InvisibleScoreConfig", 13},
    {"InvisibleScoreRule", 14},
    {"SwitchCurScoreRule", 50},
    {"OnlyUpdateUI", 212},
    {"SubmitRule", 207},
    {"SubmitRunExam", 208},
    {"SubmitAnsExam", 209},
    {"AddSamplePaper", 155},
    {"SetCurSample", 156},
    {"ModifiedScore", 53},
    {"RemoveFrom", 502},
    {"CreateSubjectiveScoreRule", 51},
    {"AutoScoreExamToWork", 205},
    {"CreateSysVarScoreRule", 52},
    {"RenameRuleName", 70},
    {"AppendIncludedObjectRule", 71},
    {"AppendMiddleLineRule", 72},
    {"CreateNewrEmptyRuleFile", 77},
    {"CopyRuleFileToCreateCurrentRuleFile", 78},
    {"SetCurrentRuleFile", 79},
    {"ClearCurrentRuleFile", 80},
    {"RemoveRuleFile", 81},
    {"RemoveAllRuleFile", 82},
    {"SaveRuleFile", 83},
    {"RenameRuleFile", 84},
    {"RuleFileSetting", 85},
    {"ExamPaperSetting", 100},
    {"EditScoreRule", 101},
    {"ExitScoreRuleFileSet", 102},
    {"EditTopoBetweenRules", 54},
    {"ExitExamSet", 106},
    {"RemoveAllExamPaper", 150},
    {"RemoveRuleTopo", 55},
    {"RemoveAllRuleTopos", 56},
    {"ExitEditScoreRule", 57},
    {"EditScoreResult", 157},
    {"MatchSampleObjectShow", -1},
    {"MatchExamObjectShow", -1},
    {"MatchExamObjectSelect", 216},
    {"MatchExamObjectClear", 500},
    {"ModifyUIStyle", 213},
    {"ModifiedDefSubCmpScore", 73},
    {"ModifiedCmpSubCmpScore", 74},
    {"ModifiedObjCmpScore", 75},
    {"ModifiedRuleCmpScore", 76},
    {"ReloadSampleLib", 200},
    {"DebugView", 501},
    {"QuitScoreWork", 206},
    {"ModifyAndRenameScoreRule", 503},
    {"HighlightAllScoreRule", 504},
    {"ExportCurRuleFile", 505},
    {"ExportAllRuleFile", 506},
    {"RedefineObjRule", 507},
    {"OpenExamCheckPaper", 508},
    {"AppendArcitechtureRule", 509},
    {"AppendMechanichalRule", 510},
    {"AppendCommonMulLayerRule", 511},
    {"AddandOpenSamplePaper", 512},
    {"NextStepAction", 513},
    {"ScoreStringSet", 514},
    {"ScoreColorSet", 515},
    {"ScoreSymbolTableSet", 516},
    {"ScoreGraphicSet", 517},
    {"SysVarSet", 518},
    {"ScoreGuideSet", 525},
    {"SaveCurrentRuleFile", 519},
    {"OpenExamCheckPaperFromMenu", 520},
    {"UserGuide", 521},
    {"RuleFileListDoubleClick", 522},
    {"EditRule", 523},
    {"OpenSampleDirectory", 524},
    {"OpenHelpChm", 527},
    {"ScoreAbout", -1},
};

// Compares the table row by row, then the identifier lookup as a whole map. Neither needs a
// running host, hence no fixture.
TEST(AppCommandTable, RowsMatchTheGoldenList) {
    // Commands in this set are expected with flags 0x600000, the others with 0x400000; the two
    // differ by the single bit 0x200000.
    const std::set<std::string> session = {"OpenExamPaper",
                                           "OpenSamplePaper",
                                           "DebugView",
                                           "OpenExamCheckPaper",
                                           "AddandOpenSamplePaper",
                                           "NextStepAction",
                                           "OpenExamCheckPaperFromMenu",
                                           "UserGuide"};
    // Has to stop the test on a mismatch: the loop below indexes kGolden up to kHostCommandCount
    // and would run past its end if the table were longer.
    ASSERT_EQ(std::size(kGolden), size_t(kHostCommandCount));
    const HostCommandEntry* table = HostCommandTable();
    for (int i = 0; i < kHostCommandCount; ++i) {
        const HostCommandEntry& entry = table[i];
        const std::string name = kGolden[i].name;
        // One side is a std::string, so this compares text and not pointers.
        EXPECT_EQ(entry.globalName, name) << i;
        EXPECT_STREQ(entry.groupName, "OrvelleCmds_");
        EXPECT_STREQ(entry.localName, entry.globalName);
        // For example OpenExamPaper is in the set and needs 0x600000, while ShowScore is not and
        // needs 0x400000.
        EXPECT_EQ(entry.flags, session.count(name) ? 0x600000 : 0x400000) << name;
        EXPECT_NE(entry.function, nullptr) << name;
        EXPECT_EQ(entry.uiContext, nullptr);
        EXPECT_EQ(entry.localNameId, -1);
        // Rows with -1 have no identifier to look up, so only their table fields are checked.
        if (kGolden[i].id >= 0) {
            EXPECT_STREQ(CommandNameOfId(kGolden[i].id), kGolden[i].name);
        }
    }

    // Every identifier is one of the golden ones, or one of the three that name
    // no command (nothing runs them).
    std::map<int, std::string> expected = {
        {214, "MatchSampleObjectHighShow"}, {215, "MatchExamObjectHighShow"}, {526, ""}};
    for (const auto& row : kGolden) {
        // Without this test the three rows marked -1 would all land on key -1 and add an
        // identifier that does not exist.
        if (row.id >= 0)
            expected[row.id] = row.name;
    }
    // Of the 89 golden rows, 86 carry an identifier; with the three seeded above that gives 89
    // keys. An identifier entered twice in kGolden would overwrite its first entry and make the
    // map smaller.
    ASSERT_EQ(expected.size(), 89u);
    std::map<int, std::string> actual;
    for (int i = 0; i < CommandIdCount(); ++i)
        actual[CommandIdAt(i)] = CommandNameOfId(CommandIdAt(i));
    // Comparing whole maps reports a missing identifier, an extra one and a wrong name alike.
    EXPECT_EQ(actual, expected);
}

// Runs without a context: adding and removing the commands needs only the host's command stack.
TEST_F(AppCommandTableTest, RegisteredWhileLoadedAndGoneAfter) {
    RegisterHostCommands(Commands(), nullptr);
    for (int i = 0; i < kHostCommandCount; ++i)
        EXPECT_TRUE(Commands()->hasCommand(HostCommandTable()[i].globalName));
    RemoveHostCommands(Commands());
    for (int i = 0; i < kHostCommandCount; ++i)
        EXPECT_FALSE(Commands()->hasCommand(HostCommandTable()[i].globalName));
}

// Types ShowScore and reads back what it left in the key store and in the context.
TEST_F(AppCommandTableTest, ShowScoreRecordsTheRequestFirst) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    EXPECT_TRUE(DnHost::runCommandLine("ShowScore"));
    std::string text;
    DWORD size = 0;
    ASSERT_TRUE(ReadHandshake("COMMAND", text, size));
    EXPECT_EQ(text, "True");
    // The size is 50 although the text has four characters, so it is not the length of the text.
    EXPECT_EQ(size, 50u);
    EXPECT_TRUE(ScoreAppContext::get()->isUiReady());
    // Commands go first, so that no registered command is left without its context.
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

// Each case sets a starting work state, types one command and checks the state it leaves.
// HideScore is the counterexample: it has to leave the scored state as it was.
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
        // Set anew for each case, because the previous command has usually moved the state to
        // idle.
        context->setWorkState(c.before);
        EXPECT_TRUE(DnHost::runCommandLine(c.command));
        EXPECT_EQ(context->workState(), c.after) << c.command;
    }
    int style = context->uiStyle();
    EXPECT_TRUE(DnHost::runCommandLine("ModifyUIStyle"));
    // The style toggles between 0 and 1: from 0 the command gives 1 - 0 = 1, from 1 it gives 0.
    EXPECT_EQ(context->uiStyle(), 1 - style);

    context->addExamPaper("/x/a.dxf");
    // Makes the paper current, so that the -1 expected below is a real change.
    context->setCurrentExamIndex(0);
    EXPECT_TRUE(DnHost::runCommandLine("RemoveAllExamPaper"));
    EXPECT_FALSE(context->hasExamPapers());
    EXPECT_EQ(context->currentExamIndex(), -1);
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

// Puts a rule node into a path slot and runs a harmless command before and after its rule is
// deleted. The slot has to keep the node in the first case and be null in the second.
TEST_F(AppCommandTableTest, NoCommandSeesARemovedItemThroughASlot) {
    ASSERT_TRUE(ScoreAppContext::create());
    RegisterHostCommands(Commands(), nullptr);
    ScoreAppContext* context = ScoreAppContext::get();
    auto* sample = new VkScoreSampleRule(HrString("/s/a.dxf"));
    ASSERT_TRUE(sample->appendSubjectiveRule("主观一", 10));
    // Index 0, since the new context holds no other sample. The list now owns the sample, so the
    // test does not delete it.
    ASSERT_EQ(context->rules()->addSample(sample), 0);
    auto* node = new ScoreRulePathObject;
    // The node only points at the item; the sample still owns it.
    node->setRule(sample->scoreRules()[0]);
    *context->removePath() = node;

    EXPECT_TRUE(DnHost::runCommandLine("HideScore"));
    EXPECT_EQ(*context->removePath(), node); // still in the tree: kept

    sample->clearScoreRules(); // removed behind the context's back
    EXPECT_TRUE(DnHost::runCommandLine("HideScore"));
    // Looks at the slot alone, because the node may be gone together with its rule.
    EXPECT_EQ(*context->removePath(), nullptr);
    RemoveHostCommands(Commands());
    ScoreAppContext::destroy();
}

} // namespace
