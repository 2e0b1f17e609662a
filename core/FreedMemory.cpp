#include "core/FreedMemory.h"

#include <malloc.h>

void GiveBackFreedMemory() {
    // The allocator keeps what was freed for later use: a large paper's leaves it holding
    // hundreds of megabytes that no one uses and the system cannot count as free.
    malloc_trim(0);
}
