/*
 * Provides two lists on topology: pairs of related item names, and items with the number of their
 * match candidates. Both are filled from the rule tree's current sample and keep names instead of
 * pointers. Their row commands free an argument slot, build a new chain from the clicked row's
 * text, release the focus and then run the command. A left click moves the current row in the
 * match list and does nothing in the relation list.
 */
#include "palette/TopologyListCtrls.h"

#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/CommandIds.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/MatchCandidates.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <new>

// ---- topology relations ----

CRuleToposListCtrl::CRuleToposListCtrl(QWidget* parent) : CScoreListCtrl("拓扑列表", parent) {}

void CRuleToposListCtrl::initColumns() {
    ScoreAppContext* context = ScoreAppContext::instance();
    // Both columns hold item names, the two ends of a relation, so they share one title.
    const QString title =
        ToQ(context ? context->term(TermItem) : HrString()) + QString::fromUtf8("名称");
    setShowGrid(true);
    setColumnCount(2);
    setColumnTitle(0, title);
    setColumnTitle(1, title);
    setColumnWidth(0, 75);
    setColumnWidth(1, 75);
}

void CRuleToposListCtrl::refresh() {
    setRowCount(0);
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (!sample)
        return;
    setUpdatesEnabled(false);
    int n = 0;
    for (ScoreKeyTopologyIterator it(sample->keyTopologyMap()); !it.atEnd(); it.next()) {
        // An inactive relation takes no row, and n advances only after a successful insert, so the
        // second name lands beside its own first name.
        if (it.isActive() && insertRow(n, ToQ(it.firstName())) >= 0) {
            setCellText(n, 1, ToQ(it.secondName()));
            ++n;
        }
    }
    setUpdatesEnabled(true);
}

PanelMenuItems CRuleToposListCtrl::prepareMenu(const QPoint& point) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->rules()->currentSample())
        return {};
    // Outside these two work states no menu opens, and the clicked row is not set either.
    if (context->workState() != WorkStateRuleEditing &&
        context->workState() != WorkStateExamChecked)
        return {};
    mClickedItem = rowAt(point);
    return TopologyMenu(mClickedItem >= 0, rowCount() == 0);
}

void CRuleToposListCtrl::runMenuItem(int id) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    // Clearing concerns the whole list, so it is handled before the test for a clicked row.
    if (id == kTpClear) {
        releaseFocus();
        InvokeCommandById(commandId("RemoveAllRuleTopos"));
        return;
    }
    if (id != kTpRemove || mClickedItem < 0)
        return;
    // Read now because releaseFocus() ends the clicked row.
    const HrString first = ToHr(rowText(mClickedItem, 0));
    const HrString second = ToHr(rowText(mClickedItem, 1));
    PathObjectBase** slot = context->topoRemovePath();
    FreePathChain(slot);
    auto* firstNode = new (std::nothrow) FileNamePathObject();
    if (!firstNode)
        return;
    firstNode->setFileName(first);
    *slot = firstNode;
    auto* secondNode = new (std::nothrow) FileNamePathObject();
    if (!secondNode) {
        // A chain with one name would not describe a pair, so the slot is emptied and the command
        // is not invoked.
        FreePathChain(slot);
        return;
    }
    secondNode->setFileName(second);
    // The chain keeps the column order: first name, second name, then the plain step.
    firstNode->append(secondNode);
    firstNode->appendPlainStep();
    releaseFocus();
    InvokeCommandById(commandId("RemoveRuleTopo"));
}

// ---- topology matches ----

CScoreTopoMatchListCtrl::CScoreTopoMatchListCtrl(QWidget* parent)
    : CScoreListCtrl("拓扑匹配列表", parent) {}

void CScoreTopoMatchListCtrl::initColumns() {
    ScoreAppContext* context = ScoreAppContext::instance();
    const HrString itemTerm = context ? context->term(TermItem) : HrString();
    const HrString objectTerm = context ? context->term(TermObject) : HrString();
    // A missing term is only noted; the columns are still made.
    if (itemTerm.isEmpty() || objectTerm.isEmpty())
        NoteUnexpected();
    setShowGrid(true);
    setColumnCount(2);
    setColumnTitle(0, ToQ(itemTerm));
    setColumnTitle(1, QString::fromUtf8("匹配数目"));
    setColumnWidth(0, 80);
    setColumnWidth(1, 70);
}

