#pragma once
// Changing score items: scores, names, objects, the current item and topology.

void ModifiedScore();
void ModifiedDefSubCmpScore();
void ModifiedCmpSubCmpScore();
void ModifiedObjCmpScore();
void ModifiedRuleCmpScore();
void RenameRuleName();
void ModifyAndRenameScoreRule();
void RedefineObjRule();
void SwitchCurScoreRule();
void EditTopoBetweenRules();
void RemoveRuleTopo();
void RemoveAllRuleTopos();
void ExitEditScoreRule();
