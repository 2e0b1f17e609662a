// The memory a paper is admitted with covers what whole runs were measured to take, with room
// to spare, however compact the paper's lines.
#include "rules/DbHelp.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

TEST(MemoryBound, CoversEveryMeasuredRunWithRoom) {
    // Headless whole runs (scoring, marked copy, result dialog, both exports) of one large
    // paper: the host's peak less its memory before the paper was read.
    const struct {
        const char* paper;
        uint64_t bytes;
        uint64_t lines;
        uint64_t peakMiB;
    } kRuns[] = {
        {"plates, handles and subclass markers, 50 MiB", 52429494, 9650138, 347},
        {"plates, handles and subclass markers, 97 MiB", 101713546, 18609604, 673},
        {"plates, handles and subclass markers, 200 MiB", 209717284, 38133500, 1397},
        {"R12 written by ezdxf, 44 MiB", 46421749, 8715522, 348},
        {"R12 written by ezdxf, 98 MiB", 102569483, 19102846, 774},
        {"R12 lines of integers, no handles, 30 MiB", 31462268, 9760584, 406},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.paper);
        EXPECT_GE(double(DbHelp::runMemory(run.bytes, run.lines)),
                  1.2 * double(run.peakMiB * kMiB));
    }
}

TEST(MemoryBound, TheLargerOfBytesAndLinesAndNoOverflow) {
    const struct {
        uint64_t bytes, lines, need;
    } kCases[] = {
        {0, 0, 0},
        {1000, 10, 1000 * DbHelp::kRunMemoryFactor},
        {1000, 1000, 1000 * DbHelp::kRunMemoryPerLine},
        {UINT64_MAX / 2, 0, UINT64_MAX},
        {0, UINT64_MAX / 2, UINT64_MAX},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DbHelp::runMemory(c.bytes, c.lines), c.need) << c.bytes << " " << c.lines;
}

} // namespace
