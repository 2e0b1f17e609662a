/*
 * Shows system variables in a two-column list, name and label, where the user can edit labels and
 * add variables. Added variables go into the working copy at once, but edited labels stay in the
 * list until transferSetting writes them. mShownLabels holds the last accepted label of each row,
 * so fill, labelEdited and addVariable must keep it in step with the rows. It serves to detect
 * duplicates and to put a refused label back.
 */
#include "dialogs/options/COptionsSystemValueSettingDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

#include "dialogs/options/CAddSysValueDlg.h"
#include "dialogs/options/RenameList.h"
#include "palette/VkCanEditReportCtrl.h"
#include "platform/ui/DqModal.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Button, "varReset", "重置", 17, 122, 50, 14},
};

constexpr DialogTemplate kTemplate{1045, "", 294, 143, kControls};

} // namespace

COptionsSystemValueSettingDlg::COptionsSystemValueSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("绘图单位设置");
}

void COptionsSystemValueSettingDlg::initPage() {
    mList = MakeRenameList(this, "varList");
    mList->viewport()->installEventFilter(this);
    fill();
    connect(mList, &CVkCanEditReportCtrl::notify, this, [this](unsigned message, int row, int) {
        if (message == WM_CELL_EDITED)
            labelEdited(row);
    });
    connect(control<QPushButton>("varReset"), &QPushButton::clicked, this, [this] {
        mSetting.resetDefaults();
        fill();
    });
}

// Rebuilds the rows and mShownLabels in the same loop, so that index i means the same variable in
// both. Label edits not yet written to the copy are lost, as on a reset.
void COptionsSystemValueSettingDlg::fill() {
    mList->deleteItemsByState(kStateAll);
    mShownLabels.clear();
    int row = 0;
    for (const SysVarLabelPair& pair : mSetting.variables()) {
        mList->insertItem(row, pair.name.toQString());
        mList->setItemText(row, 1, pair.label.toQString());
        mShownLabels << pair.label.toQString();
        ++row;
    }
}

QStringList COptionsSystemValueSettingDlg::columnTexts(int column) const {
    QStringList texts;
    for (int row = 0; row < mList->getItemCountByState(kStateAll); ++row)
        texts << mList->getItemText(row, column);
    return texts;
}

// Checks a label after its cell was edited and either accepts it into mShownLabels or restores the
// former text. The setting itself is not changed here.
void COptionsSystemValueSettingDlg::labelEdited(int row) {
    if (row < 0 || row >= mShownLabels.size())
        return;
    const QString label = mList->getItemText(row, 1);
    if (label.isEmpty())
        return; // the row keeps its former label
    // The row's own label is taken out first, so entering it again is no duplicate. With labels A
    // and B, changing row 1 to A leaves A among the others, and the cell goes back to B.
    QStringList others = mShownLabels;
    others.removeAt(row);
    // Items find their variable by its label: a label used twice would pick the wrong one.
    if (others.contains(label)) {
        if (QTableWidgetItem* cell = mList->item(row, 1))
            cell->setText(mShownLabels[row]);
        ShowOptionMessage(this, "该变量名称已经在列表中，请重新输入！");
        return;
    }
    mShownLabels[row] = label;
}

bool COptionsSystemValueSettingDlg::eventFilter(QObject* watched, QEvent* event) {
    // The menu opens anywhere in the viewport, since "添加" needs no row.
    if (mList && watched == mList->viewport() && event->type() == QEvent::ContextMenu) {
        QMenu menu(this);
        QAction* add = menu.addAction(QString::fromUtf8("添加"));
        connect(add, &QAction::triggered, this, &COptionsSystemValueSettingDlg::addVariable);
        DqModal::popupMenu(&menu, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return CConfigTabDlg::eventFilter(watched, event);
}

void COptionsSystemValueSettingDlg::addVariable() {
    // Ends a cell edit still open before the names and labels are collected for the dialog.
    mList->endEdit(true);
    CAddSysValueDlg dialog(HrString("添加系统变量"));
    dialog.setListed(columnTexts(0), mShownLabels);
    if (DqModal::exec(&dialog) != QDialog::Accepted)
        return;
    const HrString name = dialog.variableName(), label = dialog.variableLabel();
    // Without both a name and a label nothing is added, neither to the copy nor to the list.
    if (name.isEmpty() || label.isEmpty())
        return;
    mSetting.addVariable(name, label);
    // The row count before inserting is the index of the new last row: with three rows, 0 to 2,
    // the new one is 3. Appending to mShownLabels matches that position.
    const int row = mList->getItemCountByState(kStateAll);
    mList->insertItem(row, name.toQString());
    mList->setItemText(row, 1, label.toQString());
    mShownLabels << label.toQString();
    mList->setItemState(row, kStateSelected | kStateFocused);
}

bool COptionsSystemValueSettingDlg::transferSetting(bool toLive) {
    if (toLive && mList) {
        // Ends an open edit first, so that the loop reads the cell texts after it.
        mList->endEdit(true);
        // An emptied label keeps the former one.
        for (int row = 0; row < mList->getItemCountByState(kStateAll); ++row) {
            // Labels are stored by variable name and not by row, so the order of the list does not
            // matter here.
            const QString name = mList->getItemText(row, 0), label = mList->getItemText(row, 1);
            if (!name.isEmpty() && !label.isEmpty())
                mSetting.setLabel(HrString(name), HrString(label));
        }
    }
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::envVarSetting, toLive);
}
