/*
 * Runs the form for a centre-line item and checks its entries. initDialog fills the controls from
 * mData; the reference name then follows the combo, while name and score are read back when the
 * user leaves to pick lines or presses OK. Picking happens outside: the dialog ends with
 * kPickCentreLines, and linesPicked must be set before OK can succeed. The score is compared with
 * the category's free score as it is typed, the other rules are tested in accept.
 */
#include "dialogs/CCreateCentreLineRuleDlg.h"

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

// The names in the second column are the keys that control<T>() looks up below, so renaming one
// means changing its lookups too.
constexpr ControlRow kControls[] = {
    {ControlKind::Static, "categoryText", "中心线评分项：", 15, 23, 57, 8},
    {ControlKind::Static, "limitLabel", "0", 81, 23, 28, 8},
    {ControlKind::Static, "freeText", "可  用  分  数  ：", 15, 42, 57, 8},
    {ControlKind::Static, "freeLabel", "0", 81, 42, 28, 8},
    {ControlKind::Static, "nameLabel", "评分项名称：", 15, 62, 49, 8},
    {ControlKind::Edit, "nameEdit", "", 69, 60, 86, 12, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "评分项分数：", 15, 81, 49, 8},
    {ControlKind::Edit, "scoreEdit", "", 69, 79, 86, 12, kScoreByteLimit},
    {ControlKind::Static, "referenceLabel", "参照评分项：", 15, 100, 49, 8},
    {ControlKind::Combo, "referenceCombo", "", 69, 98, 86, 14},
    {ControlKind::Button, "linesButton", "选择中心线", 58, 123, 50, 14},
    {ControlKind::GroupBox, "pictureGroup", "示意", 168, 10, 164, 144},
    {ControlKind::Picture, "picture", "", 183, 27, 136, 83},
    {ControlKind::Static, "noteText",
     "针对无具体长度要求，但有相对位置要求的一类线的评分，如中心线、轴线等。", 185, 118, 131, 26},
    {ControlKind::DefaultButton, kIdOk, "确定", 194, 158, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 261, 158, 50, 14},
};

constexpr DialogTemplate kTemplate{1059, "", 339, 179, kControls};

// This dialog's refusals carry the short caption.
constexpr const char* kCaption = "输入错误";

// Without an application context the limit is 0, so no points are on offer.
double CentreLineLimit() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->layout()->centreLineScore() : 0;
}

} // namespace

CCreateCentreLineRuleDlg::CCreateCentreLineRuleDlg(const HrString& caption,
                                                   const ScoreStringArray* referenceNames,
                                                   VkScoreRule* editedItem, QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mCaption(caption), mReferenceNames(referenceNames),
      mEditedItem(editedItem) {
    ShowItemPicture(control<QLabel>("picture"), kBitmapCentreLineItem);
    auto* combo = control<QComboBox>("referenceCombo");
    // Keeps mData.referenceName in step with the combo, which is why neither the pick button nor
    // accept reads the combo again.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo](int index) { mData.referenceName = HrString(combo->itemText(index)); });
    connect(control<QLineEdit>("scoreEdit"), &QLineEdit::textChanged, this,
            &CCreateCentreLineRuleDlg::onScoreChanged);
    connect(control<QPushButton>("linesButton"), &QPushButton::clicked, this, [this] {
        // Saves the unfinished entries unchecked, so that the next run of the dialog can start
        // from them.
        mData.name = HrString(control<QLineEdit>("nameEdit")->text());
        mData.score = ReadScore(control<QLineEdit>("scoreEdit")->text());
        done(kPickCentreLines);
    });
}

void CCreateCentreLineRuleDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    auto* combo = control<QComboBox>("referenceCombo");
    if (mReferenceNames)
        FillReferenceList(combo, mReferenceNames, mData.referenceName);
    auto* name = control<QLineEdit>("nameEdit");
    name->setText(mData.name.toQString());
    if (mData.name.isEmpty())
        name->setFocus();
    // Setting a different text fires textChanged, so onScoreChanged already runs here; the free
    // label is written again below.
    control<QLineEdit>("scoreEdit")->setText(FormatScore(mData.score));
    // A named item without a reference puts the focus where the missing choice is made.
    if (!mData.name.isEmpty() && combo->currentIndex() < 0)
        combo->setFocus();
    if (const VkScoreSampleRule* sample = CurrentSample()) {
        control<QLabel>("limitLabel")->setText(FormatScore(CentreLineLimit()));
        // For an edited item whose score is unchanged this agrees with onScoreChanged: limit 10,
        // used 6 of which 4 are its own, gives 4 here and (10 - 6 + 4) - 4 = 4 there.
        control<QLabel>("freeLabel")
            ->setText(FormatScore(CentreLineLimit() - UsedScore(sample, {ItemType_CentreLine})));
    }
}

// The free score before the typed one, the edited item's own score counting as free again.
double CCreateCentreLineRuleDlg::freeScore() const {
    double free = CentreLineLimit() - UsedScore(CurrentSample(), {ItemType_CentreLine});
    // With a limit of 20, 15 used and 5 of those from this item, 10 points are free for it.
    if (mEditedItem)
        free += mEditedItem->getScore();
    return free;
}

void CCreateCentreLineRuleDlg::onScoreChanged(const QString& text) {
    if (!CurrentSample())
        return;
    const double typed = ReadScore(text);
    const double free = freeScore();
    auto* label = control<QLabel>("freeLabel");
    // Using up the free score exactly is allowed; just a higher score is refused.
    if (typed - free > 0) {
        WarnScoreOverFree();
        label->setText(FormatScore(free));
        auto* edit = control<QLineEdit>("scoreEdit");
        // Clearing a filled edit fires textChanged, so this handler runs once more, nested, with
        // an empty text before the focus is set.
        edit->clear();
        edit->setFocus();
        return;
    }
    label->setText(FormatScore(free - typed));
}

void CCreateCentreLineRuleDlg::accept() {
    auto* name = control<QLineEdit>("nameEdit");
    auto* score = control<QLineEdit>("scoreEdit");
    // The entries are stored before the checks, so mData also changes when OK is refused and is a
    // valid item just after acceptance. The checks stop at the first failure, which leaves the
    // dialog open.
    mData.name = HrString(name->text());
    mData.score = ReadScore(score->text());
    if (mData.name.isEmpty()) {
        RefuseEntry(name, "评分项名称不能为空，请重新输入！", kCaption);
        return;
    }
    const VkScoreSampleRule* sample = CurrentSample();
    const VkScoreRule* found = sample ? sample->findScoreRule(mData.name) : nullptr;
    // An edited item finds itself under its unchanged name; that hit is no duplicate, and it is
    // told apart by pointer.
    if (found && (!mEditedItem || found != mEditedItem)) {
        RefuseEntry(name, "该评分项名称已存在，请重新命名！", kCaption);
        return;
    }
    // A negative score would raise the category's free score.
    if (std::fabs(mData.score) <= 0.00001 || mData.score < 0) {
        RefuseEntry(score, "请重新输入有效分数！", kCaption);
        return;
    }
    if (mData.referenceName.isEmpty()) {
        RefuseEntry(nullptr, "请选择参照评分项！", kCaption);
        // RefuseEntry gets no line edit here because the field is a combo, so the focus is set by
        // hand.
        control<QComboBox>("referenceCombo")->setFocus();
        return;
    }
    // The dialog cannot see the drawing; it relies on the flag set through setLinesPicked or
    // itemData.
    if (!mData.linesPicked) {
        RefuseEntry(nullptr, "请选择有效中心线实体！", kCaption);
        return;
    }
    ItemDialog::accept();
}
