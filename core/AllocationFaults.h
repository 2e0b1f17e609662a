#pragma once
// Allocations a step could not have, told from faults of the paper it works on: a step during
// which the count of refusals moved failed for want of memory, whatever it made of the
// refusal (a null, an empty string, a shorter list). The count is the process's: a refusal on
// the window thread while the worker grades a paper is that paper's too.
//
// For tests, a few sites fail on purpose where no limit set from outside would fail just
// there: ORV_FAIL_ALLOCATION="<site>:<text>" fails the site for every drawing whose path holds
// the text (the site alone: for every drawing).
#include "core/HrString.h"

enum class AllocationSite { ScanEntry, MarkedCopy, WorkerThread };

// Counts a refused allocation.
void NoteAllocationRefused();
// Refusals counted so far.
unsigned long AllocationsRefused();

// Whether the site is to fail for the drawing; the site counts the refusal as it fails.
bool AllocationFailsOnPurpose(AllocationSite site, const HrString& drawing = HrString());

// While it lives, every allocation of the process that operator new is refused is counted
// before std::bad_alloc is thrown (the nothrow forms then give null), so that steps which turn
// a failed allocation into a plain false are told apart too. The plug-in's own blocks of the C
// heap are counted always (platform/win/WinMemory.h).
class CountRefusedAllocations {
public:
    CountRefusedAllocations();
    ~CountRefusedAllocations();
    CountRefusedAllocations(const CountRefusedAllocations&) = delete;
    CountRefusedAllocations& operator=(const CountRefusedAllocations&) = delete;

private:
    void (*mPrevious)();
};
