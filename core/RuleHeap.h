#pragma once
// A heap of its own for the long-lived records of a sample: its score objects and
// their detail members. They are made when a sample is built or read and are read
// again for every paper graded. From the general heap they would lie scattered among
// each paper's short-lived records; here consecutive records lie side by side, so
// that a large sample is walked through the caches instead of memory. The result
// tree's millions of small nodes live on one too: without the general heap's header
// per block.
//
// Blocks are carved in order from large chunks; a freed block waits on the list of
// its size for the next request of that size. Chunks are kept for the life of the
// process. In a sanitizer build free and uncarved memory is poisoned.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

class RuleHeap {
public:
    // Larger requests go to the general heap.
    static constexpr std::size_t kLargest = 2048;

    // Blocks are rounded up to a multiple of granule (8 or 16 bytes).
    explicit RuleHeap(std::size_t granule = kAlign) : mGranule(granule < kAlign ? 8 : kAlign) {}
    ~RuleHeap();
    RuleHeap(const RuleHeap&) = delete;
    RuleHeap& operator=(const RuleHeap&) = delete;

    // The heaps of score objects and of detail members; never destroyed, since
    // records may outlive any static.
    static RuleHeap& objects();
    static RuleHeap& details();
    // The heap of the result tree's nodes and child lists: records of at most 8-byte
    // alignment, many of 40 bytes, kept to multiples of 8.
    static RuleHeap& results();

    // Null when memory runs out.
    void* alloc(std::size_t size) noexcept;
    // The size given must be the one asked for at alloc; null is ignored.
    void free(void* block, std::size_t size) noexcept;

    // Bytes carved from chunks, and of them those waiting on free lists.
    std::size_t carvedBytes() const;
    std::size_t freeBytes() const;

private:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kChunk = std::size_t(256) * 1024;
    std::size_t roundUp(std::size_t size) const { return (size + mGranule - 1) & ~(mGranule - 1); }

    const std::size_t mGranule = kAlign;
    mutable std::mutex mLock;
    void* mFree[kLargest / 8 + 1] = {};
    std::vector<char*> mChunks;
    char* mNext = nullptr;
    std::size_t mLeft = 0;
    std::size_t mCarved = 0;
    std::size_t mFreeBytes = 0;
};

// Class allocation functions that put a class (and its subclasses) on a rule heap.
// Deleting through a virtual destructor passes the size of the object made.
#define ORV_ON_RULE_HEAP(heap)                                                                     \
    static void* operator new(std::size_t size) {                                                  \
        if (void* block = heap.alloc(size))                                                        \
            return block;                                                                          \
        throw std::bad_alloc();                                                                    \
    }                                                                                              \
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {                  \
        return heap.alloc(size);                                                                   \
    }                                                                                              \
    static void operator delete(void* block, std::size_t size) noexcept {                          \
        heap.free(block, size);                                                                    \
    }
