// Switching the relations between graphic score items off; they are created
// inactive with the items and never deleted here.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/ItemEditCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "dialogs/CRuleTopoEditDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The item name a node of the removal path holds; empty for another node.
HrString ItemNameOf(PathObjectBase* node) {
    // In this slot the item names travel in file-name nodes; the kind is checked before the cast
    // because another node type has no such name to read.
    return node && node->kind() == PathKind_FileName
               ? static_cast<FileNamePathObject*>(node)->fileName()
               : HrString();
}

} // namespace

void RemoveRuleTopo() {
    CommandFrame frame("移除评分项距离拓扑");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    // The two items are the first and second nodes of the chain; nodes behind them are not looked
    // at.
    TakenPath chain = TakePath(context->topoRemovePath());
    if (!chain) {
        WriteLog("评分项距离拓扑路径为空", 2);
        return;
    }
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    const HrString first = ItemNameOf(chain.get());
    if (first.isEmpty()) {
        WriteLog("评分项距离拓扑路径中第一个大项名字为空", 2);
        return;
    }
    // Tested apart from the second name, so the log tells a path of one node from a second node
    // that names nothing.
    if (!chain->next()) {
        WriteLog("评分项距离拓扑路径next为空", 2);
        return;
    }
    const HrString second = ItemNameOf(chain->next());
    if (second.isEmpty()) {
        WriteLog("评分项距离拓扑路径中第二个大项名字为空", 2);
        return;
    }
    // Reached with both names known, so a malformed path leaves the rule file unmarked.
    sample->markCurrentRuleFileModified();
    WriteLog("移除对象间的拓扑", 1);
    WriteLog(first, 1);
    WriteLog(second, 1);
    if (ScoreKeyTopologyMap* relations = sample->keyTopologyMap())
        relations->removeRelation(first, second);
}

void RemoveAllRuleTopos() {
    CommandFrame frame("移除所有对象间的拓扑");
    if (!frame.context())
        return;
    ClearRuleHighlight();
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    WriteLog(sample->getTag(), 1);
    if (ScoreKeyTopologyMap* relations = sample->keyTopologyMap()) {
        // Gathered first: switching a relation off while walking the map is not
        // what the walk is for.
        std::vector<std::pair<HrString, HrString>> active;
        // Active relations are gathered as copies of their names, so the loop that switches them
        // off no longer depends on the iterator.
        for (ScoreKeyTopologyIterator it(relations); !it.atEnd(); it.next())
            if (it.isActive())
                active.emplace_back(it.firstName(), it.secondName());
        for (const auto& [first, second] : active)
            relations->removeRelation(first, second);
    }
    // Marked even when no relation was active.
    sample->markCurrentRuleFileModified();
}

void EditTopoBetweenRules() {
    CommandFrame frame("添加大项间拓扑");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::Item);
    const HrString caption =
        HrString("HalvekTessarion — ") + context->term(TermItem) + "间拓扑编辑";
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::LogOnly);
    if (!sample)
        return;
    // Counts the items that can take part in a relation, not all items: with three items of which
    // one qualifies the count is 1, and the command ends with the message below.
    const auto relatable =
        std::count_if(sample->scoreRules().begin(), sample->scoreRules().end(),
                      [](const VkScoreRule* item) { return IsRelatableItem(item); });
    ScoreKeyTopologyMap* relations = sample->keyTopologyMap();
    if (relatable < 2 || !relations) {
        ShowAndLog("图元评分项少于两个，不能建立评分间拓扑关系！");
        return;
    }
    HrString first;
    HrString second;
    ScoreTopoBase* relation = nullptr;
    // Repeats the dialog until it names a pair whose relation exists and is inactive; cancelling
    // is the other way out and leaves the rule file unmarked.
    while (!relation) {
        CRuleTopoEditDlg dialog(sample, caption);
        if (DqModal::exec(&dialog) != DqModal::kOk) {
            WriteLog("取消编辑拓扑关系", 2);
            return;
        }
        dialog.selectedItems(first, second);
        // An active pair is refused without a lookup, so relation stays null and the loop goes on;
        // a pair for which findRelation gives null is refused too.
        if (relations->isRelationActive(first, second))
            ShowInfoMessage("拓扑已经存在，请重新指定！");
        else if (!(relation = relations->findRelation(first, second)))
            ShowInfoMessage("生成拓扑的对象不正确，请重新指定！");
    }
    WriteLog(first, 1);
    WriteLog(second, 1);
    sample->markCurrentRuleFileModified();
    // The relation was found in the map, not made here; a pair the map does not hold cannot get
    // this far.
    relation->updateVector();
}
