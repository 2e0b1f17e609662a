/*
 * Lets the user sort the sample drawing's layers into an unchosen and a chosen list and turns the
 * chosen ones into the data of a graphic item. initDialog loads the layer names, and the buttons
 * and double clicks move rows between the two tables. The tables themselves are the working state;
 * accept copies the chosen rows into mChosenLayers. Each completed move proposes the item name
 * anew, and typed scores update the free score. The getters describe a finished item after OK
 * alone, since accept stores some entries before its last checks.
 */
#include "dialogs/CCreateRuleFromLayerLeftDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "dialogs/DialogMessages.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// Both lists are Report controls and are fetched as QTableWidget; the constructor keeps pointers
// to them under the names given here.
constexpr ControlRow kControls[] = {
    {ControlKind::Static, "categoryText", "图元评分项：", 13, 12, 49, 8},
    {ControlKind::Static, "limitLabel", "", 82, 12, 41, 8},
    {ControlKind::Static, "freeText", "可用分数：", 150, 12, 41, 8},
    {ControlKind::Static, "freeLabel", "", 205, 12, 56, 8},
    {ControlKind::Static, "nameLabel", "评分项名称：", 13, 27, 49, 8},
    {ControlKind::Edit, "nameEdit", "", 65, 25, 61, 12, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "评分项分数：", 150, 27, 49, 8},
    {ControlKind::Edit, "scoreEdit", "", 202, 25, 61, 12, kScoreByteLimit},
    {ControlKind::Report, "unchosenList", "", 13, 41, 111, 129},
    {ControlKind::Button, "chooseButton", "->", 126, 86, 23, 14},
    {ControlKind::Button, "unchooseButton", "<-", 126, 105, 23, 14},
    {ControlKind::Report, "chosenList", "", 151, 41, 111, 129},
    {ControlKind::GroupBox, "noteGroup", "示意", 272, 7, 196, 163},
    {ControlKind::Static, "noteText",
     "针对可见CAD图元的评分，可采用“按层选”，批量选择某一图层下所有图元作为采分点。", 289, 26, 164,
     84},
    {ControlKind::DefaultButton, kIdOk, "确定", 185, 185, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 240, 185, 50, 14},
};

constexpr DialogTemplate kTemplate{2324, "Tessarion - 添加图元评分项", 475, 206, kControls};

// Tells listSymbolTable to list the layers.
constexpr int kLayerTable = 10;

void SetUpLayerList(QTableWidget* list, const char* heading) {
    list->setColumnCount(1);
    list->setHorizontalHeaderLabels({QString::fromUtf8(heading)});
    list->setColumnWidth(0, 500);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once, which moveSelected relies on.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are read-only, so a double click is free to mean a move and the layer names stay as
    // the drawing gave them.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
}

void AppendRow(QTableWidget* list, const QString& text) {
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, new QTableWidgetItem(text));
}

// A cell without an item reads as an empty text, which moveRow and accept both skip.
QString RowText(const QTableWidget* list, int row) {
    const QTableWidgetItem* item = list->item(row, 0);
    return item ? item->text() : QString();
}

} // namespace

CCreateRuleFromLayerLeftDlg::CCreateRuleFromLayerLeftDlg(DbSampleHelp* sampleDrawing,
                                                         QWidget* parent)
    : ItemDialog(kTemplate, parent), mSampleDrawing(sampleDrawing) {
    mUnchosen = control<QTableWidget>("unchosenList");
    mChosen = control<QTableWidget>("chosenList");
    // Both buttons share one routine; just the direction differs.
    connect(control<QPushButton>("chooseButton"), &QPushButton::clicked, this,
            [this] { moveSelected(mUnchosen, mChosen); });
    connect(control<QPushButton>("unchooseButton"), &QPushButton::clicked, this,
            [this] { moveSelected(mChosen, mUnchosen); });
    // Mouse events of a table arrive at its viewport, not at the table widget, so the filter has
    // to sit there.
    mUnchosen->viewport()->installEventFilter(this);
    mChosen->viewport()->installEventFilter(this);
    connect(control<QLineEdit>("scoreEdit"), &QLineEdit::textChanged, this,
            &CCreateRuleFromLayerLeftDlg::onScoreChanged);
}

void CCreateRuleFromLayerLeftDlg::initDialog() {
    // Emptied first so that a second initialisation does not list the layers twice. With no sample
    // drawing the list stays empty.
    mAllLayers.removeAll();
    if (mSampleDrawing)
        mSampleDrawing->listSymbolTable(mAllLayers, kLayerTable);
    SetUpLayerList(mUnchosen, "未选图层名称");
    SetUpLayerList(mChosen, "已选图层名称");
    ScoreAppContext* context = ScoreAppContext::get();
    // Leaves the dialog with its column headings but no layers, name or limit.
    if (!context || !context->options())
        return;
    proposeName();
    control<QLineEdit>("scoreEdit")->setText("0");
    mUnchosen->setRowCount(0);
    mChosen->setRowCount(0);
    for (int i = 0; i < mAllLayers.count(); ++i) {
        const HrString layer = mAllLayers.getAt(i);
        // The layer of definition points holds nothing to score.
        if (!layer.isEmpty() && !(layer == "Defpoints"))
            AppendRow(mUnchosen, layer.toQString());
    }
    // The proposed name is selected whole, so the first key typed replaces it.
    auto* name = control<QLineEdit>("nameEdit");
    name->setFocus();
    name->selectAll();
    control<QLabel>("limitLabel")->setText(FormatScore(context->layout()->graphicScore()));
    // Shows the free score for the initial 0 directly; textChanged does not fire if the edit
    // already held "0".
    updateFreeScore(0);
}

