/*
 * Ends steps of the work by setting the work state, and removes whatever the context's removal
 * path points at. The kind of the last node before a plain step chooses the removal: a file goes
 * to the sample or exam paper commands, an item or object through one shared routine that asks
 * first and then detaches the node. What is needed from the path is copied out before its chain is
 * freed, as the nodes die with it.
 */
#include "commands/SubmitCommands.h"

#include "commands/CommandFrame.h"
#include "commands/ExamPaperCommands.h"
#include "commands/ItemCommands.h"
#include "commands/RuleFileCommands.h"
#include "commands/SampleCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

const char kIrreversible[] = "将要删除，这个操作是不可回退的，请确认是否真的需要删除？";

// Without the host main frame there is nothing to ask on, so the answer is no and the caller
// removes nothing.
bool ConfirmRemoval(const HrString& text) {
    QWidget* frame = dnedGetDftnFrame();
    if (!frame) {
        WriteLog("dnedGetDftnFrame()返回空", 2);
        return false;
    }
    return DqModal::messageBox(frame, text.toQString(), QString::fromUtf8("HalvekTessarion"),
                               DqModal::kYesNo) == DqModal::kYes;
}

// With no current sample there is no rule file to mark, and the call does nothing.
void MarkRuleFileModified(ScoreAppContext* context) {
    if (VkScoreSampleRule* sample = context->rules()->currentSample()) {
        WriteLog(sample->currentRuleFileName(), 1);
        sample->markCurrentRuleFileModified();
    }
}

// What one kind of removal logs and asks.
struct RemovalTexts {
    const char* firstLog;
    const char* nullLog;
};
const RemovalTexts kItemRemoval{"移除评分大项", "评分大项为空"};
const RemovalTexts kObjectRemoval{"移除评分对象", "评分对象为空"};

// One removal after the user confirmed it; the rule file then has unsaved changes. A
// highlight goes first, while the node it names still exists.
void RemoveWithConfirm(ScoreAppContext* context, ScoreRuleBase* node, const RemovalTexts& texts,
                       const HrString& logName, const HrString& question) {
    WriteLog(texts.firstLog, 1);
    ClearRuleHighlight();
    if (!node) {
        WriteLog(texts.nullLog, 2);
        return;
    }
    WriteLog(logName, 1);
    if (!ConfirmRemoval(question))
        return;
    // The context is told while the node is still in the tree; after the detaching call the
    // pointer is not used again.
    context->forgetRuleNode(node);
    node->removeFromParent();
    MarkRuleFileModified(context);
}

} // namespace

void SubmitRule() {
    CommandFrame frame("提交评分规则");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // Two states ask before anything changes; in any other state the command goes straight to the
    // save prompt.
    const int state = context->workState();
    if (state == WorkStateRuleEditing || state == WorkStateExamChecked) {
        if (!dnedGetDftnFrame()) {
            WriteLog("dnedGetDftnFrame()返回空", 2);
            return;
        }
        const bool yes = AskYesNo("是否真的需要提交当前正在编辑的评分规则？", "提交");
        // A checked paper waits for its pre-processing: the answer changes nothing there.
        if (yes && state == WorkStateRuleEditing)
            context->setWorkState(WorkStateIdle);
    }
    // Runs after a no as well: the answer decides the work state, not whether the save prompt
    // comes.
    SaveRulePrompt();
    // A highlighted item stays highlighted until it is taken away.
    if (*context->unhighlightPath())
        ClearRuleHighlight();
}

void SubmitRunExam() {
    SetStateAndRefresh("提交评判试卷", WorkStateIdle);
}

void SubmitAnsExam() {
    SetStateAndRefresh("提交答卷", WorkStateIdle);
}

void RemoveFrom() {
    CommandFrame frame("移除对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // A chain of file, score, item and plain step gives the item here, so the kind of this node
    // says what is to be removed.
    PathObjectBase* node = LastPathNode(context->removePath());
    if (!node) {
        WriteLog("移除对象路径错误", 2);
        FreePathChain(context->removePath());
        return;
    }
    switch (node->kind()) {
    case PathKind_FileName: {
        auto* file = static_cast<FileNamePathObject*>(node);
        const HrString name = file->fileName();
        WriteLog(name, 2);
        // The flag is read now because file points into the chain freed next; name is a copy and
        // outlives it.
        const bool sample = file->isSamplePaper();
        FreePathChain(context->removePath());
        if (sample)
            RemoveSamplePaper(name);
        else
            RemoveExamPaper(name);
        break;
    }
    case PathKind_ScoreRule: {
        VkScoreRule* item = GetPathRule(*context->removePath());
        const HrString name = item ? item->name() : HrString();
        if (item)
            WriteLog(name, 2);
        // The chain does not own the item, so the pointer still holds after this, and the slot is
        // empty before the question is shown.
        FreePathChain(context->removePath());
        RemoveWithConfirm(context, item, kItemRemoval, name,
                          HrString("评分项\n") + name + "\n" + kIrreversible);
        break;
    }
    case PathKind_ObjectRule: {
        VkScoreObjectRule* object = GetPathObjectRule(*context->removePath());
        const HrString tag = object ? object->getTag() : HrString();
        if (object)
            WriteLog(tag, 2);
        FreePathChain(context->removePath());
        // The object's name is not in the question.
        RemoveWithConfirm(context, object, kObjectRemoval, tag,
                          HrString("评分对象\n") + kIrreversible);
        break;
    }
    default:
        break;
    }
    // Frees the chain for a last node of another kind; a slot already emptied above is left as it
    // is.
    FreePathChain(context->removePath());
}
