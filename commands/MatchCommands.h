#pragma once
// Showing and choosing which exam object matches a sample object.

void MatchSampleObjectShow();
void MatchExamObjectShow();
void MatchExamObjectSelect();
void MatchExamObjectClear();