void CScoreTopoMatchListCtrl::refresh() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    const HrString itemTerm = context->term(TermItem);
    // Returns before the rows are cleared, so a missing term leaves the old contents in place. The
    // object term is tested but not shown.
    if (itemTerm.isEmpty() || context->term(TermObject).isEmpty()) {
        NoteUnexpected();
        return;
    }
    setColumnTitle(0, ToQ(itemTerm));
    setRowCount(0);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample) {
        mCurrentItem = -1;
        return;
    }
    // A copy of the pointer list; the items themselves still belong to the sample.
    const std::vector<VkScoreRule*> items = sample->scoreRules();
    if (items.empty())
        return;
    setUpdatesEnabled(false);
    int n = 0;
    for (VkScoreRule* item : items) {
        // Items without a name or without a candidate set get no row; a set with a count of 0 does
        // get one and shows 0.
        if (!item || item->name().isEmpty() || !item->candidates())
            continue;
        if (insertRow(n, ToQ(item->name())) >= 0) {
            setCellText(n, 1, QString::number(item->candidates()->count()));
            ++n;
        }
    }
    // Each fill returns to the first row. If no row was added, 0 is not below rowCount() and
    // ensureCurrentVisible() does nothing.
    mCurrentItem = 0;
    setUpdatesEnabled(true);
    ensureCurrentVisible();
}

// Only moves the mark: no path is changed, no command runs and the focus stays where it is.
void CScoreTopoMatchListCtrl::leftClick(const QPoint& point) {
    const int row = rowAt(point);
    if (row < 0 || row == mCurrentItem)
        return;
    mCurrentItem = row;
    repaintRows();
}

PanelMenuItems CScoreTopoMatchListCtrl::prepareMenu(const QPoint& point) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->rules()->currentSample())
        return {};
    // Unlike the relation list, this menu does not depend on the work state.
    mClickedItem = rowAt(point);
    return TopologyMatchMenu(mClickedItem >= 0);
}

namespace {

// What each item of the match list's menu runs once the match slot names the item: a
// command by its identifier, or the body of a command that has none.
struct MatchMenuAction {
    int item;
    CommandName command;
};
constexpr MatchMenuAction kMatchMenuActions[] = {
    {kTmMatch, "MatchExamObjectSelect"},
    {kTmSampleShow, "MatchSampleObjectShow"},
    {kTmExamShow, "MatchExamObjectShow"},
    {kTmClear, "MatchExamObjectClear"},
};

} // namespace

// Frees the match slot before it builds anything, so the command never acts on an
// older request when this one names no item.
void CScoreTopoMatchListCtrl::runMenuItem(int id) {
    ScoreAppContext* context = ScoreAppContext::instance();
    // An id that is not in the table leaves this null, and the call ends without touching the
    // slot.
    const MatchMenuAction* action = nullptr;
    for (const MatchMenuAction& row : kMatchMenuActions)
        if (row.item == id)
            action = &row;
    if (!action || !context || mClickedItem < 0)
        return;
    // Both the exam paper and the current-sample path must be there. They are tested before the
    // slot is freed, so a refused call leaves it unchanged.
    const HrString exam = context->currentExamPaper();
    if (exam.isEmpty() || !*context->currentSamplePath())
        return;
    FreePathChain(context->matchShowPath());
    // Taken before releaseFocus() ends the clicked row.
    const HrString name = ToHr(rowText(mClickedItem).left(255));
    VkScoreSampleRule* sample = context->rules()->currentSample();
    // An empty name is not looked up and gives no item, which leaves the freed slot without a new
    // path.
    VkScoreRule* item = !name.isEmpty() && sample ? sample->findScoreRule(name) : nullptr;
    if (item) {
        *context->matchShowPath() = MakeTwoFilePath(sample, exam);
        // The path names the sample and the exam paper first; the item is added only if that path
        // could be made.
        if (*context->matchShowPath())
            AppendRuleToPath(*context->matchShowPath(), item);
    }
    releaseFocus();
    if (action->command.id() == kNoCommandId)
        RunCommandBody(action->command);
    else
        InvokeCommandById(action->command.id());
}
