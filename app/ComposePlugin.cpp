/*
 * Gathers the functions that make, delete and run the plug-in's parts into one Composition value
 * and passes it to SetComposition in a single call. Small local adapters fit the rule tree and
 * reactor creation to the slots. The load handler runs this just before it creates the application
 * context.
 */
#include "app/ComposePlugin.h"

#include "app/HostCommandTable.h"
#include "app/ScoreReactors.h"
#include "core/Composition.h"
#include "dialogs/CScoreProgressDlg.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "results/ResultDataHooks.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"

#include <new>

namespace {

RuleTreeOwner* NewRuleTrees(RuleEnvironment& environment) {
    return RuleTrees::create(environment);
}

ScoreCommandReactor* NewCommandReactor() {
    // With std::nothrow a failed allocation gives null instead of throwing std::bad_alloc, so
    // whoever calls through this slot has to test the result.
    return new (std::nothrow) OrvelleCommandReactor;
}

ScoreDocumentReactor* NewDocumentReactor() {
    return new (std::nothrow) OrvelleDocumentReactor;
}

} // namespace

void ComposePlugin() {
    Composition parts;
    parts.newRuleTrees = NewRuleTrees;
    parts.graphicsKindNames = GraphicsKindNames;
    parts.switchDetailKind = SwitchDetailKind;
    parts.newResultData = NewScoreResultData;
    parts.deleteResultData = DeleteScoreResultData;
    parts.newLeftPaletteSet = NewLeftPaletteSet;
    parts.deleteLeftPaletteSet = DeleteLeftPaletteSet;
    parts.newProgressDialog = NewProgressDialog;
    parts.deleteProgressDialog = DeleteProgressDialog;
    parts.openExamDrawing = OpenExamDrawing;
    parts.closeExamDrawing = CloseExamDrawing;
    parts.newCommandReactor = NewCommandReactor;
    parts.newDocumentReactor = NewDocumentReactor;
    parts.runCommandBody = RunBoundCommandBody;
    SetComposition(parts);
}
