// Manual scoring one step per run, in the real host, on papers made from the
// grading sample part by known changes.
#include "grading_sample_fixture.h"

#include "core/AllocationFaults.h"
#include "platform/win/WinMemory.h"
#include "results/CScoreData.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class ManualScoringTest : public GradingSampleTest {
public:
    void makeCurrent(const std::string& path) {
        putFileName(context->examPaperPath(), path);
        static_cast<FileNamePathObject*>(*context->examPaperPath())->setSamplePaper(false);
        run("OpenExamPaper");
    }

protected:
    std::string step() { return run("ScoreExamToWork"); }
    float achieved(const char* item) {
        VkScoreRule* rule = sample->findScoreRule(HrString(item));
        return rule ? rule->achievedScore() : -1.0f;
    }
    bool examOpen() { return *context->examHelp() != nullptr; }
};

TEST_F(ManualScoringTest, OneStepPerRunScoresThePaperAndMarksItsCopy) {
    const struct {
        const char* file;
        float outline, hole;
    } kPapers[] = {
        {"grade_same.dxf", 20, 10},
        {"grade_missing.dxf", 15, 10},
        {"grade_layer.dxf", 20, 8},
    };
    for (const auto& p : kPapers) {
        SCOPED_TRACE(p.file);
        const std::string path = paper(p.file, p.file);
        makeCurrent(path);
        const int walk[] = {WorkStateRulesChecked, WorkStateExamChecked, WorkStatePreprocessed,
                            WorkStateScored};
        for (int state : walk) {
            step();
            ASSERT_EQ(context->workState(), state);
            EXPECT_EQ(examOpen(), state != WorkStateRulesChecked);
        }
        EXPECT_FLOAT_EQ(achieved("外形"), p.outline);
        EXPECT_FLOAT_EQ(achieved("孔"), p.hole);
        // The copy lies beside the papers (no output folder yet) and is a drawing.
        const fs::path copy = folder / "class" / (std::string("匹配查询-") + p.file);
        ASSERT_TRUE(fs::exists(copy));
        DbHelp check;
        EXPECT_TRUE(check.readDrawing(HrString(copy.c_str())));
        // The report shows the result dialog; the answer closes it.
        const std::string shown = run("ScoreExamToWork", {"@ok"});
        EXPECT_NE(shown.find("Dialog \"HalvekTessarion - 成绩结果\""), std::string::npos) << shown;
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_FALSE(examOpen());
        EXPECT_EQ(context->guidePhase(), GuidePhaseDone);
        CScoreResultData* data = context->resultData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->childCount(), 1);
        EXPECT_EQ(Text(data->childAt(0)->path()), path);
    }
}

