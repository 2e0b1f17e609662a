#pragma once
// The pieces of automatic scoring (the command itself is in ScoringCommands.h).
#include "core/HrString.h"

class DbExamHelp;

// The worker's entry and body: the whole run, ending with the dialog's completion.
unsigned AutoScoreThreadProc();
void AutoScoreWorker();
// The matching steps for one paper; each failure is logged with its code.
bool PreprocessExamAuto(DbExamHelp* exam);
// A file "123.xxx" can be created new in the absolute folder (and is deleted again).
bool ProbeFolderWritable(const HrString& folder);
// out becomes the candidate when it takes the probe; else the user is warned and
// chooses another folder, probed in turn, until one takes it (true) or none is chosen.
bool EnsureOutputFolderWritable(HrString& out, const HrString& candidate);
