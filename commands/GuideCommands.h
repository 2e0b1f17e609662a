#pragma once
// The guide: the welcome, the hints other commands show when they finish, and the
// steps that lead from an empty start to a scored class.

// The welcome dialog (only while the guide setting asks for it at start), then
// the first hint.
void UserGuide();
// Runs the guide's steps one after another until one has nothing to do, the
// guide is switched off or a scoring step changes nothing.
void NextStepAction();

// The hints; each returns at once while the guide is off.
void ShowStartGuideHint();
// Once per plug-in run, at the first activation with the sample's drawing open.
void ShowRuleGuideHint();
void ShowEditRuleGuideHint();
// At most once per plug-in run, once two items can be related.
void ShowTopologyGuideHint();
void ShowExamPaperGuideHint();
void ShowScoringGuideHint();

// The guide's two once-per-run marks, set when the plug-in loads: the first
// rule file is still to be offered for revision; the topology hint is still due.
bool FirstRuleFilePending();
void SetFirstRuleFilePending(bool pending);
bool TopologyHintPending();
void SetTopologyHintPending(bool pending);
