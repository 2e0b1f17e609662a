// The main panel in the real host library, offscreen: the palette set docked left,
// the lists' menus leaving their argument paths and running their commands, busy
// toggling, and refreshes from a second thread.
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "tests/core/app_host_fixture.h"
#include "tests/palette/qt_app.h"

#include "commands/PanelCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Folders.h"
#include "core/MarkedCopyPath.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "palette/ExamPaperListCtrl.h"
#include "palette/RuleFileListCtrl.h"
#include "palette/ScoreRuleListCtrl.h"
#include "palette/TopologyListCtrls.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/drafteon/MainFrame.h"
#include "platform/ui/DqModal.h"
#include "rules/MatchCandidates.h"
#include "rules/RuleFileEntry.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Names of the commands the host has run, in running order. It is global because the host gets a
// plain function pointer, which cannot carry a fixture. SetUp empties it, so commands of an
// earlier test do not count, and ran() empties it at each check.
std::vector<std::string> gRan;
// One function stands behind all the names in kPanelCommands, so it asks the host which command is
// active to tell them apart.
void RecordCommand() {
    gRan.push_back(DnHost::activeCommand());
}

// The commands the panel runs, by name; each records that the host ran it.
const char* const kPanelCommands[] = {"CreateNewrEmptyRuleFile",
                                      "CopyRuleFileToCreateCurrentRuleFile",
                                      "EditScoreRule",
                                      "ClearCurrentRuleFile",
                                      "SubmitRule",
                                      "SetCurrentRuleFile",
                                      "RenameRuleFile",
                                      "ExportCurRuleFile",
                                      "ExportAllRuleFile",
                                      "RemoveRuleFile",
                                      "RemoveAllRuleFile",
                                      "ExitScoreRuleFileSet",
                                      "EditRule",
                                      "EditTopoBetweenRules",
                                      "ModifyAndRenameScoreRule",
                                      "RemoveFrom",
                                      "HighlightScoreRule",
                                      "HighlightAllScoreRule",
                                      "SwitchCurScoreRule",
                                      "GetAllExamPaper",
                                      "OpenExamPaper",
                                      "RemoveAllExamPaper",
                                      "OpenExamCheckPaper",
                                      "RemoveRuleTopo",
                                      "RemoveAllRuleTopos",
                                      "MatchExamObjectSelect",
                                      "ScoreExamToWork",
                                      "AutoScoreExamToWork",
                                      "QuitScoreWork",
                                      "RuleFileListDoubleClick"};

// Flattens an argument path into strings a test can compare. A file-name node gives its text, a
// rule node gives "item:" and its name ("item:-" when it holds no rule), and another kind gives
// "step" and its number. A rule file B followed by a node of kind 0 reads {"B", "step0"}; a null
// chain gives an empty vector. The chain is only read, so freeing it stays with its slot.
std::vector<std::string> ChainNames(PathObjectBase* chain) {
    std::vector<std::string> names;
    for (PathObjectBase* node = chain; node; node = node->next()) {
        if (node->kind() == PathKind_FileName)
            names.push_back(static_cast<FileNamePathObject*>(node)->fileName().text());
        else if (node->kind() == PathKind_ScoreRule) {
            VkScoreRule* rule = static_cast<ScoreRulePathObject*>(node)->rule();
            names.push_back(std::string("item:") + (rule ? rule->name().text() : "-"));
        } else
            names.push_back("step" + std::to_string(node->kind()));
    }
    return names;
}

// A copy of the drawings shipped with the plug-in: the sample or the exam paper.
void CopyDrawing(const char* shipped, const fs::path& to) {
    // This overload throws when the copy fails, so a missing drawing stops the test at once.
    // addSample uses the overload with an error code instead, because it has to accept a folder
    // that does not exist.
    fs::copy_file(fs::path(ORV_SHIPPED_DATA) / shipped, to, fs::copy_options::overwrite_existing);
}
const char* const kShippedSample = "样卷库/示例样卷.dxf";
const char* const kShippedPaper = "考生试卷/示例试卷.dxf";

