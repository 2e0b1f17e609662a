#pragma once
#include "core/HrString.h"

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

// The body of AddandOpenSamplePaper: the chosen drawing becomes the only sample.
void AddSampleFromLibrary();
// Removes the sample of that drawing path (closing its drawing when current).
void RemoveSamplePaper(const HrString& name);

// Makes every drawing of the current sample library folder a sample.
void LoadSampleLibrary();
