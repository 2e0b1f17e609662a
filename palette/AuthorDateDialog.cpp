/*
 * Presets a modal dialog with the caller's author and date and copies them back only on OK, so a
 * cancel leaves the caller's values untouched. A null pointer skips that value both ways.
 */
#include "palette/AuthorDateDialog.h"

#include <QWidget>

#include "dialogs/CGetRenameScoreStringDlg.h"
#include "platform/ui/DqModal.h"

bool EditRuleFileAuthorDate(QWidget* owner, const HrString& caption, const HrString& name,
                            HrString* author, SYSTEMTIME* created) {
    CGetRenameScoreStringDlg dialog(caption, name, false, owner ? owner->window() : nullptr);
    if (author)
        dialog.setAuthor(*author);
    if (created)
        dialog.setCreationTime(*created);
    if (DqModal::exec(&dialog) != DqModal::kOk)
        return false;
    if (author)
        *author = dialog.author();
    if (created)
        *created = *dialog.creationTime();
    return true;
}
