#pragma once
class CScoreResultData;

// The score result dialog over a copy of the data, modal; true when closed with OK.
bool RunScoreResultDialog(CScoreResultData* data);
