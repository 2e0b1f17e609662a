// A system-variable score item: one drawing setting, chosen under its label.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/CSysVariableDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <algorithm>

// Takes the item at the back of the list for the new one, so it must run before another item is
// added. An empty list leaves the current path untouched.
void MakeLastItemCurrent(VkScoreSampleRule* sample, const HrString& documentName) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || sample->scoreRules().empty())
        return;
    VkScoreRule* item = sample->scoreRules().back();
    // The slot owns its chain; overwriting the head without this would leak the old nodes.
    FreePathChain(context->currentSamplePath());
    *context->currentSamplePath() = MakeObjectPath(documentName, item, item->firstObjectRule());
}

void CreateSysVarScoreRule() {
    CommandFrame frame("生成系统变量评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetAsCurrent);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    DbSampleHelp drawing;
    SampleDrawingLogs logs;
    logs.notActive = "样卷不是当前激活文档";
    if (!CheckSampleDrawing(sample, drawing, logs))
        return;
    OptionsSettingSet* options = context->options();
    if (!options) {
        WriteLog("配置对象为空", 2);
        return;
    }
    CSysVariableDlg dialog("HalvekTessarion - 添加系统变量评分项", options->envVarSetting());
    if (DqModal::exec(&dialog) != DqModal::kOk) {
        WriteLog("取消添加系统变量评分项", 2);
        return;
    }
    const HrString label = dialog.getItemName();
    WriteLog(HrString("添加系统变量评分项") + label, 1);
    // A score of 250 becomes 100 and 40 stays 40; no lower limit is applied here.
    const double score = std::min(dialog.getScore(), 100);
    // False is taken to mean that the variable already has an item; the rule file is then not
    // marked and the current path stays.
    if (!sample->appendSysVarRule(label, dialog.getSysVarName(), score)) {
        ShowInfoMessage("指定系统变量评分项已经创建！");
        return;
    }
    sample->markCurrentRuleFileModified();
    // Attached again for the document name given to the path. The item is already in the sample,
    // so a failure is logged and noted but does not undo it.
    DbSampleHelp again;
    if (!again.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        NoteUnexpected();
    }
    MakeLastItemCurrent(sample, again.fileName());
}