// Each test gets a started host sandbox, a shown frame, a new context and recording commands under
// the panel's names. A test clicks a real widget, compares the argument path left in the context,
// then calls ran() to see which command followed.
class PanelHostTest : public ::testing::Test {
protected:
    // The order matters: the Qt application comes before the first widget, and the sandbox before
    // the command table is used. The host knows the frame before a test can call OnlyUpdateUI,
    // which docks the palette set in it. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        EnsureQtApp();
        ASSERT_TRUE(mSandbox.start());
        frame = std::make_unique<QMainWindow>();
        // The frame takes ownership with setCentralWidget, so the view is not deleted by hand.
        view = new QWidget;
        frame->setCentralWidget(view);
        frame->resize(1000, 800);
        frame->show();
        DnHost::setMainFrame(frame.get());
        // The shared group name lets TearDown take all of these out with one removeGroup call.
        // Adding a command to the panel means adding its name to kPanelCommands, or its run is not
        // recorded.
        for (const char* name : kPanelCommands)
            ASSERT_TRUE(AppHostTest::Commands()->addCommand("PanelTest", name, name, 0x400000,
                                                            &RecordCommand));
        ASSERT_TRUE(ScoreAppContext::create());
        context = ScoreAppContext::get();
        gRan.clear();
        // A menu is answered with the item the test chose, when it is enabled.
        SetPanelMenuChooser([this](QWidget*, const PanelMenuItems& items, const QPoint&) {
            // The items are kept even when the choice is refused. An empty shownMenu therefore
            // means that no menu opened, while a filled one with nothing run means that the item
            // was grayed or absent. Returning 0 stands for nothing chosen.
            shownMenu = items;
            return IsMenuItemEnabled(items, choice) ? choice : 0;
        });
        folder = fs::path(getenv("TMPDIR")) / "papers";
        fs::create_directories(folder);
    }
    // Undoes SetUp with the dependants first. The chooser holds a pointer to this fixture and must
    // go before it dies; the host lets go of the frame before the frame is deleted, or it would
    // keep a dangling pointer.
    void TearDown() override {
        SetPanelMenuChooser({});
        ScoreAppContext::destroy();
        AppHostTest::Commands()->removeGroup("PanelTest");
        DnHost::setMainFrame(nullptr);
        DnHost::setDrawingView(nullptr);
        frame.reset();
        fs::remove_all(folder);
        mSandbox.stop();
    }
    // A sample with two rule files ("A" current) and three items.
    VkScoreSampleRule* addSample(const std::string& samplePath) {
        // With an error code the copy does not throw for a path such as /nonexistent-orv/s.dxf.
        // The result is left unread, since the fallback further down deals with a sample that
        // cannot be written.
        std::error_code noFolder;
        fs::copy_file(fs::path(ORV_SHIPPED_DATA) / kShippedSample, samplePath,
                      fs::copy_options::overwrite_existing, noFolder);
        auto* sample = new VkScoreSampleRule(HrString(samplePath.c_str()));
        EXPECT_GE(context->rules()->addSample(sample), 0);
        // The newest sample becomes the current one, so a second call within a test moves the
        // current sample away from the first.
        context->rules()->setCurrentSampleIndex(context->rules()->sampleCount() - 1);
        SYSTEMTIME t{};
        t.wYear = 2014;
        t.wMonth = 3;
        t.wDay = 5;
        // The chain stops at the first call that fails, which may be after "A" was made. That is
        // why the fallback clears the entries before it adds both again.
        if (!sample->createRuleFile("A", "张三", t) || !sample->createRuleFile("B", "李四", t) ||
            !sample->setCurrentRuleFile("A")) {
            // A sample whose folder cannot be written: the records only.
            sample->clearRuleFileEntries();
            for (auto [name, author] : {std::pair{"A", "张三"}, {"B", "李四"}}) {
                // An entry that the sample refuses is still owned here and has to be deleted; an
                // accepted one is left to the sample.
                auto* entry = new RuleFileEntry(name, author, t);
                if (!sample->addRuleFileEntry(entry))
                    delete entry;
            }
        }
        // The points add up to 40 + 30 + 30 = 100, which the item list's header is later expected
        // to show as 100.00. Changing a value here changes that header.
        EXPECT_TRUE(sample->appendSubjectiveRule("图形", 40));
        EXPECT_TRUE(sample->appendSubjectiveRule("主观", 30));
        EXPECT_TRUE(sample->appendSubjectiveRule("其他", 30));
        // The highlight and match tests need a graphic item, and they find it at index 0 under the
        // name "图形".
        sample->scoreRules()[0]->setItemType(0); // a graphic item
        // The slot holds a raw chain, so the old one is freed before the new one is stored, or it
        // would leak. The new path names the rule at index 1, "主观", which makes row 1 the current
        // item in the tests that follow.
        FreePathChain(context->currentSamplePath());
        *context->currentSamplePath() =
            MakeObjectPath(sample->getTag(), sample->scoreRules()[1], nullptr);
        return sample;
    }
    // Right click at a row (-1: below the rows) choosing an item.
    void choose(CScoreListCtrl* list, int row, int id) {
        // Set before the click, because the chooser reads it while the click is being handled.
        choice = id;
        list->show();
        // A row is hit at the middle of its first cell. Below the rows the point is 5 pixels from
        // the left and 2 above the viewport's foot, which misses the rows as long as they do not
        // fill the list; two or three rows in a list of 200 by 200 leave that room.
        const QPoint point = row >= 0 ? list->visualRect(list->model()->index(row, 0)).center()
                                      : QPoint(5, list->viewport()->height() - 2);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, point);
        // The clicked row must be forgotten once the menu is done, or a later click below the rows
        // could act on it.
        EXPECT_EQ(list->clickedItem(), -1);
    }
    // A click only asks for a command, so the pending ones are run first. The record is then
    // handed over and emptied, and each check sees just the commands since the last call. Skipping
    // a call lets its commands turn up in the next comparison.
    std::vector<std::string> ran() {
        DnHost::runPending();
        std::vector<std::string> r = gRan;
        gRan.clear();
        return r;
    }

    HostSandbox mSandbox;
    // Owned here, and a test may put another window in its place; the host must then be told of
    // the new one, as it keeps only the pointer.
    std::unique_ptr<QMainWindow> frame;
    QWidget* view = nullptr;
    // Borrowed from ScoreAppContext and not valid after TearDown has destroyed it.
    ScoreAppContext* context = nullptr;
    // The items of the last menu opened. It is not emptied between clicks, so checking that it is
    // empty says something only before the first menu of a test.
    PanelMenuItems shownMenu;
    int choice = 0;
    fs::path folder;
};

