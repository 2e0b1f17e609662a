/*
 * Fills a one-column list with the rule files of the current sample, builds its right-click menu
 * and turns the chosen item into a host command or a direct edit of author and date. refresh()
 * finds the current row by comparing row texts with the current file name, and prepareMenu() sets
 * the clicked row that runMenuItem() then reads. A table maps menu ids to commands; where a
 * command needs a file, the row's text goes into the context's rule-file slot before the command
 * is invoked. Rows hold text only, so a record is looked up again by name whenever it is needed.
 */
#include "palette/RuleFileListCtrl.h"

#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "palette/AuthorDateDialog.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleFileEntry.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <QHeaderView>

namespace {

// Row means the right-clicked row and CurrentRow the row of the current file. With either one, a
// row of -1 ends the action before the slot is touched.
enum class Needs { Nothing, Row, CurrentRow };

// One row per item that runs a command: what it needs, whether it stores a path
// of the row's text in the rule-file slot, and the command.
struct RuleFileAction {
    int id;
    Needs needs;
    bool storesPath;
    // Read only where storesPath is true; without a stored path it has no effect.
    bool makesRowCurrent;
    CommandId command;
};
constexpr RuleFileAction kActions[] = {
    {kRfNewEmpty, Needs::Nothing, false, false, commandId("CreateNewrEmptyRuleFile")},
    {kRfFromTemplate, Needs::Row, true, false, commandId("CopyRuleFileToCreateCurrentRuleFile")},
    {kRfRevise, Needs::Nothing, false, false, commandId("EditScoreRule")},
    {kRfClear, Needs::CurrentRow, true, false, commandId("ClearCurrentRuleFile")},
    {kRfSave, Needs::Nothing, false, false, commandId("SubmitRule")},
    {kRfSetCurrent, Needs::Row, true, true, commandId("SetCurrentRuleFile")},
    {kRfRename, Needs::Row, true, false, commandId("RenameRuleFile")},
    {kRfExportOne, Needs::Nothing, false, false, commandId("ExportCurRuleFile")},
    {kRfExportAll, Needs::Nothing, false, false, commandId("ExportAllRuleFile")},
    {kRfRemove, Needs::Row, true, false, commandId("RemoveRuleFile")},
    {kRfRemoveAll, Needs::Nothing, false, false, commandId("RemoveAllRuleFile")},
    {kRfExit, Needs::Nothing, false, false, commandId("ExitScoreRuleFileSet")},
};

// Tolerates a null sample and null entries; the first entry with a matching name wins.
RuleFileEntry* FindEntry(VkScoreSampleRule* sample, const HrString& name) {
    if (!sample)
        return nullptr;
    for (RuleFileEntry* entry : sample->ruleFileEntries())
        if (entry && IsSameString(entry->name, name))
            return entry;
    return nullptr;
}

} // namespace

QString RuleFileToolTip(const RuleFileEntry& entry) {
    const SYSTEMTIME& t = entry.creationTime;
    return QString::fromUtf8("名称：%1\n作者：%2\n生成日期：%3/%4/%5")
        .arg(ToQ(entry.name), ToQ(entry.author))
        .arg(t.wYear)
        .arg(t.wMonth)
        .arg(t.wDay);
}

CRuleFileListCtrl::CRuleFileListCtrl(QWidget* parent)
    : CScoreListCtrl("评分规则文件列表", parent) {}

// Has to run before refresh(): insertRow() of the base refuses rows while the table has no
// columns.
void CRuleFileListCtrl::initColumns() {
    setShowGrid(true);
    setColumnCount(1);
    setColumnTitle(0, QString::fromUtf8("评分规则文件"));
    setColumnWidth(0, 500);
}

void CRuleFileListCtrl::refresh() {
    // Emptied before the sample is looked up, so the list also ends up empty when there is no
    // sample.
    setRowCount(0);
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    setUpdatesEnabled(false);
    // Counts inserted rows, not entries, so a skipped entry leaves no gap: a named, a nameless and
    // a named entry fill rows 0 and 1.
    int n = 0;
    if (sample) {
        for (RuleFileEntry* entry : sample->ruleFileEntries())
            if (entry && !entry->name.isEmpty() && insertRow(n, ToQ(entry->name)) >= 0)
                ++n;
    }
    setUpdatesEnabled(true);
    // Stays -1 without a sample, without a current file, or when no row carries its name; the loop
    // below ends at the first match.
    mCurrentItem = -1;
    const QString current = sample ? ToQ(sample->currentRuleFileName()) : QString();
    if (!current.isEmpty()) {
        for (int row = 0; row < rowCount() && mCurrentItem < 0; ++row)
            if (rowText(row) == current)
                mCurrentItem = row;
    }
    ensureCurrentVisible();
}

