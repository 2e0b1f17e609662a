#include "commands/SettingsCommands.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/RuleFileCommands.h"
#include "core/CommandIds.h"
#include "core/ScoreAppContext.h"
#include "dialogs/options/CScoreConfigDlg.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleTrees.h"

namespace {

// One row per command: the page of the option sheet it opens, and whether it
// needs a current sample (the guide's page does not).
struct SettingsRow {
    CommandBody command;
    int page;
    bool needsSample;
};

constexpr SettingsRow kSettingsRows[] = {
    {&ScoreStringSet, 0, true},  {&ScoreColorSet, 1, true}, {&ScoreSymbolTableSet, 2, true},
    {&ScoreGraphicSet, 3, true}, {&SysVarSet, 4, true},     {&ScoreGuideSet, 5, false},
};

void OpenSettingsPage(CommandBody command) {
    CommandFrame frame("设置");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    const SettingsRow* row = nullptr;
    for (const SettingsRow& candidate : kSettingsRows)
        if (candidate.command == command)
            row = &candidate;
    if (!row)
        return;
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (row->needsSample) {
        CheckTerms(TermUse::Sample);
        if (!RequireCurrentSample(NoSampleForm::OpenFile))
            return;
    }
    // Rule editing ends before the sheet opens; the rules are written first.
    LeaveRuleEditingSaving(sample);
    CScoreConfigDlg sheet(row->page, dnedGetDftnFrame());
    DqModal::exec(&sheet);
}

} // namespace

void ScoreStringSet() {
    OpenSettingsPage(&ScoreStringSet);
}
void ScoreColorSet() {
    OpenSettingsPage(&ScoreColorSet);
}
void ScoreSymbolTableSet() {
    OpenSettingsPage(&ScoreSymbolTableSet);
}
void ScoreGraphicSet() {
    OpenSettingsPage(&ScoreGraphicSet);
}
void SysVarSet() {
    OpenSettingsPage(&SysVarSet);
}
void ScoreGuideSet() {
    OpenSettingsPage(&ScoreGuideSet);
}