TEST_F(PanelHostTest, ShowScoreDocksTheSetLeftAndRefreshesKeepIt) {
    OnlyUpdateUI(); // nothing before the UI is ready
    // The busy switch has to cope with there being no palette set yet, and must not create one
    // either.
    SetMainPaletteBusy(true);
    EXPECT_FALSE(frame->findChild<CVkUiPaletteSetLeft*>());

    context->setUiReady(true);
    OnlyUpdateUI();
    auto* set = frame->findChild<CVkUiPaletteSetLeft*>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->windowTitle(), "HalvekTessarion");
    EXPECT_EQ(frame->dockWidgetArea(set), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(set->isFloating());
    CVkUiScoreMainDlgLeftBar* panel = set->panel();
    ASSERT_NE(panel, nullptr);
    // The palette's own limits come first, then the dock around it: the set may not be allowed to
    // grow past the 222 by 850 of the palette it holds.
    QSize lo, hi;
    set->getMainPalette()->GetMinimumSize(lo);
    set->getMainPalette()->GetMaximumSize(hi);
    EXPECT_EQ(lo, QSize(10, 150));
    EXPECT_EQ(hi, QSize(222, 850));
    EXPECT_LE(set->maximumWidth(), 222);
    EXPECT_LE(set->maximumHeight(), 850);

    // Floated by the user: the next command docks it back at the left, panel + 5 wide.
    set->FloatControlBar(QPoint(400, 300));
    EXPECT_TRUE(set->isFloating());
    OnlyUpdateUI();
    // Docking settles through posted events, so they are handled before the state is read, and
    // once more before the width is measured.
    QApplication::processEvents();
    EXPECT_FALSE(set->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(set), Qt::LeftDockWidgetArea);
    QApplication::processEvents();
    // Panel width + 5, less the few pixels the dock's own frame keeps.
    EXPECT_GE(set->width(), panel->width());
    EXPECT_LE(set->width(), panel->width() + 5);
}

TEST_F(PanelHostTest, BusyDisablesThePanelAndThreadsAreSafe) {
    context->setUiReady(true);
    OnlyUpdateUI();
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    ASSERT_NE(set, nullptr);
    CVkUiScoreMainDlgLeftBar* panel = set->panel();
    ASSERT_NE(panel, nullptr);
    SetMainPaletteBusy(true);
    EXPECT_FALSE(panel->isEnabled());
    SetMainPaletteBusy(false);
    EXPECT_TRUE(panel->isEnabled());

    // The worker refreshes the panel and updates the mode button from its own thread
    // while this thread runs its event loop.
    context->setAutoMode(false);
    // Written by the worker and read by this thread, hence atomic; it is set after the last call,
    // so the loop ends only when all four have returned.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        set->focusPanel();
        set->refreshPanel();
        panel->updateModeButton();
        set->enablePanel(true);
        done = true;
    });
    // Events go on being handled while the worker is busy, because its calls reach widgets that
    // belong to this thread. Waiting in join() straight away could leave both threads waiting for
    // each other if a call needs an answer from here. The 10 ms limit lets the flag be read again
    // soon.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(panel->modeButton()->text(), "手动模式");
    // The panel ends up disabled after enablePanel(true): the argument has the sense of
    // SetMainPaletteBusy, where true means busy, and not the sense of the method's name.
    EXPECT_FALSE(panel->isEnabled());
}

