#pragma once
// The guide: its hints and its steps.

void UserGuide();
void NextStepAction();

// Shows the guide hint that fits the work state and the current sample.
void ShowRuleGuideHint();
