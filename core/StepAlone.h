#pragma once
// One step of an end (a destructor, the plug-in's unload) that nothing may leave: whatever it
// meets (a refusal of memory, a window closed through a queued call) ends that step alone, and
// the steps after it still run.
template <typename Step> void StepAlone(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}
