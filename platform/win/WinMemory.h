#pragma once
// The blocks the plug-in and the drawing database take from the C heap themselves (pools,
// string and record buffers) come through here, so that no refusal is lost where a caller
// turns it into an empty string or a shorter list: each one is counted, for the whole
// process, as it happens, and the work that met it is told by the count having moved.
#include <cstddef>

namespace dnwin {

// calloc(1, size) and malloc(size); null when refused, the refusal counted.
void* allocateZeroed(std::size_t size);
void* allocateBlock(std::size_t size);
// aligned_alloc(alignment, size), the same way.
void* allocateAligned(std::size_t alignment, std::size_t size);

// Counts a refused allocation, on whatever thread it was refused.
void noteAllocationRefused();
// Refusals counted in the process so far.
unsigned long allocationsRefused();

// Asked before every block taken here; true refuses it. For tests that refuse the blocks one at
// a time; null (as made) asks nothing.
using AllocationProbe = bool (*)();
void setAllocationProbe(AllocationProbe probe);
// Whether the probe refuses the block about to be taken (counted when it does): for the
// allocators that hand out blocks of their own.
bool probeRefuses();

} // namespace dnwin
