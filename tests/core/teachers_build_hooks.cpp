// The test hooks as a teacher's build has them: the hook sources built without ORV_TEST_HOOKS
// (as the release build makes them) read none of the variables the tests set.
#include "core/AllocationFaults.h"
#include "core/TestHooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

TEST(TeachersBuild, IgnoresEveryTestHookInTheEnvironment) {
    using std::chrono::milliseconds;
    const struct {
        const char* variable;
        const char* value;
    } kHooks[] = {
        {"ORV_FAIL_ALLOCATION", "scan"},   {"ORV_FAIL_ALLOCATION", "marked-copy:a.dxf"},
        {"ORV_FAIL_ALLOCATION", "thread"}, {"ORV_PAPER_PAUSE_MS", "0"},
        {"ORV_PAPER_PAUSE_MS", "100000"},
    };
    EXPECT_FALSE(TestHooksBuilt());
    for (const auto& hook : kHooks) {
        SCOPED_TRACE(std::string(hook.variable) + "=" + hook.value);
        setenv(hook.variable, hook.value, 1);
        EXPECT_EQ(AllocationFailureAsked(), nullptr);
        for (AllocationSite site : {AllocationSite::ScanEntry, AllocationSite::MarkedCopy,
                                    AllocationSite::WorkerThread, AllocationSite::Completion})
            EXPECT_FALSE(AllocationFailsOnPurpose(site, HrString("/class/a.dxf")));
        // The pause between papers is the system's own.
        EXPECT_EQ(PaperPause(), milliseconds(300));
        unsetenv(hook.variable);
    }
}

} // namespace