TEST_F(PanelHostTest, PanelFollowsTheWorkState) {
    addSample((folder / "s.dxf").string());
    context->setUiReady(true);
    context->setWorkState(WorkStateRuleEditing);
    OnlyUpdateUI();
    CVkUiScoreMainDlgLeftBar* panel = context->leftPaletteSet()->panel();
    ASSERT_NE(panel, nullptr);
    // The third place changes its list with the work state: topologies while rules are edited,
    // exam papers when idle. The first two places keep theirs.
    EXPECT_EQ(panel->place(2).list, kListTopology);
    EXPECT_TRUE(panel->place(0).active && panel->place(1).active && panel->place(2).active);
    EXPECT_EQ(panel->caption(2)->text(), "拓扑列表");
    EXPECT_TRUE(panel->list(kListTopology)->isVisible());
    EXPECT_FALSE(panel->list(kListExamPapers)->isVisible());
    EXPECT_EQ(panel->list(kListScoreItems)->rowCount(), 3);
    // Row 1 is the item named by the path that addSample stored, and row 0 of the rule files is
    // "A", which it made current.
    EXPECT_EQ(panel->list(kListScoreItems)->currentItem(), 1);
    EXPECT_EQ(panel->list(kListRuleFiles)->currentItem(), 0);

    context->setWorkState(WorkStateIdle);
    OnlyUpdateUI();
    EXPECT_EQ(panel->place(2).list, kListExamPapers);
    EXPECT_EQ(panel->scoreButton()->text(), "评分");
    EXPECT_TRUE(panel->scoreButton()->isEnabled());

    // The scoring button runs manual or automatic scoring by the mode.
    context->setAutoMode(false);
    // The mode is read when the button is clicked, not when the panel was last refreshed, as there
    // is no refresh between the two clicks. Both runs are fetched by one ran() call, so their
    // order is checked too.
    QTest::mouseClick(panel->scoreButton(), Qt::LeftButton);
    context->setAutoMode(true);
    QTest::mouseClick(panel->scoreButton(), Qt::LeftButton);
    EXPECT_EQ(ran(), (std::vector<std::string>{"ScoreExamToWork", "AutoScoreExamToWork"}));
    // The mode button toggles outside the guided steps and quits them inside.
    QTest::mouseClick(panel->modeButton(), Qt::LeftButton);
    // Automatic mode was set just above, so one click leads to manual. The toggle itself runs no
    // command; if it did, its name would show up in front of QuitScoreWork below.
    EXPECT_FALSE(context->isAutoMode());
    EXPECT_EQ(panel->modeButton()->text(), "手动模式");
    context->setWorkState(WorkStateScored);
    OnlyUpdateUI();
    EXPECT_EQ(panel->modeButton()->text(), "退出向导");
    QTest::mouseClick(panel->modeButton(), Qt::LeftButton);
    EXPECT_EQ(ran(), std::vector<std::string>{"QuitScoreWork"});

    // An unknown state empties the places' lists and goes back to idle.
    context->setWorkState(42);
    OnlyUpdateUI();
    // The state is idle again, but the same refresh leaves the places without a list (-1) and the
    // scoring button disabled; the idle layout is not laid out in that pass.
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(panel->place(0).list, -1);
    EXPECT_FALSE(panel->scoreButton()->isEnabled());
}

// The lists share the height the dock gives the panel, in the layout's order, so a class of
// papers is not cut at five rows; the buttons stay at the foot. A taller frame, taller lists.
TEST_F(PanelHostTest, ListsFillTheDockInTheLayoutsOrder) {
    addSample((folder / "s.dxf").string());
    // Eight papers are more than the five rows at which the list must not be cut.
    for (int i = 0; i < 8; ++i) {
        const fs::path paper = folder / std::string("p").append(std::to_string(i)).append(".dxf");
        CopyDrawing(kShippedPaper, paper);
        context->addExamPaper(HrString(paper.c_str()));
    }
    context->setUiReady(true);
    context->setWorkState(WorkStateIdle);
    int paperListHeight = 0;
    // The heights have to rise: the paper list's height is carried from one turn to the next. At
    // 800 it is compared with 0, at 1000 with what it had at 800.
    for (int frameHeight : {800, 1000}) {
        SCOPED_TRACE(frameHeight);
        frame->resize(1000, frameHeight);
        OnlyUpdateUI();
        QApplication::processEvents();
        CVkUiScoreMainDlgLeftBar* panel = context->leftPaletteSet()->panel();
        ASSERT_NE(panel, nullptr);
        // Guards the checks below: without at least 100 pixels beyond the template's height there
        // would be no spare room to share, and they would prove little.
        ASSERT_GT(panel->height(), CVkUiScoreMainDlgLeftBar::templateSize().height() + 100);
        // The bottom edge of the last list passed. Each caption must start below it and each list
        // below its caption, so the widgets can neither overlap nor swap places.
        int above = 0;
        for (int i = 0; i < 3; ++i) {
            // Place i showing list i is what allows one index to be used for captions and lists
            // alike.
            ASSERT_EQ(panel->place(i).list, i); // rule files, items, papers
            const QRect caption = panel->caption(i)->geometry();
            const QRect list = panel->list(i)->geometry();
            EXPECT_GT(caption.top(), above);
            EXPECT_GT(list.top(), caption.bottom());
            EXPECT_GE(list.width(), panel->width() - 20);
            above = list.bottom();
        }
        const QRect button = panel->scoreButton()->geometry();
        EXPECT_GT(button.top(), above);
        EXPECT_GT(button.bottom(), panel->height() - 20);
        EXPECT_EQ(panel->modeButton()->geometry().top(), button.top());
        // Every paper shows whole.
        CScoreListCtrl* papers = panel->list(kListExamPapers);
        ASSERT_EQ(papers->rowCount(), 8);
        // The row's rectangle is in viewport coordinates, so the last of the eight rows (index 7)
        // ending inside the viewport means that no scrolling is needed.
        EXPECT_LE(papers->visualRect(papers->model()->index(7, 0)).bottom(),
                  papers->viewport()->height());
        EXPECT_GT(papers->height(), paperListHeight);
        paperListHeight = papers->height();
    }
}

