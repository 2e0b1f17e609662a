// Rule editing around the score allocation: the allocation dialog that runs the
// creation command of the chosen category, the double click on a rule file that
// edits it, and the settings sheet.
#include "commands/CommandFrame.h"
#include "commands/ExamPaperCommands.h"
#include "commands/GuideCommands.h"
#include "commands/ItemCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "core/ArgumentPaths.h"
#include "core/CommandIds.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/CScoreLayoutDlg.h"
#include "dialogs/options/CScoreConfigDlg.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// What the allocation dialog keeps for the plug-in's run.
struct LayoutMemory {
    // Given to each new dialog and read back when it closes, so the choice survives from one
    // dialog to the next.
    int pickMode = 0;
    bool advanced = false;
    // True until EditRule has once left its loop by itself; it isn't set again during the run.
    bool topologyStopPending = true;
};
LayoutMemory& Remembered() {
    static LayoutMemory memory;
    return memory;
}

// The creation command each exit choice runs, by its command name: the command
// table holds its body.
const struct {
    int choice;
    CommandName command;
} kChoiceCommands[] = {
    {kLayoutAddEnvironment, "InvisibleScoreRule"},
    {kLayoutAddGraphicAnyPick, "CreateVisibleRuleObject"},
    {kLayoutAddGraphicByLayer, "AppendCommonMulLayerRule"},
    {kLayoutAddSubjective, "CreateSubjectiveScoreRule"},
    {kLayoutAddIncluded, "AppendIncludedObjectRule"},
    {kLayoutAddCentreLine, "AppendMiddleLineRule"},
};

// A choice without a row, such as one that leaves the dialog, runs nothing.
void RunChoice(int choice) {
    for (const auto& row : kChoiceCommands)
        if (row.choice == choice)
            RunCommandBody(row.command);
}

// Ends EditRule's loop. Of the three, kLayoutContinue is the one that leaves the work state as it
// was.
bool IsLeaving(int choice) {
    return choice == kLayoutSaveExit || choice == kLayoutContinue ||
           choice == kLayoutSelectExamPapers;
}

// Graphic items whose first object stands for a drawing entity.
int EntityItemCount(VkScoreSampleRule* sample) {
    int count = 0;
    for (VkScoreRule* item : sample->scoreRules()) {
        // Only the first object decides: an item whose first object is of another kind isn't
        // counted, whatever follows it. Null items and items without objects are skipped.
        VkScoreObjectRule* first = item && item->isGraphic() ? item->firstObjectRule() : nullptr;
        if (first && first->kind() == ObjectKind_Entity)
            ++count;
    }
    return count;
}

// Leaving rule editing with no item at all: OK leaves, Cancel returns to the dialog.
bool LeaveWithoutItems() {
    QWidget* owner = dnedGetDftnFrame();
    return DqModal::messageBox(
               owner,
               QString::fromUtf8("当前评分规则内没有评分项，不能进行有效评分，是否退出编辑？"),
               QString::fromUtf8("Tessarion - 警告"), DqModal::kOkCancel,
               DqModal::kWarning) == DqModal::kOk;
}

} // namespace

// Shows the allocation dialog again after each creation command until a leaving choice is made,
// then saves the current rule file and sets the state that goes with that choice.
void EditRule() {
    CommandFrame frame(nullptr, false);
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::FixedComma);
    if (!sample)
        return;
    LayoutMemory& memory = Remembered();
    // Not a leaving choice, so the dialog is shown at least once; setting it again below brings
    // the dialog back.
    int choice = -1;
    while (!IsLeaving(choice)) {
        {
            // The dialog lives in its own block so that it is gone before the chosen command runs,
            // which may open dialogs itself or change the sample this one was given.
            CScoreLayoutDlg dialog(sample);
            dialog.setAdvanced(memory.advanced);
            dialog.setPickMode(memory.pickMode);
            DqModal::exec(&dialog);
            memory.pickMode = dialog.pickMode();
            memory.advanced = dialog.advanced();
            choice = dialog.exitChoice();
        }
        RunChoice(choice);
        // The command may have changed the current sample.
        sample = context->rules()->currentSample();
        // Without a current sample there is nothing to save, and the work state stays as it is.
        if (!sample)
            return;
        // Both choices end rule editing, so the user is asked first when there are no items.
        // kLayoutContinue keeps editing on and isn't asked about.
        if ((choice == kLayoutSaveExit || choice == kLayoutSelectExamPapers) &&
            sample->scoreRules().empty() && !LeaveWithoutItems())
            choice = -1;
        // Leaves the dialog once per run, when a graphic item command ends with at least two
        // entity items. If the second such item is added now, the loop ends; after a third, the
        // dialog comes back because the flag is off.
        if ((choice == kLayoutAddGraphicAnyPick || choice == kLayoutAddGraphicByLayer) &&
            memory.topologyStopPending && EntityItemCount(sample) >= 2) {
            choice = kLayoutContinue;
            memory.topologyStopPending = false;
        }
    }
    // Every leaving choice saves here, including the automatic one above.
    const HrString name = sample->currentRuleFileName();
    if (!name.isEmpty())
        SaveNamedRuleFile(sample, name);
    if (choice == kLayoutSaveExit) {
        context->setWorkState(WorkStateIdle);
        OnlyUpdateUI();
        ShowExamPaperGuideHint();
    } else if (choice == kLayoutSelectExamPapers) {
        context->setWorkState(WorkStateIdle);
        OnlyUpdateUI();
        GetAllExamPaper();
    }
}

void RuleFileListDoubleClick() {
    CommandFrame frame("设置当前评分规则");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // The slot is emptied here, so a later failure doesn't leave the name behind for the next
    // command.
    const HrString name = TakeRuleFileSlotName(context);
    if (name.isEmpty())
        return;
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    const HrString current = sample->currentRuleFileName();
    // Saved before the switch below, since after it the current name is that of the other file and
    // these edits would no longer be reached by it.
    if (context->workState() == WorkStateRuleEditing && !current.isEmpty())
        SaveNamedRuleFile(sample, current);
    // A double click on the file that is already current skips the switch and goes straight to
    // editing.
    if (!IsSameString(name, current)) {
        if (!sample->setCurrentRuleFile(name)) {
            ShowAndLog("选择的评分规则文件格式过时，或文件损坏，请删除这个评分规则！");
            return;
        }
        RebuildCurrentSamplePath(sample, true, false);
    }
    // Loads the rules, binds them to the drawing and enters the editing state; the dialog of
    // EditRule then works on those rules.
    EditScoreRule();
    EditRule();
}

void InvisibleScoreConfig() {
    CommandFrame frame("设置");
    if (!frame.context())
        return;
    ClearRuleHighlight();
    CScoreConfigDlg sheet(0);
    DqModal::exec(&sheet);
}
