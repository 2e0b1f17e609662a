// The welcome and hint pictures, and the guide's step dialogs, answered as the host's
// script mode answers them, in a host sandbox with its own settings and folders.
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "tests/core/app_host_fixture.h"
#include "tests/dialogs/dialog_fixture.h"

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/ArgumentPaths.h"
#include "core/Folders.h"
#include "core/OptionsGuideSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "dialogs/COrvelleGuideExamSetDlg.h"
#include "dialogs/COrvelleGuideMsgDlg.h"
#include "dialogs/COrvelleGuideRuleDlg.h"
#include "dialogs/COrvelleGuideRuleFileSetDlg.h"
#include "dialogs/COrvelleGuideScoreModeDlg.h"
#include "dialogs/COrvelleSelExamCheckPaperDlg.h"
#include "dialogs/COrvelleWelcomeDlg.h"
#include "dialogs/GuidePictures.h"
#include "palette/ScoreListCtrl.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "rules/RuleFileEntry.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace dialogtest;
namespace fs = std::filesystem;

namespace {

// Drives each guide dialog through scripted menu, click and close answers, then checks the result
// code, the chosen value and what the dialog left in the shared application context. That context
// is created afresh for each test inside a sandboxed host, so settings, samples, papers and path
// slots start clean. Inside one test the table-driven loops reuse the same context, so most rounds
// first reset the state they depend on. Scripted lines must be queued before the dialog runs,
// because the modal call returns only when the dialog has ended.
const char* const kGuideCaption = "Tessarion - 评分向导";

// Owns the sandbox, the context and a scratch folder for one test. Setup goes from variables to
// sandbox to context to folder, and teardown undoes it in the reverse direction, with the
// variables put back last.
class GuideDialogs : public DialogTest {
protected:
    // The variables are saved before the sandbox starts, since starting it changes them. A
    // variable that was not set is not recorded, and teardown then leaves it unset.
    void SetUp() override {
        DialogTest::SetUp();
        // The sandbox points these into its own folder; the next test needs them back.
        for (const char* name : kSandboxVariables)
            if (const char* value = getenv(name))
                saved.emplace_back(name, value);
        ASSERT_TRUE(sandbox.start());
        ASSERT_TRUE(ScoreAppContext::create());
        context = ScoreAppContext::get();
        // TMPDIR is read only after the sandbox has started, so the folder lies in the sandbox's
        // temporary directory and not in the caller's.
        folder = fs::path(getenv("TMPDIR")) / "guide";
        fs::create_directories(folder);
    }
    // The context goes first, while the host still runs. The host is told to forget the main frame
    // before the frame is deleted, so it keeps no dangling pointer, and the sandbox stops last of
    // the three.
    void TearDown() override {
        ScoreAppContext::destroy();
        DnHost::setMainFrame(nullptr);
        frame.reset();
        fs::remove_all(folder);
        sandbox.stop();
        // Unset everything first, then restore what was recorded: a variable absent before the
        // test ends up absent again rather than keeping its sandbox value.
        for (const char* name : kSandboxVariables)
            unsetenv(name);
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
        DialogTest::TearDown();
    }
    // A sample with rule files "A" (current) and "B", and items of three kinds.
    VkScoreSampleRule* addSample(bool withCurrentRuleFile = true) {
        // The sample is handed to the rule tree and is not deleted here; the returned pointer is
        // for further setup only. Adding one also makes it current, because the index is set to
        // the last sample.
        auto* sample = new VkScoreSampleRule(HrString((folder / "零件.dxf").c_str()));
        EXPECT_GE(context->rules()->addSample(sample), 0);
        context->rules()->setCurrentSampleIndex(context->rules()->sampleCount() - 1);
        SYSTEMTIME t{};
        t.wYear = 2014;
        t.wMonth = 3;
        t.wDay = 5;
        if (withCurrentRuleFile) {
            EXPECT_TRUE(sample->createRuleFile("A", "张三", t));
            EXPECT_TRUE(sample->createRuleFile("B", "李四", t));
            // Set explicitly after "B" was created, so that "A" is the current file whatever
            // creating a file does to the current one.
            EXPECT_TRUE(sample->setCurrentRuleFile("A"));
        } else {
            // Entries are added directly, without choosing a current one. This gives a sample that
            // lists "A" and "B" but has no current rule file.
            for (const char* name : {"A", "B"})
                EXPECT_TRUE(sample->addRuleFileEntry(new RuleFileEntry(name, "张三", t)));
        }
        EXPECT_TRUE(sample->appendSubjectiveRule("图形", 40));
        EXPECT_TRUE(sample->appendSubjectiveRule("主观", 32.5));
        EXPECT_TRUE(sample->appendSubjectiveRule("标注样式", 27.5));
        // Kinds are assigned by append order: item 0 gets kind 0 and item 2 gets kind 12, the one
        // the rule dialog test hides. Item 1 keeps the kind it was created with.
        sample->scoreRules()[0]->setItemType(0);
        sample->scoreRules()[2]->setItemType(12);
        return sample;
    }
    // Points the context's sample path at one item of the current sample, as a chain of sample and
    // item. Needs a current sample and an index within its items.
    void markCurrentItem(int index) {
        VkScoreSampleRule* sample = context->rules()->currentSample();
        // The old chain is freed before the slot is overwritten, otherwise its nodes would be
        // lost.
        FreePathChain(context->currentSamplePath());
        *context->currentSamplePath() =
            MakeObjectPath(sample->getTag(), sample->scoreRules()[index], nullptr);
    }
    // Reads one column from top to bottom. Each cell must hold an item, as the pointer is used
    // unchecked.
    static QStringList rows(QTableWidget* table, int column = 0) {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, column)->text();
        return texts;
    }
    // A file name that leads from the resource folder to path.
    static QByteArray nameFromResourceFolder(const fs::path& path) {
        // The dialogs look up picture names from the resource folder, so a file elsewhere is
        // reached by a relative name that climbs out of that folder.
        return QByteArray::fromStdString(fs::relative(path, GetResourceFolder().text()).string());
    }
    // Searches the chain for its file name node and gives an empty string when there is none,
    // which lets a test compare an unset slot with "".
    static HrString slotFile(PathObjectBase* chain) {
        auto* node = static_cast<FileNamePathObject*>(FindPathNode(chain, PathKind_FileName));
        return node ? node->fileName() : HrString();
    }