// In the host's own window at its first size, at the size it used to open at and in a
// window lower than the panel: each caption, list and button shown lies in the dock's sight
// or is scrolled into it, and each list keeps room for rows.
TEST_F(PanelHostTest, EveryListAndButtonIsReachableAtAnyWindowSize) {
    addSample((folder / "s.dxf").string());
    for (int i = 0; i < 8; ++i) {
        const fs::path paper = folder / std::string("p").append(std::to_string(i)).append(".dxf");
        CopyDrawing(kShippedPaper, paper);
        context->addExamPaper(HrString(paper.c_str()));
    }
    // The assignment deletes the fixture's plain window, so the host is given the new frame at
    // once. This has to come before the first OnlyUpdateUI, which creates the palette set inside
    // the frame the host knows.
    frame = std::make_unique<MainFrame>(false);
    DnHost::setMainFrame(frame.get());
    // Taken before the window is shown or resized, so it is the size the frame chose for itself.
    const QSize first = frame->size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame->geometry())) << first.width() << "x" << first.height();
    frame->show();
    context->setUiReady(true);
    context->setWorkState(WorkStateIdle);
    for (const QSize size : {first, QSize(900, 600), QSize(640, 380)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        frame->resize(size);
        OnlyUpdateUI();
        QApplication::processEvents();
        CVkUiPaletteSetLeft* set = context->leftPaletteSet();
        ASSERT_NE(set, nullptr);
        CVkUiScoreMainDlgLeftBar* panel = set->panel();
        auto* scroller = set->getMainPalette()->findChild<QScrollArea*>();
        ASSERT_TRUE(panel && scroller);
        // The part of the frame through which the panel is seen, in frame coordinates. It stays
        // put while the panel scrolls behind it, so it is worked out once for each window size.
        const QRect sight(scroller->viewport()->mapTo(frame.get(), QPoint(0, 0)),
                          scroller->viewport()->size());
        EXPECT_TRUE(frame->rect().contains(sight));
        std::vector<QWidget*> shown = {panel->scoreButton(), panel->modeButton()};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(panel->place(i).list, i);
            shown.push_back(panel->caption(i));
            shown.push_back(panel->list(i));
            // Room for at least two rows of the default height, so that a list squeezed to a
            // sliver does not count as reachable.
            EXPECT_GE(panel->list(i)->viewport()->height(),
                      2 * panel->list(i)->verticalHeader()->defaultSectionSize());
        }
        for (QWidget* w : shown) {
            SCOPED_TRACE(w->objectName().toStdString());
            ASSERT_TRUE(w->isVisibleTo(panel));
            // Margins of 0 scroll no further than needed. The widget's position is measured after
            // the events are handled and in the same frame coordinates as the sight, so the two
            // rectangles can be compared.
            scroller->ensureWidgetVisible(w, 0, 0);
            QApplication::processEvents();
            const QRect at(w->mapTo(frame.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(sight.contains(at))
                << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " in "
                << sight.x() << "," << sight.y() << " " << sight.width() << "x" << sight.height();
        }
    }
}

// Without a test chooser the menu goes through the modal service: a scripted "@popup"
// answer picks an item by its path, an item the menu lacks picks nothing, and headless
// without an answer nothing is chosen.
TEST_F(PanelHostTest, MenusTakeScriptedPopupAnswers) {
    // Takes away the fixture's chooser, so the id passed to choose() no longer decides anything;
    // the queued answer does.
    SetPanelMenuChooser({});
    addSample((folder / "s.dxf").string());
    CRuleFileListCtrl list;
    list.initColumns();
    list.refresh();
    list.resize(200, 200);
    list.setActive(true);
    // The headless switch is shared by the whole process, so its old value is put back at the end
    // for the tests that follow.
    const bool wasHeadless = DqModal::isHeadless();
    DqModal::setHeadless(true);
    DqModal::clearAnswers();
    const struct {
        const char* answer; // null: none queued
        std::vector<std::string> path;
        std::vector<std::string> commands;
    } cases[] = {
        {"@popup 重命名", {"B", "step0"}, {"RenameRuleFile"}},
        {"@popup 新建|模板创建", {"B", "step0"}, {"CopyRuleFileToCreateCurrentRuleFile"}},
        {"@popup 没有这一项", {}, {}},
        {nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "no answer");
        // Emptied for each case, or the path left by the case before could pass for this one; the
        // last two cases expect it to stay empty.
        FreePathChain(context->ruleFilePath());
        if (c.answer) {
            ASSERT_TRUE(DqModal::answerFromScriptLine(c.answer));
        }
        choose(&list, 1, 0);
        // An answer is used up even when the menu has no such item. Left in the queue, it would
        // answer the next popup.
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
        EXPECT_EQ(ChainNames(*context->ruleFilePath()), c.path);
        EXPECT_EQ(ran(), c.commands);
    }
    DqModal::setHeadless(wasHeadless);
}

TEST_F(PanelHostTest, RuleFileMenuItemsLeaveTheirPathAndRunTheirCommand) {
    VkScoreSampleRule* sample = addSample((folder / "s.dxf").string());
    sample->markCurrentRuleFileModified();
    CRuleFileListCtrl list;
    list.initColumns();
    list.refresh();
    list.resize(200, 200);
    ASSERT_EQ(list.rowCount(), 2);

    // Inactive: no menu at all.
    choose(&list, 1, kRfRename);
    // The chooser was never called, which shows that an inactive list opens no menu, and not
    // merely that the item was grayed.
    EXPECT_TRUE(shownMenu.empty());
    EXPECT_TRUE(ran().empty());

    list.setActive(true);
    struct Case {
        int row;
        int id;
        std::vector<std::string> path; // the rule-file slot afterwards; empty: untouched
        const char* command;
    } cases[] = {
        {-1, kRfNewEmpty, {}, "CreateNewrEmptyRuleFile"},
        {1, kRfFromTemplate, {"B", "step0"}, "CopyRuleFileToCreateCurrentRuleFile"},
        {0, kRfRevise, {}, "EditScoreRule"},
        {1, kRfClear, {"A", "step0"}, "ClearCurrentRuleFile"}, // acts on the current row
        {0, kRfSave, {}, "SubmitRule"},
        {1, kRfSetCurrent, {"B", "step0"}, "SetCurrentRuleFile"},
        {1, kRfRename, {"B", "step0"}, "RenameRuleFile"},
        {0, kRfExportOne, {}, "ExportCurRuleFile"},
        {0, kRfExportAll, {}, "ExportAllRuleFile"},
        {1, kRfRemove, {"B", "step0"}, "RemoveRuleFile"},
        {0, kRfRemoveAll, {}, "RemoveAllRuleFile"},
    };
    for (const Case& c : cases) {
        // With the slot emptied first, an empty expected path means that the menu item wrote
        // nothing there.
        FreePathChain(context->ruleFilePath());
        list.refresh();
        if (c.id == kRfClear)
            choice = 0;
        choose(&list, c.id == kRfClear ? 0 : c.row, c.id);
        EXPECT_FALSE(shownMenu.empty()) << c.id;
        // Read before ran() lets the pending command run, so this is the path as the menu itself
        // left it for the command to pick up.
        EXPECT_EQ(ChainNames(*context->ruleFilePath()), c.path) << c.id;
        EXPECT_EQ(ran(), std::vector<std::string>{c.command}) << c.id;
    }
    // "退出" only in rule editing.
    context->setWorkState(WorkStateRuleEditing);
    choose(&list, 0, kRfExit);
    EXPECT_EQ(ran(), std::vector<std::string>{"ExitScoreRuleFileSet"});
    // A left click selects nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 0)).center());
    // The menus go by the clicked row, so a click must leave no selected cells behind.
    EXPECT_TRUE(list.selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(ran().empty());
    // Tooltip of a record.
    EXPECT_EQ(list.toolTipAt(list.visualRect(list.model()->index(1, 0)).center()),
              "名称：B\n作者：李四\n生成日期：2014/3/5");
}

TEST_F(PanelHostTest, AuthorAndDateKeptWhenTheSampleFileCannotBeWritten) {
    // The folder does not exist, so neither the copy nor a later save can succeed, while the
    // sample still has its records in memory.
    VkScoreSampleRule* sample = addSample("/nonexistent-orv/s.dxf");
    RuleFileEntry* entry = sample->ruleFileEntries()[0];
    SYSTEMTIME changed{};
    changed.wYear = 2020;
    DqModal::clearAnswers();
    // The change counts only when it is saved: on failure the call returns false, the record shows
    // its old author and year, and a message naming the path goes to the transcript.
    EXPECT_FALSE(ApplyRuleFileAuthorDate(nullptr, sample, entry, HrString("王五"), changed));
    EXPECT_STREQ(entry->author.text(), "张三");
    EXPECT_EQ(entry->creationTime.wYear, 2014);
    EXPECT_NE(DnHost::transcript().find("/nonexistent-orv/s.dxf保存失败！"), std::string::npos);

    VkScoreSampleRule* writable = addSample((folder / "w.dxf").string());
    // Puts a fresh shipped drawing at the sample's path, so the save has a real file to work on.
    CopyDrawing(kShippedSample, folder / "w.dxf");
    entry = writable->ruleFileEntries()[0];
    EXPECT_TRUE(ApplyRuleFileAuthorDate(nullptr, writable, entry, HrString("王五"), changed));
    EXPECT_STREQ(entry->author.text(), "王五");
    EXPECT_EQ(entry->creationTime.wYear, 2020);
}

TEST_F(PanelHostTest, ScoreItemMenuAndLeftClicks) {
    VkScoreSampleRule* sample = addSample((folder / "s.dxf").string());
    CScoreRuleListCtrl list;
    list.initColumns();
    list.refresh();
    list.resize(200, 200);
    list.show();
    ASSERT_EQ(list.rowCount(), 3);
    // The headers carry totals: the number of items, and the sum of their points with two
    // decimals, 40 + 30 + 30.
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), "(3)评分项");
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), "(100.00)分值");
    // The strip shipped in the resource folder, else the built-in one of 14 icons.
    const QPixmap shipped(ToQ(GetResourceFolder()) + QString::fromUtf8("RuleType.bmp"));
    // Icons are 16 pixels wide and lie side by side, so the count is the width divided by 16; a
    // strip of 224 pixels holds 14.
    EXPECT_EQ(list.iconCount(), shipped.isNull() ? 14 : shipped.width() / 16);

    // A left click on the current item's row does nothing; on another row it switches,
    // also when that row was the row of the last switch.
    auto click = [&](int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(row, 0)).center());
        EXPECT_TRUE(list.selectionModel()->selectedIndexes().isEmpty());
    };
    click(1);
    EXPECT_TRUE(ran().empty());
    click(2);
    EXPECT_EQ(ran(), std::vector<std::string>{"SwitchCurScoreRule"});
    EXPECT_EQ(ChainNames(*context->currentSamplePath()),
              (std::vector<std::string>{sample->getTag().text(), "item:其他", "step0"}));
    // The path is replaced behind the list's back, with no refresh. Clicking row 2 must still
    // switch, so the list has to compare with the item the context names now and not with the row
    // it switched to last.
    FreePathChain(context->currentSamplePath());
    *context->currentSamplePath() =
        MakeObjectPath(sample->getTag(), sample->scoreRules()[0], nullptr);
    click(2); // the same row, but "图形" is current now
    EXPECT_EQ(ran(), std::vector<std::string>{"SwitchCurScoreRule"});

    list.setActive(true);
    choose(&list, 1, kSiEdit);
    // Editing passes the item's name as a file-name node in the rule-file slot, hence "主观" without
    // the "item:" prefix a rule node would give.
    EXPECT_EQ(ChainNames(*context->ruleFilePath()), (std::vector<std::string>{"主观", "step0"}));
    EXPECT_EQ(ran(), std::vector<std::string>{"ModifyAndRenameScoreRule"});
    // Highlight is grayed for a subjective item, enabled for a graphic one.
    choose(&list, 1, kSiHighlight);
    EXPECT_TRUE(ran().empty());
    choose(&list, 0, kSiHighlight);
    EXPECT_EQ(ChainNames(*context->highlightPath()),
              (std::vector<std::string>{sample->getTag().text(), "item:图形", "step0"}));
    // Highlighting fills two slots, and both must be set by the time the command runs.
    EXPECT_NE(*context->boundRectPath(), nullptr);
    EXPECT_EQ(ran(), std::vector<std::string>{"HighlightScoreRule"});
    // A second highlight while the first is pending is refused.
    choose(&list, 0, kSiHighlight);
    // The recording command does not consume the highlight path, so the first request is still
    // pending here.
    EXPECT_TRUE(ran().empty());
    for (auto [id, command] : {std::pair{kSiNew, "EditRule"},
                               {kSiAddTopology, "EditTopoBetweenRules"},
                               {kSiHighlightAll, "HighlightAllScoreRule"}}) {
        choose(&list, -1, id);
        EXPECT_EQ(ran(), std::vector<std::string>{command});
    }
    // Deleting the current item moves the current path to the first other item.
    list.refresh();
    ASSERT_EQ(list.currentItem(), 2);
    choose(&list, 2, kSiDelete);
    EXPECT_EQ(ChainNames(*context->removePath()),
              (std::vector<std::string>{sample->getTag().text(), "item:其他", "step0"}));
    // Element 1 is the item step, after the sample's tag. The path must leave the item about to be
    // deleted, or it would go on pointing at a removed rule.
    EXPECT_EQ(ChainNames(*context->currentSamplePath())[1], "item:图形");
    EXPECT_EQ(ran(), std::vector<std::string>{"RemoveFrom"});
}

