#pragma once
// Commands on the samples and the sample library.

void XrefSamplePaper();
void OpenSamplePaper();
void CreateCurDocSample();
void CloseSamplePaper();
void AddSamplePaper();
void AddandOpenSamplePaper();
void SetCurSample();
void EditScoreResult();
void ReloadSampleLib();

// Makes every drawing of the current sample library folder a sample.
void LoadSampleLibrary();
