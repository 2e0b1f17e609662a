#pragma once
// Scoring an exam paper by hand or all of them at once.

void ScoreExamToWork();
void QuitScoreWork();
void AutoScoreExamToWork();
