// The terminology, match, check-list and drawing-unit pages of the option sheet, and the
// variable entry dialog, driven by "@" lines.
#include "tests/dialogs/option_sheet_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "dialogs/options/CAddSysValueDlg.h"
#include "dialogs/options/COptionsMatchSettingDlg.h"
#include "palette/VkCanEditReportCtrl.h"
#include "rules/SubRuleCreatorRegistry.h"

using namespace optiontest;

namespace {

// Drives tabs 0 to 4 of the option sheet and the variable entry dialog, comparing what the widgets
// show, what the file holds and what the live context uses. Most edits stay in the page until OK
// moves them to the live settings and the file. The check lists differ: a tick changes the
// context's registry at once, while the flag in the file waits for OK. The table-driven tests
// write the file before they build a sheet, because opening the sheet reads it.
class OptionPages : public OptionSheetTest {
public:
    // A detail kind named on the graphics page and whether the context's registry holds it.
    bool kindRegistered(int code) {
        return context->enabledSubRuleCreators()->findCreator(code) != nullptr;
    }
};

TEST_F(OptionPages, TermsRenamedEmptiedAndReset) {
    // "@cell" finds the row by its text in column 0, then gives the column and the new text. An
    // emptied term is accepted and stored empty, unlike an emptied variable label.
    EXPECT_EQ(runSheet(0, {"@cell termList 样卷 1 标准卷", "@cell termList 高亮 1 \"\"", "@ok"}),
              1);
    EXPECT_EQ(value("术语设置", "样卷"), "标准卷");
    EXPECT_EQ(value("术语设置", "高亮"), "");

    // Reset brings back every default in column 1; column 0 always shows them.
    script({"@cell termList 试卷 1 答卷", "@click termReset", "@cancel"});
    CScoreConfigDlg sheet(0);
    EXPECT_EQ(DqModal::exec(&sheet), 0);
    auto* list = sheet.findChild<CVkCanEditReportCtrl*>("termList");
    // Asserted, not expected, because the loop below reads 13 rows.
    ASSERT_EQ(list->getItemCountByState(kStateAll), 13);
    const OptionsReplaceStringSetting defaults;
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(list->getItemText(i, 0).toStdString(), defaults.term(i).text());
        EXPECT_EQ(list->getItemText(i, 1).toStdString(), defaults.term(i).text());
    }
}

// The transfer is all or nothing: with 12 of the 13 rows left, the valid edit in row 0 must not
// reach the live settings either.
TEST_F(OptionPages, TermsWithAMissingRowAreNotTransferred) {
    CScoreConfigDlg sheet(0);
    auto* list = sheet.findChild<CVkCanEditReportCtrl*>("termList");
    list->setItemText(0, 1, "标准卷");
    list->deleteItem(12);
    EXPECT_FALSE(sheet.page(0)->transferSetting(true));
    EXPECT_STREQ(live()->replaceStringSetting()->term(0).text(), "样卷");
}

// Text that does not read as a number above zero leaves the stored precision in force, and the
// sheet still closes with OK.
TEST_F(OptionPages, PrecisionIsStoredOnlyWhenItReadsAsANumberAboveZero) {
    struct Case {
        const char* stored; // written into the file before the sheet opens
        const char* shown;
        const char* typed; // null: left as shown
        double live;
    } cases[] = {
        {"0.5", "0.5000000", nullptr, 0.5},   {"0.5", "0.5000000", "2", 2.0},
        {"0.5", "0.5000000", "abc", 0.5},     {"0.5", "0.5000000", "0", 0.5},
        {"0.5", "0.5000000", "-1", 0.5},      {"0.5", "0.5000000", "", 0.5},
        {"0.5", "0.5000000", "0.125", 0.125}, {"0.0000004", "0.0000004", nullptr, 0.0000004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + (c.typed ? c.typed : "unchanged"));
        // An earlier case may have left another live value: after the one that types "2" the live
        // precision is 2.0. The next can end at 0.5 only if opening the sheet reads the file
        // again.
        WritePrivateProfileString("匹配设置", "匹配精度", c.stored, ini.c_str());
        CScoreConfigDlg sheet(1);
        // The field shows seven decimals. With six, 0.0000004 would appear as 0.000000.
        EXPECT_EQ(sheet.findChild<QLineEdit*>("matchPrecision")->text().toStdString(), c.shown);
        DqModal::clearAnswers();
        if (c.typed) {
            // The quotes let an empty text through as a value, which the case with "" needs.
            const std::string line = std::string("@set matchPrecision \"") + c.typed + "\"";
            script({line.c_str(), "@ok"});
        } else {
            script({"@ok"});
        }
        EXPECT_EQ(DqModal::exec(&sheet), 1);
        EXPECT_DOUBLE_EQ(context->matchPrecision(), c.live);
    }
}

