// Showing, choosing and clearing the matches of one object or item after manual
// pre-processing, in the real host, on papers made from the grading sample part.
#include "grading_sample_fixture.h"

#include "commands/CommandFrame.h"
#include "core/ArgumentPaths.h"
#include "core/OptionsColorSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/SCalExtents.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/CMatchViewsDlg.h"
#include "dialogs/GsHelp.h"
#include "platform/db/DnCmColor.h"
#include "platform/host/dned.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Clicks one candidate view of the match-choice grid as soon as the grid shows, as the
// user does before pressing OK.
class ClickCandidate : public QObject {
public:
    // The filter sits on the whole application because the command creates the grid itself, so no
    // test code holds a pointer to it beforehand. It works only while this object lives; keep it
    // in a scope around the run.
    explicit ClickCandidate(int view) : mView(view) { qApp->installEventFilter(this); }
    ~ClickCandidate() override { qApp->removeEventFilter(this); }
    // Sees the events of all widgets, so it picks out the grid by type and by its Show event. A
    // view of -1, or one past the last candidate, clicks nothing, which is how a case presses OK
    // without a choice.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* grid = dynamic_cast<CMatchViewsDlg*>(watched);
        if (grid && event->type() == QEvent::Show && mView >= 0 &&
            mView < int(grid->views().size())) {
            QWidget* view = grid->views()[size_t(mView)];
            const QPointF at(view->width() / 2.0, view->height() / 2.0);
            QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // sendEvent delivers at once, so the view has handled the press before this filter
            // returns. A posted event could arrive after the scripted answer.
            QCoreApplication::sendEvent(view, &press);
        }
        // False lets the Show event go on to the grid; true would swallow it.
        return false;
    }

private:
    int mView;
};

class MatchCommandsTest : public GradingSampleTest {
protected:
    void SetUp() override {
        GradingSampleTest::SetUp();
        context->setLogLevel(2);
    }
    // Looks the item up anew at each call. The callers use the result unchecked, so the name must
    // exist in the sample; 内含 does only after its test has added it.
    VkScoreRule* item(const char* name) { return sample->findScoreRule(HrString(name)); }
    VkScoreObjectRule* hole() { return item("孔")->drawingRule().objectRules().front(); }
    // Clearing leaves the item with a null list, not an empty one, so null counts as zero groups
    // here.
    int outlineGroups() {
        MatchCandidateList* list = item("外形")->candidates();
        return list ? list->count() : 0;
    }
    int holeCandidates() { return int(hole()->candidates().size()); }
    // The boxes come in candidate order, and the tests rely on it: index 0 is the first candidate
    // or group, and index 1 is the one a click on view 1 chooses.
    std::vector<IndexedExtents> boxesOf(bool object) {
        std::vector<IndexedExtents> boxes;
        if (object)
            hole()->collectCandidateBoxes(boxes);
        else
            item("外形")->collectCandidateBoxes(boxes);
        return boxes;
    }

    // The slot as the topology-match list fills it: sample, exam, then the item or object.
    void fillSlot(const std::string& exam, VkScoreRule* rule, VkScoreObjectRule* object) {
        // The slot owns its chain, so the old one is freed before the pointer is overwritten.
        // Commands empty the slot as they run, so it has to be filled again before each run.
        FreePathChain(context->matchShowPath());
        *context->matchShowPath() = MakeTwoFilePath(sample, HrString(exam.c_str()));
        // With rule and object both null the chain ends after the two file nodes, which is the
        // slot without a target. With both given, the item node comes before the object node.
        if (rule)
            AppendRuleToPath(*context->matchShowPath(), rule);
        if (object)
            AppendObjectRuleToPath(*context->matchShowPath(), object);
    }
    static const DnHostDisplayState& Display() { return DnHost::display(); }
    static int MatchColour() { return GsHelp::matchColourIndex(ScoreAppContext::get()->color(1)); }
    static std::string Current() {
        DbHelp current;
        return current.attachCurrentDocument() ? Text(current.fileName()) : "";
    }
    // The drawn vectors form these boxes, four edges each, in the match colour.
    static void ExpectBoxes(const std::vector<SCalExtents>& boxes) {
        const std::vector<DnHostVector>& v = Display().vectors;
        // Stops this helper before the indexing below can run past the end. Two boxes need eight
        // vectors, and box 1 owns vectors 4 to 7.
        ASSERT_EQ(v.size(), 4 * boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The first edge starts at the lower left corner and the second ends at the upper
            // right one, so these two points fix the box and the order of its edges. The expected
            // upper corner lies at z 0.
            EXPECT_EQ(v[4 * i].from, boxes[i].mMin);
            EXPECT_EQ(v[4 * i + 1].to, DnGePoint3d(boxes[i].mMax.x, boxes[i].mMax.y, 0));
            for (size_t k = 4 * i; k < 4 * i + 4; ++k)
                EXPECT_EQ(v[k].color, MatchColour());
        }
    }
};

