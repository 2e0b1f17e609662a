// The application context's result tree is made and deleted here, and shown in the
// result dialog.
#include "core/AppContextHooks.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "results/CScoreResultDlg.h"

CScoreResultData* NewScoreResultData() {
    return new CScoreResultData();
}

void DeleteScoreResultData(CScoreResultData* data) {
    delete data;
}

bool RunScoreResultDialog(CScoreResultData* data) {
    CScoreResultDlg dialog;
    dialog.setResultData(data);
    return DqModal::exec(&dialog) == DqModal::kOk;
}
