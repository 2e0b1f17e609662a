// Included-object and centre-line items, made relative to a graphic item that
// exists: one body over a row per kind.
#include "commands/CommandFrame.h"
#include "commands/IncludedItemCreation.h"
#include "commands/ItemCommands.h"
#include "commands/ItemCreation.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace {

struct RelativeItemCommand {
    const char* logText; // also the dialog's caption
    RelativeItemKind kind;
};

constexpr RelativeItemCommand kIncludedCommand{"创建包含评分项", RelativeItemKind::Included};
constexpr RelativeItemCommand kCentreLineCommand{"创建中心线评分项", RelativeItemKind::CentreLine};

// Does the checks in order, ending with the search for a reference, before any dialog opens. The
// dialog is given the address of references, which therefore has to be declared first and outlive
// it.
void AppendRelativeItemCommand(const RelativeItemCommand& row) {
    CommandFrame frame(row.logText);
    if (!frame.context())
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return;
    DbSampleHelp drawing;
    if (!CheckSampleDrawing(sample, drawing) || !CheckRuleEditing())
        return;
    ScoreStringArray references;
    ReferenceItemNames(sample, references);
    if (references.count() == 0) {
        ShowInfoMessage("没有有效的图元评分项作为参照，请先创建图元评分项！");
        return;
    }

    RelativeItemDialog dialog(row.kind, row.logText, &references, nullptr);
    RelativeItemPicks picks;
    bool added = false;
    // One dialog object serves all rounds. Picking a range, then entities, then pressing OK means
    // three calls of exec, with two picks between them.
    for (;;) {
        const int result = dialog.exec();
        if (result == DqModal::kOk) {
            added = AppendRelativeItem(sample, row.kind, dialog.name(), dialog.score(),
                                       dialog.referenceName(), picks);
            if (!added)
                ShowAndLog("添加失败！");
            break;
        }
        // Neither OK nor a pick this kind of dialog offers: the user left, and added stays false.
        if (!dialog.isPickRequest(result))
            break;
        // A cancelled or failed pick ends the whole command, not just the round; pick has already
        // told the user why.
        const bool picked = picks.pick(result) == kDnRtNorm;
        dialog.setPicked(result, picked);
        if (!picked)
            break;
    }
    // The selection set has to live until AppendRelativeItem has read it, so it is released only
    // after the loop.
    picks.release();
    if (added)
        MakeNewItemCurrent(sample);
}

} // namespace

void AppendIncludedObjectRule() {
    AppendRelativeItemCommand(kIncludedCommand);
}

void AppendMiddleLineRule() {
    AppendRelativeItemCommand(kCentreLineCommand);
}
