/*
 * Shows a settings class's flags as a list of check boxes, with one base class serving two pages
 * that differ in their texts and setting type. Filling the list records each box's state in
 * mTicks; a click then tries the registration and either updates that record or puts the box back.
 * The flags themselves are written to the working copy by storeTicks, just before the transfer to
 * the live setting.
 */
#include "dialogs/options/COptionsFlagListDlg.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include "core/ScoreUtils.h"

namespace {

// Group and list both end at 126 (6 + 120 and 18 + 108); the list starts 12 units lower, which
// leaves room for the group's caption.
constexpr ControlRow kControls[] = {
    {ControlKind::GroupBox, "kindGroup", "评分项", 7, 6, 280, 120},
    {ControlKind::Report, "kindList", "", 7, 18, 280, 108},
};

constexpr DialogTemplate kTemplate{1009, "", 294, 135, kControls};

constexpr FlagPageKind kSymbolTablePage{"符号表设置", "tableKindList", "符号表名称",
                                        "符号表评分项"};
constexpr FlagPageKind kGraphicsPage{"图形元素设置", "graphicKindList", "图形名称", "图形评分项"};

constexpr int kColumnWidth = 400;

} // namespace

COptionsFlagListDlg::COptionsFlagListDlg(const FlagPageKind& kind)
    : CConfigTabDlg(kTemplate), mKind(kind) {
    mTitle = HrString(kind.title);
}

void COptionsFlagListDlg::initPage() {
    // Both pages share one template: their controls get the page's own names.
    mList = control<QTableWidget>("kindList");
    // From here on a lookup of "kindList" finds nothing, so later code goes through mList.
    mList->setObjectName(mKind.listName);
    auto* group = control<QGroupBox>("kindGroup");
    group->setObjectName(QString(mKind.listName) + "Group");
    group->setTitle(QString::fromUtf8(mKind.groupText));
    mList->setColumnCount(1);
    mList->setHorizontalHeaderLabels({QString::fromUtf8(mKind.columnTitle)});
    mList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    mList->setColumnWidth(0, kColumnWidth);
    mList->setShowGrid(true);
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    std::vector<OptionFlagItem>* items = flagItems();
    if (!items) {
        NoteUnexpected();
        return;
    }
    mList->setRowCount(int(items->size()));
    for (std::size_t row = 0; row < items->size(); ++row) {
        auto* item = new QTableWidgetItem((*items)[row].name.toQString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState((*items)[row].on ? Qt::Checked : Qt::Unchecked);
        mList->setItem(int(row), 0, item);
        // Pushed in row order, so a row number indexes mTicks directly.
        mTicks.push_back((*items)[row].on);
    }
    // Connected after the filling, since setItem also raises itemChanged and would otherwise reach
    // rowChanged for rows nobody clicked.
    connect(mList, &QTableWidget::itemChanged, this, &COptionsFlagListDlg::rowChanged);
}

void COptionsFlagListDlg::rowChanged(QTableWidgetItem* item) {
    const int row = item->row();
    if (row < 0 || row >= int(mTicks.size()))
        return;
    const bool on = item->checkState() == Qt::Checked;
    // itemChanged also fires for changes other than the check state; comparing with the last
    // accepted state filters those out.
    if (on == mTicks[row])
        return; // not the box
    // The registration follows the box at the click; a refused one puts the box back.
    if (!changeRegistration(HrString(item->text()), on)) {
        // Keeps the correction from calling this handler again. Only the list's own signals are
        // blocked, so the model still has the view redraw the box. mTicks keeps its old value,
        // which matches the restored box.
        const QSignalBlocker quiet(mList);
        item->setCheckState(on ? Qt::Unchecked : Qt::Checked);
        ShowOptionMessage(this, on ? "注册失败，不能勾选！" : "反注册失败，不能取消勾选！");
        return;
    }
    mTicks[row] = on;
}

void COptionsFlagListDlg::storeTicks() {
    // A page whose window was never built has no list; its working copy is then transferred as it
    // stands.
    if (!mList)
        return;
    for (int row = 0; row < mList->rowCount(); ++row) {
        QTableWidgetItem* item = mList->item(row, 0);
        if (item && !item->text().isEmpty())
            setFlag(HrString(item->text()), item->checkState() == Qt::Checked);
    }
}

COptionsSymbolTableSettingDlg::COptionsSymbolTableSettingDlg()
    : COptionsFlagListDlg(kSymbolTablePage) {}

// Acts on the page's working copy of the setting; the result decides whether rowChanged keeps the
// tick.
bool COptionsSymbolTableSettingDlg::changeRegistration(const HrString& name, bool on) {
    return on ? mSetting.registerTable(name) : mSetting.unregisterTable(name);
}

bool COptionsSymbolTableSettingDlg::transferSetting(bool toLive) {
    if (toLive)
        storeTicks();
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::symbolTabSetting, toLive,
                               LiveRefresh::ReloadApply);
}

COptionsGraphicsSettingDlg::COptionsGraphicsSettingDlg() : COptionsFlagListDlg(kGraphicsPage) {}

bool COptionsGraphicsSettingDlg::changeRegistration(const HrString& name, bool on) {
    return on ? mSetting.registerCompareKind(name) : mSetting.unregisterCompareKind(name);
}

// Same order as on the symbol-table page: ticks into mSetting, then mSetting into the live
// setting.
bool COptionsGraphicsSettingDlg::transferSetting(bool toLive) {
    if (toLive)
        storeTicks();
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::graphicsSetting, toLive,
                               LiveRefresh::ReloadApply);
}
