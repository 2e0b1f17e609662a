#pragma once
// What test builds (ORV_TEST_HOOKS) read from the environment. A build for teachers reads none
// of it: its plug-in never reacts to these variables.
//
// ORV_FAIL_ALLOCATION="<site>:<text>" fails a site on purpose (core/AllocationFaults.h) for
// every drawing whose path holds the text (the site alone: for every drawing).
// ORV_PAPER_PAUSE_MS sets the pause between papers of an automatic run (a test that grades a
// class over and over).
#include <chrono>

// Whether this build reads the hooks at all.
bool TestHooksBuilt();
// The asked site and text; null when none is asked or the build reads no hooks.
const char* AllocationFailureAsked();
// The pause after each paper's step is shown, before the engine holds the worker: 300 ms.
std::chrono::milliseconds PaperPause();