// A double click on a row moves it to the other list; one below the rows moves nothing.
bool CCreateRuleFromLayerLeftDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The position is relative to the viewport, as rowAt expects. Below the last row rowAt
        // gives -1, which moveRow turns away.
        const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
        if (watched == mUnchosen->viewport())
            moveRow(mUnchosen, mUnchosen->rowAt(y), mChosen);
        else if (watched == mChosen->viewport())
            moveRow(mChosen, mChosen->rowAt(y), mUnchosen);
    }
    // The double click is passed on rather than swallowed, so the table still handles it after the
    // move.
    return ItemDialog::eventFilter(watched, event);
}

void CCreateRuleFromLayerLeftDlg::moveSelected(QTableWidget* from, QTableWidget* to) {
    std::vector<int> rows;
    for (const QModelIndex& index : from->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows need not come in table order; sorting keeps the layers' relative order in the
    // target list and prepares the removal below.
    std::sort(rows.begin(), rows.end());
    // All texts are copied while the row numbers still hold; nothing is removed until this loop is
    // done.
    for (int row : rows)
        AppendRow(to, RowText(from, row));
    // Removal runs from the bottom up. With rows 1 and 3, taking 3 first leaves row 1 in place;
    // the other way round, the old row 3 would have become row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        from->removeRow(*it);
    proposeName();
}

void CCreateRuleFromLayerLeftDlg::moveRow(QTableWidget* from, int row, QTableWidget* to) {
    if (row < 0)
        return;
    // Read before the removal, because removeRow deletes the cell that holds the text.
    const QString text = RowText(from, row);
    if (text.isEmpty())
        return;
    from->removeRow(row);
    AppendRow(to, text);
    proposeName();
}

// The name follows the first chosen layer; whatever was typed is replaced.
void CCreateRuleFromLayerLeftDlg::proposeName() {
    // With a chosen list that starts with layer "A" the name becomes "A评分项"; with an empty one it
    // falls back to the general name.
    const QString name = mChosen->rowCount() > 0 ? RowText(mChosen, 0) + QString::fromUtf8("评分项")
                                                 : QString::fromUtf8("图元评分项");
    control<QLineEdit>("nameEdit")->setText(name);
}

bool CCreateRuleFromLayerLeftDlg::updateFreeScore(double typed) {
    const VkScoreSampleRule* sample = CurrentSample();
    ScoreAppContext* context = ScoreAppContext::get();
    // Without a sample or a context there is nothing to subtract from, so the label stays as it
    // is.
    if (!sample || !context)
        return false;
    // With a graphic limit of 40, 25 used by entity items and 10 typed, 5 is shown. Items here are
    // new, so no own score is added back.
    return ShowFreeScore(control<QLabel>("freeLabel"), context->layout()->graphicScore() -
                                                           UsedScore(sample, {ItemType_Entity}) -
                                                           typed);
}

void CCreateRuleFromLayerLeftDlg::onScoreChanged(const QString& text) {
    auto* edit = control<QLineEdit>("scoreEdit");
    // Negative scores are dealt with first, since subtracting one would raise the free score
    // shown.
    if (RefuseNegativeScore(edit, ReadScore(text)))
        return;
    // The lambda lets CheckTypedScore refresh this dialog's label with a score of its choosing.
    CheckTypedScore(edit, [this](double t) { return updateFreeScore(t); });
}

void CCreateRuleFromLayerLeftDlg::accept() {
    auto* nameEdit = control<QLineEdit>("nameEdit");
    const QString name = nameEdit->text();
    const QString score = control<QLineEdit>("scoreEdit")->text();
    // An empty name or score makes OK do nothing: no message appears and the dialog stays open.
    if (name.isEmpty())
        return;
    mName = HrString(name);
    if (score.isEmpty())
        return;
    mScore = ReadScore(score);
    if (RefuseNegativeScore(control<QLineEdit>("scoreEdit"), mScore))
        return;
    // Rebuilt from the table on each attempt, so an OK refused earlier leaves no duplicates
    // behind.
    mChosenLayers.removeAll();
    for (int row = 0; row < mChosen->rowCount(); ++row)
        if (!RowText(mChosen, row).isEmpty())
            mChosenLayers.add(HrString(RowText(mChosen, row)));
    // An item needs entities: without a chosen layer OK is refused as for an empty name.
    if (mChosenLayers.count() == 0)
        return;
    // The name cannot be tested for uniqueness without a sample, so OK is refused.
    const VkScoreSampleRule* sample = CurrentSample();
    if (!sample)
        return;
    // Any item of that name is a clash, because this dialog does not edit existing items.
    if (sample->findScoreRule(mName)) {
        DqModal::messageBox(this, QString::fromUtf8("名字已经存在，请重新命名！"),
                            QString::fromUtf8(kDialogMessageCaption), DqModal::kOkOnly);
        nameEdit->setFocus();
        nameEdit->selectAll();
        return;
    }
    ItemDialog::accept();
}
