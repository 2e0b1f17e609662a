#pragma once
// The one form in which the guide's steps show a hint.
#include "core/HrString.h"

class ScoreAppContext;

constexpr const char* kGuideCaption = "Tessarion - 评分向导";

// The context while the guide is on; null when it is off or there is none.
ScoreAppContext* GuideOnContext();
// A text hint over "welcome.bmp" with one button; true while the guide is still
// on after it closed.
bool ShowGuideTextHint(const HrString& text, int buttonBitmap);
