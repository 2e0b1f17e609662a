#pragma once
// Panel entry points may be called from the automatic-scoring worker. Windows belong to
// the GUI thread: a call from any other thread runs there and waits for it.
#include <functional>

void RunOnGuiThread(const std::function<void()>& work);
