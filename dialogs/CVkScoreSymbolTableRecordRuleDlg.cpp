/*
 * Gives scores to many drawing-environment records in one go, one tab per record type. fillTabs
 * builds heap rows for each tab from the sample drawing and the settings, leaving out those that
 * already have an item. All tabs share one list: showTab copies a tab's rows into it and storeTab
 * copies the typed scores back, so edits of the shown tab live only in the list until a tab switch
 * or OK. Each committed cell passes through cellEdited, which puts it back to 0 when it is
 * negative or the category's free score falls below 0.
 */
#include "dialogs/CVkScoreSymbolTableRecordRuleDlg.h"

#include <QLabel>
#include <QTabBar>
#include <QTableWidgetItem>
#include <new>

#include "core/OptionsEnvVarSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "palette/VkCanEditReportCtrl.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "limitText", "环境评分项：", 9, 21, 49, 8},
    {ControlKind::Static, "limitLabel", "0", 66, 21, 16, 8},
    {ControlKind::Static, "freeText", "可用分数：", 119, 21, 41, 8},
    {ControlKind::Static, "freeLabel", "0", 167, 21, 16, 8},
    {ControlKind::GroupBox, "noteGroup", "说明", 196, 14, 181, 165},
    {ControlKind::Static, "noteText",
     "针对CAD绘图环境设置相关的评分，其中绘图环境包含绘图开始前要设置的图层、文字样式、标注样式、"
     "线型类型、绘图单位等参数。",
     212, 36, 151, 44},
    {ControlKind::DefaultButton, kIdOk, "确定", 142, 194, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 198, 194, 50, 14},
};

constexpr DialogTemplate kTemplate{1010, "HalvekTessarion--绘图环境评分项", 386, 210, kControls};

// One row per tab: its text and the item type its rows become.
struct EnvironmentTab {
    const char* text;
    int itemType;
};
// The position in this table is the tab index, and so the index into mTabRows as well; a reordered
// entry changes what callers find under each index of records().
constexpr EnvironmentTab kTabs[CVkScoreSymbolTableRecordRuleDlg::kTabCount] = {
    {"图层", ItemType_Layer},
    {"文字样式", ItemType_TextStyle},
    {"标注样式", ItemType_DimStyle},
    {"线型类型", ItemType_Linetype},
    {"绘图单位", 105 /* drawing units: only between this dialog and its caller */},
};
// Tabs below this index are filled from the drawing's symbol tables, this one from the settings. A
// further symbol-table tab has to go before it, with this value and kTabCount raised to match.
constexpr int kUnitsTab = 4;

// Without an application context the limit is 0, so there is no score to hand out.
double EnvironmentLimit() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->layout()->environmentScore() : 0;
}

int CellInt(const QString& text) {
    int value = 0;
    HrString(text).toInt(value);
    return value;
}

} // namespace

int CVkScoreSymbolTableRecordRuleDlg::itemTypeOfTab(int tab) {
    return tab >= 0 && tab < kTabCount ? kTabs[tab].itemType : 0;
}

CVkScoreSymbolTableRecordRuleDlg::CVkScoreSymbolTableRecordRuleDlg(DbSampleHelp* sampleDrawing,
                                                                   QWidget* parent)
    : ItemDialog(kTemplate, parent), mSampleDrawing(sampleDrawing) {
    mTabs = new QTabBar(this);
    mTabs->setObjectName("tabBar");
    mTabs->setGeometry(DialogUnits::toPixels(0, 0, 384, 14));
    auto* frame = new QWidget(this);
    frame->setGeometry(DialogUnits::toPixels(0, 14, 384, 175));
    // The frame is created after the template's controls and spans units 14 to 189 downwards, so
    // unless lowered it would cover the score labels and the note box.
    frame->lower();
    mList = new CVkCanEditReportCtrl(this);
    mList->setObjectName("recordList");
    mList->setGeometry(DialogUnits::toPixels(9, 37, 177, 142));
    // The dialog and its controls on white.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Has to follow the creation of the list, because ColourControls reaches only children that
    // exist when it runs.
    ColourControls(this, QColor(255, 255, 255));
    connect(mList, &CVkCanEditReportCtrl::notify, this, [this](unsigned message, int row, int col) {
        if (message == WM_CELL_EDITED)
            cellEdited(row, col);
    });
    connect(mTabs, &QTabBar::currentChanged, this, &CVkScoreSymbolTableRecordRuleDlg::switchTab);
}

