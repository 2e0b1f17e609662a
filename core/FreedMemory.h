#pragma once
// Memory a large drawing held goes back to the system once it is freed, so that the free
// memory the next read is measured against counts it.

// Returns the allocator's free pages to the system.
void GiveBackFreedMemory();
