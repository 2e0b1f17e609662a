/*
 * Switches, loads, saves, clears and removes the rule files of the current sample, and moves the
 * application into and out of rule editing. The file name comes either from the rule-file slot,
 * which is emptied as it is read, or from the sample's own current file. EditScoreRule enters the
 * editing state, which ClearCurrentRuleFile requires and the leaving functions end. The sample's
 * modified marks decide whether rules are loaded afresh or kept, and whether the user is asked to
 * save. Commands that change the current rules rebuild the sample path afterwards.
 */
#include "commands/RuleFileCommands.h"

#include "commands/CommandFrame.h"
#include "commands/GuideCommands.h"
#include "commands/ItemCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFilePreconditions.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <sys/stat.h>

namespace {

// The name at the head of the rule-file slot. An empty slot or name is logged
// with the command's texts; the slot is freed once a name was read.
bool TakeRuleFileName(ScoreAppContext* context, const char* emptySlotLog, const char* emptyNameLog,
                      HrString& name) {
    // A pointer to the slot itself, so that freeing the chain below also reaches the context's own
    // pointer.
    PathObjectBase** slot = context->ruleFilePath();
    if (!*slot) {
        WriteLog(emptySlotLog, 2);
        return false;
    }
    name = GetPathFirstFileName(*slot);
    if (name.isEmpty()) {
        WriteLog(emptyNameLog, 2);
        return false;
    }
    FreePathChain(slot);
    return true;
}

} // namespace

// Checks neither argument: the sample must not be null, and callers make sure the name isn't
// empty. A failed save is shown, logged and noted as a failure of the command.
void SaveNamedRuleFile(VkScoreSampleRule* sample, const HrString& name) {
    if (!sample->saveRuleFile(name, false)) {
        ShowAndLog(name + "保存失败！");
        NoteCommandFailed();
    }
}

// Does nothing outside rule editing. A null sample or an empty name skips the save, but editing
// ends all the same, as it does when the save fails.
void LeaveRuleEditingSaving(VkScoreSampleRule* sample) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || context->workState() != WorkStateRuleEditing)
        return;
    const HrString name = sample ? sample->currentRuleFileName() : HrString();
    if (!name.isEmpty())
        SaveNamedRuleFile(sample, name);
    context->setWorkState(WorkStateIdle);
    OnlyUpdateUI();
}

// Runs the checks in order and stops at the first that fails, which also sets the work state to
// idle. On true, sample is set and drawing is attached for the caller to use. On false, sample may
// still be set, so only the result counts.
bool CheckRuleFilePreconditions(ScoreAppContext* context, NoSampleForm form, unsigned steps,
                                VkScoreSampleRule*& sample, DbSampleHelp& drawing) {
    sample = RequireCurrentSample(form);
    // Returns false so that each check can reset the state and leave in one statement.
    auto fail = [&] {
        context->setWorkState(WorkStateIdle);
        return false;
    };
    if (!sample) {
        FreePathChain(context->currentSamplePath());
        return fail();
    }
    // The bits in steps switch on the optional checks, this one and the one for the active
    // document; the others run for every caller.
    if ((steps & kNeedCurrentRuleFile) && sample->currentRuleFileName().isEmpty()) {
        WriteLog("未设置评分规则", 2);
        ShowInfoMessage("未设置评分规则！");
        return fail();
    }
    WriteLog(sample->getTag(), 1);
    const HrString s = SampleTerm();
    if (!sample->isDrawingOpen()) {
        WriteLog("样卷未打开", 2);
        ShowInfoMessage(HrString("指定") + s + "\n" + sample->getTag() + "\n" + "未打开！");
        return fail();
    }
    if (!drawing.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        ShowInfoMessage(HrString("生成新的评分") + s + "出错！");
        return fail();
    }
    // The attach above takes whichever document is active, so its file name is compared with the
    // sample's to be sure that it is the sample's drawing.
    if ((steps & kNeedSampleActive) && !IsSameString(drawing.fileName(), sample->getTag())) {
        ShowAndLog("该文档已打开，请将其置为当前激活文档！");
        return fail();
    }
    return true;
}

