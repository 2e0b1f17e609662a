#pragma once
// The small panel commands and the shared refresh of the main panel.

void ShowScore();
void HideScore();
// The closing refresh of nearly every command, and itself a command.
void OnlyUpdateUI();
void ModifyUIStyle();
void OpenSampleDirectory();
void OpenHelpChm();
void ScoreAbout();
void AutoSwitch();
void ReexamScoreRule();
void AjustExamSamplePaper();

// Disables the main panel while busy (only once the main window was shown).
void SetMainPaletteBusy(bool busy);
