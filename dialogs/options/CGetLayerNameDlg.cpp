/*
 * Asks for one name, keeps the dialog open while the edit is empty, and holds the accepted text
 * for the caller to read.
 */
#include "dialogs/options/CGetLayerNameDlg.h"

#include <QLineEdit>

#include "dialogs/options/CConfigTabDlg.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "nameLabel", "图层名：", 7, 10, 33, 8},
    {ControlKind::Edit, "nameEdit", "", 45, 7, 124, 14},
    {ControlKind::DefaultButton, kIdOk, "确定", 30, 27, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 99, 27, 50, 14},
};

constexpr DialogTemplate kTemplate{1083, "", 176, 48, kControls};

} // namespace

CGetLayerNameDlg::CGetLayerNameDlg(const HrString& caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent), mCaption(caption) {
    setWindowTitle(mCaption.toQString());
    control<QLineEdit>("nameEdit")->setFocus();
}

// Only empty text is refused: a name of spaces passes, and nothing is trimmed or compared with
// existing names here. The base accept, which ends the dialog, runs last, after mName is set.
void CGetLayerNameDlg::accept() {
    const QString text = control<QLineEdit>("nameEdit")->text();
    if (text.isEmpty()) {
        ShowOptionMessage(this, "图层名不能为空，请重新输入！");
        return;
    }
    mName = HrString(text);
    TemplateDialog::accept();
}
