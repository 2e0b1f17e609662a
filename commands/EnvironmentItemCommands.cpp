// Drawing-environment score items: layers, text styles, dimension styles,
// linetypes and drawing units of the sample drawing, scored in one dialog.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/ItemCreation.h"
#include "core/Log.h"
#include "core/OptionsEnvVarSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/OptionsSymbolTabSetting.h"
#include "core/ScoreAppContext.h"
#include "dialogs/CVkScoreSymbolTableRecordRuleDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// The dialog's tab of drawing units: its rows are system-variable labels.
constexpr int kDrawingUnitsTab = 105;

// The row carries the label shown in the dialog, while the rule needs the system variable behind
// it, so the label is looked up first. A label with no variable is refused without a message. A
// false result from appendSysVarRule is reported as an item that already exists, and the rule file
// is then not marked as modified.
bool AppendDrawingUnitItem(VkScoreSampleRule* sample, OptionsSettingSet* options,
                           const EnvironmentRow& row) {
    const HrString variable = options->envVarSetting()->findNameByLabel(row.name);
    if (variable.isEmpty())
        return false;
    WriteLog(HrString("添加系统变量评分项") + row.name, 1);
    if (!sample->appendSysVarRule(row.name, variable, CappedItemScore(row.score))) {
        ShowInfoMessage(row.name + "已经创建！");
        WriteLog(row.name + "已经创建！", 1);
        return false;
    }
    sample->markCurrentRuleFileModified();
    return true;
}

// Table records keep their score as entered.
bool AppendRecordItem(VkScoreSampleRule* sample, int itemType, const EnvironmentRow& row) {
    if (!sample->appendObjectRule(row.name, itemType, row.score)) {
        ShowInfoMessage(row.name + "已经创建！");
        WriteLog(row.name + "已经创建！", 1);
        return false;
    }
    WriteLog(row.name, 1);
    sample->markCurrentRuleFileModified();
    return true;
}

} // namespace

// Checks run from cheap to costly before the dialog opens: a current sample, a usable drawing,
// rule editing, then the options. A failed check ends the command with nothing added.
void InvisibleScoreRule() {
    CommandFrame frame("添加绘图环境评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::SampleOrEnvironment);
    const HrString environmentTerm = context->term(TermEnvironmentItem);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    WriteLog("生成绘图环境评分项", 1);
    DbSampleHelp drawing;
    SampleDrawingLogs logs;
    logs.notActive = ""; // the message itself
    if (!CheckSampleDrawing(sample, drawing, logs) || !CheckRuleEditing())
        return;
    OptionsSettingSet* options = context->options();
    if (!options) {
        WriteLog("配置对象为空", 2);
        return;
    }
    // With no symbol table enabled in the options there is nothing to offer, so the user is told
    // and the dialog is never built.
    if (!options->symbolTabSetting() || !options->symbolTabSetting()->anyEnabled()) {
        ShowInfoMessage(HrString("当前") + environmentTerm + "为空！不能创建" + environmentTerm +
                        "！");
        WriteLog("符号表配置项为空或没有可用选项", 2);
        return;
    }
    // The dialog works on the drawing through a pointer, so the drawing has to be declared before
    // it and outlive it. The rows read below belong to the dialog's records, which is why it stays
    // in scope until the loop ends.
    CVkScoreSymbolTableRecordRuleDlg dialog(&drawing);
    if (DqModal::exec(&dialog) != DqModal::kOk)
        return;
    // A refused row leaves the rows added before it.
    bool added = false;
    // The tab index is turned into an item type, and that type picks the kind of rule: 105 becomes
    // a system-variable rule, any other type an object rule of that type.
    for (int tab = 0; tab < CVkScoreSymbolTableRecordRuleDlg::kTabCount; ++tab) {
        const int itemType = CVkScoreSymbolTableRecordRuleDlg::itemTypeOfTab(tab);
        for (const EnvironmentRow* row : dialog.records()[size_t(tab)]) {
            // A score of exactly 0 leaves the row out, as does an empty name.
            if (!row || row->name.isEmpty() || row->score == 0)
                continue;
            const bool rowAdded = itemType == kDrawingUnitsTab
                                      ? AppendDrawingUnitItem(sample, options, *row)
                                      : AppendRecordItem(sample, itemType, *row);
            // The append has already run by this point. Written as one expression with added on
            // the left, the short circuit would skip the rows after the first success.
            added = added || rowAdded;
        }
    }
    if (added)
        MakeLastItemCurrent(sample, drawing.fileName());
}
