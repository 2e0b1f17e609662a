// Showing which entities belong to score items with the host's own highlight,
// and taking that highlight away again.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <vector>

namespace {

// The items and objects a chain names; objects win over items.
struct HighlightTargets {
    std::vector<VkScoreRule*> items;
    std::vector<VkScoreObjectRule*> objects;

    // Testing kind() first is what makes each static_cast valid; nodes of other kinds are passed
    // over. Rule pointers are stored without a null test, so apply has to make it.
    void collect(PathObjectBase* chain) {
        for (PathObjectBase* node = chain; node; node = node->next()) {
            if (node->kind() == PathKind_ScoreRule)
                items.push_back(static_cast<ScoreRulePathObject*>(node)->rule());
            else if (node->kind() == PathKind_ObjectRule)
                objects.push_back(static_cast<ScoreObjectRulePathObject*>(node)->rule());
        }
    }
    // A single object entry shuts out the items: with two items and one object collected, only the
    // object changes. The early return depends on the list not being empty, so a list of nothing
    // but null objects still leaves the items alone.
    void apply(bool on) const {
        if (!objects.empty()) {
            for (VkScoreObjectRule* object : objects)
                if (object)
                    on ? object->highlight() : object->unhighlight();
            return;
        }
        for (VkScoreRule* item : items)
            if (item)
                on ? item->highlight() : item->unhighlight();
    }
};

// Only reports an empty term; the callers carry on either way.
void CheckSampleTerm() {
    if (SampleTerm().isEmpty()) {
        WriteLog("样卷术语为空", 2);
        NoteUnexpected();
    }
}

const SampleDrawingLogs kHighlightLogs{"当前样卷未打开:", "", true};

} // namespace

void ClearRuleHighlight() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    PathObjectBase** slot = context->unhighlightPath();
    if (!*slot) {
        WriteLog("非高亮路径为空", 2);
        return;
    }
    CheckSampleTerm();
    // From here chain owns the path and the slot has given it up, so each early return below also
    // drops the record. A later call will not try the same path again.
    TakenPath chain = TakePath(slot);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample) {
        WriteLog("未设置当前样卷", 2);
        return;
    }
    WriteLog(HrString("非高亮对象：") + sample->getTag(), 1);
    if (!sample->isDrawingOpen()) {
        WriteLog("样卷未打开", 2);
        return;
    }
    DbSampleHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        NoteUnexpected();
    }
    // The active document must be the sample's own drawing; otherwise the entities of some other
    // drawing would be addressed.
    if (!IsSameString(drawing.fileName(), sample->getTag())) {
        WriteLog("样卷不是当前激活文档", 2);
        return;
    }
    HighlightTargets targets;
    // The marker left by HighlightAllScoreRule names no items, so the sample's items as they stand
    // now are used, including those added since. Only the head node is tested for the marker.
    if (chain->kind() == PathKind_WholeRulesHighlight)
        targets.items = sample->scoreRules();
    else
        targets.collect(chain.get());
    targets.apply(false);
}

void HighlightScoreRule() {
    CommandFrame frame("高亮对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // Must come before the new highlight: there is one slot for undoing, and it is overwritten at
    // the end of this command.
    ClearRuleHighlight();
    if (!*context->highlightPath()) {
        WriteLog("高亮路径为空", 2);
        return;
    }
    CheckSampleTerm();
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetAsCurrent);
    DbSampleHelp drawing;
    // The requested path is freed on failure too, so that it cannot be picked up by a later run
    // that did not ask for it.
    if (!sample || !CheckSampleDrawing(sample, drawing, kHighlightLogs)) {
        FreePathChain(context->highlightPath());
        return;
    }
    TakenPath chain = TakePath(context->highlightPath());
    HighlightTargets targets;
    targets.collect(chain.get());
    targets.apply(true);
    // The slot holds a plain owning pointer, so its content is freed before chain.release() hands
    // over the path just highlighted. That path is what ClearRuleHighlight later walks.
    FreePathChain(context->unhighlightPath());
    TakenPath boxes = TakePath(context->boundRectPath());
    if (!boxes) {
        WriteLog("包围盒路径为空", 2);
    } else {
        DnDbExtents all;
        // Each search resumes at node->next(); resuming at node itself would find the same box
        // forever. The extents are merged, so the zoom takes in all the boxes at once.
        for (PathObjectBase* node = FindPathNode(boxes.get(), PathKind_BoundRect); node;
             node = FindPathNode(node->next(), PathKind_BoundRect))
            all.addExt(static_cast<BoundRectPathObject*>(node)->extents());
        ZoomExtentsInCurDoc(all);
    }
    *context->unhighlightPath() = chain.release();
}

void HighlightAllScoreRule() {
    CommandFrame frame("高亮所有评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckSampleTerm();
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetAsCurrent);
    DbSampleHelp drawing;
    if (!sample || !CheckSampleDrawing(sample, drawing, kHighlightLogs))
        return;
    for (VkScoreRule* item : sample->scoreRules())
        if (item)
            item->highlight();
    RunQuietZoom(nullptr);
    // A path still waiting to be highlighted is dropped unused. The marker then stored stands for
    // the whole sample, so no chain of single items has to be built.
    FreePathChain(context->highlightPath());
    FreePathChain(context->unhighlightPath());
    *context->unhighlightPath() = new WholeRulesHighlightPath;
}
