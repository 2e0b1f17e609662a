// Renaming a score item and editing its name, score and, for items placed by a
// reference, its reference and picks.
#include "commands/CommandFrame.h"
#include "commands/IncludedItemCreation.h"
#include "commands/ItemCommands.h"
#include "commands/ItemEditCommands.h"
#include "core/ArgumentPaths.h"
#include "core/HostUtils.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "dialogs/CCreateScoreRuleDlg.h"
#include "dialogs/CGetScoreStringDlg.h"
#include "dialogs/CInitNameAndScoreDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The item name at the head of the rule-file slot; the slot is freed. Empty
// when the slot is (the slot-empty text is logged when given).
HrString TakeItemName(ScoreAppContext* context, const char* emptySlotLog) {
    TakenPath chain = TakePath(context->ruleFilePath());
    if (!chain) {
        if (emptySlotLog)
            WriteLog(emptySlotLog, 2);
        return HrString();
    }
    return GetPathFirstFileName(chain.get());
}

// A name for the item while its successor is built: no dialog can give it, so
// the successor may take the item's own name.
HrString AsideName(VkScoreSampleRule* sample, const HrString& name) {
    HrString aside = HrString("\x01") + name;
    while (sample->findScoreRule(aside))
        aside = HrString("\x01") + aside;
    return aside;
}

// Builds an item's successor with append; the item keeps its place, objects and
// relations until the successor exists, and leaves the sample only then.
bool ReplaceItem(VkScoreSampleRule* sample, VkScoreRule* item,
                 const std::function<bool()>& append) {
    const HrString name = item->name();
    if (!sample->renameScoreRule(item, AsideName(sample, name)))
        return false;
    if (!append()) {
        sample->renameScoreRule(item, name);
        return false;
    }
    item->removeFromParent();
    return true;
}

// After a re-creation: the current-sample slot names the new item (or, after a
// failure, the sample alone) in the active document.
void AfterRecreation(VkScoreSampleRule* sample, bool made) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    FreePathChain(context->currentSamplePath());
    DbSampleHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        NoteUnexpected();
    }
    VkScoreRule* last =
        made && !sample->scoreRules().empty() ? sample->scoreRules().back() : nullptr;
    if (!made)
        ShowInfoMessage("修改失败！");
    *context->currentSamplePath() =
        MakeObjectPath(drawing.fileName(), last, last ? last->firstObjectRule() : nullptr);
    sample->markCurrentRuleFileModified();
    if (!made)
        WriteLog("修改失败！", 2);
}

VkScoreSampleRule* CurrentSampleOrNull() {
    ScoreAppContext* context = ScoreAppContext::instance();
    return context ? context->rules()->currentSample() : nullptr;
}

void EditBigItem(VkScoreRule* item) {
    VkScoreSampleRule* sample = CurrentSampleOrNull();
    if (!sample || !item)
        return;
    HrString name = item->name();
    float score = float(item->score());
    for (;;) {
        CInitNameAndScoreDlg dialog(name, score, "HalvekTessarion - 编辑大项", true);
        if (DqModal::exec(&dialog) != DqModal::kOk) {
            WriteLog("取消编辑", 2);
            return;
        }
        name = dialog.name();
        score = dialog.score();
        if (IsSameString(name, item->name()) || !sample->findScoreRule(name))
            break;
        ShowInfoMessage("重命名大项已存在，请重新命名！");
        name = item->name();
    }
    sample->renameScoreRule(item, name);
    item->setDefaultScore(score);
    sample->markCurrentRuleFileModified();
}

