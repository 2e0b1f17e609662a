#include "core/FreedMemory.h"

#include "core/MemoryPools.h"

#include <malloc.h>

void GiveBackFreedMemory() {
    // The blocks a scoring run keeps for its next paper are freed memory too.
    MemoryPools::instance().releaseReserves();
    // The allocator keeps what was freed for later use: a large paper's leaves it holding
    // hundreds of megabytes that no one uses and the system cannot count as free.
    malloc_trim(0);
}
