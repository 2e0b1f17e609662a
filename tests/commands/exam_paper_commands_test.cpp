// Exam-paper, submit and remove commands run in the real host on copies of the
// shipped exam paper.
#include "command_host_fixture.h"

#include "commands/CommandFrame.h"
#include "core/ScoreStringArray.h"
#include "platform/host/DnApDocManager.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/VkScoreRule.h"

#include <gtest/gtest.h>

namespace {

// The helpers work on paths under the fixture's folder, and the tests compare these paths as whole
// strings. A change to how one helper joins or prints a path must therefore be made in the others
// too.
class ExamPaperCommandsTest : public CommandHostTest {
protected:
    // Puts the drawing on disk and returns its path, but lists nothing in the context: a test
    // still has to run the adding command or call addExamPaper. Asking twice for one name
    // overwrites the first copy.
    std::string paper(const std::string& relative) {
        fs::path to = folder / relative;
        // copy_file does not create missing parent folders, so they have to exist before the copy.
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(ORV_SHIPPED_DATA) / "考生试卷/示例试卷.dxf", to,
                      fs::copy_options::overwrite_existing);
        return to.string();
    }
    // Reads the list by index, so comparing the result with a vector checks the order of the
    // papers as well as their names.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int i = 0; i < context->examPapers().count(); ++i)
            out.push_back(Text(context->examPapers().getAt(i)));
        return out;
    }
    std::string slotName() {
        PathObjectBase* node = *context->examPaperPath();
        // The kind is tested first because the static_cast below checks nothing itself.
        if (!node || node->kind() != PathKind_FileName)
            return "<none>";
        return Text(static_cast<FileNamePathObject*>(node)->fileName());
    }
    // Relies on putFileName leaving a FileNamePathObject in the slot, since the cast is unchecked.
    // The flag is then cleared so the node stands for an exam paper and not for a sample.
    void putExamNode(PathObjectBase** slot, const std::string& name) {
        putFileName(slot, name);
        static_cast<FileNamePathObject*>(*slot)->setSamplePaper(false);
    }
};

// Four paths go in as one answer and two are listed. The second a.dxf is refused although its
// folder differs, because file names are compared without the folder, and the copy is passed over
// for the prefix of its name.
TEST_F(ExamPaperCommandsTest, AddingPapersKeepsFileNamesUniqueAndSkipsMarkedCopies) {
    addSample(copySample("s.dxf"));
    const std::string a = paper("class/a.dxf");
    const std::string b = paper("class/b.dxf");
    const std::string otherA = paper("other/a.dxf");
    const std::string copyA = paper("class/匹配查询-a.dxf");
    std::string shown = run("GetAllExamPaper", {"@" + a + ";" + copyA + ";" + b + ";" + otherA});
    EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));
    EXPECT_NE(shown.find(Message(otherA + "已经存在！")), std::string::npos) << shown;
    // The marked copy must get its own message and not be told as a duplicate, although it is left
    // out of the list as well.
    EXPECT_EQ(shown.find(copyA + "已经存在"), std::string::npos) << shown;
    // The copy passed over is said so, and not only in a log nobody reads.
    EXPECT_NE(shown.find(Message(
                  "以下文件名以\"匹配查询-\"开头，是匹配结果图纸，不作为试卷添加：\n" + copyA)),
              std::string::npos)
        << shown;
    // Adding papers selects none of them; choosing the current one is a separate step.
    EXPECT_EQ(context->currentExamIndex(), -1);

    // Quoted answers add any path, ";" and line breaks included.
    const std::string odd = paper("odd/c;d\ne.dxf");
    // An answer is a single script line, so the real line break in the path is cut out and
    // replaced by a backslash and an "n". The quotes keep the ";" in "c;d" from splitting the path
    // in two.
    run("GetAllExamPaper",
        {"@\"" + odd.substr(0, odd.find('\n')) + "\\n" + odd.substr(odd.find('\n') + 1) + "\""});
    // The expected name holds the real line break, so this also proves that the escape was turned
    // back into one.
    EXPECT_EQ(listed(), (std::vector<std::string>{a, b, odd}));
    // Taken out again so the checks below can go on comparing with just a and b.
    context->removeExamPaper(HrString(odd.c_str()));

    // Adding again: every path already listed is told, nothing changes.
    shown = run("GetAllExamPaper", {"@" + b});
    EXPECT_NE(shown.find(Message(b + "已经存在！")), std::string::npos) << shown;
    EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));

    // A cancel names the sample term, not the exam term.
    shown = run("GetAllExamPaper", {"@cancel"});
    EXPECT_NE(shown.find(Message("样卷添加取消！")), std::string::npos) << shown;
    EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));
}

