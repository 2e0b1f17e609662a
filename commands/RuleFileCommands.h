#pragma once
// Commands on the rule files of the current sample, and their export.

void CreateNewrEmptyRuleFile();
void CopyRuleFileToCreateCurrentRuleFile();
void SetCurrentRuleFile();
void ClearCurrentRuleFile();
void RemoveRuleFile();
void RemoveAllRuleFile();
void SaveRuleFile();
void SaveCurrentRuleFile();
void RenameRuleFile();
void RuleFileSetting();
void EditScoreRule();
void ExitScoreRuleFileSet();
void ExportCurRuleFile();
void ExportAllRuleFile();

// Asks whether the current rule file's unsaved edits are written; No keeps them
// in memory unmarked.
void SaveRulePrompt();
// Takes the highlight away and leaves rule editing; no refresh.
void LeaveRuleEditing();