TEST_F(ManualScoringTest, EachStateAndOutcomeLeavesTheStateAndCodeOfTheTable) {
    const std::string a = paper("grade_same.dxf", "a.dxf");
    const std::string b = paper("grade_missing.dxf", "b.dxf");
    const fs::path bad = folder / "class/bad.dxf";
    std::ofstream(bad) << "no drawing\n";
    const struct {
        const char* name;
        int state;
        // Prepares what the run finds (null: nothing).
        void (*prepare)(ManualScoringTest* t);
        std::vector<std::string> answers;
        int after;
        bool examOpen;
        int code; // -1: not looked at
        const char* message;
    } kCases[] = {
        {"rule files being set",
         WorkStateRuleFileSetting,
         nullptr,
         {},
         WorkStateRuleFileSetting,
         true,
         -1,
         "请先退出评分规则设置，再进行评分！"},
        {"exam setting checks the rules",
         WorkStateExamPaperSetting,
         nullptr,
         {},
         WorkStateRulesChecked,
         false,
         -1,
         nullptr},
        {"rule editing, No",
         WorkStateRuleEditing,
         nullptr,
         {"@no"},
         WorkStateRuleEditing,
         true,
         -1,
         nullptr},
        {"rule editing, Yes",
         WorkStateRuleEditing,
         nullptr,
         {"@yes"},
         WorkStateRulesChecked,
         false,
         -1,
         nullptr},
        {"no paper in the slot",
         WorkStateRulesChecked,
         [](ManualScoringTest* t) { FreePathChain(t->context->examPaperPath()); },
         {},
         WorkStateIdle,
         false,
         10,
         "请设置当前试卷！"},
        {"paper no drawing",
         WorkStateRulesChecked,
         [](ManualScoringTest* t) {
             t->putFileName(t->context->examPaperPath(), (t->folder / "class/bad.dxf").string());
         },
         {},
         WorkStateIdle,
         false,
         8,
         "请打开当前试卷！\n"}, // then the reader's reason
        {"empty exam list",
         WorkStateRulesChecked,
         [](ManualScoringTest* t) { t->context->clearExamPapers(); },
         {},
         WorkStateIdle,
         false,
         11,
         "请利用\"评分 - 选择学生试卷\"添加试卷！"},
        {"another paper chosen after the check",
         WorkStateExamChecked,
         [](ManualScoringTest* t) { t->makeCurrent((t->folder / "class/b.dxf").string()); },
         {},
         WorkStateExamChecked,
         true,
         1,
         "请将所选试卷切换到激活状态！"},
        {"no exam database",
         WorkStateExamChecked,
         [](ManualScoringTest* t) { t->context->closeExamHelp(); },
         {},
         WorkStateIdle,
         false,
         8,
         nullptr},
        {"scoring without an exam database",
         WorkStatePreprocessed,
         [](ManualScoringTest* t) { t->context->closeExamHelp(); },
         {},
         WorkStateIdle,
         false,
         -1,
         nullptr},
        {"nothing to do while auto scoring",
         WorkStateAutoScoring,
         nullptr,
         {},
         WorkStateAutoScoring,
         true,
         -1,
         nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        context->closeExamHelp();
        context->clearExamPapers();
        context->addExamPaper(HrString(a.c_str()));
        context->addExamPaper(HrString(b.c_str()));
        makeCurrent(a);
        ASSERT_TRUE(context->openExamHelp(HrString(a.c_str())));
        context->setScoringResultCode(0);
        context->setWorkState(c.state);
        if (c.prepare)
            c.prepare(this);
        const std::string shown = run("ScoreExamToWork", c.answers);
        EXPECT_EQ(context->workState(), c.after) << shown;
        EXPECT_EQ(examOpen(), c.examOpen) << shown;
        if (c.code >= 0) {
            EXPECT_EQ(context->scoringResultCode(), c.code);
        }
        if (c.message) {
            // A message that ends in a line break goes on with a reason of its own.
            const std::string message(c.message);
            EXPECT_NE(shown.find(message.back() == '\n' ? ": " + message : Message(message)),
                      std::string::npos)
                << shown;
        }
        EXPECT_FALSE(context->isAutoMode());
    }
}

TEST_F(ManualScoringTest, RulesWithoutItemsOrWithoutASampleStayIdle) {
    sample->clearScoreRules();
    std::string shown = step();
    EXPECT_NE(shown.find("当前评分规则中没有"), std::string::npos) << shown;
    EXPECT_EQ(context->workState(), WorkStateIdle);
    context->rules()->setCurrentSampleIndex(-1);
    context->setWorkState(WorkStateRuleFileSetting);
    shown = step();
    EXPECT_NE(shown.find("未设置当前样卷"), std::string::npos) << shown;
    EXPECT_EQ(context->workState(), WorkStateRuleFileSetting);
}

TEST_F(ManualScoringTest, TheCopyIsThePaperScoredAndAStoppedReportKeepsTheResults) {
    const std::string a = paper("grade_missing.dxf", "a.dxf");
    const std::string b = paper("grade_same.dxf", "b.dxf");
    makeCurrent(a);
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_EQ(context->workState(), WorkStatePreprocessed);
    // The list now points at b; the marks of a go to a's copy only.
    context->setCurrentExamIndex(1);
    step();
    ASSERT_EQ(context->workState(), WorkStateScored);
    EXPECT_TRUE(fs::exists(folder / "class/匹配查询-a.dxf"));
    EXPECT_FALSE(fs::exists(folder / "class/匹配查询-b.dxf"));

    // A report that stops before adding its paper keeps what the tree held.
    CScoreResultData* data = context->resultData();
    ASSERT_NE(data, nullptr);
    data->addPaperFromRules(sample, HrString(b.c_str()));
    FreePathChain(context->examPaperPath());
    step();
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(data->childCount(), 1);
}

namespace {

// Refuses the n-th block the plug-in takes from the C heap while armed (0: none; the count of
// blocks taken is left in gBlocks).
std::atomic<long> gBlocks{0};
std::atomic<long> gRefuseBlock{0};
std::atomic<bool> gBlocksArmed{false};
bool RefuseNthBlock() {
    return gBlocksArmed && ++gBlocks == gRefuseBlock;
}

} // namespace

// A paper's attempt is one bracket from its pre-processing to its score: a refusal anywhere in
// it (the choice of the best groups included, or another command meanwhile) leaves the paper
// without a score, said as the machine's shortage, and the state goes back to idle; a paper
// that scores has its true score. A refusal before the paper's start is not the paper's.
TEST_F(ManualScoringTest, ARefusalInThePapersAttemptLeavesItWithoutAScore) {
    const std::string path = paper("grade_same.dxf", "a.dxf");
    dnwin::setAllocationProbe(&RefuseNthBlock);
    // The score step, the n-th block refused; true when it scored.
    const auto scoreStep = [&](long n, std::string& shown) {
        gBlocks = 0;
        gRefuseBlock = n;
        gBlocksArmed = true;
        shown = step();
        gBlocksArmed = false;
        return context->workState() == WorkStateScored;
    };
    const auto toPreprocessed = [&] {
        context->setWorkState(WorkStateIdle);
        makeCurrent(path);
        for (int i = 0; i < 3; ++i)
            step();
        ASSERT_EQ(context->workState(), WorkStatePreprocessed);
    };
    std::string shown;
    toPreprocessed();
    ASSERT_TRUE(scoreStep(0, shown)) << shown;
    const long blocks = gBlocks;
    ASSERT_GT(blocks, 10);
    ASSERT_FLOAT_EQ(achieved("外形"), 20);
    ASSERT_FLOAT_EQ(achieved("孔"), 10);

    // Where the refusal comes: a block of the score step, or a refusal between the steps.
    std::vector<long> rows;
    for (long n = 1; n <= blocks; n += n < 12 ? 1 : blocks / 6)
        rows.push_back(n);
    rows.push_back(-1); // counted while the paper waits for its score
    rows.push_back(-2); // counted before the paper's pre-processing
    int notGraded = 0;
    for (long n : rows) {
        SCOPED_TRACE("row " + std::to_string(n));
        if (n == -2) {
            context->setWorkState(WorkStateIdle);
            NoteAllocationRefused();
        }
        toPreprocessed();
        if (n == -1)
            NoteAllocationRefused();
        const int failures = DnHost::failureCount();
        if (scoreStep(n > 0 ? n : 0, shown)) {
            // A refusal after the score is its marked copy's, said as such.
            EXPECT_NE(n, -1);
            EXPECT_EQ(shown.find("未能评分"), std::string::npos) << shown;
            EXPECT_FLOAT_EQ(achieved("外形"), 20);
            EXPECT_FLOAT_EQ(achieved("孔"), 10);
            continue;
        }
        ++notGraded;
        EXPECT_NE(n, -2);
        EXPECT_NE(shown.find(Message("内存不足，未能评分，请在内存充足时重新评分！")),
                  std::string::npos)
            << shown;
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_FALSE(examOpen());
        EXPECT_GT(DnHost::failureCount(), failures);
    }
    dnwin::setAllocationProbe(nullptr);
    EXPECT_GT(notGraded, 1);
}

// A refusal while the report makes the paper's rows leaves no row with a score the paper does not
// have: the report is not made, said as the machine's shortage, and the next one shows the paper.
TEST_F(ManualScoringTest, ARefusalWhileTheReportIsMadeLeavesNoWrongScore) {
    const std::string path = paper("grade_same.dxf", "a.dxf");
    CScoreResultData* data = context->resultData();
    ASSERT_NE(data, nullptr);
    dnwin::setAllocationProbe(&RefuseNthBlock);
    // The report step of a scored paper, the n-th block refused.
    const auto reportStep = [&](long n) {
        context->setWorkState(WorkStateIdle);
        makeCurrent(path);
        for (int i = 0; i < 4; ++i)
            step();
        EXPECT_EQ(context->workState(), WorkStateScored);
        gBlocks = 0;
        gRefuseBlock = n;
        gBlocksArmed = true;
        const std::string shown = run("ScoreExamToWork", {"@ok"});
        gBlocksArmed = false;
        return shown;
    };
    reportStep(0);
    const long blocks = gBlocks;
    ASSERT_GT(blocks, 10);
    ASSERT_EQ(data->childCount(), 1);
    const std::string trueScore = Text(data->childAt(0)->scoreText());
    int notMade = 0;
    for (long n = 1; n <= blocks; n += n < 40 ? 1 : blocks / 8) {
        SCOPED_TRACE("block " + std::to_string(n));
        const int failures = DnHost::failureCount();
        const std::string shown = reportStep(n);
        ASSERT_LE(data->childCount(), 1) << shown;
        if (data->childCount() == 1) {
            EXPECT_EQ(Text(data->childAt(0)->scoreText()), trueScore) << shown;
            continue;
        }
        ++notMade;
        EXPECT_NE(shown.find(Message("内存不足，未能评分，请在内存充足时重新评分！")),
                  std::string::npos)
            << shown;
        EXPECT_GT(DnHost::failureCount(), failures);
    }
    dnwin::setAllocationProbe(nullptr);
    EXPECT_GT(notMade, 1);
}

TEST_F(ManualScoringTest, QuitReturnsToIdleOnlyFromAScoringRun) {
    const int kStates[] = {WorkStateIdle, WorkStateRuleEditing, WorkStateRulesChecked,
                           WorkStateExamChecked, WorkStateScored};
    for (int state : kStates) {
        context->setWorkState(state);
        run("QuitScoreWork");
        const bool scoring = state >= WorkStateRulesChecked;
        EXPECT_EQ(context->workState(), scoring ? WorkStateIdle : state) << state;
    }
}

} // namespace
