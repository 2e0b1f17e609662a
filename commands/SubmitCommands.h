#pragma once
// Submitting a step of the work, and removing a file, item or object.

void SubmitRule();
void SubmitRunExam();
void SubmitAnsExam();
void RemoveFrom();
