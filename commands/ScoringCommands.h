#pragma once
// Scoring an exam paper by hand or all of them at once.
#include "core/HrString.h"

#include <memory>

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
// command counts as failed.
bool WriteMatchCheckPaper(const HrString& paperPath);

// The same in two steps, so that an automatic run writes a paper's copy while it waits before
// the next paper. The first checks the copy's place and takes the paper: `graded`, the paper
// as it was read for grading, when nothing has changed it since, else a new read of the file;
// false (told as above) when no copy is to be written. The second marks the paper for the
// current sample's matches, writes the copy and empties `pending`; the sample must still
// hold the paper's matches.
struct PendingMarkedCopy {
    std::unique_ptr<DbDiffExamHelp> paper; // null: no copy waits
    HrString copy;
    PendingMarkedCopy();
    ~PendingMarkedCopy();
};
bool PrepareMatchCheckPaper(const HrString& paperPath, std::unique_ptr<DbDiffExamHelp> graded,
                            PendingMarkedCopy& pending);
bool FinishMatchCheckPaper(PendingMarkedCopy& pending);
// The engine's matching steps on the exam database; the first that fails sets its code.
// Manual scoring also resolves the referenced items here.
bool RunMatchingSteps(ScoreAppContext* context, DbExamHelp* exam, bool manual);
