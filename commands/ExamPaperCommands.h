#pragma once
// Commands on the exam papers: choosing, opening and closing them.

void ExamPaperSetting();
void ExitExamSet();
void GetAllExamPaper();
void OpenExamPaper();
void CloseCurExamPaper();
void RemoveAllExamPaper();
void OpenExamCheckPaper();
void OpenExamCheckPaperFromMenu();
