// The guide in the real host: the welcome command, the hints, and a scripted session
// from the welcome screen to a scored paper.
#include "grading_sample_fixture.h"

#include "commands/GuideCommands.h"
#include "core/Folders.h"
#include "core/OptionsSettingSet.h"
#include "dialogs/COrvelleGuideMsgDlg.h"
#include "results/CScoreData.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Answers every modal from its own lines ("@close" closes the hint with its close
// box), and notes at each modal the guide hints that exist: their texts, or the
// picture of a picture hint.
class ScriptedModals {
public:
    explicit ScriptedModals(std::vector<std::string> lines) : mLines(std::move(lines)) {
        DqModal::setAnswerSource([this] { return pull(); });
    }
    ~ScriptedModals() { DqModal::setAnswerSource(nullptr); }

    std::vector<std::string> hints; // in the order they were shown
    int mostHintsAtOnce = 0;
    size_t linesLeft() const { return mLines.size() - mNext; }

private:
    static std::vector<COrvelleGuideMsgDlg*> LiveHints() {
        std::vector<COrvelleGuideMsgDlg*> found;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* hint = qobject_cast<COrvelleGuideMsgDlg*>(widget))
                found.push_back(hint);
        return found;
    }
    bool pull() {
        const std::vector<COrvelleGuideMsgDlg*> live = LiveHints();
        mostHintsAtOnce = std::max(mostHintsAtOnce, int(live.size()));
        for (COrvelleGuideMsgDlg* hint : live) {
            const QString text = hint->control<QLabel>("hintText")->text();
            hints.push_back((text.isEmpty() ? hint->objectName() : text).toStdString());
        }
        while (mNext < mLines.size()) {
            const std::string line = mLines[mNext++];
            if (line == "@close") {
                for (COrvelleGuideMsgDlg* hint : live)
                    hint->close();
                DqModal::answerFromScriptLine("@cancel");
                return true;
            }
            EXPECT_TRUE(DqModal::answerFromScriptLine(QString::fromStdString(line))) << line;
            if (DqModal::pendingAnswers() > 0)
                return true;
        }
        return false;
    }

    std::vector<std::string> mLines;
    size_t mNext = 0;
};