TEST_F(PanelHostTest, ExamMenuUsesTheMarkedCopyWhereScoringWritesIt) {
    addSample((folder / "s.dxf").string());
    // The names run against the order in which the papers are added, so the list has to sort:
    // paperB (a.dxf) ends up in row 0 and paperA (b.dxf) in row 1.
    const fs::path paperA = folder / "b.dxf", paperB = folder / "a.dxf";
    for (const fs::path& p : {paperA, paperB})
        CopyDrawing(kShippedPaper, p);
    context->addExamPaper(HrString(paperA.c_str()));
    context->addExamPaper(HrString(paperB.c_str()));
    const fs::path output = folder / "out";
    fs::create_directories(output);

    // The helper: output folder, else the first paper's folder; never relative.
    struct Case {
        std::string outputFolder;
        std::string expected;
    } cases[] = {
        {"", (folder / "匹配查询-a.dxf").string()},
        {output.string(), (output / "匹配查询-a.dxf").string()},
        {output.string() + "/", (output / "匹配查询-a.dxf").string()},
        {"relative/dir", ""},
    };
    for (const Case& c : cases) {
        context->setOutputFolder(HrString(c.outputFolder.c_str()));
        const HrString copy = MarkedCopyPath(HrString(paperB.c_str()));
        // text() may be null for an empty result, and building a std::string from null is
        // undefined, hence the test. A trailing slash in the folder must not be doubled, and a
        // relative folder gives an empty path.
        EXPECT_EQ(std::string(copy.text() ? copy.text() : ""), c.expected) << c.outputFolder;
    }

    // The loop above ended with a relative folder, for which there is no marked copy, so the real
    // one is set again.
    context->setOutputFolder(HrString(output.c_str()));
    CExamPaperListCtrl list;
    list.initColumns();
    list.refresh();
    list.resize(200, 200);
    list.setActive(true);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0), "a.dxf"); // sorted by file name
    EXPECT_EQ(list.toolTipAt(list.visualRect(list.model()->index(0, 0)).center()),
              QString::fromStdString(paperB.string()));

    // A copy beside the paper is not the one scoring wrote: the item stays grayed.
    CopyDrawing(kShippedPaper, folder / "匹配查询-a.dxf");
    // The output folder is "out", so the expected copy lies there and the one in the papers'
    // folder does not count.
    choose(&list, 0, kExViewMatch);
    EXPECT_TRUE(ran().empty());
    CopyDrawing(kShippedPaper, output / "匹配查询-a.dxf");
    choose(&list, 0, kExViewMatch);
    EXPECT_EQ(ChainNames(*context->checkPaperPath()),
              (std::vector<std::string>{(output / "匹配查询-a.dxf").string(), "step0"}));
    EXPECT_EQ(ran(), std::vector<std::string>{"OpenExamCheckPaper"});

    choose(&list, 0, kExSetCurrent);
    EXPECT_EQ(ChainNames(*context->examPaperPath()),
              (std::vector<std::string>{paperB.string(), "step0"}));
    EXPECT_EQ(ran(), std::vector<std::string>{"OpenExamPaper"});
    list.refresh();
    EXPECT_EQ(list.currentItem(), 0);

    choose(&list, 1, kExRemove);
    EXPECT_EQ(ChainNames(*context->closeExamPath()),
              (std::vector<std::string>{paperA.string(), "step0"}));
    auto* removed = static_cast<FileNamePathObject*>(*context->removePath());
    // Removing leaves two separate chains, one to close the paper and one to remove it. They
    // differ in the sample-paper flag: set on the closing path, clear on the removing one.
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(removed->isSamplePaper());
    EXPECT_TRUE(static_cast<FileNamePathObject*>(*context->closeExamPath())->isSamplePaper());
    EXPECT_EQ(ran(), std::vector<std::string>{"RemoveFrom"});
    for (auto [id, command] :
         {std::pair{kExAdd, "GetAllExamPaper"}, {kExRemoveAll, "RemoveAllExamPaper"}}) {
        choose(&list, -1, id);
        EXPECT_EQ(ran(), std::vector<std::string>{command});
    }
}

