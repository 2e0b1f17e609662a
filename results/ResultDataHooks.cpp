// The application context's result tree is made and deleted here.
#include "results/ResultDataHooks.h"

#include "results/CScoreData.h"

CScoreResultData* NewScoreResultData() {
    return new CScoreResultData();
}

void DeleteScoreResultData(CScoreResultData* data) {
    delete data;
}
