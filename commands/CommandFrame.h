#pragma once
// What the command bodies share.

// Sets the work state (when not negative) after logging the text (when given),
// then refreshes the main panel.
void SetStateAndRefresh(const char* logText, int state);
