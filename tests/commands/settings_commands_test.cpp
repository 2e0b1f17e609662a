// The six commands that open the option sheet on one page each.
#include "grading_sample_fixture.h"

#include "dialogs/options/CScoreConfigDlg.h"
#include "rules/RuleTrees.h"

#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Runs the six option commands and checks which page came up, which work state was left and
// whether the rule file was written. SetUp installs an answer source that finds the sheet when a
// dialog waits, adds its tab index to pages and closes it, so a test clears pages before a run and
// compares it afterwards. editWithUnsavedItem() prepares what the commands must end: rule editing
// with a modified rule file. The answer source holds the fixture's pointer, so TearDown removes it
// first.
class SettingsCommandsTest : public GradingSampleTest {
protected:
    void SetUp() override {
        GradingSampleTest::SetUp();
        // The sheet is noted with the page it shows, then closed; a message gets OK.
        DqModal::setAnswerSource([this] {
            const char* answer = "@ok";
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* sheet = qobject_cast<CScoreConfigDlg*>(widget)) {
                    pages.push_back(sheet->findChild<QTabWidget*>("sheetTabs")->currentIndex());
                    // The first sheet after pages was cleared makes the size 1 and is cancelled; a
                    // second one in the same run would get OK.
                    answer = pages.size() % 2 ? "@cancel" : "@ok";
                }
            }
            return DqModal::answerFromScriptLine(answer);
        });
    }
    void TearDown() override {
        DqModal::setAnswerSource(nullptr);
        GradingSampleTest::TearDown();
    }
    // Rule editing with an edit not written yet.
    void editWithUnsavedItem() {
        context->setWorkState(WorkStateRuleEditing);
        // The counter gives each item its own name, 主观1, 主观2 and so on, as one test adds several
        // to the same sample.
        const std::string name = "主观" + std::to_string(++mEdits);
        ASSERT_TRUE(sample->appendSubjectiveRule(HrString(name.c_str()), 10));
        sample->markCurrentRuleFileModified();
    }

    std::vector<int> pages;

private:
    int mEdits = 0;
};

const struct {
    const char* command;
    int page;
    bool needsSample;
} kCommands[] = {
    {"ScoreStringSet", 0, true},  {"ScoreColorSet", 1, true}, {"ScoreSymbolTableSet", 2, true},
    {"ScoreGraphicSet", 3, true}, {"SysVarSet", 4, true},     {"ScoreGuideSet", 5, false},
};

TEST_F(SettingsCommandsTest, EachOpensItsPageAfterLeavingEditingWithTheRulesWritten) {
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        // Repeated in each round because the command before has written the file and left editing.
        editWithUnsavedItem();
        pages.clear();
        const std::string shown = run(c.command);
        EXPECT_EQ(pages, std::vector<int>{c.page}) << shown;
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_FALSE(sample->isRuleFileModified("R"));
        EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
        // Outside editing the state stays as it is.
        context->setWorkState(WorkStateExamPaperSetting);
        pages.clear();
        run(c.command);
        EXPECT_EQ(pages, std::vector<int>{c.page});
        EXPECT_EQ(context->workState(), WorkStateExamPaperSetting);
    }
}

TEST_F(SettingsCommandsTest, WithoutASampleOnlyTheGuidePageOpens) {
    // Index -1 stands for no current sample.
    context->rules()->setCurrentSampleIndex(-1);
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        context->setWorkState(WorkStateRuleEditing);
        pages.clear();
        const std::string shown = run(c.command);
        if (c.needsSample) {
            EXPECT_TRUE(pages.empty());
            EXPECT_NE(
                shown.find(Message("未设置当前样卷\n请利用\"文件 - 打开样卷\"设置当前样卷！")),
                std::string::npos)
                << shown;
            // The refusal comes before editing is ended, so the user stays where he was.
            EXPECT_EQ(context->workState(), WorkStateRuleEditing);
        } else {
            EXPECT_EQ(pages, std::vector<int>{c.page});
            EXPECT_EQ(context->workState(), WorkStateIdle);
        }
    }
}

TEST_F(SettingsCommandsTest, AFailedWriteIsToldAndTheFileStaysModified) {
    blockFile(folder / "样卷/R");
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        editWithUnsavedItem();
        pages.clear();
        const std::string shown = run(c.command);
        EXPECT_NE(shown.find(Message("R保存失败！")), std::string::npos) << shown;
        EXPECT_TRUE(sample->isRuleFileModified("R"));
        // A failed write does not hold the command back: editing ends and the page opens, while
        // the modified flag keeps the edit due for saving.
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_EQ(pages, std::vector<int>{c.page});
    }
}

} // namespace