    static constexpr const char* kSandboxVariables[] = {
        "DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "XDG_RUNTIME_DIR"};
    // Holds copies, since a pointer from getenv may no longer be valid once the variable is
    // changed.
    std::vector<std::pair<std::string, std::string>> saved;
    HostSandbox sandbox;
    ScoreAppContext* context = nullptr;
    fs::path folder;
    // Filled only by the score mode test, which needs a main frame for the palette; elsewhere it
    // stays null and resetting it does nothing.
    std::unique_ptr<QMainWindow> frame;
};

// --- welcome and hints ---------------------------------------------------------------------

TEST_F(GuideDialogs, PicturesAreOurOwnAndButtonsKeepMagentaTransparent) {
    for (int id : {1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117})
        EXPECT_EQ(GuideBitmap(id).size(), QSize(622, 396)) << id;
    for (int id : {1102, 1103})
        EXPECT_EQ(GuideBitmap(id).size(), QSize(120, 25)) << id;
    for (int id : {1104, 1105, 1106, 1109}) {
        EXPECT_EQ(GuideBitmap(id).size(), QSize(82, 24)) << id;
        const QImage button = GuideButtonPicture(id).toImage();
        EXPECT_EQ(qAlpha(button.pixel(0, 0)), 255) << id; // the frame is drawn
    }
    // The box of 1102 lies on magenta, which shows through.
    const QImage box = GuideButtonPicture(1102).toImage();
    // Pixel 119 is the last column of the 120 wide picture, in its top row, so it lies outside the
    // box.
    EXPECT_EQ(qAlpha(box.pixel(119, 0)), 0);
    EXPECT_TRUE(GuideBitmap(4242).isNull());
}

TEST_F(GuideDialogs, WelcomeFitsItsPictureAndPlacesItsButtons) {
    // A picture file of another size lying where the resource folder name leads.
    const bool madeResourceFolder = fs::create_directories(GetResourceFolder().text());
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const fs::path file = folder / "small.bmp";
    ASSERT_TRUE(small.save(QString::fromStdString(file.string()), "BMP"));
    // Kept in a named variable because the case table stores only its character pointer, which
    // must stay valid through the loop.
    const QByteArray smallName = nameFromResourceFolder(file);
    // Both buttons keep their x and follow the picture's bottom edge. The start button sits 120
    // pixels above it (396 - 120 = 276, 200 - 120 = 80) and the show-at-start button 55 above it
    // (396 - 55 = 341, 200 - 55 = 145).
    struct Case {
        const char* what;
        const char* file;
        QSize client;
        QPoint start, box;
    } cases[] = {
        {"file missing: the built-in picture",
         "missing-welcome.bmp",
         {622, 396},
         {174, 276},
         {145, 341}},
        {"the file's picture", smallName.constData(), {300, 200}, {174, 80}, {145, 145}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COrvelleWelcomeDlg dlg("Tessarion - 欢迎", c.file);
        EXPECT_EQ(dlg.size(), c.client);
        EXPECT_EQ(dlg.control<QPushButton>("startButton")->geometry(),
                  QRect(c.start, QSize(82, 24)));
        EXPECT_EQ(dlg.control<QPushButton>("showAtStartButton")->geometry(),
                  QRect(c.box, QSize(120, 25)));
    }
    if (madeResourceFolder)
        fs::remove_all(GetResourceFolder().text());
}

// The guide is off before each round, so a cleared flag afterwards can only come from the start
// button. The setting is checked both in the options and through the dialog, which must agree.
TEST_F(GuideDialogs, WelcomeStartsTheGuideOnlyByItsButtonAndFlipsTheSetting) {
    OptionsGuideSetting* setting = context->options()->guideSetting();
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines; // empty: closed by the close box
        int result;
        bool guideOff, showAtStart, modified;
    } cases[] = {
        {"start button", {"@click startButton", "@cancel"}, QDialog::Accepted, false, true, false},
        {"Esc", {"@cancel"}, QDialog::Rejected, true, true, false},
        {"close box", {}, QDialog::Rejected, true, true, false},
        {"switched off",
         {"@click showAtStartButton", "@cancel"},
         QDialog::Rejected,
         true,
         false,
         true},
        {"twice: as it was, but modified",
         {"@click showAtStartButton", "@click showAtStartButton", "@cancel"},
         QDialog::Rejected,
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->setGuideOff(true);
        // Saving and loading the defaults gives an unmodified setting, asserted below. Without it
        // the modified flag of an earlier round would carry over, and it stays set even after two
        // flips that cancel out.
        setting->resetDefaults();
        ASSERT_TRUE(setting->save());
        ASSERT_TRUE(setting->load());
        ASSERT_FALSE(setting->isModified());
        COrvelleWelcomeDlg dlg("Tessarion - 欢迎", "welcome.bmp");
        int result = 0;
        if (c.lines.size() == 0) {
            // The close box is not a script line here, so the dialog runs its own loop and a zero
            // timer closes it as soon as that loop starts.
            QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
            result = dlg.exec();
        } else {
            script(c.lines);
            result = DqModal::exec(&dlg);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(context->isGuideOff(), c.guideOff);
        EXPECT_EQ(setting->showAtStart(), c.showAtStart);
        EXPECT_EQ(setting->isModified(), c.modified);
        EXPECT_EQ(dlg.showAtStart(), c.showAtStart);
    }
}

// Esc and the close box both return Rejected, so the result cannot tell them apart; only the
// guide-off flag shows that the close box ended the guide.
TEST_F(GuideDialogs, HintCloseBoxEndsTheGuideEscAndButtonDoNot) {
    struct Case {
        const char* what;
        int how; // 0 button, 1 Esc, 2 close box
        int result;
        bool guideOff;
    } cases[] = {
        {"button", 0, QDialog::Accepted, false},
        {"Esc", 1, QDialog::Rejected, false},
        {"close box", 2, QDialog::Rejected, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->setGuideOff(false);
        COrvelleGuideMsgDlg dlg(kBitmapGuide1, kGuideCaption, "guide-missing.bmp", kBitmapSetNow);
        // Queued before exec, which blocks. The lambda may capture by reference because the dialog
        // and the case both outlive the loop it runs in.
        QTimer::singleShot(0, &dlg, [&] {
            if (c.how == 0)
                dlg.control<QPushButton>("okButton")->click();
            else if (c.how == 1)
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.close();
        });
        EXPECT_EQ(dlg.exec(), c.result);
        EXPECT_EQ(context->isGuideOff(), c.guideOff);
    }
}

TEST_F(GuideDialogs, HintsFitTheirPictureOrKeepTheTemplate) {
    // Picture-only: the built-in picture when the file is missing, the button where the
    // picture's lower right leaves room for it.
    COrvelleGuideMsgDlg picture(kBitmapGuide7, kGuideCaption, "guide-missing.bmp", kBitmapSetNow);
    EXPECT_EQ(picture.size(), QSize(622, 396));
    EXPECT_EQ(picture.control<QPushButton>("okButton")->geometry(), QRect(458, 300, 82, 24));
    EXPECT_TRUE(picture.control<QLabel>("hintText")->text().isEmpty());
    // A text hint without its picture and without a fallback: the template's size and
    // place, the text on the plain dialog.
    COrvelleGuideMsgDlg text(HrString("点击\"下一步\"继续建立评分规则"), kGuideCaption,
                             "welcome-missing.bmp", kBitmapEndGuide);
    EXPECT_FALSE(text.hasPicture());
    // The expected size goes through the same unit conversion as the template, so the check does
    // not hard-code pixels.
    EXPECT_EQ(text.size(), QSize(DialogUnits::toPixelsX(389), DialogUnits::toPixelsY(235)));
    EXPECT_EQ(text.control<QPushButton>("okButton")->geometry(),
              DialogUnits::toPixels(288, 184, 54, 14));
    EXPECT_EQ(text.control<QLabel>("hintText")->text(),
              QString::fromUtf8("点击\"下一步\"继续建立评分规则"));
    EXPECT_EQ(text.windowTitle(), QString::fromUtf8(kGuideCaption));
}

// --- guide steps ---------------------------------------------------------------------------

TEST_F(GuideDialogs, RuleDialogListsVisibleItemsAndReturnsTheChosenKind) {
    addSample();
    // Hides the third item's kind, so two of the three items are listed. The current item is
    // marked next, after the sample exists, as marking reads the current sample.
    context->setRuleTypeVisible(12, false);
    markCurrentItem(1);
    {
        COrvelleGuideRuleDlg dlg(kGuideCaption);
        auto* list = dlg.control<QTableWidget>("list");
        EXPECT_EQ(rows(list), QStringList({"图形", "主观"}));
        EXPECT_EQ(rows(list, 1), QStringList({"40.00", "32.50"}));
        EXPECT_EQ(dlg.currentRow(), 1);
        EXPECT_EQ(dlg.rowBackground(1), GuideListDialog::kCurrentBack);
        EXPECT_EQ(dlg.rowText(1), GuideListDialog::kMarkText);
        EXPECT_EQ(dlg.rowBackground(0), QColor(Qt::white));
    }
    markCurrentItem(2); // an item of a hidden kind: no current row
    // The path still names a valid item, but it has no row to highlight, so the dialog must report
    // -1 rather than fall back to another row.
    EXPECT_EQ(COrvelleGuideRuleDlg(kGuideCaption).currentRow(), -1);

    // Each menu line names a row and then an entry, with '|' leading into a submenu. 106 is the
    // kind left when nothing was chosen, which is why the loop expects Rejected for it alone.
    // Leaving by the exit button is an accepted result too, and it also moves the guide to the
    // scoring phase.
    struct Case {
        std::initializer_list<const char*> lines;
        int kind;
        int phase;
    } cases[] = {
        {{"@menu list 图形 环境", "@cancel"}, 10, GuidePhaseRules},
        {{"@menu list 主观 图元(按层选)", "@cancel"}, 17, GuidePhaseRules},
        {{"@menu list 图形 图元(任意选)", "@cancel"}, 0, GuidePhaseRules},
        {{"@menu list 图形 主观", "@cancel"}, 104, GuidePhaseRules},
        {{"@menu list 图形 高级|包含", "@cancel"}, 100, GuidePhaseRules},
        {{"@menu list 图形 高级|中心线", "@cancel"}, 101, GuidePhaseRules},
        {{"@click exitEditButton", "@cancel"}, 18, GuidePhaseScoring},
        {{"@cancel"}, 106, GuidePhaseRules},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.lines.begin());
        // Reset each round, since the exit button case changes the phase in the shared context.
        context->setGuidePhase(GuidePhaseRules);
        COrvelleGuideRuleDlg dlg(kGuideCaption);
        script(c.lines);
        EXPECT_EQ(DqModal::exec(&dlg), c.kind == 106 ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(dlg.chosenKind(), c.kind);
        EXPECT_EQ(context->guidePhase(), c.phase);
        // A first line that ends the dialog can leave the closing "@cancel" queued; dropping it
        // keeps it from answering the next round's dialog.
        DqModal::clearAnswers();
    }

    // A right click below the last row chooses a kind as well.
    COrvelleGuideRuleDlg dlg(kGuideCaption);
    dlg.show();
    // The popup answer is queued first because sendEvent handles the event at once, and the menu
    // opens inside that call. The dialog is shown, not executed, so its result is read directly.
    script({"@popup 环境"});
    auto* list = dlg.control<QTableWidget>("list");
    // Two pixels above the viewport's bottom edge, which is below the two rows, so the click hits
    // no item.
    const QPoint below(5, list->viewport()->height() - 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(dlg.chosenKind(), 10);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Setting a file as current writes it to the rule file slot, while revising is accepted with the
// slot left empty, so the caller can tell the two apart. A greyed entry does not end the dialog;
// "@cancel" does, giving 0.
TEST_F(GuideDialogs, RuleFileDialogSetsTheSlotOrAsksForRevision) {
    struct Case {
        const char* what;
        bool currentRuleFile;
        bool revisionOnly;
        std::initializer_list<const char*> lines;
        int result;
        const char* slot;
    } cases[] = {
        {"set as current", true, false, {"@menu list B 设置为当前", "@cancel"}, 1, "B"},
        {"greyed when revising only", true, true, {"@menu list B 设置为当前", "@cancel"}, 0, ""},
        {"revise", true, true, {"@menu list A 编辑|修订", "@cancel"}, 1, ""},
        {"revise greyed without a current file",
         false,
         false,
         {"@menu list A 编辑|修订", "@cancel"},
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Samples and slot are cleared each round. Otherwise the "B" stored by the first case
        // would still be in the slot when the second expects it empty.
        context->rules()->clearSamples();
        FreePathChain(context->ruleFilePath());
        addSample(c.currentRuleFile);
        COrvelleGuideRuleFileSetDlg dlg(kGuideCaption, c.revisionOnly);
        EXPECT_EQ(rows(dlg.control<QTableWidget>("list")), QStringList({"A", "B"}));
        EXPECT_EQ(dlg.currentRow(), c.currentRuleFile ? 0 : -1);
        EXPECT_EQ(dlg.control<QLabel>("promptText")->text().contains(QString::fromUtf8("修订")),
                  c.revisionOnly);
        script(c.lines);
        EXPECT_EQ(DqModal::exec(&dlg), c.result);
        EXPECT_EQ(slotFile(*context->ruleFilePath()), HrString(c.slot));
        if (*c.slot) {
            PathObjectBase* node = *context->ruleFilePath();
            // Stops before the null pointer is used. A chosen file must be followed in the chain
            // by a step node, not stand alone.
            ASSERT_TRUE(node && node->next());
            EXPECT_EQ(node->next()->kind(), PathKind_Step);
        }
        DqModal::clearAnswers();
    }
    // No current sample: an empty list, and a choice without a row does nothing.
    context->rules()->clearSamples();
    COrvelleGuideRuleFileSetDlg empty(kGuideCaption, false);
    EXPECT_EQ(empty.control<QTableWidget>("list")->rowCount(), 0);
}

// The papers are added as b, a, c from different folders. Sorting by full path would put
// "/x/b.dxf" first, so the expected order shows that the file name decides.
TEST_F(GuideDialogs, ExamDialogSortsPapersAndSetsTheChosenOne) {
    for (const char* path : {"/x/b.dxf", "/y/a.dxf", "/z/c.dxf"})
        context->addExamPaper(HrString(path));
    StoreFilePath(context->examPaperPath(), HrString("/x/b.dxf"));
    COrvelleGuideExamSetDlg dlg(kGuideCaption);
    auto* list = dlg.control<QTableWidget>("list");
    EXPECT_EQ(rows(list), QStringList({"a.dxf", "b.dxf", "c.dxf"}));
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(),
              context->term(1).toQString() + QString::fromUtf8("名称"));
    // The stored paper was added first but is row 1 after sorting, so the current row has to be
    // found by path and not by insertion order.
    EXPECT_EQ(dlg.currentRow(), 1);
    // "#0" picks the row by number. Row 0 must give "/y/a.dxf"; using it as an index into the
    // unsorted papers would give "/x/b.dxf".
    script({"@menu list #0 设置为当前试卷", "@cancel"});
    EXPECT_EQ(DqModal::exec(&dlg), QDialog::Accepted);
    EXPECT_EQ(slotFile(*context->examPaperPath()), HrString("/y/a.dxf"));
}

// The mode is not reset between rounds, so the cases depend on their order: automatic to manual,
// back to automatic, then two clicks that cancel out. The second round shows that a click takes
// effect at once and Cancel does not take it back.
TEST_F(GuideDialogs, ScoreModeTogglesAndRefreshesThePanelButton) {
    frame = std::make_unique<QMainWindow>();
    frame->setCentralWidget(new QWidget);
    frame->resize(900, 700);
    frame->show();
    // The frame is registered before the palette set is requested, so the set has a main window to
    // belong to.
    DnHost::setMainFrame(frame.get());
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    ASSERT_TRUE(set && set->panel());
    QPushButton* panelButton = set->panel()->modeButton();
    struct Case {
        std::initializer_list<const char*> lines;
        bool autoMode;
        const char* dialogText;
        const char* panelText;
    } cases[] = {
        {{"@click modeButton", "@ok"}, false, "向导模式", "手动模式"},
        {{"@click modeButton", "@cancel"}, true, "自动模式", "自动模式"},
        {{"@click modeButton", "@click modeButton", "@ok"}, true, "自动模式", "自动模式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.lines.begin());
        // A marker text that neither mode uses, so a matching text afterwards proves that this
        // round refreshed the button.
        panelButton->setText("?");
        COrvelleGuideScoreModeDlg dlg(kGuideCaption);
        script(c.lines);
        DqModal::exec(&dlg);
        EXPECT_EQ(context->isAutoMode(), c.autoMode);
        EXPECT_EQ(dlg.control<QPushButton>("modeButton")->text(), QString::fromUtf8(c.dialogText));
        EXPECT_EQ(panelButton->text(), QString::fromUtf8(c.panelText));
    }
}

// The path is the output folder, the prefix "匹配查询-" and the paper's file name: "/out/" and
// "/class/a.dxf" give "/out/匹配查询-a.dxf". An output folder that cannot be used gives an empty path,
// though OK still accepts the dialog.
TEST_F(GuideDialogs, CheckPaperPathIsTheCopyInTheOutputFolder) {
    struct Case {
        const char* output;
        const char* paper;
        const char* expected;
    } cases[] = {
        {"/out/", "/class/a.dxf", "/out/匹配查询-a.dxf"},
        {"/out/sub/", "/a/b/试卷 1.dxf", "/out/sub/匹配查询-试卷 1.dxf"},
        // No output folder yet: beside the first paper, where scoring writes it.
        {"", "/class/a.dxf", "/class/匹配查询-a.dxf"},
        {"/", "/class/a.dxf", ""},  // the only '/' is the first character
        {"o/", "/class/a.dxf", ""}, // never a folder relative to the host's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper + std::string(" in ") + c.output);
        context->clearExamPapers();
        context->addExamPaper(HrString(c.paper));
        context->setOutputFolder(HrString(c.output));
        COrvelleSelExamCheckPaperDlg dlg("HalvekTessarion - 查看匹配结果");
        // No line selects a row, so OK has to work with the single listed paper as the dialog
        // opens.
        script({"@ok"});
        EXPECT_EQ(DqModal::exec(&dlg), QDialog::Accepted);
        EXPECT_EQ(dlg.checkPaperPath(), HrString(c.expected));
    }
    // Nothing listed: OK does nothing, Cancel ends.
    context->clearExamPapers();
    COrvelleSelExamCheckPaperDlg dlg("HalvekTessarion - 查看匹配结果");
    // If OK closed the empty dialog, the result would be Accepted; Rejected shows that it stayed
    // open until "@cancel".
    script({"@ok", "@cancel"});
    EXPECT_EQ(DqModal::exec(&dlg), QDialog::Rejected);
    EXPECT_TRUE(dlg.checkPaperPath().isEmpty());
}

} // namespace
