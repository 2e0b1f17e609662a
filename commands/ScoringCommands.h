#pragma once
// Scoring an exam paper by hand or all of them at once.
#include "core/HrString.h"

class DbDiffExamHelp;
class DbExamHelp;
class ScoreAppContext;

void ScoreExamToWork();
void QuitScoreWork();
void AutoScoreExamToWork();

// The steps of a scoring run; each reports its own failure and returns false.
bool CheckScoreRules();
bool CheckExamPapers();
bool PreprocessExamManual();
bool ComputeExamScore();
bool ShowScoreReport();
// Writes the marked copy of that paper for the current sample's matches: the paper is read,
// marked in memory and written once over the old copy. A file in the copy's place that is
// not a copy we wrote is kept. A copy that cannot be written is reported, and the running
// command counts as failed. `graded`, the paper as it was read for grading, is marked
// instead of reading the file again when nothing has changed it since it was read.
bool WriteMatchCheckPaper(const HrString& paperPath, DbDiffExamHelp* graded = nullptr);
// The engine's matching steps on the exam database; the first that fails sets its code.
// Manual scoring also resolves the referenced items here.
bool RunMatchingSteps(ScoreAppContext* context, DbExamHelp* exam, bool manual);
