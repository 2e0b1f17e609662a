#pragma once
// The two functions by which commands drive the main panel: the closing refresh of every
// command and the busy toggle around host commands.

// The closing refresh of nearly every command, and itself a command.
void OnlyUpdateUI();
// Disables the main panel while busy (only once the main window was shown).
void SetMainPaletteBusy(bool busy);