TEST_F(ExamPaperCommandsTest, AddingPapersWithoutASampleAddsNothing) {
    // The paper exists on disk, so a missing file cannot be the reason why nothing is added.
    const std::string a = paper("class/a.dxf");
    const std::string shown = run("GetAllExamPaper", {"@" + a});
    EXPECT_NE(shown.find("未设置当前"), std::string::npos) << shown;
    EXPECT_FALSE(context->hasExamPapers());
}

TEST_F(ExamPaperCommandsTest, AddingPapersLeavesRuleEditingWithTheRulesWritten) {
    VkScoreSampleRule* sample = addSample(copySample("s.dxf"));
    ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
    ASSERT_TRUE(sample->setCurrentRuleFile("R"));
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    // Without this precondition the last check would pass even if the command wrote nothing.
    ASSERT_TRUE(sample->isRuleFileModified("R"));
    context->setWorkState(WorkStateRuleEditing);
    // The file dialog is cancelled on purpose: leaving the editing state and writing the rules
    // must not depend on a paper being chosen.
    run("GetAllExamPaper", {"@cancel"});
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_FALSE(sample->isRuleFileModified("R"));
}

TEST_F(ExamPaperCommandsTest, OpenExamPaperPointsIndexAndSlotAtOnePaper) {
    const std::string a = paper("class/a.dxf");
    const std::string b = paper("class/b.dxf");
    context->addExamPaper(HrString(a.c_str()));
    context->addExamPaper(HrString(b.c_str()));
    // Each row gives the name put into the slot, then the current index and the slot name expected
    // after the command. An empty name keeps the index at the 0 set before the run, but the slot
    // is still freed.
    const struct {
        std::string slot;
        int index;
        std::string slotAfter;
    } kCases[] = {
        {b, 1, b},
        {a, 0, a},
        // Same file name in another folder: not this paper; the slot is freed so the
        // scoring of one paper never writes its marks into another's copy.
        {(folder / "other/b.dxf").string(), -1, "<none>"},
        {"", 0, "<none>"},
    };
    for (const auto& c : kCases) {
        // Index and slot are set anew for each row because the command changes both; the third
        // row, for one, leaves the index at -1 and the slot empty.
        context->setCurrentExamIndex(0);
        putExamNode(context->examPaperPath(), c.slot);
        run("OpenExamPaper");
        EXPECT_EQ(context->currentExamIndex(), c.index) << c.slot;
        EXPECT_EQ(slotName(), c.slotAfter) << c.slot;
    }
}

// The current paper is followed by its path, not by its number. With a, b, c listed and index 2 on
// c, removing a leaves b, c, so c must stay current although it now stands at index 1. Removing c
// itself then passes the role to b.
TEST_F(ExamPaperCommandsTest, RemovingPapersMovesTheCurrentOneAndRefillsTheSlot) {
    const std::string a = paper("class/a.dxf");
    const std::string b = paper("class/b.dxf");
    const std::string c = paper("class/c.dxf");
    for (const auto& p : {a, b, c})
        context->addExamPaper(HrString(p.c_str()));
    context->setCurrentExamIndex(2);
    putExamNode(context->examPaperPath(), c);

    putExamNode(context->removePath(), a);
    run("RemoveFrom");
    EXPECT_EQ(listed(), (std::vector<std::string>{b, c}));
    EXPECT_EQ(Text(context->currentExamPaper()), c);
    EXPECT_EQ(slotName(), c);
    // The command uses up the node that names its target, so each later removal has to put in a
    // new one.
    EXPECT_EQ(*context->removePath(), nullptr);

    putExamNode(context->removePath(), c);
    run("RemoveFrom");
    EXPECT_EQ(Text(context->currentExamPaper()), b);
    EXPECT_EQ(slotName(), b);

    putExamNode(context->removePath(), b);
    run("RemoveFrom");
    EXPECT_FALSE(context->hasExamPapers());
    EXPECT_EQ(slotName(), "");
}

