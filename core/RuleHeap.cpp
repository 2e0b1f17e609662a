#include "core/RuleHeap.h"

#include "core/AddressSanitizer.h"
#include "platform/win/WinMemory.h"

#include <cstdlib>
#include <new>

#include <sanitizer/asan_interface.h>

// In a sanitizer build every block is followed by a poisoned gap, so that a write
// past its end is reported as it would be on the general heap.
#ifdef ORV_ADDRESS_SANITIZER
static constexpr std::size_t kGap = 16;
#else
static constexpr std::size_t kGap = 0;
#endif

RuleHeap& RuleHeap::objects() {
    static RuleHeap* heap = new RuleHeap();
    return *heap;
}

RuleHeap& RuleHeap::details() {
    static RuleHeap* heap = new RuleHeap();
    return *heap;
}

RuleHeap& RuleHeap::results() {
    static RuleHeap* heap = new RuleHeap(8);
    return *heap;
}

RuleHeap::~RuleHeap() {
    for (char* chunk : mChunks) {
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunk);
        std::free(chunk);
    }
}

void* RuleHeap::alloc(std::size_t size) noexcept {
    const std::size_t rounded = roundUp(size == 0 ? 1 : size);
    if (rounded > kLargest)
        return dnwin::allocateBlock(rounded);
    if (dnwin::probeRefuses())
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    void*& list = mFree[rounded / 8];
    if (list) {
        void* block = list;
        ASAN_UNPOISON_MEMORY_REGION(block, rounded);
        list = *static_cast<void**>(block);
        mFreeBytes -= rounded;
        return block;
    }
    if (mLeft < rounded + kGap) {
        // The rest of the old chunk stays uncarved: requests are small beside it.
        char* chunk = static_cast<char*>(dnwin::allocateAligned(kAlign, kChunk));
        if (!chunk)
            return nullptr;
        try {
            mChunks.push_back(chunk);
        } catch (...) {
            std::free(chunk);
            dnwin::noteAllocationRefused();
            return nullptr;
        }
        ASAN_POISON_MEMORY_REGION(chunk, kChunk);
        mNext = chunk;
        mLeft = kChunk;
    }
    void* block = mNext;
    mNext += rounded + kGap;
    mLeft -= rounded + kGap;
    mCarved += rounded;
    ASAN_UNPOISON_MEMORY_REGION(block, rounded);
    return block;
}

void RuleHeap::free(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    const std::size_t rounded = roundUp(size == 0 ? 1 : size);
    if (rounded > kLargest) {
        std::free(block);
        return;
    }
    std::lock_guard<std::mutex> guard(mLock);
    void*& list = mFree[rounded / 8];
    *static_cast<void**>(block) = list;
    list = block;
    mFreeBytes += rounded;
    // A read through a stale pointer is then reported like one into freed heap.
    ASAN_POISON_MEMORY_REGION(block, rounded);
}

std::size_t RuleHeap::carvedBytes() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCarved;
}

std::size_t RuleHeap::freeBytes() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mFreeBytes;
}
