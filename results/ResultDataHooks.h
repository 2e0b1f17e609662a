#pragma once
// The application context's result tree, made and deleted here (the composition hands
// these to the context).
class CScoreResultData;

CScoreResultData* NewScoreResultData();
void DeleteScoreResultData(CScoreResultData* data);
