/*
 * Edits a name and a score text held in two members. Each show copies the members into the edits,
 * and accept copies the edits back, checks them and closes the dialog only when both pass. The
 * score check is a free function, so other code can apply the same rule.
 */
#include "dialogs/CScoreInputDlg.h"

#include <QLineEdit>
#include <cmath>

#include "dialogs/DialogMessages.h"
#include "platform/ui/DqModal.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::GroupBox, "inputGroup", "输入", 7, 7, 119, 51},
    {ControlKind::Static, "nameLabel", "名称:", 14, 20, 20, 8},
    {ControlKind::Edit, "nameEdit", "", 44, 20, 75, 12, kNameByteLimit},
    {ControlKind::Static, "valueLabel", "分数:", 14, 37, 20, 8},
    {ControlKind::Edit, "valueEdit", "", 43, 37, 76, 12, kScoreByteLimit},
    {ControlKind::DefaultButton, kIdOk, "确定", 23, 62, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 76, 62, 50, 14},
};

constexpr DialogTemplate kTemplate{35009,
                                   "Tessarion—评分项编辑",
                                   133,
                                   81,
                                   kControls,
                                   /*paintsBitmap=*/true,
                                   /*coloursControls=*/false};

} // namespace

// Checks the characters first and the number second. Thus "7.5", ".5" and " 3 " pass, while "-1",
// "1e3", "1.2.3" and a lone "." are refused.
bool IsValidScoreText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Digits with at most one point; no sign, exponent or words such as "inf".
    int points = 0, digits = 0;
    for (QChar c : t) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    if (points > 1 || digits == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0;
}

CScoreInputDlg::CScoreInputDlg(QWidget* parent) : TemplateDialog(kTemplate, parent) {}

// Refilled at each show, so a dialog shown again starts from the texts last passed to accept, and
// a new one from a score of "0".
void CScoreInputDlg::showEvent(QShowEvent* event) {
    control<QLineEdit>("nameEdit")->setText(mName.toQString());
    control<QLineEdit>("valueEdit")->setText(mValue.toQString());
    TemplateDialog::showEvent(event);
}

void CScoreInputDlg::values(HrString& name, HrString& value) const {
    name = mName;
    value = mValue;
}

void CScoreInputDlg::accept() {
    const QString name = control<QLineEdit>("nameEdit")->text();
    const QString value = control<QLineEdit>("valueEdit")->text();
    // Stored before the checks, so after a refusal the members hold the refused texts; they count
    // as a result only once the dialog has ended with OK.
    mName = HrString(name);
    mValue = HrString(value);
    if (name.isEmpty()) {
        DqModal::messageBox(this, "项目名称不能为空！", kDialogMessageCaption, DqModal::kOkOnly,
                            DqModal::kWarning);
        // Returning without the base accept keeps the dialog open with the typed texts in place.
        return;
    }
    // The result tree keeps scores as numbers: a text that is none is refused here rather
    // than taken as 0 later.
    if (!IsValidScoreText(value)) {
        DqModal::messageBox(this, "请重新输入有效分数！", kDialogMessageCaption, DqModal::kOkOnly,
                            DqModal::kWarning);
        return;
    }
    TemplateDialog::accept();
}
