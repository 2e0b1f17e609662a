#pragma once
// The diagnostic command.

void DebugView();
