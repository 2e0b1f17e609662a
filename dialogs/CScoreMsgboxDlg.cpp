#include "dialogs/CScoreMsgboxDlg.h"

#include <QCheckBox>
#include <QLabel>

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "questionText", "修改该项值会引起其关联项值的变化 , 是否继续 ?", 17, 10,
     178, 34},
    {ControlKind::CheckBox, "dontAskAgain", "是否作为下次默认操作并不再提示！", 6, 55, 140, 10},
    {ControlKind::DefaultButton, kIdOk, "确定", 150, 53, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 202, 53, 50, 14},
};

constexpr DialogTemplate kTemplate{35020, "HalvekTessarion-提示", 259, 73, kControls};

} // namespace

CScoreMsgboxDlg::CScoreMsgboxDlg(const char* text, const char* caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent), mCaption(caption ? caption : ""), mText(text ? text : "") {
    // The caption and text are set here already, so a dialog answered headless is
    // reported with them.
    if (!mCaption.isEmpty())
        setWindowTitle(mCaption.toQString());
    if (!mText.isEmpty())
        control<QLabel>("questionText")->setText(mText.toQString());
    // The question, for whoever reads the screen or the headless transcript.
    setAccessibleDescription(control<QLabel>("questionText")->text());
}

void CScoreMsgboxDlg::showEvent(QShowEvent* event) {
    control<QCheckBox>("dontAskAgain")->setChecked(mDontAskAgain != 0);
    TemplateDialog::showEvent(event);
}

void CScoreMsgboxDlg::accept() {
    mDontAskAgain = control<QCheckBox>("dontAskAgain")->isChecked() ? 1 : 0;
    TemplateDialog::accept();
}
