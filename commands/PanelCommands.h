#pragma once
// The small panel commands; the shared refresh of the main panel is the panel's own.
#include "palette/PanelRefresh.h"

void ShowScore();
void HideScore();
void ModifyUIStyle();
void OpenSampleDirectory();
void OpenHelpChm();
void ScoreAbout();
void AutoSwitch();
void ReexamScoreRule();
void AjustExamSamplePaper();
