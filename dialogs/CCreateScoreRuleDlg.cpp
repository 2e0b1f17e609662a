/*
 * Runs the form for an included item: name, score, reference item, and the range and entities
 * picked in the drawing. mData carries the entries across runs, because each pick button saves
 * them and ends the dialog with its own code. updateFreeScore works out the category's remaining
 * points both at the start and while a score is typed. accept then tests the entries one by one
 * and closes the dialog when all of them hold.
 */
#include "dialogs/CCreateScoreRuleDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ItemPictures.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// The object names in the second column are what control<T>() searches for; the two edits also
// carry their byte limits in the last column.
constexpr ControlRow kControls[] = {
    {ControlKind::Static, "categoryText", "包含评分项：", 17, 19, 49, 8},
    {ControlKind::Static, "limitLabel", "", 73, 19, 42, 8},
    {ControlKind::Static, "freeText", "可 用 分 数 ：", 17, 36, 49, 8},
    {ControlKind::Static, "freeLabel", "", 73, 36, 46, 8},
    {ControlKind::Static, "nameLabel", "评分项名称：", 17, 55, 52, 8},
    {ControlKind::Edit, "nameEdit", "", 73, 52, 83, 14, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "评分项分数：", 17, 74, 52, 8},
    {ControlKind::Edit, "scoreEdit", "", 73, 72, 83, 14, kScoreByteLimit},
    {ControlKind::Static, "referenceLabel", "参照评分项：", 17, 93, 52, 8},
    {ControlKind::Combo, "referenceCombo", "", 73, 92, 83, 14},
    {ControlKind::Button, "rangeButton", "选取范围", 33, 119, 50, 14},
    {ControlKind::Button, "entitiesButton", "选取图形", 89, 119, 50, 14},
    {ControlKind::GroupBox, "pictureGroup", "示意", 170, 5, 160, 143},
    {ControlKind::Picture, "picture", "", 185, 22, 133, 86},
    {ControlKind::Static, "noteText",
     "针对某些图元允许出现在某些区域，但无明确固定位置要求的评分。", 187, 117, 129, 23},
    {ControlKind::DefaultButton, kIdOk, "确定", 225, 153, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 279, 153, 50, 14},
};

constexpr DialogTemplate kTemplate{1058, "", 338, 174, kControls};

} // namespace

CCreateScoreRuleDlg::CCreateScoreRuleDlg(const HrString& caption,
                                         const ScoreStringArray* referenceNames,
                                         VkScoreRule* editedItem, QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mCaption(caption), mReferenceNames(referenceNames),
      mEditedItem(editedItem) {
    ShowItemPicture(control<QLabel>("picture"), kBitmapIncludedItem);
    auto* combo = control<QComboBox>("referenceCombo");
    // The reference name is kept up to date from here, so leaveToPick and accept need not read the
    // combo.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo](int index) { mData.referenceName = HrString(combo->itemText(index)); });
    connect(control<QLineEdit>("scoreEdit"), &QLineEdit::textChanged, this,
            &CCreateScoreRuleDlg::onScoreChanged);
    // The two buttons differ just in the code the dialog ends with, which tells the caller what to
    // pick.
    connect(control<QPushButton>("rangeButton"), &QPushButton::clicked, this,
            [this] { leaveToPick(kPickRange); });
    connect(control<QPushButton>("entitiesButton"), &QPushButton::clicked, this,
            [this] { leaveToPick(kPickEntities); });
}

void CCreateScoreRuleDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    auto* combo = control<QComboBox>("referenceCombo");
    if (mReferenceNames)
        FillReferenceList(combo, mReferenceNames, mData.referenceName);
    auto* name = control<QLineEdit>("nameEdit");
    auto* score = control<QLineEdit>("scoreEdit");
    name->setText(mData.name.toQString());
    // A changed text fires textChanged, so onScoreChanged runs during initialisation, before the
    // limit label is filled.
    score->setText(FormatScore(mData.score));
    // The focus goes to the first entry still missing: name, then score, then reference. When all
    // three are there it is left alone.
    if (mData.name.isEmpty()) {
        name->setFocus();
    } else if (std::fabs(mData.score) <= 0.00001) {
        score->setFocus();
        score->selectAll();
    } else if (mData.referenceName.isEmpty()) {
        combo->setFocus();
    }
    ScoreAppContext* context = ScoreAppContext::get();
    // Without a context the limit is shown as 0.
    const double limit = context ? context->layout()->includedScore() : 0;
    control<QLabel>("limitLabel")->setText(FormatScore(limit));
    // Called directly because textChanged stays silent when the edit already held the same text.
    updateFreeScore(mData.score);
}

