#pragma once
// Commands on the exam papers: choosing, opening and closing them.
#include "core/HrString.h"

class ScoreAppContext;

void ExamPaperSetting();
void ExitExamSet();
void GetAllExamPaper();
void OpenExamPaper();
void CloseCurExamPaper();
void RemoveAllExamPaper();
void OpenExamCheckPaper();
void OpenExamCheckPaperFromMenu();

// Drops one paper from the exam list; the exam-paper slot then names the
// current paper (an empty name when none is left).
void RemoveExamPaper(const HrString& path);
// The exam-paper slot names the current paper again: a file node (empty name when
// none) and a plain step.
void RefillExamPaperSlot(ScoreAppContext* context);