SCalExtents BoxOf(const DnDbExtents& extents) {
    return SCalExtents(extents);
}

TEST_F(MatchCommandsTest, AnIncompleteSlotIsLoggedAndChangesNothing) {
    const std::string a = paper("grade_same.dxf", "a.dxf");
    preprocess(a);
    ASSERT_TRUE(openDrawing(a));
    // The sample is made current so that a command which switches drawings before it finds the
    // slot incomplete would show up in the check of the current name.
    ASSERT_TRUE(SetCurrentDocumentByName(HrString(samplePath.c_str())));
    enum Slot { Empty, NoSampleNode, NoExamNode, NoTarget };
    const struct {
        const char* command;
        Slot slot;
        const char* logged;
    } kCases[] = {
        {"MatchSampleObjectShow", Empty, "匹配路径为空"},
        {"MatchExamObjectShow", Empty, "匹配路径为空"},
        {"MatchExamObjectSelect", Empty, "匹配路径为空"},
        {"MatchExamObjectClear", Empty, "匹配路径为空"},
        {"MatchSampleObjectShow", NoSampleNode, "样卷名字为空"},
        {"MatchExamObjectShow", NoExamNode, "试卷名为空"},
        {"MatchExamObjectSelect", NoExamNode, "试卷名为空"},
        {"MatchExamObjectClear", NoExamNode, "试卷名为空"},
        {"MatchExamObjectSelect", NoTarget, "待匹配对象为空"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.logged);
        // Start from a complete slot and spoil one thing, so that the logged reason can come only
        // from that.
        fillSlot(a, nullptr, hole());
        PathObjectBase* chain = *context->matchShowPath();
        if (c.slot == Empty)
            FreePathChain(context->matchShowPath());
        else if (c.slot == NoSampleNode)
            static_cast<FileNamePathObject*>(chain)->setSamplePaper(false);
        else if (c.slot == NoExamNode)
            static_cast<FileNamePathObject*>(chain->next())->setSamplePaper(true);
        else
            fillSlot(a, nullptr, nullptr);
        // Each call returns what was logged since the last one, so this call drops the earlier
        // text.
        newLog();
        const std::string shown = run(c.command);
        EXPECT_NE(newLog().find(c.logged), std::string::npos);
        // The slot is emptied even when the command gives up, so a stale target cannot reach the
        // next command.
        EXPECT_EQ(*context->matchShowPath(), nullptr);
        EXPECT_TRUE(Display().vectors.empty());
        EXPECT_EQ(shown.find("Dialog"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
        EXPECT_EQ(Current(), samplePath);
        EXPECT_EQ(holeCandidates(), 1);
    }
    // A first node that is no sample node: the exam show reads only the second.
    fillSlot(a, nullptr, hole());
    static_cast<FileNamePathObject*>(*context->matchShowPath())->setSamplePaper(false);
    run("MatchExamObjectShow");
    // One hole candidate gives one box, hence four edges.
    EXPECT_EQ(Display().vectors.size(), 4u);
}

TEST_F(MatchCommandsTest, TheSampleShowBoxesTheObjectOrItemAndZoomsToIt) {
    const std::string a = paper("grade_same.dxf", "a.dxf");
    preprocess(a);
    sample->setOpen(true);       // as opening it through the panel marks it
    ASSERT_TRUE(openDrawing(a)); // the exam drawing is current: the show switches back
    ASSERT_EQ(Current(), a);
    // A colour between the palette's: its nearest index is drawn.
    context->options()->colorSetting()->setColor(1, 0x2080F0);
    // The setting keeps red in the lowest byte, while rgbToIndex wants it in the highest. So
    // 0x2080F0 has red F0, green 80 and blue 20, and is passed here as 0xF08020.
    ASSERT_EQ(MatchColour(), DnCmColor::rgbToIndex(0xF08020));
    fillSlot(a, item("外形"), nullptr);
    const int zooms = Display().zoomCount;
    const std::string shown = run("MatchSampleObjectShow");
    EXPECT_EQ(Current(), samplePath) << shown;
    const SCalExtents outline = BoxOf(item("外形")->drawingRule().objectsExtents());
    ExpectBoxes({outline});
    EXPECT_EQ(Display().zoomCount, zooms + 1);
    // The view keeps a margin of 5 drawing units around the box; one side in each direction is
    // checked.
    EXPECT_NEAR(Display().viewMin.x, outline.mMin.x - 5, 1e-9);
    EXPECT_NEAR(Display().viewMax.y, outline.mMax.y + 5, 1e-9);
    // A second show removes the first box before it draws its own; the object wins.
    fillSlot(a, item("外形"), hole());
    run("MatchSampleObjectShow");
    ExpectBoxes({BoxOf(hole()->entityExtents())});

    const struct {
        const char* name;
        std::string path; // the sample the slot names
        bool close;       // the sample drawing closed first
        const char* message;
    } kFailures[] = {
        {"no such sample", (folder / "样卷/other.dxf").string(), false, "样卷出错，命令失败！"},
        {"sample drawing closed", samplePath, true, "\n未打开，请打开！"},
    };
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.name);
        // The exam drawing is current before each failing run, so the last check proves that a
        // failed show does not switch to the sample.
        SetCurrentDocumentByName(HrString(a.c_str()));
        ASSERT_EQ(Current(), a);
        if (c.close)
            sample->setOpen(false);
        // fillSlot always names the real sample, so the case's path is written over it afterwards.
        fillSlot(a, nullptr, hole());
        static_cast<FileNamePathObject*>(*context->matchShowPath())
            ->setFileName(HrString(c.path.c_str()));
        const std::string shown = run("MatchSampleObjectShow");
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        // The successful show above left four vectors, so an empty list also means that a failed
        // show does not leave the old box standing.
        EXPECT_TRUE(Display().vectors.empty());
        EXPECT_EQ(Current(), a);
    }
}

