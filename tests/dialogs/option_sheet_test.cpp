// The option sheet: every page's working copy moved to the live settings and saved by OK,
// dropped by Cancel; tabs; Enter and Esc inside pages; a sheet whose pages were not made.
#include "tests/dialogs/option_sheet_fixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace optiontest;

namespace {

// Tests what the option sheet does as a whole: which tab it opens on, and how OK and Cancel treat
// the nine pages together. OK moves the working copies of the pages to the live settings and the
// file, including pages that were never shown, while Cancel leaves both alone. The last two tests
// take away what the sheet depends on, first a page window and then the application context, and
// check that nothing is saved or transferred.
class OptionSheet : public OptionSheetTest {};

TEST_F(OptionSheet, OpensOnTheAskedTabWithEveryPageInOrder) {
    const char* titles[] = {"术语设置",     "匹配参数设置",      "符号表设置",
                            "图形元素设置", "绘图单位设置",      "向导设置",
                            "路径设置",     "DRAFTEON+平台设置", "多层对象评分项设置"};
    // 12 is past the last tab, index 8, and must fall back to the first one.
    for (int tab : {0, 5, 8, 12}) {
        CScoreConfigDlg sheet(tab);
        ASSERT_TRUE(sheet.isReady());
        auto* tabs = sheet.findChild<QTabWidget*>("sheetTabs");
        ASSERT_EQ(tabs->count(), 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(tabs->tabText(i).toStdString(), titles[i]);
            EXPECT_STREQ(sheet.page(i)->title().text(), titles[i]);
        }
        EXPECT_EQ(tabs->currentIndex(), tab == 12 ? 0 : tab);
    }
}

TEST_F(OptionSheet, OkOnTheGuideTabWritesAllNineSettings) {
    // With the file gone, whatever is read below was written by this OK and not left from the
    // start of the test. The table has one key for each of the nine pages.
    fs::remove(ini);
    EXPECT_EQ(runSheet(5, {"@ok"}), 1);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"术语设置", "样卷", "样卷"},       {"匹配设置", "匹配精度", "1.000000"},
        {"符号表", "图层符号表", "1"},      {"图形元素", "对象图层", "1"},
        {"系统变量", "LUNITS", "长度单位"}, {"向导设置", "启动时是否显示", "是"},
        {"路径", "样卷路径", ""},           {"CAD启动版本", "CAD版本", ""},
        {"建筑", "门窗", "门窗"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.section, c.key), c.value) << c.section;
}

TEST_F(OptionSheet, EditsOnPagesNeverShownReachTheFileAtOk) {
    // The folder has to exist before the sheet is built, or "二班" would not be in the list to pick.
    fs::create_directories(GetSampleLibraryFolder().text() + std::string("二班"));
    EXPECT_EQ(
        runSheet(5, {"@click guideNo", "@cell termList 样卷 1 标准卷", "@set matchPrecision 0.5",
                     "@set matchLineWidth 粗", "@check tableKindList 线型类型符号表 0",
                     "@cell varList LUNITS 1 长度单位制", "@set pathList 二班",
                     "@click layerAddCategory", "@ok", "@set nameEdit 楼梯", "@ok"}),
        1);
    EXPECT_EQ(value("向导设置", "启动时是否显示"), "否");
    EXPECT_EQ(value("术语设置", "样卷"), "标准卷");
    EXPECT_EQ(value("匹配设置", "匹配精度"), "0.500000");
    EXPECT_EQ(value("匹配设置", "激活窗口线宽"), "5");
    EXPECT_EQ(value("符号表", "线型类型符号表"), "0");
    EXPECT_EQ(value("系统变量", "LUNITS"), "长度单位制");
    EXPECT_EQ(value("路径", "样卷路径"), "二班");
    EXPECT_EQ(value("建筑", "楼梯"), "楼梯");
    // The live settings must change together with the file, so that the new values apply without a
    // restart.
    EXPECT_FALSE(live()->guideSetting()->showAtStart());
    EXPECT_STREQ(live()->replaceStringSetting()->term(0).text(), "标准卷");
    EXPECT_EQ(context->matchPrecision(), 0.5);
}

