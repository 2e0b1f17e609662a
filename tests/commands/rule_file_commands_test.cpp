// The rule-file commands and the export of a rule set, run as typed in the real
// host with the plug-in loaded.
#include "command_host_fixture.h"

#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"

namespace {

// Each test creates the rule files it needs and checks the commands against the printed text, the
// sample in memory and the files on disk. The work state links the commands: EditScoreRule enters
// rule editing when its checks pass, and the exit commands go back to idle. Tests that begin
// inside rule editing call startEditing, which creates R, opens the drawing and only then runs
// EditScoreRule, since that command needs both a current rule file and the open sample.
class RuleFileCommandsTest : public PlanSampleTest {
protected:
    RuleFileCommandsTest() : PlanSampleTest(false) {}
    void giveRuleFiles(std::vector<const char*> names) {
        for (const char* name : names)
            ASSERT_TRUE(sample->createRuleFile(name, "张三", Day())) << name;
    }
    // The sample drawing open and active, rules of "R" being edited.
    void startEditing() {
        giveRuleFiles({"R"});
        ASSERT_TRUE(openDrawing(path));
        ASSERT_NE(run("EditScoreRule").find("命令: EditScoreRule"), std::string::npos);
        ASSERT_EQ(context->workState(), WorkStateRuleEditing);
    }
    // A second sample object reads everything afresh, so the count shows what was saved and not
    // what is in memory. A rule file that cannot be loaded gives size_t(-1), which keeps it apart
    // from an empty one with 0.
    static size_t ItemsOnDisk(const std::string& drawing, const char* ruleFile) {
        VkScoreSampleRule reread(HrString(drawing.c_str()));
        reread.loadSampleFile();
        return reread.loadRuleFile(ruleFile) ? reread.scoreRules().size() : size_t(-1);
    }
};

TEST_F(RuleFileCommandsTest, DefaultNamesTakeTheFirstFreeNumberFromTheEntryCount) {
    // The search starts at the number of entries and goes up. Two entries with 000 and 002 start
    // at 002, which is taken, and give 003; with 000 and 其他 the start 002 is free and is used,
    // although 001 is free too.
    const struct {
        std::vector<const char*> entries;
        const char* proposed;
    } kCases[] = {
        {{}, "plan.dxf.000"},
        {{"plan.dxf.000", "plan.dxf.002"}, "plan.dxf.003"},
        {{"plan.dxf.000", "其他"}, "plan.dxf.002"},
    };
    for (const auto& c : kCases) {
        // Cleared for each row, since the entry count decides where the numbering starts.
        sample->clearRuleFileEntries();
        for (const char* name : c.entries)
            sample->addRuleFileEntry(new RuleFileEntry(name, "张三", Day()));
        EXPECT_EQ(Text(sample->makeUniqueRuleFileName()), c.proposed);
    }
}

TEST_F(RuleFileCommandsTest, EditScoreRuleChecksInOrderAndEndsIdle) {
    const std::string other = copySample("other.dxf");
    // Each failing row breaks one condition and leaves the others met as far as possible, so its
    // message names the check that stopped the command.
    const struct {
        const char* step;
        bool current;     // a current rule file
        bool sampleOpen;  // the sample drawing open
        bool otherActive; // another drawing active
        const char* message;
        int state;
    } kCases[] = {
        {"b", false, true, false, "未设置评分规则！", WorkStateIdle},
        {"d", true, false, false, nullptr, WorkStateIdle},
        {"f", true, true, true, "该文档已打开，请将其置为当前激活文档！", WorkStateIdle},
        {"ok", true, true, false, "", WorkStateRuleEditing},
    };
    giveRuleFiles({"R"});
    for (const auto& c : kCases) {
        // Drawings stay open from row to row, and the row with the sample not open relies on none
        // being left.
        while (dnDocManagerPtr()->documentCount() > 0)
            dnDocManagerPtr()->closeDocument(dnDocManagerPtr()->curDocument());
        if (c.sampleOpen) {
            ASSERT_TRUE(openDrawing(path));
        }
        // Opened after the sample drawing, so that this one is active while the sample is open
        // behind it.
        if (c.otherActive) {
            ASSERT_TRUE(openDrawing(other));
        }
        if (c.current) {
            ASSERT_TRUE(sample->setCurrentRuleFile("R"));
        } else {
            sample->loadSampleFile(); // read back: no current rule file
        }
        // Starting from a third state shows that both idle and rule editing are set by the
        // command.
        context->setWorkState(WorkStateRuleFileSetting);
        const std::string shown = run("EditScoreRule");
        // A null message stands for the text that holds the drawing path, which is known only at
        // run time; an empty one means that no message may appear.
        if (!c.message) {
            EXPECT_NE(shown.find(Message("指定样卷\n" + path + "\n未打开！")), std::string::npos)
                << shown;
        } else if (*c.message) {
            EXPECT_NE(shown.find(Message(c.message)), std::string::npos) << c.step << shown;
        } else {
            EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
        }
        EXPECT_EQ(context->workState(), c.state) << c.step;
    }
}

TEST_F(RuleFileCommandsTest, SavesWithoutAQuestionReportAFailedWrite) {
    startEditing();
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    // From here R cannot be written; the remove_all below lifts the block, and the same edit is
    // then saved.
    blockFile(folder / "R");
    for (const char* command : {"SaveCurrentRuleFile", "SaveRuleFile"}) {
        // Set in each round, so the second command does not depend on what the first leaves there.
        putFileName(context->ruleFilePath(), "R");
        const std::string shown = run(command);
        EXPECT_NE(shown.find(Message("R保存失败！")), std::string::npos) << command << shown;
        EXPECT_TRUE(sample->isRuleFileModified("R")) << command;
    }
    fs::remove_all(folder / "R");
    run("SaveCurrentRuleFile");
    EXPECT_FALSE(sample->isRuleFileModified("R"));
    EXPECT_EQ(ItemsOnDisk(path, "R"), 1u);
}

TEST_F(RuleFileCommandsTest, LeavingEditingAsksOnlyForUnsavedEdits) {
    startEditing();
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    std::string shown = run("ExitScoreRuleFileSet", {"@no"});
    EXPECT_NE(shown.find("是否保存当前评分规则？"), std::string::npos);
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(ItemsOnDisk(path, "R"), 0u);
    EXPECT_EQ(sample->scoreRules().size(), 1u); // kept in memory

    // Declined edits are not loaded again; edits left unsaved by ExitEditScoreRule are.
    ASSERT_NE(run("EditScoreRule").find("命令: EditScoreRule"), std::string::npos);
    // The declined item was still in memory; entering again reads R from disk, where it has no
    // items.
    EXPECT_TRUE(sample->scoreRules().empty());
    ASSERT_TRUE(sample->appendSubjectiveRule("主观2", 10));
    run("ExitEditScoreRule");
    EXPECT_EQ(context->workState(), WorkStateIdle);
    run("EditScoreRule");
    EXPECT_EQ(sample->scoreRules().size(), 1u);
    ASSERT_TRUE(sample->appendSubjectiveRule("主观3", 10));
    shown = run("ExitScoreRuleFileSet", {"@yes"});
    EXPECT_NE(shown.find("是否保存当前评分规则？"), std::string::npos);
    // The two are 主观2, carried over the exit without a question, and 主观3.
    EXPECT_EQ(ItemsOnDisk(path, "R"), 2u);

    // Nothing unsaved: no question; outside editing nothing changes.
    run("EditScoreRule");
    EXPECT_EQ(run("ExitScoreRuleFileSet").find("是否保存"), std::string::npos);
    context->setWorkState(WorkStateRuleFileSetting);
    run("ExitScoreRuleFileSet");
    EXPECT_EQ(context->workState(), WorkStateRuleFileSetting);
}

TEST_F(RuleFileCommandsTest, ClearAsksAndRemoveDeletesOnlyWhatItNames) {
    startEditing();
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    putFileName(context->ruleFilePath(), "R");
    run("ClearCurrentRuleFile", {"@cancel"});
    EXPECT_EQ(sample->scoreRules().size(), 1u);
    run("ClearCurrentRuleFile", {"@ok"});
    EXPECT_TRUE(sample->scoreRules().empty());
    // 0 and not size_t(-1): clearing empties the rule file but leaves it loadable.
    EXPECT_EQ(ItemsOnDisk(path, "R"), 0u);

    giveRuleFiles({"S", "T"});
    putFileName(context->ruleFilePath(), "S");
    run("RemoveRuleFile");
    EXPECT_FALSE(fs::exists(folder / "S"));
    EXPECT_FALSE(sample->hasRuleFile("S"));
    // Unlike RemoveRuleFile, which also deleted S from disk, this empties only the list, so R and
    // T stay as files.
    run("RemoveAllRuleFile");
    EXPECT_TRUE(sample->ruleFileEntries().empty());
    EXPECT_TRUE(fs::exists(folder / "R"));
    EXPECT_TRUE(fs::exists(folder / "T"));
}

TEST_F(RuleFileCommandsTest, ExportWritesTheSetUnderTheDrawingStem) {
    // The sample is replaced by one with two dots in its name, to show that only the last
    // extension is dropped: a.b.dxf exports to a.b.
    context->rules()->clearSamples();
    path = copySample("a.b.dxf");
    sample = addSample(path);
    giveRuleFiles({"R1", "R2", "R3"});
    ASSERT_TRUE(sample->setCurrentRuleFile("R2"));
    const fs::path chosen = folder / "out";
    fs::create_directories(chosen);
    const fs::path set = chosen / "a.b";
    // The second round exports onto the files of the first and must succeed as well.
    for (int round = 0; round < 2; ++round) {
        std::string shown = run("ExportCurRuleFile", {"@" + chosen.native()});
        EXPECT_NE(shown.find(Message("导出成功！")), std::string::npos) << shown;
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(set))
        files.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order; sorted by bytes, the capital R comes before the
    // small a.
    std::sort(files.begin(), files.end());
    // Only the current R2 goes out, with the drawing and its .ovr file; R1 and R3 wait for the
    // export of all.
    EXPECT_EQ(files, (std::vector<std::string>{"R2", "a.b.dxf", "a.b.ovr"}));

    run("ExportAllRuleFile", {"@" + chosen.native()});
    for (const char* name : {"R1", "R2", "R3"})
        EXPECT_TRUE(fs::exists(set / name)) << name;

    // A rule file gone from disk stops the set at that name.
    fs::remove(folder / "R3");
    EXPECT_NE(
        run("ExportAllRuleFile", {"@" + chosen.native()}).find(Message("导出评分规则 R3 失败！")),
        std::string::npos);
    sample->closeRuleFile();
    fs::remove(folder / "a.b.ovr");
    EXPECT_NE(run("ExportCurRuleFile", {"@" + chosen.native()})
                  .find(Message("导出当前评分规则主文件失败！")),
              std::string::npos);
    // Cancelling the folder choice ends without a success or failure message.
    EXPECT_EQ(run("ExportCurRuleFile", {"@cancel"}).find("Message"), std::string::npos);
}

} // namespace
