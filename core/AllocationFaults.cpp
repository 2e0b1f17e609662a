/*
 * Tells failures for want of memory from other faults by comparing readings of one process-wide
 * count of refusals. A new-handler adds what operator new is refused. A watch subtracts the count
 * at its making from the present one; a paper's attempt does the same from its opening, less the
 * refusals met by work set apart. The attempt's marks are atomics shared by all threads, and one
 * attempt is open at a time.
 */
#include "core/AllocationFaults.h"

#include "core/TestHooks.h"
#include "platform/win/WinMemory.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

void (*gPrevious)() = nullptr;

const struct {
    AllocationSite site;
    const char* name;
} kSites[] = {
    {AllocationSite::ScanEntry, "scan"},        {AllocationSite::MarkedCopy, "marked-copy"},
    {AllocationSite::WorkerThread, "thread"},   {AllocationSite::Completion, "completion"},
    {AllocationSite::WindowClosing, "closing"},
};

const char* SiteName(AllocationSite site) {
    for (const auto& row : kSites)
        if (row.site == site)
            return row.name;
    return "";
}

void CountAndRefuse() {
    // A handler that was there first may find memory to give back; only its refusal counts.
    if (gPrevious) {
        // If the earlier handler returns, operator new tries again, so nothing is counted yet; a
        // throw from it is the refusal.
        try {
            gPrevious();
            return;
        } catch (...) {
            NoteAllocationRefused();
            throw;
        }
    }
    NoteAllocationRefused();
    throw std::bad_alloc();
}

// The paper's attempt: open or not, the count as it was opened and the refusals met apart since.
std::atomic<bool> gAttemptOpen{false};
std::atomic<unsigned long> gAttemptAt{0};
std::atomic<unsigned long> gAttemptApart{0};

} // namespace

void NoteAllocationRefused() {
    dnwin::noteAllocationRefused();
}

unsigned long AllocationsRefused() {
    return dnwin::allocationsRefused();
}

bool AllocationFailsOnPurpose(AllocationSite site, const HrString& drawing) {
    const char* armed = AllocationFailureAsked();
    if (!armed)
        return false;
    const std::string_view asked(armed);
    // The request is a site name with an optional part of a drawing's text: scan fails that site
    // for every drawing, scan:A1 just where the text contains A1.
    const size_t colon = asked.find(':');
    if (asked.substr(0, colon) != SiteName(site))
        return false;
    const std::string part(colon == std::string_view::npos ? std::string_view()
                                                           : asked.substr(colon + 1));
    return part.empty() || (!drawing.isEmpty() && std::strstr(drawing.text(), part.c_str()));
}

RefusalWatch::RefusalWatch() : mAt(AllocationsRefused()) {}

unsigned long RefusalWatch::met() const {
    return AllocationsRefused() - mAt;
}

void OpenPaperAttempt() {
    gAttemptApart = 0;
    gAttemptAt = AllocationsRefused();
    gAttemptOpen = true;
}

void ClosePaperAttempt() {
    gAttemptOpen = false;
}

bool PaperAttemptOpen() {
    return gAttemptOpen;
}

bool PaperAttemptMetRefusal() {
    // With 5 refusals at the opening, 8 now and 3 apart, 3 > 3 is false and none is the paper's; a
    // ninth gives 4 > 3.
    return gAttemptOpen && AllocationsRefused() - gAttemptAt > gAttemptApart;
}

RefusalsApart::RefusalsApart() = default;

RefusalsApart::~RefusalsApart() {
    gAttemptApart += met();
}

CountRefusedAllocations::CountRefusedAllocations() : mPrevious(std::set_new_handler(nullptr)) {
    // If this handler was already installed, chaining to it would make it call itself without end.
    gPrevious = mPrevious == &CountAndRefuse ? nullptr : mPrevious;
    std::set_new_handler(&CountAndRefuse);
}

CountRefusedAllocations::~CountRefusedAllocations() {
    std::set_new_handler(mPrevious);
}
