#include "commands/SubmitCommands.h"

#include "commands/CommandFrame.h"
#include "core/ScoreAppContext.h"

void SubmitRunExam() {
    SetStateAndRefresh("提交评判试卷", WorkStateIdle);
}

void SubmitAnsExam() {
    SetStateAndRefresh("提交答卷", WorkStateIdle);
}