PanelMenuItems CRuleFileListCtrl::prepareMenu(const QPoint& point) {
    if (!mActive)
        return {};
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return {};
    mClickedItem = rowAt(point);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    RuleFileMenuState state;
    state.workState = context->workState();
    state.hasSample = sample != nullptr;
    state.rowHit = mClickedItem >= 0;
    const HrString current = sample ? sample->currentRuleFileName() : HrString();
    state.currentFileEmpty = current.isEmpty();
    state.rowIsCurrent =
        state.rowHit && !current.isEmpty() && rowText(mClickedItem) == ToQ(current);
    // The modified state is asked only for a named current file; without a sample or a name the
    // answer is false and no call is made.
    state.currentModified = sample && !current.isEmpty() && sample->isRuleFileModified(current);
    state.listEmpty = rowCount() == 0;
    return RuleFileMenu(state);
}

void CRuleFileListCtrl::runMenuItem(int id) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    // This id has no row in kActions: the record is edited here and no command runs.
    if (id == kRfAuthorDate) {
        editAuthorDate();
        return;
    }
    for (const RuleFileAction& action : kActions) {
        if (action.id != id)
            continue;
        // Clearing acts on the current file wherever the click was; with no current file the row
        // is -1 and nothing happens.
        const int row = action.needs == Needs::CurrentRow ? mCurrentItem : mClickedItem;
        if (action.needs != Needs::Nothing && row < 0)
            return;
        if (action.storesPath) {
            if (action.makesRowCurrent)
                mCurrentItem = row;
            // For kRfRename on row 2, the text of row 2 goes into the slot, the clicked row ends,
            // the focus leaves the list, and then the command is invoked. If the path cannot be
            // stored, no command runs.
            const bool stored = StoreFilePath(context->ruleFilePath(), ToHr(rowText(row)));
            mClickedItem = -1;
            if (!stored)
                return;
        } else if (action.needs == Needs::Nothing) {
            mClickedItem = -1;
        }
        releaseFocus();
        InvokeCommandById(action.command);
        return;
    }
}

// Edits the record directly; a sample file that cannot be written is reported and the
// record keeps its old author and date, so memory never claims what the disk lacks.
void CRuleFileListCtrl::editAuthorDate() {
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (!sample || mClickedItem < 0)
        return;
    const HrString name = ToHr(rowText(mClickedItem));
    if (name.isEmpty())
        return;
    RuleFileEntry* entry = FindEntry(sample, name);
    if (!entry)
        return;
    // The dialog works on copies, so cancelling it leaves the record as it was.
    HrString author = entry->author;
    SYSTEMTIME created = entry->creationTime;
    if (!EditRuleFileAuthorDate(this, HrString("HalvekTessarion — 评分规则文件编辑"), name, &author,
                                &created))
        return;
    ApplyRuleFileAuthorDate(this, sample, entry, author, created);
}

bool ApplyRuleFileAuthorDate(QWidget* owner, VkScoreSampleRule* sample, RuleFileEntry* entry,
                             const HrString& author, const SYSTEMTIME& created) {
    // The new values go into the record first because saveSampleFile() takes no arguments and can
    // find them only there. The old pair is kept to undo that when the save returns false. Neither
    // pointer is checked, so both must be valid.
    const HrString oldAuthor = entry->author;
    const SYSTEMTIME oldCreated = entry->creationTime;
    entry->author = author;
    entry->creationTime = created;
    if (sample->saveSampleFile())
        return true;
    entry->author = oldAuthor;
    entry->creationTime = oldCreated;
    DqModal::messageBox(owner, ToQ(sample->getTag()) + QString::fromUtf8("保存失败！"),
                        QString::fromUtf8("HalvekTessarion - 信息提示"), DqModal::kOkOnly,
                        DqModal::kWarning);
    return false;
}

QString CRuleFileListCtrl::toolTipAt(const QPoint& point) const {
    const int row = rowAt(point);
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (row < 0 || !sample)
        return QString();
    // Looked up anew for each tip, so it shows the author and date as they stand now. An empty
    // result makes viewportEvent() hide the tip.
    const RuleFileEntry* entry = FindEntry(sample, ToHr(rowText(row)));
    return entry ? RuleFileToolTip(*entry) : QString();
}
