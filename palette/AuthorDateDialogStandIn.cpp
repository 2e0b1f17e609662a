// Stand-in until the name-and-score dialog exists: says the edit is not available and
// changes nothing. Delete this file when the dialog provides EditRuleFileAuthorDate.
#include "palette/AuthorDateDialog.h"
#include "platform/ui/DqModal.h"

bool EditRuleFileAuthorDate(QWidget* owner, const HrString& caption, const HrString& name,
                            HrString* author, SYSTEMTIME* created) {
    DqModal::messageBox(owner, QString::fromUtf8("作者时间编辑: 此功能尚未提供"),
                        QString::fromUtf8(caption.text() ? caption.text() : ""), DqModal::kOkOnly,
                        DqModal::kInformation);
    return false;
}
