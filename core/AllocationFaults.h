#pragma once
// Allocations a step could not have, told from faults of the paper it works on: a step during
// which the count of refusals moved failed for want of memory, whatever it made of the
// refusal (a null, an empty string, a shorter list). The count is the process's: a refusal on
// the window thread while the worker grades a paper is that paper's too.
#include "core/HrString.h"

enum class AllocationSite { ScanEntry, MarkedCopy, WorkerThread, Completion, WindowClosing };

// Counts a refused allocation.
void NoteAllocationRefused();
// Refusals counted so far; units of work read them through RefusalWatch and the paper's attempt.
unsigned long AllocationsRefused();

// Whether the site is to fail for the drawing; the site counts the refusal as it fails. Only
// test builds ever fail one (core/TestHooks.h).
bool AllocationFailsOnPurpose(AllocationSite site, const HrString& drawing = HrString());

// The refusals counted from its making on: what a unit of work that is not a paper (a
// command, a run, an export) met.
class RefusalWatch {
public:
    RefusalWatch();
    unsigned long met() const;
    bool any() const { return met() != 0; }

private:
    unsigned long mAt;
};

// A paper's attempt: one bracket, opened at the paper's start by automatic scoring, manual
// pre-processing and manual scoring alike, that every later step of the paper lies inside
// until it is closed. A refusal counted while it is open, on any thread, is the paper's: the
// paper is not graded. Opening it again begins another paper's attempt.
void OpenPaperAttempt();
void ClosePaperAttempt();
bool PaperAttemptOpen();
// Whether the open attempt met a refusal (false when none is open).
bool PaperAttemptMetRefusal();

// Work done apart from the open paper while it lives (the previous paper's marked copy): its
// refusals are its own, and left out of the paper's attempt.
class RefusalsApart {
public:
    RefusalsApart();
    ~RefusalsApart();
    RefusalsApart(const RefusalsApart&) = delete;
    RefusalsApart& operator=(const RefusalsApart&) = delete;
    unsigned long met() const { return mWatch.met(); }

private:
    RefusalWatch mWatch;
};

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