TEST_F(ExamPaperCommandsTest, RemoveFromAskedAboutItemsAndObjects) {
    VkScoreSampleRule* sample = addSample(copySample("s.dxf"));
    ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
    ASSERT_TRUE(sample->setCurrentRuleFile("R"));
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    // Appending marks the rule file as modified, so it is saved here; the mark checked after the
    // removal then comes from the removal.
    sample->saveRuleFile("R", false);
    ASSERT_EQ(sample->scoreRules().size(), 1u);
    // The pointer is used for two paths, which works because the "@no" run leaves the item in
    // place. It must not be used after the "@yes" run.
    VkScoreRule* item = sample->scoreRules()[0];

    *context->removePath() = MakeObjectPath(sample->getTag(), item, nullptr);
    std::string shown = run("RemoveFrom", {"@no"});
    EXPECT_NE(shown.find("评分项\n主观\n将要删除"), std::string::npos) << shown;
    EXPECT_EQ(sample->scoreRules().size(), 1u);
    // The slot is emptied after a refusal too, so the second round has to build its path again.
    EXPECT_EQ(*context->removePath(), nullptr);

    *context->removePath() = MakeObjectPath(sample->getTag(), item, nullptr);
    run("RemoveFrom", {"@yes"});
    EXPECT_TRUE(sample->scoreRules().empty());
    // Removing an item changes the rules in memory and marks the file; the command does not save
    // it.
    EXPECT_TRUE(sample->isRuleFileModified("R"));

    // A chain ending in something else removes nothing and is still freed.
    *context->removePath() = new PathObjectBase;
    run("RemoveFrom");
    EXPECT_EQ(*context->removePath(), nullptr);
}

// The question comes in two states, but the state changes in one case alone: rule editing answered
// with yes. In the checked state even a yes leaves things as they are.
TEST_F(ExamPaperCommandsTest, SubmitRuleLeavesOnlyRuleEditing) {
    addSample(copySample("s.dxf"));
    const struct {
        int state;
        // Null means that no question is expected, so none is answered.
        const char* answer;
        int after;
    } kCases[] = {
        {WorkStateRuleEditing, "@yes", WorkStateIdle},
        {WorkStateRuleEditing, "@no", WorkStateRuleEditing},
        {WorkStateExamChecked, "@yes", WorkStateExamChecked},
        {WorkStateExamChecked, "@no", WorkStateExamChecked},
        {WorkStateIdle, nullptr, WorkStateIdle},
    };
    for (const auto& c : kCases) {
        context->setWorkState(c.state);
        std::vector<std::string> answers;
        // A std::string must not be built from a null pointer, so the idle row passes an empty
        // answer list.
        if (c.answer)
            answers.push_back(c.answer);
        const std::string shown = run("SubmitRule", answers);
        EXPECT_EQ(context->workState(), c.after) << c.state << " " << (c.answer ? c.answer : "");
        // Comparing two booleans checks both directions: the question must appear when an answer
        // is scripted and must be absent when none is.
        EXPECT_EQ(shown.find("是否真的需要提交") != std::string::npos, c.answer != nullptr)
            << shown;
    }
}

// The same command runs twice and the sample is the one difference between the runs, so the sample
// decides the result.
TEST_F(ExamPaperCommandsTest, ExamPaperSettingNeedsASample) {
    run("ExamPaperSetting");
    EXPECT_EQ(context->workState(), WorkStateIdle);
    addSample(copySample("s.dxf"));
    run("ExamPaperSetting");
    EXPECT_EQ(context->workState(), WorkStateExamPaperSetting);
}

