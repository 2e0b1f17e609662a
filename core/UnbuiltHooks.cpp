// Stand-ins for functions whose real versions belong to code not built yet:
// whoever builds the real one deletes its stand-in here in the same commit.
#include "commands/GuideCommands.h"
#include "commands/PanelCommands.h"
#include "core/AppContextHooks.h"
#include "core/HostInterface.h"
#include "core/ScoreAppContext.h"

// Main panel (palette/).
CVkUiPaletteSetLeft* NewLeftPaletteSet() {
    return nullptr;
}
void DeleteLeftPaletteSet(CVkUiPaletteSetLeft*) {}

// Before the main window was asked for (ShowScore) there is nothing to refresh.
void OnlyUpdateUI() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (context && context->isUiReady())
        ReportCommandUnavailable("OnlyUpdateUI");
}
void SetMainPaletteBusy(bool) {}

// Progress dialog (dialogs/).
CScoreProgressDlg* NewProgressDialog() {
    return nullptr;
}
void DeleteProgressDialog(CScoreProgressDlg*) {}

// Guide hints (commands/).
void ShowRuleGuideHint() {}