void SaveRulePrompt() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("保存当前评分规则文件", 1);
    if (!dnedGetDftnFrame()) {
        WriteLog("dnedGetDftnFrame()返回空", 2);
        return;
    }
    FreePathChain(context->pendingActionPath());
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample)
        return;
    const HrString name = sample->currentRuleFileName();
    // Unmodified rules need no question, so the prompt ends here without a message.
    if (!sample->isRuleFileModified(name))
        return;
    if (AskYesNo("是否保存当前评分规则？", "提交")) {
        if (!sample->saveRuleFile(name, false)) {
            ShowInfoMessage("保存评分规则失败！");
            WriteLog(name + "保存失败", 2);
            NoteCommandFailed();
        }
    } else {
        // Declining drops the mark, so the question isn't repeated, and the next EditScoreRule
        // loads the file again instead of keeping the declined edits.
        sample->unmarkRuleFileModified(name);
    }
}

// Saves nothing itself; ExitScoreRuleFileSet runs SaveRulePrompt before it.
void LeaveRuleEditing() {
    ClearRuleHighlight();
    WriteLog("退出编辑评分规则", 1);
    if (ScoreAppContext* context = ScoreAppContext::instance())
        context->setWorkState(WorkStateIdle);
}

// Unlike TakeRuleFileName, this empties the slot even when the name in it is empty. Callers see an
// empty string in both failure cases, already logged, and just stop.
HrString TakeRuleFileSlotName(ScoreAppContext* context) {
    TakenPath chain = TakePath(context->ruleFilePath());
    if (!chain) {
        WriteLog("评分规则文件名路径为空", 2);
        return HrString();
    }
    const HrString name = GetPathFirstFileName(chain.get());
    WriteLog(name, 1);
    chain.reset();
    if (name.isEmpty())
        WriteLog("评分规则文件名为空", 2);
    return name;
}

void SetCurrentRuleFile() {
    CommandFrame frame("设置当前评分规则");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    const HrString name = TakeRuleFileSlotName(context);
    if (name.isEmpty())
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    // A refused file ends the command before the path is rebuilt or anything is bound.
    if (!sample->setCurrentRuleFile(name)) {
        ShowAndLog("选择的评分规则文件格式过时，或文件损坏，请删除这个评分规则！");
        return;
    }
    RebuildCurrentSamplePath(sample, true, false);
    DbSampleHelp drawing;
    // A failed attach is only logged: the new file stays current, but its rules aren't bound to a
    // drawing here.
    if (drawing.attachCurrentDocument())
        sample->bindToDatabase(&drawing);
    else
        WriteLog("样卷数据库绑定失败", 2);
}

void ClearCurrentRuleFile() {
    CommandFrame frame("清除评分规则数据");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::Fixed);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    if (sample->currentRuleFileName().isEmpty()) {
        WriteLog("没有设置当前评分规则！", 2);
        ShowInfoMessage("请设置当前评分规则！");
        return;
    }
    // Clearing is allowed only while the rules are being edited, the state EditScoreRule sets.
    if (context->workState() != WorkStateRuleEditing) {
        WriteLog("当前不是评分规则编辑状态！", 2);
        ShowInfoMessage(
            "当前评分规则未处于编辑状态\n请通过\"评分规则 - 编辑\"进入评分规则编辑状态！");
        return;
    }
    if (DqModal::messageBox(nullptr, QString::fromUtf8("确定清除所有评分项？"),
                            QString::fromUtf8("警告"), DqModal::kOkCancel,
                            DqModal::kWarning) != DqModal::kOk)
        return;
    sample->clearRuleFile();
    // The path may still point at items that were just cleared, so it is rebuilt before anything
    // else reads it.
    RebuildCurrentSamplePath(sample, true, false);
    // The cleared rules now differ from the file; while the mark stands, EditScoreRule keeps them
    // instead of loading the old ones back.
    sample->markCurrentRuleFileModified();
    SaveRuleFile();
}

void RemoveRuleFile() {
    CommandFrame frame("删除评分规则");
    ScoreAppContext* context = frame.context();
    HrString name;
    if (!context || !TakeRuleFileName(context, "文件名路径为空", "文件名为空", name))
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    WriteLog(name, 1);
    // Compared before the removal, which may change the sample's current name.
    const bool wasCurrent = IsSameString(name, sample->currentRuleFileName());
    sample->removeRuleFile(name);
    sample->saveSampleFile();
    // Removing a file that isn't current leaves the path valid, so it is rebuilt only for the
    // current one.
    if (wasCurrent)
        RebuildCurrentSamplePath(sample, true, false);
}

void RemoveAllRuleFile() {
    CommandFrame frame("删除所有评分规则");
    if (!frame.context())
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    sample->closeRuleFile();
    RebuildCurrentSamplePath(sample, true, false);
}

