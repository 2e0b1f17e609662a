// Automatic scoring of the whole exam list on the worker thread, in the real host, on
// papers made from the grading sample part by known changes.
#include "grading_sample_fixture.h"

#include "commands/AutoScoring.h"
#include "core/MarkedCopyPath.h"
#include "core/TestHooks.h"
#include "dialogs/CScoreProgressDlg.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/host/dned.h"
#include "results/CScoreData.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kProgress = "Dialog \"正在评分中...  (请等待)\"";
constexpr const char* kWarning = "Message \"评分结果匹配文件写权限提示!\"";
constexpr const char* kBrowser = "Folder browser \"选择保存文件夹\"";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class AutoScoringTest : public GradingSampleTest {
public:
    using GradingSampleTest::sample;

protected:
    std::string autoRun(const std::vector<std::string>& answers = {}) {
        return run("AutoScoreExamToWork", answers);
    }
    // The papers of the result data: file name and score, in order.
    std::vector<std::pair<std::string, float>> results() {
        std::vector<std::pair<std::string, float>> out;
        CScoreResultData* data = context->resultData();
        for (int i = 0; data && i < data->childCount(); ++i)
            out.emplace_back(fs::path(Text(data->childAt(i)->path())).filename().string(),
                             data->childAt(i)->score());
        return out;
    }
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Copied(const fs::path& dir, const char* paper) {
        return fs::exists(dir / (std::string("匹配查询-") + paper));
    }
    // Marked copies anywhere under the test's folder.
    int copies() {
        int n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            n += IsMarkedCopy(HrString(entry.path().c_str())) ? 1 : 0;
        return n;
    }
    // The exam folder refuses the probe: a read-only folder (root writes anyway, so
    // a probe file left there too).
    void refuseProbe(const fs::path& dir, bool readOnly) {
        std::ofstream(dir / "123.xxx") << "left by someone\n";
        if (readOnly)
            fs::permissions(
                dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
    }
};

TEST_F(AutoScoringTest, ScoresEveryPaperInByteOrderAndMarksEachCopy) {
    // The panel follows the run (its layout is refreshed).
    context->setUiReady(true);
    paper("grade_missing.dxf", "a.dxf");
    paper("grade_same.dxf", "C.dxf");
    const std::string b = paper("grade_layer.dxf", "b.dxf");
    // The drawing view stands apart from the frame, so its own state shows.
    QWidget view;
    DnHost::setDrawingView(&view);
    ASSERT_EQ(dnedGetDftnDwgView(), &view);
    // What the windows were while the run held the progress dialog open.
    bool frameOn = true, viewOn = true, panelOn = true;
    QTimer::singleShot(0, [&] {
        frameOn = dnedGetDftnFrame()->isEnabled();
        viewOn = view.isEnabled();
        panelOn = context->leftPaletteSet()->panel()->isEnabled();
    });
    const std::string shown = autoRun();
    EXPECT_NE(shown.find(kProgress), std::string::npos) << shown;
    EXPECT_NE(shown.find("-> result 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("EditScoreResult"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kWarning), std::string::npos) << shown;
    EXPECT_FALSE(frameOn);
    EXPECT_FALSE(viewOn);
    EXPECT_FALSE(panelOn);
    EXPECT_TRUE(dnedGetDftnFrame()->isEnabled());
    EXPECT_TRUE(view.isEnabled());
    EXPECT_TRUE(context->leftPaletteSet()->panel()->isEnabled());
    // Once the result dialog closed, the panel is laid out for the idle state again.
    EXPECT_TRUE(context->leftPaletteSet()->panel()->modeButton()->isEnabled());
    DnHost::setDrawingView(nullptr);

    const std::vector<std::pair<std::string, float>> expected = {
        {"C.dxf", 30}, {"a.dxf", 25}, {"b.dxf", 28}};
    EXPECT_EQ(results(), expected);
    EXPECT_EQ(context->progressDialog()->position(), 3);
    EXPECT_EQ(context->progressDialog()->upper(), 3);
    for (const char* p : {"a.dxf", "C.dxf", "b.dxf"}) {
        SCOPED_TRACE(p);
        const fs::path copy = folder / "class" / (std::string("匹配查询-") + p);
        ASSERT_TRUE(fs::exists(copy));
        DbHelp check;
        EXPECT_TRUE(check.readDrawing(HrString(copy.c_str())));
    }
    EXPECT_FALSE(fs::exists(folder / "class/123.xxx"));
    EXPECT_EQ(Text(context->outputFolder()), (folder / "class").string() + "/");
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(context->guidePhase(), GuidePhaseDone);
    EXPECT_TRUE(context->isAutoMode());
    // The slot and the index end on the last paper scored; no exam database is left.
    EXPECT_EQ(Text(context->currentExamPaper()), b);
    EXPECT_EQ(*context->examHelp(), nullptr);
}

// A paper name too long for "匹配查询-" in front is cut for its copy; two papers whose names
// are cut alike get copies of their own, the second with "(2)".
TEST_F(AutoScoringTest, MarkedCopiesOfLongNamesAreCutAndToldApart) {
    const std::string stem(240, 'p');
    paper("grade_layer.dxf", stem + "2.dxf");
    paper("grade_same.dxf", stem + "1.dxf");
    autoRun();
    const std::string prefix = "匹配查询-";
    for (const std::string& copy :
         {prefix + std::string(238, 'p') + ".dxf", prefix + std::string(235, 'p') + "(2).dxf"}) {
        SCOPED_TRACE(copy.size());
        EXPECT_EQ(copy.size(), 255u);
        ASSERT_TRUE(fs::exists(folder / "class" / copy));
        DbHelp check;
        EXPECT_TRUE(check.readDrawing(HrString((folder / "class" / copy).c_str())));
    }
    EXPECT_EQ(copies(), 2);
    // Each paper's copy is the one made from it.
    EXPECT_EQ(Text(MarkedCopyPath(HrString((folder / "class" / (stem + "2.dxf")).c_str()))),
              (folder / "class" / (prefix + std::string(235, 'p') + "(2).dxf")).string());
}

TEST_F(AutoScoringTest, AFolderThatRefusesTheProbeAsksForAnotherOrWritesNoCopy) {
    const struct {
        const char* name;
        bool readOnly;
        // Answers after the first warning; "@good" and "@refusing" name folders.
        std::vector<std::string> answers;
        int warnings;
        const char* copiesIn; // null: no copy at all
    } kCases[] = {
        {"probe file present, another folder chosen", false, {"@ok", "@good"}, 1, "good"},
        {"read-only folder, browser cancelled", true, {"@ok", "@cancel"}, 1, nullptr},
        {"probe file present, browser cancelled", false, {"@ok", "@cancel"}, 1, nullptr},
        {"the chosen folder refuses too", false, {"@ok", "@refusing", "@ok", "@good"}, 2, "good"},
        {"the chosen folder refuses, then cancelled",
         false,
         {"@ok", "@refusing", "@ok", "@cancel"},
         2,
         nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(folder / "class", ignored);
        fs::remove_all(folder / "good", ignored);
        fs::remove_all(folder / "refusing", ignored);
        context->clearExamPapers();
        context->setOutputFolder(HrString());
        fs::create_directories(folder / "good");
        fs::create_directories(folder / "refusing");
        refuseProbe(folder / "refusing", false);
        paper("grade_same.dxf", "a.dxf");
        paper("grade_missing.dxf", "b.dxf");
        refuseProbe(folder / "class", c.readOnly);
        std::vector<std::string> answers;
        for (const std::string& a : c.answers)
            answers.push_back(a == "@good" || a == "@refusing"
                                  ? std::string("@").append(folder / a.substr(1))
                                  : a);
        const std::string shown = autoRun(answers);
        fs::permissions(folder / "class", fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(Count(shown, kWarning), c.warnings) << shown;
        EXPECT_EQ(Count(shown, kBrowser), c.warnings) << shown;
        EXPECT_NE(shown.find(std::string("[").append(folder / "class").append("/]")),
                  std::string::npos)
            << shown;
        // Every paper is scored whatever the folder.
        EXPECT_EQ(results().size(), 2u);
        if (c.copiesIn) {
            EXPECT_TRUE(Copied(folder / c.copiesIn, "a.dxf"));
            EXPECT_TRUE(Copied(folder / c.copiesIn, "b.dxf"));
            EXPECT_EQ(copies(), 2);
            EXPECT_EQ(Text(context->outputFolder()), (folder / c.copiesIn).string() + "/");
        } else {
            EXPECT_EQ(copies(), 0);
            EXPECT_EQ(Text(context->outputFolder()), "");
        }
        // A probe file found there is someone else's: it stays.
        EXPECT_TRUE(fs::exists(folder / "class/123.xxx"));
        EXPECT_TRUE(fs::exists(folder / "refusing/123.xxx"));
        EXPECT_FALSE(fs::exists(folder / "good/123.xxx"));
    }
}

TEST_F(AutoScoringTest, PapersInTwoFoldersAreCopiedIntoTheFirstPapersFolder) {
    paper("grade_same.dxf", "one/s02.dxf");
    paper("grade_missing.dxf", "two/s01.dxf");
    autoRun();
    EXPECT_EQ(results().size(), 2u);
    EXPECT_TRUE(Copied(folder / "class/one", "s01.dxf"));
    EXPECT_TRUE(Copied(folder / "class/one", "s02.dxf"));
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(Text(context->outputFolder()), (folder / "class/one").string() + "/");
}

TEST_F(AutoScoringTest, RunsThatScoreNothingStillCloseTheDialog) {
    const struct {
        const char* name;
        void (*prepare)(AutoScoringTest* t);
        const char* message; // null: none
        int papers;
        bool fails; // rules refused: nothing graded, the command failed
    } kCases[] = {
        {"empty exam list", nullptr, nullptr, 0, false},
        {"rules without items", [](AutoScoringTest* t) { t->sample->clearScoreRules(); },
         "当前评分规则中没有", 1, true},
        {"no current rule file", [](AutoScoringTest* t) { t->sample->closeRuleFile(); },
         "未设置当前评分规则，请利用\"评分规则设置\"设置当前评分规则！", 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The results of an earlier run stay when the rules are refused.
        CScoreResultData* data = context->resultData();
        data->removeAllPapers();
        data->addPaperFromRules(sample, HrString("/earlier/x.dxf"));
        if (c.prepare)
            c.prepare(this);
        const int failures = DnHost::failureCount();
        const std::string shown = autoRun();
        EXPECT_EQ(DnHost::failureCount(), failures + (c.fails ? 1 : 0));
        EXPECT_NE(shown.find(kProgress), std::string::npos) << shown;
        EXPECT_NE(shown.find("-> result 1"), std::string::npos) << shown;
        EXPECT_NE(shown.find("EditScoreResult"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(kWarning), std::string::npos) << shown;
        if (c.message) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        }
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_EQ(int(results().size()), c.papers);
        EXPECT_EQ(Text(context->outputFolder()), "");
        EXPECT_EQ(copies(), 0);
        EXPECT_TRUE(dnedGetDftnFrame()->isEnabled());
    }
}

// A detail's compare that fails as a run may fail on a paper: for want of memory, or on an
// error of any other kind. The paper is known by its file name.
double FailingCompare(VkScoreCmpSubRule*, DnDbObject*, DbHelp* examDrawing) {
    const HrString file = examDrawing ? examDrawing->fileName() : HrString();
    const std::string name = file.isEmpty() ? "" : file.text();
    if (name.find("nomem") != std::string::npos)
        throw std::bad_alloc();
    if (name.find("error") != std::string::npos)
        throw std::runtime_error("boom");
    return 0;
}

// A paper whose grading throws stands as not graded with the reason; the run goes on with the
// next paper, names it in its end message, and fails the command.
TEST_F(AutoScoringTest, APaperThatThrowsIsNotGradedAndTheRunGoesOn) {
    VkScoreCmpSubRule* detail = sample->scoreRules()[0]->objectRules()[0]->subRules()[0];
    detail->appendCompareFn(&FailingCompare);
    paper("grade_same.dxf", "a.dxf");
    const std::string nomem = paper("grade_same.dxf", "b-nomem.dxf");
    paper("grade_layer.dxf", "c.dxf");
    const std::string error = paper("grade_same.dxf", "d-error.dxf");
    paper("grade_missing.dxf", "e.dxf");
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_EQ(Count(shown, "Message \""), 1) << shown;
    const size_t message = shown.find("以下 2 份试卷本机未能评分");
    ASSERT_NE(message, std::string::npos) << shown;
    EXPECT_LT(message, shown.find("EditScoreResult")) << shown;
    for (const std::string& reason :
         {nomem + ": 内存不足，未能评分", error + ": 评分时发生意外错误（boom），未能评分"})
        EXPECT_EQ(Count(shown, reason), 1) << reason << "\n" << shown;
    CScoreResultData* data = context->resultData();
    ASSERT_EQ(data->childCount(), 5);
    const struct {
        const char* name;
        bool graded;
        float score;
    } kRows[] = {{"a.dxf", true, 30},
                 {"b-nomem.dxf", false, 0},
                 {"c.dxf", true, 28},
                 {"d-error.dxf", false, 0},
                 {"e.dxf", true, 25}};
    for (int i = 0; i < 5; ++i) {
        const CScorePaperData* row = data->childAt(i);
        SCOPED_TRACE(kRows[i].name);
        EXPECT_EQ(fs::path(Text(row->path())).filename(), kRows[i].name);
        EXPECT_EQ(row->isGraded(), kRows[i].graded);
        if (kRows[i].graded) {
            EXPECT_EQ(row->score(), kRows[i].score);
        } else {
            EXPECT_EQ(Text(row->scoreText()), "未评分");
            EXPECT_EQ(row->childCount(), 0);
        }
        EXPECT_EQ(row->fullScore(), 30);
        EXPECT_EQ(Copied(folder / "class", kRows[i].name), kRows[i].graded);
    }
    EXPECT_EQ(context->workState(), WorkStateIdle);
}

// A site that fails on purpose for the test's drawings, armed while it lives (test builds only:
// the tests that need it skip themselves elsewhere).
class FailOnPurpose {
public:
    explicit FailOnPurpose(const char* asked) { setenv("ORV_FAIL_ALLOCATION", asked, 1); }
    ~FailOnPurpose() { unsetenv("ORV_FAIL_ALLOCATION"); }
};
#define SKIP_WITHOUT_TEST_HOOKS()                                                                  \
    if (!TestHooksBuilt())                                                                         \
    GTEST_SKIP() << "a build without the test hooks"

// A scan that cannot have its match entries, or a step that then fails, is the machine's
// shortage and not the paper's fault: the paper is not graded (no 0, no "预处理出错！"), the
// others are graded as usual and the run fails.
TEST_F(AutoScoringTest, APaperScannedShortOfMemoryIsNotGraded) {
    SKIP_WITHOUT_TEST_HOOKS();
    const FailOnPurpose armed("scan:b-nomem");
    paper("grade_same.dxf", "a.dxf");
    const std::string nomem = paper("grade_same.dxf", "b-nomem.dxf");
    paper("grade_layer.dxf", "c.dxf");
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    for (const char* wrong : {"预处理出错", "评分出错"}) {
        EXPECT_EQ(shown.find(wrong), std::string::npos) << shown;
    }
    EXPECT_NE(shown.find("以下 1 份试卷本机未能评分"), std::string::npos) << shown;
    EXPECT_EQ(Count(shown, nomem + ": 内存不足，未能评分"), 1) << shown;
    CScoreResultData* data = context->resultData();
    ASSERT_EQ(data->childCount(), 3);
    EXPECT_FALSE(data->childAt(1)->isGraded());
    EXPECT_EQ(Text(data->childAt(1)->scoreText()), "未评分");
    EXPECT_EQ(data->childAt(0)->score(), 30);
    EXPECT_EQ(data->childAt(2)->score(), 28);
    EXPECT_FALSE(Copied(folder / "class", "b-nomem.dxf"));
    EXPECT_EQ(copies(), 2);
}

// A marked copy that runs out of memory is written while the next paper waits: it is said as
// its own paper's copy not written, and the next paper (sound, or no drawing at all) is graded
// as usual; a copy that fails last still leaves a message and a failed command.
TEST_F(AutoScoringTest, AMarkedCopyShortOfMemoryIsItsOwnPapersLoss) {
    SKIP_WITHOUT_TEST_HOOKS();
    const FailOnPurpose armed("marked-copy:b.dxf");
    const struct {
        const char* name;
        std::vector<const char*> papers; // b's copy fails
        std::vector<float> scores;
    } kRuns[] = {
        {"b in the middle", {"a.dxf", "b.dxf", "c.dxf", "d.dxf"}, {30, 30, 0, 28}},
        {"b last", {"a.dxf", "b.dxf"}, {30, 30}},
    };
    for (const auto& c : kRuns) {
        SCOPED_TRACE(c.name);
        context->examPapers().removeAll();
        fs::remove_all(folder / "class");
        for (const char* name : c.papers) {
            if (std::string(name) == "c.dxf") {
                fs::create_directories(folder / "class");
                std::ofstream(folder / "class/c.dxf") << "no drawing\n";
                context->addExamPaper(HrString((folder / "class/c.dxf").c_str()));
            } else {
                paper(std::string(name) == "d.dxf" ? "grade_layer.dxf" : "grade_same.dxf", name);
            }
        }
        const int failures = DnHost::failureCount();
        const std::string shown = autoRun();
        EXPECT_EQ(DnHost::failureCount(), failures + 1);
        EXPECT_EQ(Count(shown, "内存不足，匹配结果图纸未写入！\n" +
                                   (folder / "class/匹配查询-b.dxf").string()),
                  1)
            << shown;
        EXPECT_EQ(shown.find("本机未能评分"), std::string::npos) << shown;
        EXPECT_NE(shown.find("EditScoreResult"), std::string::npos) << shown;
        std::vector<std::pair<std::string, float>> expected;
        for (size_t i = 0; i < c.papers.size(); ++i)
            expected.emplace_back(c.papers[i], c.scores[i]);
        EXPECT_EQ(results(), expected);
        if (c.papers.size() > 2) {
            EXPECT_NE(shown.find((folder / "class/c.dxf").string() + ": 不是 DXF 图纸"),
                      std::string::npos)
                << shown;
        }
        for (const char* name : c.papers) {
            EXPECT_EQ(Copied(folder / "class", name),
                      std::string(name) == "a.dxf" || std::string(name) == "d.dxf")
                << name;
        }
    }
}

// No worker thread can be made: the run fails at once with the reason, nothing waits for a
// worker, and the host's windows are usable again.
TEST_F(AutoScoringTest, AWorkerThatCannotBeMadeFailsTheRunAtOnce) {
    SKIP_WITHOUT_TEST_HOOKS();
    const FailOnPurpose armed("thread");
    paper("grade_same.dxf", "a.dxf");
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_NE(shown.find("系统不允许再创建线程，自动评分无法进行"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kProgress), std::string::npos) << shown;
    EXPECT_EQ(shown.find("EditScoreResult"), std::string::npos) << shown;
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(dnedGetDftnFrame()->isEnabled());
}

// Unreadable papers stand in the results with nothing achieved; the run does not stop on
// each of them but names them all, with their reasons, in one message at its end.
TEST_F(AutoScoringTest, UnreadablePapersAreNamedOnceWhenTheRunEnds) {
    paper("grade_same.dxf", "a.dxf");
    const fs::path bad = folder / "class/b.dxf";
    std::ofstream(bad) << "no drawing\n";
    context->addExamPaper(HrString(bad.c_str()));
    paper("grade_layer.dxf", "c.dxf");
    // A drawing larger than any drawing read (sparse: it takes no room on disk) is refused
    // before any of it is read: the file's fault, whatever the machine's memory.
    const fs::path huge = folder / "class/d.dxf";
    std::ofstream(huge) << "0\nSECTION\n";
    fs::resize_file(huge, uintmax_t(1) << 40);
    context->addExamPaper(HrString(huge.c_str()));
    const fs::path dir = folder / "class/e.dxf";
    fs::create_directories(dir);
    context->addExamPaper(HrString(dir.c_str()));
    const std::string shown = autoRun();
    EXPECT_EQ(Count(shown, "Message \""), 1) << shown;
    EXPECT_EQ(shown.find("当前图纸属于无效文件"), std::string::npos) << shown;
    // The message comes before the result dialog, once the last paper was scored.
    const size_t message = shown.find("以下 3 份试卷无法读取，未评分，在成绩中记 0 分：");
    ASSERT_NE(message, std::string::npos) << shown;
    EXPECT_LT(message, shown.find("EditScoreResult")) << shown;
    for (const std::string& reason :
         {bad.string() + ": 不是 DXF 图纸",
          huge.string() + ": 文件太大，无法读取（1099511627776 字节，最多 2147483648 字节）",
          dir.string() + ": 不是普通文件（是文件夹）"}) {
        EXPECT_EQ(Count(shown, reason), 1) << reason << "\n" << shown;
    }
    const std::vector<std::pair<std::string, float>> expected = {
        {"a.dxf", 30}, {"b.dxf", 0}, {"c.dxf", 28}, {"d.dxf", 0}, {"e.dxf", 0}};
    EXPECT_EQ(results(), expected);
    EXPECT_FALSE(Copied(folder / "class", "b.dxf"));
    EXPECT_EQ(copies(), 2);
}

// A marked copy replaces only a copy of ours, in one step: a student's drawing that happens
// to bear a copy's name is kept and said so, and the temporary file of a writer that was
// killed is removed.
TEST_F(AutoScoringTest, MarkedCopiesReplaceOnlyTheirOwn) {
    paper("grade_same.dxf", "a.dxf");
    paper("grade_layer.dxf", "b.dxf");
    const fs::path copyA = folder / "class/匹配查询-a.dxf";
    const fs::path foreign = folder / "class/匹配查询-b.dxf";
    fs::copy_file(fs::path(ORV_GRADE_DATA) / "grade_missing.dxf", foreign);
    const std::string before = ReadAll(foreign);
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const fs::path stale = copyA.string() + ".orvtmp-" + std::to_string(gone) + "-0123456789abcdef";
    std::ofstream(stale) << "half a copy";

    const int failures = DnHost::failureCount();
    std::string shown = autoRun();
    EXPECT_NE(shown.find("同名文件不是匹配结果图纸，不能覆盖！\n" + foreign.string()),
              std::string::npos)
        << shown;
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_EQ(ReadAll(foreign), before);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(DbDiffExamHelp::isStampedCopy(HrString(copyA.c_str())));
    EXPECT_FALSE(DbDiffExamHelp::isStampedCopy(HrString(foreign.c_str())));

    // Our own copy is replaced on the next run.
    fs::remove(foreign);
    shown = autoRun();
    EXPECT_EQ(shown.find("不能覆盖"), std::string::npos) << shown;
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_TRUE(DbDiffExamHelp::isStampedCopy(HrString(foreign.c_str())));
    EXPECT_EQ(copies(), 2);
}

// A marked copy that another program has read and saved is still ours: the next run replaces it.
TEST_F(AutoScoringTest, AMarkedCopySavedByAnotherProgramIsReplaced) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    paper("grade_layer.dxf", "a.dxf");
    autoRun();
    const fs::path copy = folder / "class/匹配查询-a.dxf";
    ASSERT_TRUE(fs::exists(copy));
    const std::string resave = "/usr/bin/python3 -c \"import sys, ezdxf\n"
                               "ezdxf.readfile(sys.argv[1]).saveas(sys.argv[1])\" '" +
                               copy.string() + "'";
    ASSERT_EQ(std::system(resave.c_str()), 0);
    const std::string resaved = ReadAll(copy);
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    EXPECT_EQ(shown.find("不能覆盖"), std::string::npos) << shown;
    EXPECT_EQ(DnHost::failureCount(), failures);
    EXPECT_NE(ReadAll(copy), resaved);
    EXPECT_TRUE(DbDiffExamHelp::isStampedCopy(HrString(copy.c_str())));
}

// A paper's copy is written while the next paper waits; a next paper that is that copy itself
// (an earlier run's copy put in the list) is graded as this run rewrites it, never as it was.
TEST_F(AutoScoringTest, APaperThatIsThePreviousPapersCopyIsReadAsRewritten) {
    paper("grade_missing.dxf", "a.dxf");
    autoRun();
    const fs::path copy = folder / "class/匹配查询-a.dxf";
    ASSERT_TRUE(fs::exists(copy));
    // The list holds the paper and its copy, which comes next in name order.
    context->addExamPaper(HrString(copy.c_str()));
    autoRun();
    ASSERT_EQ(results().size(), 2u);
    const float before = results()[1].second;
    // The paper changes: its copy is rewritten before the copy is read as the next paper.
    paper("grade_same.dxf", "a.dxf");
    autoRun();
    ASSERT_EQ(results().size(), 2u);
    EXPECT_EQ(results()[0].second, 30);
    const float next = results()[1].second;
    EXPECT_NE(next, before);
    // The copy as that run left it, graded alone, scores the same.
    context->examPapers().removeAll();
    context->addExamPaper(HrString(copy.c_str()));
    autoRun();
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].second, next);
}

// The copy's write fails after the whole file was written, before it is renamed over the old
// copy (the old copy is a mount point here, which no rename can replace): the old copy stays
// as it was, nothing of the new one is left, and the failure is told and counted.
TEST_F(AutoScoringTest, ACopyThatCannotReplaceTheOldKeepsIt) {
    paper("grade_same.dxf", "a.dxf");
    const fs::path copy = folder / "class/匹配查询-a.dxf";
    autoRun();
    ASSERT_TRUE(fs::exists(copy));
    const std::string before = ReadAll(copy);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(copy.c_str(), copy.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a mount namespace of its own is needed: " << std::strerror(errno);
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    EXPECT_NE(shown.find("写文件失败！\n" + copy.string()), std::string::npos) << shown;
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_EQ(ReadAll(copy), before);
    umount(copy.c_str());
    for (const auto& entry : fs::directory_iterator(folder / "class"))
        EXPECT_EQ(entry.path().string().find(".orvtmp-"), std::string::npos) << entry.path();
}

// A throw out of the progress dialog's loop on the window thread (what a refused allocation
// there does) fails the run without a crash: the worker's windows are served until it has ended,
// the dialog closes, no result dialog opens as after a run that ended well, and the next run
// goes as usual.
TEST_F(AutoScoringTest, AThrowOutOfTheProgressLoopFailsTheRunAndTheNextOneGoesOn) {
    paper("grade_same.dxf", "a.dxf");
    paper("grade_layer.dxf", "b.dxf");
    CScoreProgressDlg* progress = context->progressDialog();
    ASSERT_NE(progress, nullptr);
    // Thrown from the loop once the dialog shows, before the worker can have ended it.
    struct ThrowOnceShown : QObject {
        bool armed = true;
        bool eventFilter(QObject*, QEvent* event) override {
            if (armed && event->type() == QEvent::Show) {
                armed = false;
                QTimer::singleShot(0, [] { throw std::bad_alloc(); });
            }
            return false;
        }
    } thrower;
    progress->installEventFilter(&thrower);
    const int failures = DnHost::failureCount();
    const std::string shown = autoRun();
    progress->removeEventFilter(&thrower);
    EXPECT_FALSE(thrower.armed);
    EXPECT_EQ(DnHost::failureCount(), failures + 1);
    EXPECT_EQ(shown.find("EditScoreResult"), std::string::npos) << shown;
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(dnedGetDftnFrame()->isEnabled());
    EXPECT_EQ(context->workState(), WorkStateIdle);
    // The worker graded on while the window thread served it.
    const std::vector<std::pair<std::string, float>> graded = {{"a.dxf", 30}, {"b.dxf", 28}};
    EXPECT_EQ(results(), graded);

    const std::string again = autoRun({"@ok"});
    EXPECT_EQ(DnHost::failureCount(), failures + 1) << again;
    EXPECT_EQ(Count(again, kProgress), 1) << again;
    EXPECT_NE(again.find("EditScoreResult"), std::string::npos) << again;
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(results(), graded);
}

// The worker's completion lost (its post refused, then refused again) or the window's closing
// refused: the run still ends, failed, with every paper graded and the window closed, and the
// next run goes as usual.
TEST_F(AutoScoringTest, ARunWhoseEndIsRefusedStillEndsFailed) {
    SKIP_WITHOUT_TEST_HOOKS();
    const struct {
        const char* what;
        const char* failing;
    } kRows[] = {
        {"the completion cannot be posted", "completion"},
        {"closing the window is refused", "closing"},
    };
    paper("grade_same.dxf", "a.dxf");
    paper("grade_layer.dxf", "b.dxf");
    const std::vector<std::pair<std::string, float>> graded = {{"a.dxf", 30}, {"b.dxf", 28}};
    CScoreProgressDlg* progress = context->progressDialog();
    ASSERT_NE(progress, nullptr);
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        std::optional<FailOnPurpose> failing(row.failing);
        // Ends a loop left waiting, so that the test reports it rather than hangs.
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, progress, [&] {
            stuck = true;
            progress->QDialog::done(99);
        });
        guard.start(60000);
        const int failures = DnHost::failureCount();
        const std::string shown = autoRun();
        guard.stop();
        failing.reset();
        EXPECT_FALSE(stuck) << shown;
        EXPECT_EQ(DnHost::failureCount(), failures + 1) << shown;
        EXPECT_EQ(shown.find("EditScoreResult"), std::string::npos) << shown;
        EXPECT_FALSE(progress->isVisible());
        EXPECT_TRUE(dnedGetDftnFrame()->isEnabled());
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_EQ(results(), graded);

        const std::string again = autoRun({"@ok"});
        EXPECT_EQ(DnHost::failureCount(), failures + 1) << again;
        EXPECT_NE(again.find("EditScoreResult"), std::string::npos) << again;
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(results(), graded);
    }
}

TEST_F(AutoScoringTest, AWorkerThatEndsBeforeTheWindowStillClosesIt) {
    paper("grade_same.dxf", "a.dxf");
    CScoreProgressDlg* progress = context->progressDialog();
    ASSERT_NE(progress, nullptr);
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        AutoScoreWorker();
        finished = true;
    });
    // This thread serves the worker's window calls before any window exists.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, progress,
                     [progress] { progress->QDialog::done(99); });
    guard.start(30000);
    EXPECT_EQ(DqModal::execSelfClosing(progress), QDialog::Accepted);
    EXPECT_EQ(results().size(), 1u);
    EXPECT_EQ(progress->position(), 1);
}

TEST_F(AutoScoringTest, TheProbeLeavesNothingAndNeedsAnAbsoluteFolderItMayCreateIn) {
    fs::create_directories(folder / "taken");
    std::ofstream(folder / "taken/123.xxx") << "x";
    const struct {
        std::string folder;
        bool writable;
    } kCases[] = {
        {(folder / "").string(), true},
        {(folder / "taken/").string(), false},
        {(folder / "missing/").string(), false},
        {"", false},
        {"class/", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(ProbeFolderWritable(HrString(c.folder.c_str())), c.writable);
    }
    EXPECT_FALSE(fs::exists(folder / "123.xxx"));
    EXPECT_TRUE(fs::exists(folder / "taken/123.xxx"));
}

} // namespace
