#include "core/MemoryPools.h"

#include "core/AddressSanitizer.h"
#include "core/HrString.h"
#include "core/PathNamePair.h"
#include "platform/win/WinMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#ifdef ORV_ADDRESS_SANITIZER
const bool BlockPool::kReuseBlocks = false;
#else
const bool BlockPool::kReuseBlocks = true;
#endif

namespace {
// Holds a pool's lock while it lives.
class PoolLock {
public:
    explicit PoolLock(std::atomic_flag& flag) : mFlag(flag) {
        while (mFlag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~PoolLock() { mFlag.clear(std::memory_order_release); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

private:
    std::atomic_flag& mFlag;
};

// Stands in for each pool's private heap: the calling thread keeps the blocks of a size it
// gave back beyond a cache's cap and takes them again zero-filled. On the general heap, a
// calloc and a free for each of a paper's entries beyond the first few hundred cost 3% of
// the instructions.
constexpr std::size_t kThreadHeapBlocks = std::size_t(1) << 20;
constexpr int kHeapSizes = 8;
// The block size of each slot of every thread's heaps, claimed by the first pool of that
// size: a pool looks its slot up once instead of searching the heaps on every call.
std::atomic<std::size_t> gHeapSizes[kHeapSizes];

// The slot of the threads' heaps for blocks of `size`; -1 when every slot has another size.
int HeapSlotOf(std::size_t size) {
    for (int slot = 0; slot < kHeapSizes; ++slot) {
        std::size_t held = 0;
        if (gHeapSizes[slot].compare_exchange_strong(held, size) || held == size)
            return slot;
    }
    return -1;
}

struct ThreadHeaps {
    std::vector<void*> bySlot[kHeapSizes];
    ~ThreadHeaps() {
        for (std::vector<void*>& blocks : bySlot)
            for (void* block : blocks)
                std::free(block);
    }
};
// Trivially destroyed, so a block given back after the thread's heaps went is still seen
// to have no heap to go to.
thread_local ThreadHeaps* tHeaps = nullptr;
ThreadHeaps* const kHeapsEnded = reinterpret_cast<ThreadHeaps*>(alignof(ThreadHeaps));
struct ThreadHeapsEnd {
    ~ThreadHeapsEnd() {
        delete tHeaps;
        tHeaps = kHeapsEnded;
    }
};
thread_local ThreadHeapsEnd tHeapsEnd;

// Out of line: nearly every call finds the heaps made.
[[gnu::noinline]] ThreadHeaps* MakeThreadHeaps() {
    if (tHeaps == kHeapsEnded)
        return nullptr;
    (void)&tHeapsEnd; // gives the heaps back when the thread ends
    tHeaps = new (std::nothrow) ThreadHeaps;
    return tHeaps;
}

// The calling thread's blocks of the heap slot; null when it has none.
inline std::vector<void*>* ThreadHeapAt(int slot) {
    if (slot < 0)
        return nullptr;
    ThreadHeaps* heaps = tHeaps;
    if (reinterpret_cast<std::uintptr_t>(heaps) <= reinterpret_cast<std::uintptr_t>(kHeapsEnded))
        if (heaps = MakeThreadHeaps(); !heaps)
            return nullptr;
    return &heaps->bySlot[slot];
}
} // namespace

BlockPool::BlockPool(int cap, std::size_t blockSize, bool reuse)
    : mBlockSize(blockSize), mCap(cap), mReuse(reuse) {
    // Room for the cap from the start: caching a block never allocates.
    if (mReuse)
        mCache.reserve(static_cast<std::size_t>(cap));
}

BlockPool::~BlockPool() {
    releaseCache();
}

std::size_t BlockPool::blockSize() const {
    PoolLock guard(mLock);
    return mBlockSize;
}

void* BlockPool::alloc(std::size_t size) {
    if (size == 0)
        size = 1;
    int slot = -1;
    {
        PoolLock guard(mLock);
        if (mBlockSize == 0)
            mBlockSize = size;
        if (size == mBlockSize) {
            if (!mCache.empty()) {
                void* block = mCache.back();
                mCache.pop_back();
                return block;
            }
            slot = heapSlot();
        }
    }
    if (std::vector<void*>* heap = ThreadHeapAt(slot); heap && !heap->empty()) {
        void* block = heap->back();
        heap->pop_back();
        return std::memset(block, 0, size);
    }
    return dnwin::allocateZeroed(size);
}

void BlockPool::free(void* block, std::size_t size) {
    if (block && mReuse) {
        PoolLock guard(mLock);
        if (!mClosed && size == mBlockSize && static_cast<int>(mCache.size()) < mCap) {
            mCache.push_back(block);
            return;
        }
        if (!mClosed && size == mBlockSize)
            if (std::vector<void*>* heap = ThreadHeapAt(heapSlot());
                heap && heap->size() < kThreadHeapBlocks) {
                try {
                    heap->push_back(block);
                    return;
                } catch (const std::bad_alloc&) {
                    // no room to keep it: release it below
                }
            }
    }
    std::free(block);
}

int BlockPool::heapSlot() {
    if (!mReuse)
        return -1;
    if (mHeapSlot == kSlotUnknown)
        mHeapSlot = HeapSlotOf(mBlockSize);
    return mHeapSlot;
}

int BlockPool::cachedCount() const {
    PoolLock guard(mLock);
    return static_cast<int>(mCache.size());
}

void BlockPool::releaseCache() {
    std::vector<void*> blocks;
    {
        PoolLock guard(mLock);
        blocks.swap(mCache);
        mClosed = true;
    }
    for (void* block : blocks)
        std::free(block);
}

void* PlainHeap::alloc(std::size_t size) {
    return dnwin::allocateZeroed(size);
}

void PlainHeap::free(void* block) {
    std::free(block);
}

MemoryPools::MemoryPools() : pool4(512, sizeof(HrString)), pool5(512, sizeof(PathNamePair)) {}

void MemoryPools::releaseCaches() {
    pool5.releaseCache();
    pool4.releaseCache();
    pool3.releaseCache();
    pool2.releaseCache();
    pool1.releaseCache();
    pool0.releaseCache();
}

namespace {
// The pools live as long as the process: a string held by any static object, whatever its
// construction order, can still give its blocks back. At module exit only the caches are
// released.
struct PoolCacheRelease {
    PoolCacheRelease() { MemoryPools::instance(); }
    ~PoolCacheRelease() { MemoryPools::instance().releaseCaches(); }
};
PoolCacheRelease gPoolCacheRelease;
} // namespace

MemoryPools& MemoryPools::instance() {
    // Built in static storage and never destroyed, so nothing of it is left on the heap once
    // the caches are gone when the module is unloaded.
    alignas(MemoryPools) static unsigned char storage[sizeof(MemoryPools)];
    static MemoryPools* pools = new (storage) MemoryPools();
    return *pools;
}