TEST_F(MatchCommandsTest, TheExamShowBoxesEveryCandidateOnlyWithTheExamDrawingOpen) {
    const std::string twice = paper("grade_twice.dxf", "t.dxf");
    preprocess(twice);
    // Two candidates for the object and two groups for the item are what let a box for each be
    // told from a box for the first alone.
    ASSERT_EQ(holeCandidates(), 2);
    ASSERT_EQ(outlineGroups(), 2);
    fillSlot(twice, nullptr, hole());
    const std::string shown = run("MatchExamObjectShow");
    EXPECT_NE(shown.find(twice + "\n未打开，请打开！"), std::string::npos) << shown;
    EXPECT_TRUE(Display().vectors.empty());
    EXPECT_EQ(Current(), samplePath);

    ASSERT_TRUE(openDrawing(twice));
    for (bool object : {true, false}) {
        SCOPED_TRACE(object ? "object" : "item");
        // Back to the sample on each pass, or the exam drawing would still be current from the
        // pass before and the switch would go unproved.
        ASSERT_TRUE(SetCurrentDocumentByName(HrString(samplePath.c_str())));
        fillSlot(twice, object ? nullptr : item("外形"), object ? hole() : nullptr);
        const int zooms = Display().zoomCount;
        run("MatchExamObjectShow");
        EXPECT_EQ(Current(), twice);
        std::vector<SCalExtents> boxes;
        for (const IndexedExtents& box : boxesOf(object))
            boxes.push_back(box.mExtents);
        ExpectBoxes(boxes);
        // Unlike the sample show, the exam show leaves the view as it is.
        EXPECT_EQ(Display().zoomCount, zooms);
    }
}