TEST_F(ExamPaperCommandsTest, MarkedCopyOpensOnlyWhenItIsADrawingBesideThePapers) {
    const std::string a = paper("class/a.dxf");
    context->addExamPaper(HrString(a.c_str()));
    // Built by hand and not with paper(), since the first run needs a name with no file behind it.
    const std::string copy = (folder / "class/匹配查询-a.dxf").string();

    putFileName(context->checkPaperPath(), copy);
    std::string shown = run("OpenExamCheckPaper");
    EXPECT_NE(
        shown.find(Message("当前图纸属于无效文件，请重新指定！\n" + copy + ": 文件或文件夹不存在")),
        std::string::npos)
        << shown;
    EXPECT_EQ(FindOpenDocument(HrString(copy.c_str())), nullptr);
    EXPECT_EQ(*context->checkPaperPath(), nullptr);

    // Creates the drawing at the very path held in copy, so the return value is not needed. The
    // slot is filled again because the failed run freed it.
    paper("class/匹配查询-a.dxf");
    putFileName(context->checkPaperPath(), copy);
    run("OpenExamCheckPaper");
    // An assertion that stops the test, as the closing checks below mean nothing unless the copy
    // is open.
    ASSERT_NE(FindOpenDocument(HrString(copy.c_str())), nullptr);

    // Closing: the open copy goes, a name that matches nothing is passed over.
    putFileName(context->closeExamPath(), copy);
    run("CloseCurExamPaper");
    EXPECT_EQ(FindOpenDocument(HrString(copy.c_str())), nullptr);
    EXPECT_EQ(*context->closeExamPath(), nullptr);
    putFileName(context->closeExamPath(), (folder / "none.dxf").string());
    run("CloseCurExamPaper");
    EXPECT_EQ(*context->closeExamPath(), nullptr);
}

// Goes through the command's conditions in order, meeting one more each time: a sample, a listed
// paper, a marked copy on disk, and finally an accepted dialog.
TEST_F(ExamPaperCommandsTest, MarkedCopyFromTheMenuIsChosenInADialog) {
    const std::string a = paper("class/a.dxf");
    const std::string copy = (folder / "class/匹配查询-a.dxf").string();
    // No sample, then no papers: a message each and no dialog.
    std::string shown = run("OpenExamCheckPaperFromMenu");
    EXPECT_NE(shown.find("未设置当前"), std::string::npos) << shown;
    VkScoreSampleRule* sample = addSample(copySample("s.dxf"));
    shown = run("OpenExamCheckPaperFromMenu");
    EXPECT_NE(shown.find(Message("当前没有学生试卷\n请利用\"评分 - 选择学生试卷\"设置学生试卷！")),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("查看匹配结果"), std::string::npos) << shown;

    // Leaving rule editing writes the rules first; the copy is looked for beside the
    // papers (no output folder yet) and is no drawing yet.
    context->addExamPaper(HrString(a.c_str()));
    ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
    ASSERT_TRUE(sample->setCurrentRuleFile("R"));
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    context->setWorkState(WorkStateRuleEditing);
    shown = run("OpenExamCheckPaperFromMenu", {"@ok"});
    EXPECT_EQ(context->workState(), WorkStateIdle);
    // The rules are written even though the copy then fails to open, so a failed opening does not
    // undo the change of state.
    EXPECT_FALSE(sample->isRuleFileModified("R"));
    EXPECT_NE(shown.find("当前图纸属于无效文件，请重新指定！\n" + copy + ": 文件或文件夹不存在"),
              std::string::npos)
        << shown;

    paper("class/匹配查询-a.dxf");
    // The file now exists, so the cancel alone keeps it closed; the next run differs from this one
    // just in its answer.
    run("OpenExamCheckPaperFromMenu", {"@cancel"});
    EXPECT_EQ(FindOpenDocument(HrString(copy.c_str())), nullptr);
    run("OpenExamCheckPaperFromMenu", {"@ok"});
    EXPECT_NE(FindOpenDocument(HrString(copy.c_str())), nullptr);
}

} // namespace
