/*
 * Edits the name, author and creation date of a rule file. initDialog fills the controls from the
 * constructor's name and the optional presets, so the setters must be called before the dialog
 * runs. accept checks the name through takeName, then the author, and copies the date back only if
 * neither was refused. A refused OK can still have changed mName or mAuthor, so the getters are
 * meaningful only after an accepted one.
 */
#include "dialogs/CGetRenameScoreStringDlg.h"

#include <QDateEdit>
#include <QLineEdit>

#include "dialogs/CGetScoreStringDlg.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "nameLabel", "输入名称：", 21, 15, 41, 8},
    {ControlKind::Edit, "nameEdit", "", 68, 13, 115, 14},
    {ControlKind::Static, "authorLabel", "输入作者：", 21, 35, 41, 8},
    {ControlKind::Edit, "authorEdit", "", 68, 33, 115, 14},
    {ControlKind::Static, "dateLabel", "创建时间：", 21, 55, 41, 8},
    {ControlKind::DefaultButton, kIdOk, "确定", 49, 80, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 104, 80, 50, 14},
};

constexpr DialogTemplate kTemplate{1047, "", 206, 102, kControls};

// The longest file name the file system takes, in bytes.
constexpr int kLongestFileName = 255;

const char* const kDefaultAuthor = "Halvek";

HrString AccountName() {
    char buffer[256];
    DWORD size = sizeof buffer;
    // The call fails when the name and its terminator do not fit the buffer, and the default
    // author is used then too.
    if (!GetUserName(buffer, &size))
        return HrString(kDefaultAuthor);
    return HrString(buffer);
}

} // namespace

// Both limits must hold, and the length one is inclusive: 85 Chinese characters at 3 UTF-8 bytes
// each make 255 and pass, 86 make 258 and fail.
bool IsRuleFileNameUsable(const QString& name) {
    const HrString text(name);
    return VkScoreSampleRule::isValidRuleFileName(text) && text.byteLength() <= kLongestFileName;
}

CGetRenameScoreStringDlg::CGetRenameScoreStringDlg(const HrString& caption, const HrString& name,
                                                   bool nameEditable, QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mName(name), mCaption(caption),
      mNameEditable(nameEditable) {
    // A date edit stands in for the date picker (short date, drop-down calendar).
    mDate = new QDateEdit(this);
    mDate->setObjectName("dateEdit");
    mDate->setDisplayFormat("yyyy/M/d");
    mDate->setCalendarPopup(true);
    // The rectangle is in dialog units like the table rows: column and width match the two edits,
    // and 53 is 2 above the date label's 55, as in the other rows.
    mDate->setGeometry(DialogUnits::toPixels(68, 53, 115, 14));
}

void CGetRenameScoreStringDlg::initDialog() {
    setWindowTitle(mCaption.toQString());
    // This replaces a date preset through setCreationTime; a preset survives only when the name is
    // locked.
    if (mNameEditable)
        GetLocalTime(&mCreationTime);
    if (mAuthor.isEmpty() && mNameEditable)
        mAuthor = AccountName();
    auto* author = control<QLineEdit>("authorEdit");
    author->setText(mAuthor.toQString());
    // With a locked name and no preset the fields are zero and give an invalid QDate, which
    // QDateEdit ignores, keeping its own date.
    mDate->setDate(QDate(mCreationTime.wYear, mCreationTime.wMonth, mCreationTime.wDay));
    auto* name = control<QLineEdit>("nameEdit");
    name->setText(mName.toQString());
    name->setEnabled(mNameEditable);
    QLineEdit* focused = mNameEditable ? name : author;
    focused->setFocus();
    focused->selectAll();
}

// The name checks; false when one refused it.
bool CGetRenameScoreStringDlg::takeName() {
    auto* edit = control<QLineEdit>("nameEdit");
    const QString text = edit->text();
    if (text.isEmpty()) {
        RefuseEntry(edit, "输入为空，请重新输入！");
        return false;
    }
    mName = HrString(text);
    if (!NameFitsSampleFolder(text)) {
        // An overlong name is wiped, while one refused by the next check stays in the edit to be
        // corrected.
        edit->clear();
        RefuseEntry(edit, "输入名称超过限定长度，请重新输入！");
        return false;
    }
    if (!IsRuleFileNameUsable(text)) {
        RefuseEntry(edit, "输入名称不能作为规则文件名，请重新输入！");
        return false;
    }
    return true;
}

void CGetRenameScoreStringDlg::accept() {
    // A refused name does not end the method, so a missing author is reported by the same OK. A
    // locked name is not checked at all.
    bool refused = mNameEditable && !takeName();
    auto* author = control<QLineEdit>("authorEdit");
    if (author->text().isEmpty()) {
        RefuseEntry(author, "作者输入为空，请重新输入！");
        refused = true;
    } else {
        mAuthor = HrString(author->text());
    }
    if (refused)
        return;
    const QDate date = mDate->date();
    mCreationTime.wYear = WORD(date.year());
    mCreationTime.wMonth = WORD(date.month());
    mCreationTime.wDay = WORD(date.day());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0: 7 % 7 gives 0, and
    // Wednesday stays 3.
    mCreationTime.wDayOfWeek = WORD(date.dayOfWeek() % 7);
    ItemDialog::accept();
}