// limit - used - typed, the edited item's own score counting as free again.
bool CCreateScoreRuleDlg::updateFreeScore(double typed) {
    const VkScoreSampleRule* sample = CurrentSample();
    ScoreAppContext* context = ScoreAppContext::get();
    // Without a sample or a context the label is left untouched.
    if (!sample || !context)
        return false;
    double free =
        context->layout()->includedScore() - UsedScore(sample, {ItemType_Included}) - typed;
    // With a limit of 10, 6 used and 4 of those from this item, typing 5 gives 10 - 6 - 5 + 4 = 3.
    if (mEditedItem)
        free += mEditedItem->getScore();
    return ShowFreeScore(control<QLabel>("freeLabel"), free);
}

void CCreateScoreRuleDlg::onScoreChanged() {
    // Connected without the signal's text argument; the score is taken from the edit that is
    // passed on, and the lambda recomputes the label for it.
    CheckTypedScore(control<QLineEdit>("scoreEdit"),
                    [this](double t) { return updateFreeScore(t); });
}

// The entries are kept in the data block while the caller picks; nothing is checked.
void CCreateScoreRuleDlg::leaveToPick(int code) {
    mData.name = HrString(control<QLineEdit>("nameEdit")->text());
    mData.score = ReadScore(control<QLineEdit>("scoreEdit")->text());
    // The entries must be saved before this call, as done ends the dialog and the caller carries
    // on from mData.
    done(code);
}

void CCreateScoreRuleDlg::accept() {
    auto* name = control<QLineEdit>("nameEdit");
    auto* score = control<QLineEdit>("scoreEdit");
    // Stored before the checks, so a refused OK still updates mData and the typed entries survive
    // a later pick. Each failed check returns at once and keeps the dialog open, so one message is
    // shown at a time.
    mData.name = HrString(name->text());
    mData.score = ReadScore(score->text());
    if (mData.name.isEmpty()) {
        RefuseEntry(name, "评分项名称不能为空，请重新输入！");
        return;
    }
    const VkScoreSampleRule* sample = CurrentSample();
    // Without a sample there are no names to clash with, and the duplicate test is skipped.
    const VkScoreRule* found = sample ? sample->findScoreRule(mData.name) : nullptr;
    // An item being edited may keep its name: the lookup then returns the item itself, which the
    // pointer comparison lets through.
    if (found && (!mEditedItem || found != mEditedItem)) {
        RefuseEntry(name, "该评分项名称已存在，请重新命名！");
        return;
    }
    // A negative score would raise the category's free score.
    if (std::fabs(mData.score) <= 0.00001 || mData.score < 0) {
        RefuseEntry(score, "请重新输入有效分数！");
        return;
    }
    if (mData.referenceName.isEmpty()) {
        RefuseEntry(nullptr, "请选择参照评分项！");
        // The combo is not a line edit, so RefuseEntry gets null and the focus is moved here.
        control<QComboBox>("referenceCombo")->setFocus();
        return;
    }
    // Both flags come from outside through the data block. They are tested separately, entities
    // before range, so the message names the pick that is still to be made.
    if (!mData.entitiesPicked) {
        RefuseEntry(nullptr, "请选择图形实体！");
        return;
    }
    if (!mData.rangePicked) {
        RefuseEntry(nullptr, "请选择范围！");
        return;
    }
    ItemDialog::accept();
}
