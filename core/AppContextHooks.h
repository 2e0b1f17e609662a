#pragma once
// Objects the application context owns but whose classes live in the result,
// dialog, palette and drawing-access code. The context makes and deletes them
// only through these functions, each defined by the code that owns the class.
class CScoreProgressDlg;
class CScoreResultData;
class CVkUiPaletteSetLeft;
class DbExamHelp;
class HrString;

CScoreResultData* NewScoreResultData();
void DeleteScoreResultData(CScoreResultData* data);

// Constructed, created on the host main frame, its main palette made and docked
// left; null when it cannot be created.
CVkUiPaletteSetLeft* NewLeftPaletteSet();
// Hides the set, destroys its window and deletes it.
void DeleteLeftPaletteSet(CVkUiPaletteSetLeft* set);

// The score result dialog over a copy of the data, modal; true when closed with OK.
bool RunScoreResultDialog(CScoreResultData* data);

CScoreProgressDlg* NewProgressDialog();
void DeleteProgressDialog(CScoreProgressDlg* dialog);

// Opens the drawing in a side database; null when it cannot be opened.
DbExamHelp* OpenExamDrawing(const HrString& path, HrString* why = nullptr);
void CloseExamDrawing(DbExamHelp* help);