// The rows belong to the dialog, so a caller must finish with the pointers from records() before
// the dialog is destroyed.
CVkScoreSymbolTableRecordRuleDlg::~CVkScoreSymbolTableRecordRuleDlg() {
    freeRows();
}

// Deletes the rows that mTabRows owns through raw pointers. Clearing each vector afterwards leaves
// no dangling pointers, so fillTabs can call this before every refill.
void CVkScoreSymbolTableRecordRuleDlg::freeRows() {
    for (std::vector<EnvironmentRow*>& rows : mTabRows) {
        for (EnvironmentRow* row : rows)
            delete row;
        rows.clear();
    }
}

// Rebuilds all tabs from scratch. Without a current sample the tabs stay empty, because existing
// items could not be told from new ones.
void CVkScoreSymbolTableRecordRuleDlg::fillTabs() {
    freeRows();
    const VkScoreSampleRule* sample = CurrentSample();
    if (!sample)
        return;
    auto add = [this](int tab, const HrString& name) {
        // A failed allocation gives null instead of an exception; add then returns false and the
        // tab keeps the rows it has so far.
        auto* row = new (std::nothrow) EnvironmentRow{name, 0};
        if (row)
            mTabRows[tab].push_back(row);
        return row != nullptr;
    };
    // A null sample drawing skips the four symbol tables but still lets the units tab be filled
    // below.
    for (int tab = 0; tab < kUnitsTab && mSampleDrawing; ++tab) {
        mSampleDrawing->listSymbolTable(mRecordNames, kTabs[tab].itemType);
        for (int i = 0; i < mRecordNames.count(); ++i) {
            const HrString name = mRecordNames.getAt(i);
            if (name.isEmpty() || sample->hasObjectRule(name, kTabs[tab].itemType))
                continue;
            // The layer of definition points holds nothing to score.
            if (tab == 0 && name == "Defpoints")
                continue;
            if (!add(tab, name))
                break;
        }
        // Every table is read into this one array, so it is emptied before the next tab uses it.
        mRecordNames.removeAll();
    }
    ScoreAppContext* context = ScoreAppContext::get();
    OptionsSettingSet* options = context ? context->options() : nullptr;
    const OptionsEnvVarSetting* units = options ? options->envVarSetting() : nullptr;
    if (!units)
        return;
    for (const SysVarLabelPair& pair : units->variables()) {
        // For units the readable label, not the variable, is both the row's name and the key by
        // which an existing item is recognised.
        if (sample->hasObjectRule(pair.label, kTabs[kUnitsTab].itemType))
            continue;
        if (!add(kUnitsTab, pair.label))
            break;
    }
}

void CVkScoreSymbolTableRecordRuleDlg::initDialog() {
    mList->deleteAllColumns();
    mList->setExtendedStyle(kExGridLines | kExFullRowSelect | kExSubItemImages);
    mList->insertColumn(0, QString::fromUtf8("图层名称"), kFormatLeft, 150);
    mList->insertColumn(1, QString::fromUtf8("分数"), kFormatLeft, 150);
    mList->setEditable(true);
    mList->setColumnEditable(1, true);
    mList->setEditTextLimit(6);
    fillTabs();
    {
        // Removing and adding tabs changes the current index. Unblocked, currentChanged would run
        // switchTab and store the list before it has been filled.
        const QSignalBlocker quiet(mTabs);
        while (mTabs->count() > 0)
            mTabs->removeTab(0);
        for (const EnvironmentTab& tab : kTabs)
            mTabs->addTab(QString::fromUtf8(tab.text));
        mTabs->setCurrentIndex(0);
    }
    // Must name the tab in the list before showFreeScore runs, since freeScore reads that tab from
    // the list and the others from their rows.
    mShownTab = 0;
    showTab(0);
    control<QLabel>("limitLabel")->setText(FormatScore(EnvironmentLimit()));
    showFreeScore();
    focusFirstRow();
    mList->startEdit(0, 1);
}

