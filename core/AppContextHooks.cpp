/*
 * Gives weak fallbacks that return null or do nothing; where the program links a normal definition
 * of the same function, the linker takes that one instead.
 */
#include "core/AppContextHooks.h"

#define ORV_WEAK __attribute__((weak))

ORV_WEAK CScoreResultData* NewScoreResultData() {
    return nullptr;
}
ORV_WEAK void DeleteScoreResultData(CScoreResultData*) {}
ORV_WEAK CVkUiPaletteSetLeft* NewLeftPaletteSet() {
    return nullptr;
}
ORV_WEAK void DeleteLeftPaletteSet(CVkUiPaletteSetLeft*) {}
ORV_WEAK CScoreProgressDlg* NewProgressDialog() {
    return nullptr;
}
ORV_WEAK void DeleteProgressDialog(CScoreProgressDlg*) {}
ORV_WEAK DbExamHelp* OpenExamDrawing(const HrString&) {
    return nullptr;
}
ORV_WEAK void CloseExamDrawing(DbExamHelp*) {}