// The three entries stand for the widths 1, 3 and 5. A stored 2 opens as "中" but stays 2 until an
// entry is picked.
TEST_F(OptionPages, LineWidthOpensAsTheNearestEntryAndIsStoredWhenPicked) {
    struct Case {
        const char* stored;
        const char* shown;
        const char* picked; // null: none picked
        const char* saved;
    } cases[] = {
        {"1", "细", nullptr, "1"}, {"5", "粗", nullptr, "5"}, {"2", "中", nullptr, "2"},
        {"2", "中", "中", "3"},    {"3", "中", "细", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> " + (c.picked ? c.picked : "-"));
        WritePrivateProfileString("匹配设置", "激活窗口线宽", c.stored, ini.c_str());
        CScoreConfigDlg sheet(1);
        EXPECT_EQ(sheet.findChild<QComboBox*>("matchLineWidth")->currentText().toStdString(),
                  c.shown);
        DqModal::clearAnswers();
        if (c.picked) {
            // Picking "中" when it is already shown still counts as a pick: the stored 2 becomes 3.
            // Saving only on a changed selection would miss this.
            const std::string line = std::string("@select matchLineWidth ") + c.picked;
            script({line.c_str(), "@ok"});
        } else {
            script({"@ok"});
        }
        EXPECT_EQ(DqModal::exec(&sheet), 1);
        EXPECT_EQ(value("匹配设置", "激活窗口线宽"), c.saved);
    }
}

TEST_F(OptionPages, ColourButtonsAskTheHostColourDialog) {
    // Chosen, then the dialog cancelled on the second button, then reset on a new opening.
    EXPECT_EQ(
        runSheet(1, {"@click matchColour1", "@click matchColour2", "@ok", "@0,255,0", "@cancel"}),
        1);
    // Colours are stored in hex without leading zeros: green 255 is 255 * 256, which gives ff00.
    EXPECT_EQ(value("匹配设置", "匹配亮显颜色"), "ff00");
    // The cancelled dialog leaves the second colour as it was.
    EXPECT_EQ(value("匹配设置", "手工匹配亮显颜色"), "ff");
    EXPECT_TRUE(saw("Colour dialog"));
    EXPECT_EQ(runSheet(1, {"@click matchReset", "@ok"}), 1);
    EXPECT_EQ(value("匹配设置", "匹配亮显颜色"), "ff0000");
}

// Registry and file are two separate states, and Cancel brings back neither: the registry keeps
// the click until the next sheet is built, and the file was never touched. The steps go through
// tick and untick with both endings.
TEST_F(OptionPages, CheckListRegistersAtTheClickAndStoresAtOk) {
    const int code = 18; // "对象颜色"
    ASSERT_TRUE(kindRegistered(code));
    // Unticked then Cancel: unregistered at once, the file keeps the flag.
    EXPECT_EQ(runSheet(3, {"@check graphicKindList 对象颜色 0", "@cancel"}), 0);
    EXPECT_FALSE(kindRegistered(code));
    EXPECT_EQ(value("图形元素", "对象颜色"), "1");
    // The next opening applies the stored flags again.
    {
        // Building the sheet is enough to apply the flags; it is not run. The block destroys it
        // before the next one opens.
        CScoreConfigDlg sheet(3);
        EXPECT_TRUE(kindRegistered(code));
    }
    // Unticked and OK: stored.
    EXPECT_EQ(runSheet(3, {"@check graphicKindList 对象颜色 0", "@ok"}), 1);
    EXPECT_EQ(value("图形元素", "对象颜色"), "0");
    EXPECT_FALSE(kindRegistered(code));
    // Ticked again then Cancel: registered, the file keeps 0 and reopening undoes it.
    EXPECT_EQ(runSheet(3, {"@check graphicKindList 对象颜色 1", "@cancel"}), 0);
    EXPECT_TRUE(kindRegistered(code));
    EXPECT_EQ(value("图形元素", "对象颜色"), "0");
    CScoreConfigDlg again(3);
    EXPECT_FALSE(kindRegistered(code));
}

// "@select" picks a row by its text without touching its box, so selecting must not be taken for
// unticking. The second list is on another tab than the one opened.
TEST_F(OptionPages, ClickOnARowsTextChangesNothing) {
    CScoreConfigDlg sheet(2);
    sheet.show();
    script({"@select tableKindList 文字样式符号表", "@select graphicKindList 对象图层", "@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    auto* list = sheet.findChild<QTableWidget*>("tableKindList");
    for (int row = 0; row < list->rowCount(); ++row)
        EXPECT_EQ(list->item(row, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(value("符号表", "文字样式符号表"), "1");
    EXPECT_EQ(value("图形元素", "对象图层"), "1");
}

TEST_F(OptionPages, RefusedRegistrationPutsTheBoxBack) {
    CScoreConfigDlg sheet(3);
    auto* list = sheet.findChild<QTableWidget*>("graphicKindList");
    // A row whose name no detail kind carries cannot be registered.
    list->item(0, 0)->setText("没有的细项");
    // The page answers inside this call: it tries to unregister the unknown name, fails, reports
    // it and ticks the box again before setCheckState returns.
    list->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(saw("反注册失败，不能取消勾选！"));
}

// The steps build on each other: DIMSCALE and its label "标注比例", stored by the first run, are what
// the later duplicate checks run into.
TEST_F(OptionPages, VariablesRenamedAddedRefusedAndReset) {
    EXPECT_EQ(runSheet(4, {"@cell varList LUPREC 1 精度", "@cell varList AUNITS 1 \"\"",
                           "@menu varList LUNITS 添加", "@ok", "@set varNameEdit DIMSCALE",
                           "@set varLabelEdit 标注比例", "@ok"}),
              1);
    EXPECT_EQ(value("系统变量", "LUPREC"), "精度");
    EXPECT_EQ(value("系统变量", "AUNITS"), "角度单位"); // an emptied label keeps the old one
    EXPECT_EQ(value("系统变量", "DIMSCALE"), "标注比例");

    // Refusals: a listed name (any case), a listed label, a name with other characters.
    struct Case {
        const char* name;
        const char* label;
        const char* message;
    } cases[] = {
        {"lunits", "新的", "该系统变量已经在列表中，请重新输入！"},
        {"ORTHOMODE", "标注比例", "该变量名称已经在列表中，请重新输入！"},
        {"A=B", "新的", "系统变量只能由字母、数字、“_”和“$”组成，请重新输入！"},
        {"", "新的", "系统变量 不能为空，请重新输入！"},
        {"ORTHOMODE", "", "变量名称 不能为空，请重新输入！"},
    };
    // ORTHOMODE is not in the list, so its first case can fail only on the label. The lower-case
    // "lunits" shows that names are compared without regard to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        transcript.clear();
        DqModal::clearAnswers();
        const std::string name = std::string("@set varNameEdit \"") + c.name + "\"";
        const std::string label = std::string("@set varLabelEdit \"") + c.label + "\"";
        CScoreConfigDlg sheet(4);
        // The first "@ok" is the sheet's. The name, the label and the next "@ok" fill the entry
        // dialog, and the last two answers deal with the refusal and leave the dialog without
        // adding anything.
        script({"@menu varList LUNITS 添加", "@ok", name.c_str(), label.c_str(), "@ok", "@ok",
                "@cancel"});
        EXPECT_EQ(DqModal::exec(&sheet), 1);
        EXPECT_TRUE(saw(c.message));
        // Five default variables and the DIMSCALE added above; a refused entry must not add a
        // seventh row.
        EXPECT_EQ(sheet.findChild<CVkCanEditReportCtrl*>("varList")->getItemCountByState(kStateAll),
                  6);
    }

    // A label edited in place to one another row has is refused too.
    CScoreConfigDlg sheet(4);
    transcript.clear();
    // Editing in place does not go through the entry dialog, so the page itself has to check for a
    // duplicate label. The old label stays and the sheet can still be closed with OK.
    script({"@cell varList LUNITS 1 标注比例", "@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    EXPECT_TRUE(saw("该变量名称已经在列表中"));
    EXPECT_EQ(value("系统变量", "LUNITS"), "长度单位");

    // Reset drops the added variable.
    EXPECT_EQ(runSheet(4, {"@click varReset", "@ok"}), 1);
    EXPECT_EQ(value("系统变量", "DIMSCALE"), "<absent>");
    EXPECT_EQ(value("系统变量", "AUNITS"), "角度单位");
}

// The menu is opened at "#2", yet the new row goes to the end: the five default rows take 0 to 4,
// so it gets index 5.
TEST_F(OptionPages, AddedVariableIsAppendedAndSelected) {
    CScoreConfigDlg sheet(4);
    script({"@menu varList #2 添加", "@ok", "@set varNameEdit DIMSCALE",
            "@set varLabelEdit 标注比例", "@ok"});
    EXPECT_EQ(DqModal::exec(&sheet), 1);
    auto* list = sheet.findChild<CVkCanEditReportCtrl*>("varList");
    ASSERT_EQ(list->getItemCountByState(kStateAll), 6);
    EXPECT_EQ(list->getItemText(5, 0).toStdString(), "DIMSCALE");
    // The state is a set of flags, so the selected bit is tested by itself.
    EXPECT_TRUE(list->getItemState(5) & kStateSelected);
}

// The typed name has 33 characters, three times ten letters and "XYZ". The field cuts it to the
// first 30 instead of refusing it, so OK succeeds.
TEST_F(OptionPages, VariableEntryTakesThirtyCharacters) {
    CAddSysValueDlg dialog(HrString("添加系统变量"));
    script({"@set varNameEdit ABCDEFGHIJABCDEFGHIJABCDEFGHIJXYZ", "@set varLabelEdit 标签", "@ok"});
    EXPECT_EQ(DqModal::exec(&dialog), 1);
    EXPECT_STREQ(dialog.variableName().text(), "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ");
    EXPECT_STREQ(dialog.variableLabel().text(), "标签");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "添加系统变量");
}

} // namespace
