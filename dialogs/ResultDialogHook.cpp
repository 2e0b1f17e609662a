// The application context shows its result tree in the result dialog.
#include "dialogs/ResultDialogHook.h"

#include "dialogs/CScoreResultDlg.h"
#include "platform/ui/DqModal.h"

bool RunScoreResultDialog(CScoreResultData* data) {
    CScoreResultDlg dialog;
    dialog.setResultData(data);
    return DqModal::exec(&dialog) == DqModal::kOk;
}