TEST_F(MatchCommandsTest, AChoiceKeepsOneCandidateOfTheScoredPaper) {
    const std::string twice = paper("grade_twice.dxf", "t.dxf");
    const std::string other = paper("grade_same.dxf", "o.dxf");
    // An item placed by the outline: the small hole inside a range around it.
    DnHost::queueAnswers({"W", "61,21", "79,39", ""});
    // The four queued answers serve the selection prompt below: window mode, its two corners, and
    // an empty answer that ends the selection.
    dn_name set = {0, 0};
    ASSERT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, set), kDnRtNorm);
    // Leftover answers would otherwise be taken by the next command that prompts.
    DnHost::clearAnswers();
    SCalExtents range;
    // The range reaches one unit beyond the selection window on each side: 60 to 80 against 61 to
    // 79 in x, and 20 to 40 against 21 to 39 in y.
    range.setFromExtents(DnDbExtents(DnGePoint3d(60, 20, 0), DnGePoint3d(80, 40, 0)));
    // The result is kept and asserted only after the selection set is freed, since a failing
    // ASSERT returns at once and would leave the set allocated.
    const bool added = sample->appendIncludedRule("内含", 5, set, "外形", range);
    dnedSSFree(set);
    ASSERT_TRUE(added);
    // Where the included item lies relative to the outline's first group, which places it.
    auto placed = [&] {
        return item("内含")->referenceBox().mCentre.x - boxesOf(false)[0].mExtents.mCentre.x;
    };
    const struct {
        const char* name;
        bool object;      // the 孔 object, else the 外形 item
        bool scoredPaper; // else the slot names another paper
        int click;        // the candidate view clicked; -1 none
        const char* answer;
        int left; // candidates (object) or groups (item) left
        const char* logged;
    } kCases[] = {
        {"object, second chosen", true, true, 1, "@ok", 1, nullptr},
        {"item, second chosen", false, true, 1, "@ok", 1, nullptr},
        {"object, OK without a choice", true, true, -1, "@result 1", 2, nullptr},
        {"item, OK without a choice", false, true, -1, "@result 1", 2, nullptr},
        {"object, cancelled", true, true, 1, "@cancel", 2, "取消重新指定匹配对象"},
        {"item, cancelled", false, true, 1, "@cancel", 2, "取消重新指定匹配对象"},
        {"another paper than the scored one", true, false, 1, "@ok", 2, "数据库打开出错"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case needs both candidates back, because a choice in the case before may have left
        // only one.
        preprocess(twice);
        ASSERT_EQ(holeCandidates(), 2);
        ASSERT_EQ(outlineGroups(), 2);
        const std::vector<IndexedExtents> before = boxesOf(c.object);
        // If both candidates had the same centre, the later check could not tell the chosen one
        // from the other.
        ASSERT_NE(before[0].mExtents.mCentre, before[1].mExtents.mCentre);
        const double offset = placed();
        fillSlot(c.scoredPaper ? twice : other, c.object ? nullptr : item("外形"),
                 c.object ? hole() : nullptr);
        newLog();
        std::string shown;
        {
            // The inner scope removes the filter as soon as the command returns, so it cannot
            // click in a later dialog.
            ClickCandidate click(c.click);
            shown = run("MatchExamObjectSelect", {c.answer});
        }
        // The dialog has to show exactly when the slot names the scored paper; for another paper
        // the command stops before it.
        EXPECT_EQ(shown.find("Dialog \"评分项目-匹配处理\"") != std::string::npos, c.scoredPaper)
            << shown;
        EXPECT_EQ(c.object ? holeCandidates() : outlineGroups(), c.left) << shown;
        if (c.left == 1) {
            const std::vector<IndexedExtents> after = boxesOf(c.object);
            // The survivor must be the one clicked: with view 1 clicked, it is compared with the
            // second box from before the command.
            EXPECT_EQ(after[0].mExtents.mMin, before[size_t(c.click)].mExtents.mMin);
        }
        // The included item follows the outline group that is now first.
        EXPECT_DOUBLE_EQ(placed(), offset);
        if (c.logged) {
            EXPECT_NE(newLog().find(c.logged), std::string::npos);
        }
        EXPECT_EQ(*context->matchShowPath(), nullptr);
        // Scoring goes on from what is left.
        run("ScoreExamToWork");
        ASSERT_EQ(context->workState(), WorkStateScored);
        // Full marks in each case, also after a cancel or a refusal: either candidate is worth the
        // whole score, and a failed choice does not spoil the matches.
        EXPECT_FLOAT_EQ(item("外形")->achievedScore(), 20);
        EXPECT_FLOAT_EQ(item("孔")->achievedScore(), 10);
        run("QuitScoreWork");
    }
    // Without an exam database the command refuses before any dialog.
    preprocess(twice);
    // The matches outlive the database here, so the refusal comes from the closed database and not
    // from a lack of candidates.
    context->closeExamHelp();
    fillSlot(twice, nullptr, hole());
    newLog();
    EXPECT_EQ(run("MatchExamObjectSelect", {"@ok"}).find("Dialog"), std::string::npos);
    EXPECT_NE(newLog().find("数据库打开出错"), std::string::npos);
    EXPECT_EQ(holeCandidates(), 2);
}