// The edit of an item placed by a reference: without a new pick its name, score
// and reference change in place; a new pick makes the item anew from the picks.
void EditRelativeItem(VkScoreRule* item, RelativeItemKind kind, const char* caption,
                      bool tellNoReference) {
    VkScoreSampleRule* sample = CurrentSampleOrNull();
    if (!sample || !item)
        return;
    ScoreStringArray references;
    ReferenceItemNames(sample, references);
    if (references.count() == 0) {
        if (tellNoReference)
            ShowInfoMessage("没有有效的图元评分项作为参照，请先创建图元评分项！");
        return;
    }
    RelativeItemDialog dialog(kind, caption, &references, item);
    dialog.presetFrom(item->name(), item->score(), item->referencedName());
    RelativeItemPicks picks;
    std::vector<int> picked; // the picks made anew in this edit
    for (;;) {
        const int result = dialog.exec();
        if (result != DqModal::kOk && !dialog.isPickRequest(result))
            return;
        if (result == DqModal::kOk)
            break;
        const bool made = picks.pick(result) == kDnRtNorm;
        dialog.setPicked(result, made);
        if (!made)
            return;
        if (std::find(picked.begin(), picked.end(), result) == picked.end())
            picked.push_back(result);
        // A new range needs the entities picked again, and new entities the range.
        for (int other : {kPickRange, kPickEntities})
            if (kind == RelativeItemKind::Included && other != result &&
                std::find(picked.begin(), picked.end(), other) == picked.end())
                dialog.setPicked(other, false);
    }
    const HrString name = dialog.name();
    if (picked.empty()) {
        item->setGraphic(true);
        sample->renameScoreRule(item, name);
        item->setDefaultScore(dialog.score());
        item->setReferencedName(dialog.referenceName());
        sample->markCurrentRuleFileModified();
        return;
    }
    const double score = dialog.score();
    const HrString reference = dialog.referenceName();
    AfterRecreation(sample, ReplaceItem(sample, item, [&] {
                        return AppendRelativeItem(sample, kind, name, score, reference, picks);
                    }));
}

void EditIncludedObjectItem(VkScoreRule* item) {
    if (item && item->itemType() == ItemType_Included)
        EditRelativeItem(item, RelativeItemKind::Included, "修改包含评分项", true);
}

// Without a reference item the centre-line edit ends silently, as its creation
// would need one too.
void EditCentreLineItem(VkScoreRule* item) {
    if (item && item->itemType() == ItemType_CentreLine)
        EditRelativeItem(item, RelativeItemKind::CentreLine, "修改中心线评分项", false);
}

} // namespace

void RenameRuleName() {
    CommandFrame frame("重命名评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    const HrString old = TakeItemName(context, nullptr);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    VkScoreRule* item = sample && !old.isEmpty() ? sample->findScoreRule(old) : nullptr;
    if (!item)
        return;
    HrString name;
    for (;;) {
        CGetScoreStringDlg dialog("重命名评分项", old);
        if (DqModal::exec(&dialog) != DqModal::kOk)
            return;
        name = dialog.name();
        if (!sample->findScoreRule(name))
            break;
    }
    sample->renameScoreRule(item, name);
    sample->markCurrentRuleFileModified();
}

void ModifyAndRenameScoreRule() {
    CommandFrame frame("编辑评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    if (!*context->ruleFilePath()) {
        WriteLog("重命名路径为空", 2);
        return;
    }
    const HrString name = TakeItemName(context, nullptr);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample) {
        WriteLog("未设置当前样卷", 2);
        return;
    }
    if (name.isEmpty()) {
        WriteLog("待编辑大项名字为空", 2);
        return;
    }
    VkScoreRule* item = sample->findScoreRule(name);
    if (!item) {
        WriteLog("待编辑大项指针为空", 2);
        return;
    }
    // One edit step per kind of item; every other kind edits name and score.
    static const struct {
        int32_t itemType;
        void (*edit)(VkScoreRule*);
    } kEditSteps[] = {
        {ItemType_Included, &EditIncludedObjectItem},
        {ItemType_CentreLine, &EditCentreLineItem},
    };
    for (const auto& step : kEditSteps)
        if (step.itemType == item->itemType()) {
            step.edit(item);
            return;
        }
    EditBigItem(item);
}
