/*
 * Edits the layer names kept for each category of each discipline. The three lists form a chain:
 * the discipline decides the categories, and the category decides the layers. Each fill function
 * blocks its own drop-down's signals and then calls the next one itself, so a change higher up
 * refreshes everything below it once. Additions and deletions go into the working copy first and
 * then into the widgets, and transferSetting passes that copy on without reading any widget.
 */
#include "dialogs/options/COptionsRuleFromLayerSettingDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "dialogs/options/CGetLayerNameDlg.h"
#include "platform/ui/DqModal.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "layerDisciplineLabel", "专业类别：", 9, 7, 65, 8},
    {ControlKind::Combo, "layerDiscipline", "", 81, 6, 173, 14},
    {ControlKind::Static, "layerCategoryLabel", "评分项图层类别：", 9, 25, 65, 8},
    {ControlKind::Combo, "layerCategory", "", 81, 24, 173, 14},
    {ControlKind::Button, "layerAddCategory", "添加", 257, 23, 28, 14},
    {ControlKind::Static, "layerListLabel", "相关图层名称：", 9, 43, 65, 8},
    {ControlKind::Report, "layerList", "", 81, 41, 173, 71},
    {ControlKind::Button, "layerReset", "重置", 7, 114, 50, 14},
};

constexpr DialogTemplate kTemplate{1079, "", 294, 135, kControls};

constexpr int kColumnWidth = 400;

// Gives an empty text when nothing is selected, which fillCategories then uses for its lookup.
QString textOf(const QComboBox* list) {
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

} // namespace

COptionsRuleFromLayerSettingDlg::COptionsRuleFromLayerSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("多层对象评分项设置");
}

void COptionsRuleFromLayerSettingDlg::initPage() {
    for (const char* name : {"layerDisciplineLabel", "layerCategoryLabel", "layerListLabel"})
        control<QLabel>(name)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    mDisciplines = control<QComboBox>("layerDiscipline");
    mCategories = control<QComboBox>("layerCategory");
    mLayers = control<QTableWidget>("layerList");
    mLayers->setColumnCount(1);
    mLayers->setHorizontalHeaderLabels({QString::fromUtf8("图层名称")});
    mLayers->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    mLayers->setColumnWidth(0, kColumnWidth);
    mLayers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Context menu events of a table arrive at its viewport and not at the table itself, so the
    // filter has to sit there.
    mLayers->viewport()->installEventFilter(this);
    // Can run before the connections below, because the fill functions call each other directly
    // and do not rely on signals.
    fillDisciplines();
    connect(mDisciplines, &QComboBox::currentIndexChanged, this, [this] { fillCategories(); });
    connect(mCategories, &QComboBox::currentIndexChanged, this, [this] { fillLayers(); });
    connect(control<QPushButton>("layerAddCategory"), &QPushButton::clicked, this,
            &COptionsRuleFromLayerSettingDlg::addCategory);
    connect(control<QPushButton>("layerReset"), &QPushButton::clicked, this,
            &COptionsRuleFromLayerSettingDlg::reset);
}

// Goes back to the first discipline, and through fillCategories and fillLayers to its first
// category and that category's layers.
void COptionsRuleFromLayerSettingDlg::fillDisciplines() {
    {
        const QSignalBlocker quiet(mDisciplines);
        mDisciplines->clear();
        for (int i = 0; i < OptionsRuleFromLayerSetting::kDisciplineCount; ++i)
            mDisciplines->addItem(mSetting.disciplines()[i].name.toQString());
        mDisciplines->setCurrentIndex(0);
    }
    fillCategories();
}

void COptionsRuleFromLayerSettingDlg::fillCategories() {
    {
        const QSignalBlocker quiet(mCategories);
        mCategories->clear();
        // An unknown discipline gives null and leaves the category list empty. Null category slots
        // are skipped.
        if (LayerDiscipline* discipline = mSetting.findDiscipline(HrString(textOf(mDisciplines))))
            for (const auto& category : discipline->categories)
                if (category)
                    mCategories->addItem(category->name.toQString());
        // With no category the index is -1, which makes selection fail and fillLayers show an
        // empty table.
        mCategories->setCurrentIndex(mCategories->count() > 0 ? 0 : -1);
    }
    fillLayers();
}

void COptionsRuleFromLayerSettingDlg::fillLayers() {
    // Emptied before the selection is checked, so no layers of an earlier category stay visible
    // when there is none now.
    mLayers->setRowCount(0);
    HrString discipline, category;
    if (!selection(discipline, category))
        return;
    const ScoreStringArray* layers = mSetting.findLayerCategory(discipline, category);
    for (int i = 0; layers && i < layers->count(); ++i) {
        // Skipping empty names means that a table row need not match the index in the array.
        // deleteLayer therefore removes by name and not by row number.
        if (layers->getAt(i).isEmpty())
            continue;
        const int row = mLayers->rowCount();
        mLayers->insertRow(row);
        mLayers->setItem(row, 0, new QTableWidgetItem(layers->getAt(i).toQString()));
    }
}

