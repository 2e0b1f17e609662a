/*
 * Shows the named rule files of the current sample and marks the one in use. The two menu items
 * end differently: setting a file as current stores its name in the path slot first, while
 * revising only accepts and leaves the slot as it is. With mRevisionOnly just the second way is
 * open, and the prompt changes to suit.
 */
#include "dialogs/COrvelleGuideRuleFileSetDlg.h"

#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "palette/ScoreListCtrl.h"
#include "rules/RuleFileEntry.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "promptText", "", 15, 13, 146, 22},
    {ControlKind::Report, "list", "", 19, 37, 133, 89},
};

constexpr DialogTemplate kTemplate{1091, "", 171, 135, kControls};

// Null without a context or without a current sample; both callers handle that.
VkScoreSampleRule* currentSample() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->rules()->currentSample() : nullptr;
}

} // namespace

COrvelleGuideRuleFileSetDlg::COrvelleGuideRuleFileSetDlg(const char* caption, bool revisionOnly,
                                                         QWidget* parent)
    : GuideListDialog(kTemplate, caption, parent), mRevisionOnly(revisionOnly) {
    SetUpGuideList(list(), {QString::fromUtf8("评分规则文件")}, {500});
    fill();
    control<QLabel>("promptText")
        ->setText(QString::fromUtf8(
            mRevisionOnly
                ? "请通过\"评分规则列表\"的右键菜单功能选择\"编辑-修订\"菜单,设置当前评分规则!"
                : "请通过\"评分规则列表\"的右键菜单功能选择\"设置为当前\"菜单,设置当前评分规则!"));
}

void COrvelleGuideRuleFileSetDlg::fill() {
    QTableWidget* table = list();
    // Emptied before the sample is looked up, so without a sample the list is blank and no row is
    // marked.
    table->setRowCount(0);
    VkScoreSampleRule* sample = currentSample();
    if (!sample)
        return;
    table->setUpdatesEnabled(false);
    for (RuleFileEntry* entry : sample->ruleFileEntries()) {
        // Entries without a name get no row, so a row number is not an index into
        // ruleFileEntries().
        if (!entry || entry->name.isEmpty())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(entry->name.toQString()));
    }
    table->setUpdatesEnabled(true);
    const HrString current = sample->currentRuleFileName();
    int currentRow = -1;
    for (int r = 0; r < table->rowCount() && currentRow < 0; ++r)
        if (IsSameString(HrString(table->item(r, 0)->text()), current))
            currentRow = r;
    markCurrentRow(currentRow);
}

void COrvelleGuideRuleFileSetDlg::fillMenu(QMenu& menu) {
    VkScoreSampleRule* sample = currentSample();
    QMenu* edit = menu.addMenu(QString::fromUtf8("编辑"));
    // Concerns the file that is current already, not the row clicked, so it is enabled only when
    // the sample names one.
    QAction* revise = edit->addAction(QString::fromUtf8("修订"), this, [this] { accept(); });
    revise->setEnabled(sample && !sample->currentRuleFileName().isEmpty());
    QAction* setCurrent =
        menu.addAction(QString::fromUtf8("设置为当前"), this, [this] { setAsCurrent(); });
    setCurrent->setEnabled(!mRevisionOnly);
}

void COrvelleGuideRuleFileSetDlg::setAsCurrent() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context || mHotRow < 0 || mHotRow >= list()->rowCount())
        return;
    mCurrentRow = mHotRow;
    // The text of the cell is what gets stored, so the list has to show the names unaltered. If
    // storing fails, the dialog stays open and is not accepted.
    if (!StoreFilePath(context->ruleFilePath(), HrString(list()->item(mHotRow, 0)->text())))
        return;
    mHotRow = -1;
    accept();
}
