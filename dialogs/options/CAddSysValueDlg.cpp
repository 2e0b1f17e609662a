/*
 * Asks for a variable name and its label, and closes with OK only when both pass the checks. The
 * caller supplies the entries already in use through setListed before running the dialog; without
 * that call the duplicate checks find nothing. Each failed check shows a message, puts the focus
 * on the edit at fault and leaves the dialog open. The getters are meant to be read after
 * acceptance.
 */
#include "dialogs/options/CAddSysValueDlg.h"

#include <QLineEdit>

#include "dialogs/options/CConfigTabDlg.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "varNameLabel", "系统变量：", 9, 15, 47, 8},
    {ControlKind::Edit, "varNameEdit", "", 57, 12, 91, 14},
    {ControlKind::Static, "varLabelLabel", "变量名称：", 9, 36, 47, 8},
    {ControlKind::Edit, "varLabelEdit", "", 57, 33, 91, 14},
    {ControlKind::DefaultButton, kIdOk, "确定", 26, 57, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 82, 57, 50, 14},
};

constexpr DialogTemplate kTemplate{1056, "", 158, 78, kControls};

constexpr int kEditLength = 30;

} // namespace

CAddSysValueDlg::CAddSysValueDlg(const HrString& caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent), mCaption(caption) {
    setWindowTitle(mCaption.toQString());
    control<QLineEdit>("varNameEdit")->setMaxLength(kEditLength);
    control<QLineEdit>("varLabelEdit")->setMaxLength(kEditLength);
    control<QLineEdit>("varNameEdit")->setFocus();
}

void CAddSysValueDlg::setListed(const QStringList& names, const QStringList& labels) {
    mNames = names;
    mLabels = labels;
}

bool CAddSysValueDlg::isVariableName(const QString& name) {
    if (name.isEmpty())
        return false;
    // The test against 128 is needed because isLetterOrNumber also accepts letters outside ASCII,
    // such as Chinese ones. "AB_1$" passes, while "A B" and "A=B" fail.
    for (QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == '_' || c == '$')))
            return false;
    return true;
}

// The result is the same on every path; accept casts it to void so that it can report and leave in
// one statement.
bool CAddSysValueDlg::refuse(const char* message, const char* edit) {
    ShowOptionMessage(this, message);
    control<QLineEdit>(edit)->setFocus();
    return false;
}

void CAddSysValueDlg::accept() {
    const QString name = control<QLineEdit>("varNameEdit")->text();
    const QString label = control<QLineEdit>("varLabelEdit")->text();
    if (name.isEmpty())
        return (void)refuse("系统变量 不能为空，请重新输入！", "varNameEdit");
    // The name becomes a key of the settings file: nothing there may change its meaning.
    if (!isVariableName(name))
        return (void)refuse("系统变量只能由字母、数字、“_”和“$”组成，请重新输入！", "varNameEdit");
    // With "ABC" listed, "abc" is refused too; labels further down are compared exactly.
    if (mNames.contains(name, Qt::CaseInsensitive))
        return (void)refuse("该系统变量已经在列表中，请重新输入！", "varNameEdit");
    // Stored before the label is checked, so name and label belong together only once the dialog
    // is accepted.
    mVariableName = HrString(name);
    if (label.isEmpty())
        return (void)refuse("变量名称 不能为空，请重新输入！", "varLabelEdit");
    // Items find their variable by its label: two variables must never share one.
    if (mLabels.contains(label))
        return (void)refuse("该变量名称已经在列表中，请重新输入！", "varLabelEdit");
    mVariableLabel = HrString(label);
    TemplateDialog::accept();
}