TEST_F(OptionSheet, CancelLeavesFileAndLiveSettingsAlone) {
    const std::string before = bytes();
    // An empty file would make the comparison at the end pass without showing anything.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(
        runSheet(1, {"@set matchPrecision 0.25", "@click guideNo", "@cell termList 试卷 1 答卷",
                     "@click layerAddCategory", "@cancel", "@set nameEdit 楼梯", "@ok"}),
        0);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(context->matchPrecision(), 1.0);
    EXPECT_TRUE(live()->guideSetting()->showAtStart());
    EXPECT_STREQ(live()->replaceStringSetting()->term(1).text(), "试卷");
    EXPECT_EQ(live()->ruleFromLayerSetting()->findLayerCategory("建筑", "楼梯"), nullptr);
}

TEST_F(OptionSheet, SwitchingTabsKeepsEdits) {
    EXPECT_EQ(runSheet(0, {"@cell termList 高亮 1 加亮", "@set sheetTabs 匹配参数设置",
                           "@set matchPrecision 2", "@set sheetTabs 0", "@set sheetTabs 8", "@ok"}),
              1);
    EXPECT_EQ(value("术语设置", "高亮"), "加亮");
    EXPECT_EQ(value("匹配设置", "匹配精度"), "2.000000");
}

TEST_F(OptionSheet, EnterAndEscInsideAPageCloseNothing) {
    CScoreConfigDlg sheet(1);
    sheet.show();
    auto* precision = sheet.findChild<QLineEdit*>("matchPrecision");
    // By default a QDialog takes Enter as its default button and Esc as reject, so a key that
    // leaves the field unhandled would close the sheet.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(precision, &press);
        EXPECT_TRUE(sheet.isVisible()) << key;
        // A rejected dialog also has result 0, so the visibility check above is what rules out
        // Esc.
        EXPECT_EQ(sheet.result(), 0);
    }
    // The sheet's own buttons still work.
    sheet.findChild<QPushButton*>("IDCANCEL")->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(OptionSheet, OkAfterAnUnfinishedStartSavesNothing) {
    const std::string before = bytes();
    // A page in the middle and the last one: even when eight pages could be made, the sheet shows
    // no tabs at all.
    for (int refused : {2, 8}) {
        CScoreConfigDlg::refusePageWindow(refused);
        CScoreConfigDlg sheet(5);
        // The refusal is static, so it is lifted right after the sheet is built; otherwise later
        // sheets would fail too.
        CScoreConfigDlg::refusePageWindow(-1);
        EXPECT_FALSE(sheet.isReady());
        EXPECT_EQ(sheet.findChild<QTabWidget*>("sheetTabs")->count(), 0);
        EXPECT_FALSE(sheet.findChild<QPushButton*>("IDOK")->isEnabled());
        // Called directly because the disabled button cannot be clicked; accept() itself has to
        // refuse.
        sheet.accept();
        EXPECT_EQ(sheet.result(), 0);
    }
    EXPECT_EQ(bytes(), before);
}

TEST_F(OptionSheet, PageWithoutLiveSettingReportsFalseAndKeepsItsCopy) {
    CScoreConfigDlg sheet(0);
    // The sheet must be built first, while the context exists. Its pages then outlive the live
    // settings and have to report failure in both directions.
    ScoreAppContext::destroy();
    for (int tab = 0; tab < CScoreConfigDlg::kPageCount; ++tab) {
        EXPECT_FALSE(sheet.page(tab)->transferSetting(false)) << tab;
        EXPECT_FALSE(sheet.page(tab)->transferSetting(true)) << tab;
    }
    // The fixture destroys the context again in TearDown, and its pointer still refers to the old
    // one, so both are renewed here.
    ASSERT_TRUE(ScoreAppContext::create());
    context = ScoreAppContext::get();
}

} // namespace
