/*
 * Answers the hook queries from the environment when ORV_TEST_HOOKS is on, and with fixed values
 * otherwise. Both branches define the same three functions, so callers need no conditional code.
 */
#include "core/TestHooks.h"

#include <cstdlib>

namespace {

constexpr std::chrono::milliseconds kPaperPause(300);

} // namespace

#if defined(ORV_TEST_HOOKS) && ORV_TEST_HOOKS

bool TestHooksBuilt() {
    return true;
}

const char* AllocationFailureAsked() {
    const char* asked = std::getenv("ORV_FAIL_ALLOCATION");
    return asked && *asked ? asked : nullptr;
}

std::chrono::milliseconds PaperPause() {
    // Read once: a run's papers all wait alike.
    static const std::chrono::milliseconds pause = [] {
        const char* asked = std::getenv("ORV_PAPER_PAUSE_MS");
        // An empty variable counts as unset; text without a leading number reads as 0, which means
        // no pause.
        return asked && *asked ? std::chrono::milliseconds(std::atoi(asked)) : kPaperPause;
    }();
    return pause;
}

#else

bool TestHooksBuilt() {
    return false;
}

const char* AllocationFailureAsked() {
    return nullptr;
}

std::chrono::milliseconds PaperPause() {
    return kPaperPause;
}

#endif