// Replaces the list's content, so typed scores must have gone through storeTab before. The heading
// is built from the tab text: "图层" becomes "图层名称".
void CVkScoreSymbolTableRecordRuleDlg::showTab(int tab) {
    mList->deleteItemsByState(kStateAll);
    int at = 0;
    for (const EnvironmentRow* row : mTabRows[tab]) {
        if (!row)
            continue;
        mList->insertItem(at, row->name.toQString());
        mList->setItemText(at, 1, QString::number(row->score));
        ++at;
    }
    if (QTableWidgetItem* heading = mList->horizontalHeaderItem(0))
        heading->setText(QString::fromUtf8(kTabs[tab].text) + QString::fromUtf8("名称"));
}

// The shown list's scores go back into the tab's rows, as whole numbers.
void CVkScoreSymbolTableRecordRuleDlg::storeTab(int tab) {
    for (int r = 0; r < mList->rowCount(); ++r) {
        const QString name = mList->getItemText(r, 0);
        if (name.isEmpty())
            continue;
        // Rows are matched by the name in the first column, not by position, so the list may be in
        // another order than mTabRows.
        for (EnvironmentRow* row : mTabRows[tab])
            if (row && row->name.toQString() == name)
                row->score = CellInt(mList->getItemText(r, 1));
    }
}

void CVkScoreSymbolTableRecordRuleDlg::switchTab(int tab) {
    if (tab < 0 || tab >= kTabCount)
        return;
    // The order matters: the open cell is closed first so its text is in the list, then the list
    // is stored under the old index. Changing mShownTab earlier would match the old tab's scores
    // against the new tab's rows.
    mList->endEdit(true);
    storeTab(mShownTab);
    mShownTab = tab;
    showTab(tab);
    showFreeScore();
    focusFirstRow();
}

void CVkScoreSymbolTableRecordRuleDlg::focusFirstRow() {
    if (mList->rowCount() > 0)
        mList->setItemState(0, kStateSelected | kStateFocused);
    mList->setFocus();
}

// The limit less the environment items' scores, the stored scores of the other tabs and the
// shown list's scores as typed.
double CVkScoreSymbolTableRecordRuleDlg::freeScore() const {
    const VkScoreSampleRule* sample = CurrentSample();
    if (!sample)
        return 0;
    // With a limit of 20, existing items worth 5, 4 stored in other tabs and cells of 3 and 2 in
    // the list, 20 - 5 - 4 - 5 leaves 6.
    double free = EnvironmentLimit() -
                  UsedScore(sample, {ItemType_Layer, ItemType_TextStyle, ItemType_DimStyle,
                                     ItemType_Linetype, ItemType_SysVar});
    // The shown tab is skipped because its stored scores may be older than the list, which is
    // counted below; taking both would subtract the tab twice.
    for (int tab = 0; tab < kTabCount; ++tab)
        if (tab != mShownTab)
            for (const EnvironmentRow* row : mTabRows[tab])
                if (row)
                    free -= row->score;
    for (int r = 0; r < mList->rowCount(); ++r)
        if (!mList->getItemText(r, 0).isEmpty())
            free -= ReadScore(mList->getItemText(r, 1));
    return free;
}

void CVkScoreSymbolTableRecordRuleDlg::showFreeScore() {
    control<QLabel>("freeLabel")->setText(FormatScore(freeScore()));
}

// The new text is already in the list, so freeScore includes it and a result of exactly 0 is
// accepted. If 6 were free and 7 is typed, freeScore gives -1, the cell returns to 0 and the label
// shows 6 again.
void CVkScoreSymbolTableRecordRuleDlg::cellEdited(int row, int column) {
    // A negative cell would raise the free score of every other row.
    if (ReadScore(mList->getItemText(row, column)) < 0) {
        DqModal::messageBox(nullptr, QString::fromUtf8("请重新输入有效分数！"),
                            QString::fromUtf8(kInputErrorCaption), DqModal::kOkOnly);
        mList->setItemText(row, column, "0");
        mList->setFocus();
    } else if (freeScore() < 0) {
        WarnScoreOverFree();
        mList->setItemText(row, column, "0");
        mList->setFocus();
    }
    showFreeScore();
}

// Only the shown tab still needs storing, as each other tab was stored when the user left it.
// After this, records() holds the scores of all five.
void CVkScoreSymbolTableRecordRuleDlg::accept() {
    mList->endEdit(true);
    storeTab(mShownTab);
    ItemDialog::accept();
}
