// The guide, sample-folder, host and layer-category pages of the option sheet, and the
// layer name dialog.
#include "tests/dialogs/option_sheet_fixture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QTableWidget>

#include "dialogs/options/CGetLayerNameDlg.h"
#include "dialogs/options/COptionsInitCadPathSettingDlg.h"
#include "dialogs/options/InstalledHosts.h"

using namespace optiontest;

namespace {

// Drives tabs 5 to 8 of the option sheet with queued lines and checks the result in the widgets
// and in the settings file. In a script, the lines up to the first "@ok" or "@cancel" answer the
// sheet, and what follows answers the dialogs it opens. The file, key store and folders are new
// for each test, but inside one test they carry over from one sheet to the next, so many steps
// rely on what an earlier OK stored. The last test runs the layer name dialog alone, without a
// sheet.
class OptionHostLayer : public OptionSheetTest {
public:
    void SetUp() override {
        OptionSheetTest::SetUp();
        // The last announced host is static and outlives the sheet. Left over from another test,
        // it could suppress a notice that this test counts.
        COptionsInitCadPathSettingDlg::lastAnnounced() = HrString("");
    }
    static QStringList items(const QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    static QStringList rows(const QTableWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->rowCount(); ++i)
            texts << list->item(i, 0)->text();
        return texts;
    }
    // The transcript keeps growing across sheets, so a test that wants the notices of one run has
    // to clear it before that run.
    int announcements() const {
        return int(transcript.filter("本次设置将在系统下次启动时生效！").size());
    }
};

// The choice goes through the file: the second sheet is a new object and can show "guideNo" only
// because the first run stored "否". Reset is then tried on a sheet that opened with a value other
// than the default.
TEST_F(OptionHostLayer, GuideChoiceAndReset) {
    EXPECT_EQ(runSheet(5, {"@click guideNo", "@ok"}), 1);
    EXPECT_EQ(value("向导设置", "启动时是否显示"), "否");
    CScoreConfigDlg sheet(5);
    EXPECT_TRUE(sheet.findChild<QRadioButton*>("guideNo")->isChecked());
    script({"@click guideReset", "@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    EXPECT_TRUE(sheet.findChild<QRadioButton*>("guideYes")->isChecked());
    EXPECT_EQ(value("向导设置", "启动时是否显示"), "是");
}

// The stored folder name and the folders on disk can disagree. The test removes the chosen folder
// and checks that opening the page and pressing OK does not lose the stored name.
TEST_F(OptionHostLayer, SampleFolderListAndAFolderThatIsGone) {
    const std::string library = GetSampleLibraryFolder().text();
    // Made out of order on purpose: the list is later expected as "a班", "b班", so it has to be
    // sorted.
    for (const char* name : {"b班", "a班", "c班"})
        fs::create_directories(library + name);
    EXPECT_EQ(runSheet(6, {"@set pathList c班", "@ok"}), 1);
    EXPECT_EQ(value("路径", "样卷路径"), "c班");

    fs::remove_all(library + "c班");
    CScoreConfigDlg sheet(6);
    auto* list = sheet.findChild<QComboBox*>("pathList");
    EXPECT_EQ(items(list), QStringList({"a班", "b班"}));
    // With "c班" gone the page selects nothing. Falling back to the first entry would make the next
    // OK store "a班".
    EXPECT_EQ(list->currentIndex(), -1);
    script({"@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    EXPECT_EQ(value("路径", "样卷路径"), "c班");

    EXPECT_EQ(runSheet(6, {"@click pathReset", "@ok"}), 1);
    EXPECT_EQ(value("路径", "样卷路径"), "");
}

// The cases build on each other and must run in this order. With one host the list holds just that
// host. With several, an empty entry comes first, so the stored HostA sits at index 1.
TEST_F(OptionHostLayer, HostListFromTheKeyStore) {
    struct Install {
        const char* version;
        const char* locale;
        const char* folder;
        bool program;
    };
    struct Case {
        const char* what;
        std::vector<Install> installs;
        QStringList shown;
        int selected;
    } cases[] = {
        {"none", {}, {}, -1},
        {"one", {{"2014", "zh-CN", "HostA", true}}, {"HostA"}, 0},
        // HostA stays installed and stored from the case before.
        {"three and ignored keys",
         {{"2015", "zh-CN", "HostB", true},
          {"2012", "drafteonm:zh-CN", "HostC", true},
          {"2013", "zh-CN", "HostX", true},
          {"2014", "en-US", "HostY", true},
          {"2015", "zh-CN-2", "HostZ", false}},
         {"", "HostA", "HostB", "HostC"},
         1},
    };
    // In the last case HostX (version 2013), HostY (locale "en-US") and HostZ (locale "zh-CN-2",
    // no program) are left out, while HostC is taken although its locale key has a prefix. HostC
    // is the oldest version shown and still comes last, so the order is not by version.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Install& install : c.installs)
            addHost(install.version, install.locale, install.folder, install.program);
        CScoreConfigDlg sheet(7);
        auto* list = sheet.findChild<QComboBox*>("hostList");
        EXPECT_EQ(items(list), c.shown);
        EXPECT_EQ(list->currentIndex(), c.selected);
        script({"@ok"});
        EXPECT_EQ(DqModal::exec(&sheet), 1);
        // OK stores the text of the selected entry, not its index. For the second case this is
        // "HostA", which the third case then finds selected.
        EXPECT_EQ(value("CAD启动版本", "CAD版本"),
                  c.selected >= 0 ? c.shown[c.selected].toStdString() : "");
    }
    // The name is the last part of the path without the trailing slash; blanks inside it stay.
    EXPECT_EQ(HostFolderName("/opt/Host 2014/"), "Host 2014");
    EXPECT_EQ(HostFolderName("Host/"), "Host");
}

// A pick is announced when it differs both from the stored host and from the last one announced.
// The counts below follow from that rule and from what the earlier runs stored.
TEST_F(OptionHostLayer, HostNoticeShownOncePerChange) {
    addHost("2014", "zh-CN", "HostA");
    addHost("2015", "zh-CN", "HostB");
    EXPECT_EQ(
        runSheet(7, {"@set hostList HostA", "@set hostList HostB", "@set hostList HostA", "@ok"}),
        1);
    // Nothing is stored yet, so HostA, HostB and HostA again each differ from the one before:
    // three notices in a single opening.
    EXPECT_EQ(announcements(), 3);
    EXPECT_EQ(value("CAD启动版本", "CAD版本"), "HostA");
    // The stored host again, and the last announced one on a later opening: nothing.
    transcript.clear();
    // HostB differs from the stored HostA and is announced; going back to HostA is not, which
    // leaves one notice. Cancel keeps HostA in the file for the steps below.
    EXPECT_EQ(runSheet(7, {"@set hostList HostB", "@set hostList HostA", "@cancel"}), 0);
    EXPECT_EQ(announcements(), 1);
    transcript.clear();
    EXPECT_EQ(runSheet(7, {"@set hostList HostA", "@cancel"}), 0);
    EXPECT_EQ(announcements(), 0);
    // Reset with a stored host announces and selects the empty entry.
    transcript.clear();
    EXPECT_EQ(runSheet(7, {"@click hostReset", "@ok"}), 1);
    EXPECT_EQ(announcements(), 1);
    EXPECT_EQ(value("CAD启动版本", "CAD版本"), "");
}

// A single host has no empty entry to go back to, so Reset leaves it selected and OK stores it. No
// notice appears, although nothing was stored before.
TEST_F(OptionHostLayer, OneHostIgnoresReset) {
    addHost("2014", "zh-CN", "HostA");
    EXPECT_EQ(runSheet(7, {"@click hostReset", "@ok"}), 1);
    EXPECT_EQ(value("CAD启动版本", "CAD版本"), "HostA");
    EXPECT_EQ(announcements(), 0);
}

TEST_F(OptionHostLayer, LayerCategoriesOpenSwitchAndAdd) {
    CScoreConfigDlg sheet(8);
    auto* disciplines = sheet.findChild<QComboBox*>("layerDiscipline");
    auto* categories = sheet.findChild<QComboBox*>("layerCategory");
    auto* layers = sheet.findChild<QTableWidget*>("layerList");
    EXPECT_EQ(items(disciplines), QStringList({"建筑", "机械", "通用"}));
    EXPECT_EQ(categories->currentText(), "门窗");
    // A layer may bear the name of its category: "门窗" is both here.
    EXPECT_EQ(rows(layers), QStringList({"门", "窗", "门窗"}));
    // A new category named like the beginning of a later one is selected, with no layers.
    script({"@click layerAddCategory", "@set layerDiscipline 机械", "@click layerAddCategory",
            "@ok", "@set nameEdit 图", "@ok", "@set nameEdit 轴", "@ok"});
    // The sheet's four lines end at the first "@ok". The two name dialogs take their answers in
    // the order of the clicks, so "图" goes to "建筑" and "轴" to "机械".
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    // A category is stored in the section of its discipline, with its name as both key and value.
    EXPECT_EQ(value("建筑", "图"), "图");
    EXPECT_EQ(value("机械", "轴"), "轴");
    CScoreConfigDlg again(8);
    auto* againCategories = again.findChild<QComboBox*>("layerCategory");
    again.findChild<QComboBox*>("layerDiscipline")->setCurrentIndex(0);
    EXPECT_EQ(items(againCategories), QStringList({"门窗", "墙", "图框", "图"}));
    // Index 3 is the new "图", appended after "图框". Looking a category up by the start of its name
    // would mix up the two.
    againCategories->setCurrentIndex(3);
    EXPECT_TRUE(rows(again.findChild<QTableWidget*>("layerList")).isEmpty());
}

TEST_F(OptionHostLayer, LayerRefusalsLeaveTheListsAlone) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        const char* message;
    } cases[] = {
        {"category already there",
         {"@click layerAddCategory", "@ok", "@set nameEdit 墙", "@ok"},
         "该专业中已有同名评分项类别"},
        {"category differing in case",
         {"@click layerAddCategory", "@ok", "@set nameEdit 门窗", "@ok"},
         "该专业中已有同名评分项类别"},
        {"category with =",
         {"@click layerAddCategory", "@ok", "@set nameEdit a=b", "@ok"},
         "评分项类别不能含有"},
        {"category named like a section",
         {"@click layerAddCategory", "@ok", "@set nameEdit 路径", "@ok"},
         "评分项类别与设置项同名"},
        {"layer already in the category",
         {"@menu layerList 门 添加", "@ok", "@set nameEdit 窗", "@ok"},
         "该类别中已有同名图层"},
        {"empty name", {"@menu layerList 门 添加", "@ok", "@ok", "@cancel"}, "图层名不能为空"},
    };
    // Several cases expect the same message, so the transcript is cleared to keep an earlier
    // refusal from satisfying a later check. Answers left unused are dropped for the same reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transcript.clear();
        DqModal::clearAnswers();
        CScoreConfigDlg sheet(8);
        script(c.lines);
        // A refused name does not block the sheet: its own OK still succeeds and saves the lists
        // as they were.
        EXPECT_EQ(DqModal::exec(&sheet), 1);
        EXPECT_TRUE(saw(c.message));
        EXPECT_EQ(items(sheet.findChild<QComboBox*>("layerCategory")),
                  QStringList({"门窗", "墙", "图框"}));
        EXPECT_EQ(rows(sheet.findChild<QTableWidget*>("layerList")),
                  QStringList({"门", "窗", "门窗"}));
    }
}

TEST_F(OptionHostLayer, LayerMenuAddsDeletesAndOffersOnlyAddBelowTheRows) {
    CScoreConfigDlg sheet(8);
    sheet.show();
    auto* layers = sheet.findChild<QTableWidget*>("layerList");
    // The menu for adding is opened on "门", yet the new layer goes to the end of the table, not
    // next to that row.
    script({"@menu layerList 窗 删除", "@menu layerList 门 添加", "@ok", "@set nameEdit 卷帘门",
            "@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    EXPECT_EQ(rows(layers), QStringList({"门", "门窗", "卷帘门"}));
    // Layers are stored in a section named after their category, again with the name as key and
    // value.
    EXPECT_EQ(value("门窗", "卷帘门"), "卷帘门");
    // A deleted layer loses its key in the file; "<absent>" is the default that value() returns
    // for a missing key.
    EXPECT_EQ(value("门窗", "窗"), "<absent>");

    // Below the last row "删除" is grayed: choosing it does nothing.
    CScoreConfigDlg again(8);
    // The sheet has to be shown before the viewport height is read, since Qt lays out a dialog
    // when it is shown.
    again.show();
    auto* list = again.findChild<QTableWidget*>("layerList");
    script({"@popup 删除"});
    // Two pixels above the bottom edge of the viewport, which is below the three rows.
    const QPoint below(5, list->viewport()->height() - 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
    // sendEvent returns after the event is handled, so the queued "@popup" line has been used when
    // the checks run.
    QCoreApplication::sendEvent(list->viewport(), &event);
    EXPECT_TRUE(saw("no item \"删除\""));
    EXPECT_EQ(list->rowCount(), 3);
}

TEST_F(OptionHostLayer, ResetAsksFirstAndCancelKeepsTheFile) {
    EXPECT_EQ(runSheet(8, {"@set layerDiscipline 通用", "@click layerAddCategory", "@ok",
                           "@set nameEdit 标注", "@ok"}),
              1);
    EXPECT_EQ(value("通用", "标注"), "标注");
    // No: nothing changes; Yes: the defaults, the category of "通用" gone.
    EXPECT_EQ(runSheet(8, {"@click layerReset", "@ok", "@no"}), 1);
    EXPECT_EQ(value("通用", "标注"), "标注");
    EXPECT_EQ(runSheet(8, {"@click layerReset", "@ok", "@yes"}), 1);
    EXPECT_EQ(value("通用", "标注"), "<absent>");
    // Reset also has to write the defaults back, not just remove what was added.
    EXPECT_EQ(value("建筑", "门窗"), "门窗");
    // Layers added then Cancel: the next opening shows the old layers.
    EXPECT_EQ(runSheet(8, {"@menu layerList 门 添加", "@cancel", "@set nameEdit 卷帘门", "@ok"}),
              0);
    CScoreConfigDlg sheet(8);
    EXPECT_EQ(rows(sheet.findChild<QTableWidget*>("layerList")), QStringList({"门", "窗", "门窗"}));
}

TEST_F(OptionHostLayer, LayerNameDialogNeedsAName) {
    CGetLayerNameDlg dialog(HrString("Tessarion - 输入图层名称"));
    // OK on the empty field brings the message and keeps the dialog open until a name is entered.
    // The quotes carry the blanks around "墙" into the field.
    script({"@ok", "@ok", "@set nameEdit \" 墙 \"", "@ok"});
    EXPECT_EQ(DqModal::exec(&dialog), 1);
    EXPECT_TRUE(saw("图层名不能为空，请重新输入！"));
    // Blanks around the name are kept, not trimmed.
    EXPECT_STREQ(dialog.name().text(), " 墙 ");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Tessarion - 输入图层名称");
}

} // namespace