// Succeeds only when both drop-downs have a selection; otherwise it returns false and leaves both
// arguments unchanged.
bool COptionsRuleFromLayerSettingDlg::selection(HrString& discipline, HrString& category) const {
    if (mDisciplines->currentIndex() < 0 || mCategories->currentIndex() < 0)
        return false;
    discipline = HrString(mDisciplines->currentText());
    category = HrString(mCategories->currentText());
    return true;
}

// Asks for a name and adds it as a category of the discipline selected. Both checks on the name
// come before the drop-down is touched, so a refused name leaves the page as it was.
void COptionsRuleFromLayerSettingDlg::addCategory() {
    CGetLayerNameDlg dialog(HrString("Tessarion - 输入评分项类别"));
    if (DqModal::exec(&dialog) != QDialog::Accepted || mDisciplines->currentIndex() < 0)
        return;
    const HrString name = dialog.name();
    const HrString discipline(mDisciplines->currentText());
    // A name the settings file cannot keep apart from another is refused, lists unchanged.
    if (const char* refusal = mSetting.categoryRefusal(name))
        return ShowOptionMessage(this, refusal);
    if (!mSetting.addCategory(name, discipline))
        return ShowOptionMessage(this, "该专业中已有同名评分项类别，请重新输入！");
    {
        // Adding and selecting the new entry would otherwise trigger fillLayers through the
        // signal; blocked, it runs once, at the end.
        const QSignalBlocker quiet(mCategories);
        mCategories->addItem(name.toQString());
        mCategories->setCurrentIndex(mCategories->count() - 1);
    }
    fillLayers();
}

// Takes over only the context menu of the layer table's viewport and hands everything else to the
// base class. The null test covers events that arrive before initPage has set mLayers.
bool COptionsRuleFromLayerSettingDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!mLayers || watched != mLayers->viewport() || event->type() != QEvent::ContextMenu)
        return CConfigTabDlg::eventFilter(watched, event);
    auto* click = static_cast<QContextMenuEvent*>(event);
    // A click below the last row has no valid index and gives -1, which disables "删除" but leaves
    // "添加" usable. The row must be set before the menu opens, because deleteLayer reads it.
    mClickedRow = mLayers->indexAt(click->pos()).row();
    QMenu menu(this);
    connect(menu.addAction(QString::fromUtf8("添加")), &QAction::triggered, this,
            &COptionsRuleFromLayerSettingDlg::addLayer);
    QAction* remove = menu.addAction(QString::fromUtf8("删除"));
    remove->setEnabled(mClickedRow >= 0);
    connect(remove, &QAction::triggered, this, &COptionsRuleFromLayerSettingDlg::deleteLayer);
    DqModal::popupMenu(&menu, click->globalPos());
    // Marks the event as handled, so the table does not process it as well.
    return true;
}

void COptionsRuleFromLayerSettingDlg::addLayer() {
    HrString discipline, category;
    if (!selection(discipline, category))
        return;
    CGetLayerNameDlg dialog(HrString("Tessarion - 输入图层名称"));
    if (DqModal::exec(&dialog) != QDialog::Accepted)
        return;
    const HrString name = dialog.name();
    // Looked up only after the dialog has closed, so the pointer is not held while the dialog
    // runs. The name is then checked against this category's layers alone.
    const ScoreStringArray* layers = mSetting.findLayerCategory(discipline, category);
    if (!layers)
        return;
    if (const char* refusal = OptionsRuleFromLayerSetting::layerRefusal(name, *layers))
        return ShowOptionMessage(this, refusal);
    // The table gets its row only once the setting has taken the layer, which keeps the two in
    // step.
    if (!mSetting.addLayer(name, category, discipline))
        return;
    const int row = mLayers->rowCount();
    mLayers->insertRow(row);
    mLayers->setItem(row, 0, new QTableWidgetItem(name.toQString()));
}

void COptionsRuleFromLayerSettingDlg::deleteLayer() {
    HrString discipline, category;
    // Checks the row again, since mClickedRow may be -1 or lie beyond the rows now in the table.
    if (!selection(discipline, category) || mClickedRow < 0 || mClickedRow >= mLayers->rowCount())
        return;
    const QTableWidgetItem* item = mLayers->item(mClickedRow, 0);
    if (!item || item->text().isEmpty())
        return;
    mSetting.removeLayer(HrString(item->text()), category, discipline);
    mLayers->removeRow(mClickedRow);
    // Rows below the deleted one move up: after deleting row 1 of three, the former row 2 has
    // number 1. Forgetting the row keeps a second call from deleting it.
    mClickedRow = -1;
}

void COptionsRuleFromLayerSettingDlg::reset() {
    // Any answer but yes leaves the layers untouched, including changes made since the page was
    // opened.
    if (DqModal::messageBox(this, QString::fromUtf8("是否真的需要重置当前图层配置？"),
                            QString::fromUtf8("HalvekTessarion - 警告"), DqModal::kYesNo,
                            DqModal::kWarning) != DqModal::kYes)
        return;
    mSetting.resetDefaults();
    fillDisciplines();
}

bool COptionsRuleFromLayerSettingDlg::transferSetting(bool toLive) {
    // This page works on the setting held in memory, without reading the file again.
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::ruleFromLayerSetting, toLive,
                               LiveRefresh::Copy);
}