TEST_F(MatchCommandsTest, ClearingDropsTheMatchesOnlyWithTheExamDrawingOpen) {
    const std::string twice = paper("grade_twice.dxf", "t.dxf");
    preprocess(twice);
    fillSlot(twice, nullptr, hole());
    // Pre-processing reads the paper without opening it as a drawing in the host, so this first
    // run finds it closed and must leave both candidates alone.
    const std::string shown = run("MatchExamObjectClear");
    EXPECT_NE(shown.find(twice + "\n未打开，请打开！"), std::string::npos) << shown;
    EXPECT_EQ(holeCandidates(), 2);

    ASSERT_TRUE(openDrawing(twice));
    ASSERT_TRUE(SetCurrentDocumentByName(HrString(samplePath.c_str())));
    // The object's matches go, and with them its item's groups, which point into them.
    fillSlot(twice, nullptr, hole());
    int redraws = Display().redrawCount;
    run("MatchExamObjectClear");
    EXPECT_EQ(Current(), twice);
    EXPECT_GT(Display().redrawCount, redraws);
    EXPECT_EQ(holeCandidates(), 0);
    EXPECT_EQ(item("孔")->candidates(), nullptr);
    // The clearing stays within the one item: the outline's two groups are untouched.
    EXPECT_EQ(outlineGroups(), 2);
    // An item's groups go; its objects keep theirs until scoring sorts them out.
    fillSlot(twice, item("外形"), nullptr);
    redraws = Display().redrawCount;
    run("MatchExamObjectClear");
    EXPECT_GT(Display().redrawCount, redraws);
    EXPECT_EQ(outlineGroups(), 0);
    // Scoring finds nothing left for either.
    run("ScoreExamToWork");
    ASSERT_EQ(context->workState(), WorkStateScored);
    // With no matches left, scoring still completes and gives zero instead of stopping or keeping
    // an earlier score.
    EXPECT_FLOAT_EQ(item("外形")->achievedScore(), 0);
    EXPECT_FLOAT_EQ(item("孔")->achievedScore(), 0);
}

} // namespace