TEST_F(PanelHostTest, TopologyMenus) {
    VkScoreSampleRule* sample = addSample((folder / "s.dxf").string());
    CRuleToposListCtrl topo;
    topo.initColumns();
    topo.resize(200, 200);
    // The rows are written by hand: the menu takes both item names from the cells of the clicked
    // row, in column order.
    topo.insertRow(0, "图形");
    topo.setCellText(0, 1, "其他");
    // Only in rule editing or exam checked.
    choose(&topo, 0, kTpRemove);
    EXPECT_TRUE(shownMenu.empty());
    context->setWorkState(WorkStateRuleEditing);
    choose(&topo, 0, kTpRemove);
    EXPECT_EQ(ChainNames(*context->topoRemovePath()),
              (std::vector<std::string>{"图形", "其他", "step0"}));
    EXPECT_EQ(ran(), std::vector<std::string>{"RemoveRuleTopo"});
    // Emptied so that the null check after clearing all shows that this item leaves no path of its
    // own.
    FreePathChain(context->topoRemovePath());
    choose(&topo, -1, kTpClear);
    EXPECT_EQ(*context->topoRemovePath(), nullptr);
    EXPECT_EQ(ran(), std::vector<std::string>{"RemoveAllRuleTopos"});

    // Match processing: an older request never survives a row that names no item.
    CScoreTopoMatchListCtrl match;
    match.initColumns();
    match.resize(200, 200);
    // One item of the three gets a candidate list, and it alone has a row. The list is empty, so
    // the second column reads 0.
    sample->scoreRules()[0]->setCandidates(new MatchCandidateList());
    match.refresh();
    ASSERT_EQ(match.rowCount(), 1);
    EXPECT_EQ(match.rowText(0, 1), "0");
    const fs::path paper = folder / "p.dxf";
    // This file is never created; the match request needs the paper's entry and index, not its
    // drawing.
    context->addExamPaper(HrString(paper.c_str()));
    context->setCurrentExamIndex(0);
    match.show();
    choose(&match, 0, kTmMatch);
    EXPECT_EQ(ChainNames(*context->matchShowPath()).back(), "item:图形");
    EXPECT_EQ(ran(), std::vector<std::string>{"MatchExamObjectSelect"});
    // No item has this name, and the test does not free the slot itself. The menu has to drop the
    // path of the earlier click, though it still runs the command; otherwise the command would act
    // on "图形".
    match.setCellText(0, 0, "gone");
    choose(&match, 0, kTmMatch);
    EXPECT_EQ(*context->matchShowPath(), nullptr);
    EXPECT_EQ(ran(), std::vector<std::string>{"MatchExamObjectSelect"});
}

} // namespace
