/*
 * Lists the visible score items of the current sample with icon and score, and reports the user's
 * decision through mChosenKind. Both the menu and the exit button end in accept(), so a caller has
 * to look at chosenKind() to tell them apart. The exit button also moves the guide on to its
 * scoring phase.
 */
#include "dialogs/COrvelleGuideRuleDlg.h"

#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/SharedBitmaps.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "promptText",
     "请通过\"评分项列表\"的右键菜单功能选择\"新建\"菜单,建立评分项!"
     "您可以通过点击“评分规则文件”列表右键菜单项“退出”退出编辑！",
     15, 14, 146, 38},
    {ControlKind::Report, "list", "", 19, 57, 133, 89},
    {ControlKind::Button, "exitEditButton", "退出编辑", 56, 152, 50, 14},
};

constexpr DialogTemplate kTemplate{2323, "", 171, 173, kControls};

// The "新建" menu: one row per item kind the guide can create next.
struct KindRow {
    const char* submenu; // null: directly in the menu
    const char* text;
    int kind;
};

// A kind of 0 is a real choice, so callers compare with kNothingChosen and do not test for zero.
// New kinds must differ from 106 and 18, which chosenKind() uses for no choice and for leaving.
constexpr KindRow kKinds[] = {
    {nullptr, "环境", 10},  {nullptr, "图元(按层选)", 17}, {nullptr, "图元(任意选)", 0},
    {nullptr, "主观", 104}, {"高级", "包含", 100},         {"高级", "中心线", 101},
};

} // namespace

COrvelleGuideRuleDlg::COrvelleGuideRuleDlg(const char* caption, QWidget* parent)
    : GuideListDialog(kTemplate, caption, parent) {
    connect(control<QPushButton>("exitEditButton"), &QPushButton::clicked, this,
            &COrvelleGuideRuleDlg::exitEditing);
    fill();
}

void COrvelleGuideRuleDlg::fill() {
    ScoreAppContext* context = ScoreAppContext::get();
    QTableWidget* table = list();
    const HrString term = context ? context->term(TermItem) : HrString();
    // A missing context also ends here, because it yields an empty term; the lines below can
    // therefore use context without a test.
    if (term.isEmpty()) {
        NoteUnexpected();
        return;
    }
    SetUpGuideList(table, {term.toQString(), QString::fromUtf8("分值")}, {80, 70});
    table->setIconSize(QSize(kRuleTypeIconSize, kRuleTypeIconSize));
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample)
        return;
    table->setUpdatesEnabled(false);
    for (VkScoreRule* item : sample->scoreRules()) {
        // Items of hidden types get no row, so a row number is not an index into scoreRules().
        if (!item || !context->rules()->isRuleTypeVisible(item->itemType()))
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* name = new QTableWidgetItem(item->name().toQString());
        name->setIcon(QIcon(RuleTypeIcon(RuleTypeToIndex(item->itemType()))));
        table->setItem(row, 0, name);
        // Two decimals in every case: a score of 2.5 shows as 2.50.
        table->setItem(row, 1, new QTableWidgetItem(QString::asprintf("%.2f", item->getScore())));
    }
    table->setUpdatesEnabled(true);
    int current = -1;
    PathObjectBase* node = FindPathNode(*context->currentSamplePath(), PathKind_ScoreRule);
    if (auto* ruleNode = static_cast<ScoreRulePathObject*>(node); ruleNode && ruleNode->rule()) {
        // The current item is found by its name, since rows and rules are not numbered alike; of
        // several items with one name the first row is marked.
        const QString name = ruleNode->rule()->name().toQString();
        for (int r = 0; r < table->rowCount() && current < 0; ++r)
            if (table->item(r, 0)->text() == name)
                current = r;
    }
    markCurrentRow(current);
}

void COrvelleGuideRuleDlg::fillMenu(QMenu& menu) {
    // The kind does not depend on the row clicked.
    QMenu* advanced = nullptr;
    for (const KindRow& row : kKinds) {
        QMenu* into = &menu;
        if (row.submenu) {
            // The submenu is made at the first row that names one and then shared: all rows with a
            // submenu text land in it, under the first row's title.
            if (!advanced)
                advanced = menu.addMenu(QString::fromUtf8(row.submenu));
            into = advanced;
        }
        // Copied into the lambda, so each action keeps its own kind after the loop has moved on.
        const int kind = row.kind;
        into->addAction(QString::fromUtf8(row.text), this, [this, kind] {
            mChosenKind = kind;
            accept();
        });
    }
}

void COrvelleGuideRuleDlg::exitEditing() {
    // Set before accept(), so the caller finds the exit value as soon as the dialog returns.
    mChosenKind = kExitEditing;
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->setGuidePhase(GuidePhaseScoring);
    accept();
}
