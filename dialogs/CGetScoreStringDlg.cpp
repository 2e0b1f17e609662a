/*
 * Asks for one name and holds OK back until something has been typed. The constructor installs the
 * dialog as the edit's event filter, so eventFilter sees a key press before the edit does and
 * records in mKeyTypesNothing whether it types a character. The textEdited handler runs afterwards
 * and reads that flag, which keeps a Delete from enabling OK. accept refuses an empty or overlong
 * name and leaves the dialog open.
 */
#include "dialogs/CGetScoreStringDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "nameLabel", "输入名称：", 9, 11, 41, 8},
    {ControlKind::Edit, "nameEdit", "", 56, 9, 115, 14},
    {ControlKind::DefaultButton, kIdOk, "确定", 30, 29, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 102, 29, 50, 14},
};

constexpr DialogTemplate kTemplate{1076, "", 181, 50, kControls};

constexpr int kLongestPath = 260;

// A key that types a character (Backspace included) rather than only moving or deleting.
bool TypesCharacter(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace)
        return true;
    switch (key->key()) {
    // These keys can carry a control character as their text, so the test in the default case
    // would count them as typing.
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return !key->text().isEmpty();
    }
}

} // namespace

// Without a current sample only the name is measured. With a folder of 200 units, 30 Chinese
// characters add 60 and just fit at 260; 31 make 262 and do not.
bool NameFitsSampleFolder(const QString& name) {
    const VkScoreSampleRule* sample = CurrentSample();
    const HrString folder = sample ? sample->sampleFolder() : HrString();
    return folder.codePageLength() + HrString(name).codePageLength() <= kLongestPath;
}

CGetScoreStringDlg::CGetScoreStringDlg(const HrString& caption, const HrString& name,
                                       QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mName(name), mCaption(caption) {
    auto* edit = control<QLineEdit>("nameEdit");
    edit->installEventFilter(this);
    // Text typed by a script counts as typed, unless a key that types nothing changed it.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!mKeyTypesNothing)
            control<QPushButton>(kIdOk)->setEnabled(true);
    });
}

void CGetScoreStringDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    auto* edit = control<QLineEdit>("nameEdit");
    edit->setText(mName.toQString());
    edit->setFocus();
    edit->selectAll();
    // Filling the edit with setText emits no textEdited, so OK stays disabled until the user or a
    // script changes the text.
    control<QPushButton>(kIdOk)->setEnabled(false);
}

bool CGetScoreStringDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        mKeyTypesNothing = !TypesCharacter(key);
        if (!mKeyTypesNothing)
            control<QPushButton>(kIdOk)->setEnabled(true);
    } else if (event->type() == QEvent::KeyRelease) {
        // Cleared on release so that a later change without a key, such as a paste with the mouse,
        // enables OK.
        mKeyTypesNothing = false;
    }
    return ItemDialog::eventFilter(watched, event);
}

void CGetScoreStringDlg::accept() {
    auto* edit = control<QLineEdit>("nameEdit");
    const QString text = edit->text();
    if (text.isEmpty()) {
        RefuseEntry(edit, "输入为空，请重新输入！");
        return;
    }
    mName = HrString(text);
    if (!NameFitsSampleFolder(text)) {
        edit->clear();
        RefuseEntry(edit, "输入名称超过限定长度，请重新输入！");
        return;
    }
    ItemDialog::accept();
}