class GuideCommandsTest : public GradingSampleTest {
protected:
    void SetUp() override {
        GradingSampleTest::SetUp();
        // Its drawing was opened before it became a sample; its sample file is read
        // as the library reads it, then its one rule file made current again.
        sample->setOpen(true);
        sample->loadSampleFile();
        ASSERT_TRUE(sample->setCurrentRuleFile("R"));
        SetFirstRuleFilePending(true);
        SetTopologyHintPending(true);
    }
    void guideOn(int phase, int state) {
        context->setGuideOff(false);
        context->setGuidePhase(phase);
        context->setWorkState(state);
    }
    std::string copyPaper(const char* from, const char* as) {
        const fs::path to = folder / "class" / as;
        fs::create_directories(to.parent_path());
        fs::copy_file(Grade(from), to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string iniText() {
        std::ifstream in(GetIniFilePath().text(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

const char* const kNoPaperHint = "guide5.bmp";
const char* const kStartHint = "guide6.bmp";

TEST_F(GuideCommandsTest, ASessionFromTheWelcomeScoresAPaperOneHintAtATime) {
    const std::string a = copyPaper("grade_missing.dxf", "a.dxf");
    const std::string b = copyPaper("grade_same.dxf", "b.dxf");
    ScriptedModals modals({
        "@click startButton",
        "@ok", // welcome: into the guide
        "@ok", // start hint: no papers yet
        "@ok", // revise the one rule file
        "@ok", // its rule-file dialog: revise
        "@click exitEditButton",
        "@ok",             // the item dialog: leave editing
        "@ok",             // hint after editing: no papers yet
        "@ok",             // choose the papers
        "@" + a + ";" + b, // the file dialog
        "@ok",             // ready to score
        "@ok",             // choose the mode
        "@click modeButton",
        "@ok", // manual
        "@ok", // choose the current paper
        "@menu list b.dxf 设置为当前试卷",
        "@ok", // b
        "@ok", // manual scoring starts
        "@ok", // check the paper
        "@ok", // pre-process
        "@ok", // compute
        "@ok", // report
        "@ok", // the result dialog
    });
    run("UserGuide");
    EXPECT_EQ(modals.hints, std::vector<std::string>({kNoPaperHint}));
    const std::string shown = run("NextStepAction");
    EXPECT_EQ(modals.linesLeft(), 0u) << shown;
    EXPECT_NE(shown.find("Dialog \"HalvekTessarion - 成绩结果\"\n   -> OK"), std::string::npos)
        << shown;
    const std::vector<std::string> expected = {
        kNoPaperHint,
        "请设置当前评分规则文件进入修订状态！",
        kNoPaperHint,
        "请设置考生试卷！您可以通过主菜单\"学生试卷-"
        "选择学生试卷\"或者试卷列表的右键菜单\"添加\"来进"
        "行该项操作！",
        kStartHint,
        "请设置评分模式！",
        "请设置当前学生答卷！",
        "进入手动模式，点击\"完成\"开始评分！您可以通过点击\"评分\"按钮进行该操作！",
        "校验试卷...，您可以通过点击\"试卷校验\"按钮进行试卷校验！",
        "预处理试卷..."
        "，您可以通过点击\"预处理试卷\"按钮对试卷进行预处理，您可以通过拓扑匹配列表的右键"
        "菜单对预处理结果进行操作！",
        "计算分数...，您可以通过点击\"计算分数\"按钮计算试卷的得分！",
        "生成得分报告...，您可以通过点击\"得分报告\"按钮查看该试卷的得分报告！",
    };
    EXPECT_EQ(modals.hints, expected);
    EXPECT_EQ(modals.mostHintsAtOnce, 1);
    EXPECT_FALSE(context->isGuideOff());
    EXPECT_FALSE(context->isAutoMode());
    EXPECT_EQ(context->guidePhase(), GuidePhaseDone);
    EXPECT_EQ(context->workState(), WorkStateIdle);
    CScoreResultData* data = context->resultData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->childCount(), 1);
    EXPECT_EQ(Text(data->childAt(0)->path()), b);
    EXPECT_FLOAT_EQ(sample->findScoreRule(HrString("外形"))->achievedScore(), 20);
    EXPECT_TRUE(fs::exists(folder / "class/匹配查询-b.dxf"));
}

// A scoring hint in a state the scoring step cannot leave ends the chain after one hint.
TEST_F(GuideCommandsTest, AScoringStepThatChangesNothingEndsTheChain) {
    for (int state : {int(WorkStateRuleFileSetting), 4, int(WorkStateAutoScoring)}) {
        SCOPED_TRACE(state);
        guideOn(GuidePhaseScoring, state);
        ScriptedModals modals({"@ok", "@ok", "@ok"});
        run("NextStepAction");
        EXPECT_EQ(modals.hints, std::vector<std::string>({""}));
        EXPECT_EQ(context->workState(), state);
        EXPECT_FALSE(context->isGuideOff());
    }
}

TEST_F(GuideCommandsTest, AHintClosedOrLeftUnansweredEndsTheGuide) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } kCases[] = {
        {"close box", {"@close"}},
        {"no answer left (headless)", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        guideOn(GuidePhaseScoring, WorkStateRulesChecked);
        ScriptedModals modals(c.lines);
        const std::string shown = run("NextStepAction");
        EXPECT_TRUE(context->isGuideOff());
        EXPECT_EQ(context->workState(), WorkStateRulesChecked) << shown;
        // Switched off, the guide shows nothing more.
        run("NextStepAction");
        ShowScoringGuideHint();
        EXPECT_EQ(modals.hints.size(), 1u);
    }
}

TEST_F(GuideCommandsTest, TheWelcomeShowsOnlyWhileAskedForAndSavesItsTick) {
    const struct {
        const char* name;
        bool showAtStart;
        std::vector<std::string> lines;
        bool welcome;
        bool guideOn;
        const char* saved; // the ini line afterwards; null: not looked at
    } kCases[] = {
        {"switched off", false, {}, false, false, nullptr},
        {"closed", true, {"@cancel"}, true, false, "启动时是否显示=是"},
        {"ticked, then closed",
         true,
         {"@click showAtStartButton", "@cancel"},
         true,
         false,
         "启动时是否显示=否"},
        {"into the guide",
         true,
         {"@click startButton", "@ok", "@ok"},
         true,
         true,
         "启动时是否显示=是"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        context->setGuideOff(true);
        context->options()->guideSetting()->setShowAtStart(c.showAtStart);
        ScriptedModals modals(c.lines);
        const std::string shown = run("UserGuide");
        EXPECT_EQ(shown.find("Tessarion - 欢迎") != std::string::npos, c.welcome) << shown;
        EXPECT_EQ(!context->isGuideOff(), c.guideOn);
        // The start hint follows only into the guide: the sample has items, no papers.
        EXPECT_EQ(modals.hints,
                  c.guideOn ? std::vector<std::string>{kNoPaperHint} : std::vector<std::string>{});
        if (c.saved) {
            EXPECT_NE(iniText().find(c.saved), std::string::npos) << iniText();
        }
        EXPECT_EQ(modals.linesLeft(), 0u);
    }
}

TEST_F(GuideCommandsTest, PictureHintsFollowTheWorkStateAndTheSample) {
    const struct {
        const char* name;
        int state;
        bool papers;
        void (*hint)();
        std::vector<std::string> shown;
    } kCases[] = {
        {"scoring, no papers: both",
         WorkStateIdle,
         false,
         &ShowScoringGuideHint,
         {kNoPaperHint, kStartHint}},
        {"scoring with papers", WorkStateIdle, true, &ShowScoringGuideHint, {kStartHint}},
        {"scoring while editing", WorkStateRuleEditing, false, &ShowScoringGuideHint, {}},
        {"exam papers, none yet", WorkStateIdle, false, &ShowExamPaperGuideHint, {kNoPaperHint}},
        {"exam papers listed", WorkStateIdle, true, &ShowExamPaperGuideHint, {}},
        {"rules: a rule file", WorkStateIdle, false, &ShowRuleGuideHint, {"guide3.bmp"}},
        {"editing", WorkStateRuleEditing, false, &ShowEditRuleGuideHint, {"guide3.bmp"}},
        {"editing, wrong state", WorkStateIdle, false, &ShowEditRuleGuideHint, {}},
        {"start with papers", WorkStateIdle, true, &ShowStartGuideHint, {kStartHint}},
        {"topology: two items",
         WorkStateRuleEditing,
         false,
         &ShowTopologyGuideHint,
         {"guide7.bmp"}},
        {"topology: once per run", WorkStateRuleEditing, false, &ShowTopologyGuideHint, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        guideOn(GuidePhaseScoring, c.state);
        context->clearExamPapers();
        if (c.papers)
            context->addExamPaper(HrString(copyPaper("grade_same.dxf", "a.dxf").c_str()));
        ScriptedModals modals({"@ok", "@ok", "@ok"});
        c.hint();
        EXPECT_EQ(modals.hints, c.shown);
    }
    // Off, no hint shows.
    context->setGuideOff(true);
    ScriptedModals modals({"@ok"});
    SetTopologyHintPending(true);
    for (void (*hint)() : {&ShowStartGuideHint, &ShowRuleGuideHint, &ShowTopologyGuideHint})
        hint();
    EXPECT_TRUE(modals.hints.empty());
}

TEST_F(GuideCommandsTest, ItemsMadeThroughTheGuideShowTheTopologyHintOnce) {
    run("EditScoreRule");
    ASSERT_EQ(context->workState(), WorkStateRuleEditing);
    context->setGuideOff(false);
    context->setGuidePhase(GuidePhaseRules);
    // The picks are typed on the command line: each a handle of a centre-line or arc entity.
    std::vector<std::string> picks;
    DbSampleHelp drawing;
    ASSERT_TRUE(drawing.attachCurrentDocument());
    for (const char* layer : {"中心线", "轮廓"}) {
        std::vector<DnDbObjectId> ids;
        drawing.collectByLayer(layer, ids);
        ASSERT_FALSE(ids.empty());
        DnDbEntity* entity = nullptr;
        ASSERT_EQ(dnOpenObject(entity, ids.back(), DnDb::kForRead), Dn::eOk);
        char handle[32];
        std::snprintf(handle, sizeof handle, "%llX",
                      static_cast<unsigned long long>(entity->handle().value()));
        entity->close();
        picks.insert(picks.end(), {handle, ""});
    }
    ScriptedModals modals({
        "@menu list 外形 图元(任意选)", "@ok",           // a graphic item
        "@set nameEdit 中线", "@set scoreEdit 5", "@ok", // its name and score
        "@ok",                                           // the topology hint
        "@ok",                                           // go on
        "@menu list 外形 图元(任意选)", "@ok",           // another one
        "@set nameEdit 圆弧", "@set scoreEdit 5", "@ok", // its name and score
        "@ok",                                           // go on
        "@click exitEditButton", "@ok",                  // leave editing
        "@yes",                                          // save the rules
        "@ok",                                           // no papers yet
        "@close",                                        // the guide ends
    });
    const std::string shown = run("NextStepAction", picks);
    EXPECT_EQ(modals.linesLeft(), 0u) << shown;
    const std::string next = "点击\"下一步\"继续建立评分规则";
    // The rule-file step has not offered the one rule file yet: it does so next.
    EXPECT_EQ(modals.hints, (std::vector<std::string>{"guide7.bmp", next, next, kNoPaperHint,
                                                      "请设置当前评分规则文件进入修订状态！"}));
    EXPECT_EQ(modals.mostHintsAtOnce, 1);
    EXPECT_EQ(sample->scoreRules().size(), 4u);
    EXPECT_FALSE(sample->isRuleFileModified("R"));
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_TRUE(context->isGuideOff());
}

} // namespace
