/*
 * Edits the name and default score of a score item. initDialog shows the current values, and
 * accept reads the score first: if RefuseDefaultScore objects, the dialog stays open and mName
 * keeps its old value.
 */
#include "dialogs/CInitNameAndScoreDlg.h"

#include <QLineEdit>
#include <cmath>

#include "dialogs/DialogMessages.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "nameLabel", "名称：", 18, 13, 25, 8},
    {ControlKind::Edit, "nameEdit", "", 47, 11, 66, 14, kNameByteLimit},
    {ControlKind::Static, "scoreLabel", "分数：", 18, 34, 25, 8},
    {ControlKind::Edit, "scoreEdit", "", 47, 32, 66, 14, kScoreByteLimit},
    {ControlKind::DefaultButton, kIdOk, "确定", 14, 54, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 68, 54, 50, 14},
};

constexpr DialogTemplate kTemplate{1041, "", 130, 79, kControls};

} // namespace

CInitNameAndScoreDlg::CInitNameAndScoreDlg(const HrString& name, float score,
                                           const HrString& caption, bool allowZeroScore,
                                           QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mScore(score), mName(name), mCaption(caption),
      mAllowZeroScore(allowZeroScore) {}

void CInitNameAndScoreDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    // accept reads the score back from this text, so decimals past the second are lost even
    // without an edit: 1.333 is shown as 1.33.
    control<QLineEdit>("scoreEdit")->setText(QString::asprintf("%.2f", double(mScore)));
    auto* name = control<QLineEdit>("nameEdit");
    name->setText(mName.toQString());
    name->setFocus();
    name->selectAll();
}

void CInitNameAndScoreDlg::accept() {
    auto* scoreEdit = control<QLineEdit>("scoreEdit");
    const QString text = scoreEdit->text();
    // The member is overwritten before the check, so score() is meaningful only after an accepted
    // OK.
    mScore = float(ReadScore(text));
    if (RefuseDefaultScore(scoreEdit, mScore, mAllowZeroScore))
        return;
    mName = HrString(control<QLineEdit>("nameEdit")->text());
    ItemDialog::accept();
}
