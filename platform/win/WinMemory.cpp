/*
 * Takes blocks from the C heap and counts refusals in one process-wide atomic. The allocating
 * functions hand their heap call to Counted, which asks the probe first and looks for a null
 * result afterwards.
 */
#include "platform/win/WinMemory.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<unsigned long> gRefused{0};
std::atomic<dnwin::AllocationProbe> gProbe{nullptr};

template <typename Take> void* Counted(Take take) {
    // probeRefuses has already counted its own refusal, so none is added here.
    if (dnwin::probeRefuses())
        return nullptr;
    void* block = take();
    if (!block)
        dnwin::noteAllocationRefused();
    return block;
}
} // namespace

namespace dnwin {

void* allocateZeroed(std::size_t size) {
    // A size of 0 may legally give null, which would be counted as a refusal.
    return Counted([size] { return std::calloc(1, size == 0 ? 1 : size); });
}

void* allocateBlock(std::size_t size) {
    return Counted([size] { return std::malloc(size == 0 ? 1 : size); });
}

void* allocateAligned(std::size_t alignment, std::size_t size) {
    return Counted([=] { return std::aligned_alloc(alignment, size); });
}

void noteAllocationRefused() {
    gRefused.fetch_add(1, std::memory_order_relaxed);
}

unsigned long allocationsRefused() {
    return gRefused.load(std::memory_order_relaxed);
}

void setAllocationProbe(AllocationProbe probe) {
    gProbe.store(probe);
}

bool probeRefuses() {
    const AllocationProbe probe = gProbe.load(std::memory_order_relaxed);
    if (!probe || !probe())
        return false;
    noteAllocationRefused();
    return true;
}

} // namespace dnwin