// Saves under the name in the rule-file slot; SaveCurrentRuleFile takes the sample's current name
// instead.
void SaveRuleFile() {
    CommandFrame frame("保存评分规则");
    ScoreAppContext* context = frame.context();
    HrString name;
    if (!context || !TakeRuleFileName(context, "文件名路径为空", "文件名为空", name))
        return;
    WriteLog(name, 1);
    if (VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly))
        SaveNamedRuleFile(sample, name);
}

void RuleFileSetting() {
    CommandFrame frame("设置评分规则文件");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    if (!RequireCurrentSample(NoSampleForm::SetAsCurrent)) {
        // Without a current sample, the highlight and bound-rectangle paths are dropped and the
        // work state isn't changed.
        FreePathChain(context->highlightPath());
        FreePathChain(context->boundRectPath());
        return;
    }
    context->setWorkState(WorkStateRuleFileSetting);
}

namespace {

// A damaged file stops the command that needed it: a script that ran it has failed.
void ReportDamagedIfThere(const HrString& path) {
    struct stat info {};
    // A missing file isn't damage and stays unreported. lstat doesn't follow links, so a link
    // whose target is gone still counts as there.
    if (!path.isEmpty() && ::lstat(path.text(), &info) == 0) {
        ShowAndLog(HrString("文件 ") + path + " 损坏！");
        NoteCommandFailed();
    }
}

} // namespace

// False means the sample file wasn't loaded; the user is told only if the file exists, so a sample
// without one fails quietly.
bool LoadSampleFileReporting(VkScoreSampleRule* sample) {
    if (sample->loadSampleFile())
        return true;
    ReportDamagedIfThere(sample->sampleFilePath());
    return false;
}

void ReportDamagedRuleFile(VkScoreSampleRule* sample, const HrString& name) {
    if (!name.isEmpty())
        ReportDamagedIfThere(sample->ruleFilePath(name));
}

void EditScoreRule() {
    CommandFrame frame("编辑评分规则文件");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = nullptr;
    DbSampleHelp drawing;
    // Asks for a current rule file and for the sample's drawing to be the active document, because
    // the rules are bound to that drawing below.
    if (!CheckRuleFilePreconditions(context, NoSampleForm::OpenFile,
                                    kNeedCurrentRuleFile | kNeedSampleActive, sample, drawing))
        return;
    if (!sample->isLoaded())
        LoadSampleFileReporting(sample);
    const HrString name = sample->currentRuleFileName();
    if (!sample->hasRuleFile(name)) {
        ShowAndLog("当前评分规则文件不存在！");
        context->setWorkState(WorkStateIdle);
        return;
    }
    // Rules edited and not saved yet are the ones to go on editing.
    if (!sample->isRuleFileModified(name) && !sample->loadRuleFile(name)) {
        WriteLog("加载当前评分规则文件出错！", 2);
        ShowInfoMessage("加载当前评分规则文件出错！");
        // The path is rebuilt after a failed load too, so that it doesn't keep steps from before
        // the attempt.
        RebuildCurrentSamplePath(sample, true, false);
        context->setWorkState(WorkStateIdle);
        return;
    }
    sample->bindToDatabase(&drawing);
    RebuildCurrentSamplePath(sample, true, false);
    // Set last, so the editing state is entered only with rules that are loaded or kept, bound,
    // and shown in the path.
    context->setWorkState(WorkStateRuleEditing);
}

void ExitScoreRuleFileSet() {
    {
        // The inner block ends the frame before the hint is shown. The hint follows even when no
        // rules were being edited.
        CommandFrame frame;
        ScoreAppContext* context = frame.context();
        if (context && context->workState() == WorkStateRuleEditing) {
            // Asked while the editing state still holds; LeaveRuleEditing then sets it to idle
            // whatever the answer was.
            SaveRulePrompt();
            LeaveRuleEditing();
        }
    }
    ShowExamPaperGuideHint();
}

void SaveCurrentRuleFile() {
    CommandFrame frame("保存当前评分规则");
    if (!frame.context())
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::Fixed);
    if (!sample)
        return;
    const HrString name = sample->currentRuleFileName();
    // Without a current rule file there is no name to save under, so this is logged and nothing is
    // written.
    if (name.isEmpty()) {
        WriteLog("文件名为空", 2);
        return;
    }
    WriteLog(name, 1);
    SaveNamedRuleFile(sample, name);
}
