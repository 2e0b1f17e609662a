/*
 * Asks for the name and score of one new item and shows how much of its category's score is left.
 * The graphic and subjective dialogs share all the logic and differ in an ItemScoreKind, which
 * supplies the layout, the item type whose scores count as used and the getter of the limit. Every
 * change of the score text goes through onScoreChanged to updateFreeScore, while accept copies the
 * edits into the members that callers read.
 */
#include "dialogs/CreateItemScoreDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "dialogs/DialogMessages.h"
#include "rules/VkScoreRule.h"

namespace {

// Both control tables must keep the object names "nameEdit", "scoreEdit", "limitLabel" and
// "freeLabel", because the shared code looks the widgets up by them.
constexpr ControlRow kGraphControls[] = {
    {ControlKind::GroupBox, "noteGroup", "说明", 138, 7, 162, 135},
    {ControlKind::Static, "noteText",
     "针对可见CAD图元的评分，可采用“任意选”，批量选择不同图层下的图元作为采分点。", 157, 29, 127,
     73},
    {ControlKind::Static, "categoryText", "图元评分项:", 14, 23, 44, 8},
    {ControlKind::Static, "limitLabel", "", 67, 23, 27, 8},
    {ControlKind::Static, "freeText", "可 用 分 数 :", 14, 43, 44, 8},
    {ControlKind::Static, "freeLabel", "", 67, 43, 27, 8},
    {ControlKind::Static, "nameLabel", "名称：", 14, 64, 25, 8},
    {ControlKind::Edit, "nameEdit", "", 46, 62, 72, 14, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "分数：", 14, 86, 25, 8},
    {ControlKind::Edit, "scoreEdit", "", 46, 83, 72, 14, kScoreByteLimit},
    {ControlKind::DefaultButton, kIdOk, "确定", 19, 126, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 73, 126, 50, 14},
};

constexpr ControlRow kSubjectControls[] = {
    {ControlKind::GroupBox, "noteGroup", "说明", 162, 7, 176, 155},
    {ControlKind::Static, "noteText", "针对整张图纸美观程度等，软件无法代替人判断的评分。", 183, 30,
     137, 67},
    {ControlKind::Static, "categoryText", "主观评分项:", 26, 32, 44, 8},
    {ControlKind::Static, "limitLabel", "", 79, 32, 27, 8},
    {ControlKind::Static, "freeText", "可 用 分 数 :", 26, 50, 44, 8},
    {ControlKind::Static, "freeLabel", "", 79, 50, 27, 8},
    {ControlKind::Static, "nameLabel", "名称：", 26, 71, 25, 8},
    {ControlKind::Edit, "nameEdit", "", 58, 69, 72, 14, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "分数：", 26, 93, 25, 8},
    {ControlKind::Edit, "scoreEdit", "", 58, 90, 72, 14, kScoreByteLimit},
    {ControlKind::DefaultButton, kIdOk, "确定", 26, 130, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 80, 130, 50, 14},
};

constexpr DialogTemplate kGraphTemplate{2326, "", 307, 153, kGraphControls};
constexpr DialogTemplate kSubjectTemplate{2325, "", 345, 169, kSubjectControls};

// The limit is a pointer to a ScoreLayout getter, so limit() needs no branch per category. The
// dialog keeps a reference to its kind, so these objects must outlive it, which their static
// lifetime ensures.
const ItemScoreKind kGraphKind{&kGraphTemplate, ItemType_Entity, &ScoreLayout::graphicScore};
const ItemScoreKind kSubjectKind{&kSubjectTemplate, ItemType_Subjective,
                                 &ScoreLayout::subjectiveScore};

} // namespace

CreateItemScoreDlg::CreateItemScoreDlg(const ItemScoreKind& kind, const HrString& name, float score,
                                       const HrString& caption, bool allowZeroScore,
                                       QWidget* parent)
    : ItemDialog(*kind.layout, caption, parent), mKind(kind), mScore(score), mName(name),
      mCaption(caption), mAllowZeroScore(allowZeroScore) {
    // Connected in the constructor because initDialog's setText relies on the slot being in place.
    connect(control<QLineEdit>("scoreEdit"), &QLineEdit::textChanged, this,
            &CreateItemScoreDlg::onScoreChanged);
}

// Calls the kind's getter on the current layout. Without a context or layout the limit is 0, so a
// positive typed score has nothing to draw on.
double CreateItemScoreDlg::limit() const {
    ScoreAppContext* context = ScoreAppContext::get();
    return context && context->layout() ? (context->layout()->*mKind.limit)() : 0;
}

// Shows limit - used - typed; false, and the label left, when that is below 0.
bool CreateItemScoreDlg::updateFreeScore(double typed) {
    const VkScoreSampleRule* sample = CurrentSample();
    if (!sample)
        return false;
    // Only items of this kind's type count as used. With a limit of 30 and 12 used, typing 5
    // leaves 13 to show, while typing 20 gives -2 and so false.
    return ShowFreeScore(control<QLabel>("freeLabel"),
                         limit() - UsedScore(sample, {mKind.itemType}) - typed);
}

void CreateItemScoreDlg::onScoreChanged() {
    // The free-score test goes in as a callback, which keeps the category's limit and item type
    // out of the shared check.
    CheckTypedScore(control<QLineEdit>("scoreEdit"),
                    [this](double t) { return updateFreeScore(t); });
}

void CreateItemScoreDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    // The typed-score check runs on the pre-filled score too.
    control<QLineEdit>("scoreEdit")->setText(FormatScore(mScore));
    auto* name = control<QLineEdit>("nameEdit");
    name->setText(mName.toQString());
    name->setFocus();
    // With the suggested name selected, the first key typed replaces it.
    name->selectAll();
    control<QLabel>("limitLabel")->setText(FormatScore(limit()));
    // Comes after the setText above and so decides what the label shows at first: limit less used,
    // with the pre-filled score not yet taken off. The next change of the score text subtracts it.
    updateFreeScore(0);
}

void CreateItemScoreDlg::accept() {
    auto* scoreEdit = control<QLineEdit>("scoreEdit");
    const QString text = scoreEdit->text();
    mScore = float(ReadScore(text));
    // A refusal leaves the dialog open with mName untouched, though mScore already holds the
    // refused value; callers should read the entries only after OK.
    if (RefuseDefaultScore(scoreEdit, mScore, mAllowZeroScore))
        return;
    mName = HrString(control<QLineEdit>("nameEdit")->text());
    ItemDialog::accept();
}

// The derived dialogs add nothing but their kind, so a change in the base class affects both.
CCreateGraphDlg::CCreateGraphDlg(const HrString& name, float score, const HrString& caption,
                                 bool allowZeroScore, QWidget* parent)
    : CreateItemScoreDlg(kGraphKind, name, score, caption, allowZeroScore, parent) {}

CCreateSubjectDlg::CCreateSubjectDlg(const HrString& name, float score, const HrString& caption,
                                     bool allowZeroScore, QWidget* parent)
    : CreateItemScoreDlg(kSubjectKind, name, score, caption, allowZeroScore, parent) {}
