#pragma once
// Allocations a step could not have, told from faults of the paper it works on: a step that
// fails while the count of refusals on its thread moved failed for want of memory.
//
// For tests, a few sites fail on purpose where no limit set from outside would fail just
// there: ORV_FAIL_ALLOCATION="<site>:<text>" fails the site for every drawing whose path holds
// the text (the site alone: for every drawing).
#include "core/HrString.h"

enum class AllocationSite { ScanEntry, MarkedCopy, WorkerThread };

// Counts a refused allocation on the calling thread.
void NoteAllocationRefused();
// Refusals counted on the calling thread so far.
unsigned long AllocationsRefused();

// Whether the site is to fail for the drawing; the site counts the refusal as it fails.
bool AllocationFailsOnPurpose(AllocationSite site, const HrString& drawing = HrString());

// While it lives, every allocation of the process that the allocator refuses is counted on
// the thread that asked before std::bad_alloc is thrown (the nothrow forms then give null),
// so that steps which turn a failed allocation into a plain false are told apart too.
class CountRefusedAllocations {
public:
    CountRefusedAllocations();
    ~CountRefusedAllocations();
    CountRefusedAllocations(const CountRefusedAllocations&) = delete;
    CountRefusedAllocations& operator=(const CountRefusedAllocations&) = delete;

private:
    void (*mPrevious)();
};
