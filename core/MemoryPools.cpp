#include "core/MemoryPools.h"

#include "core/AddressSanitizer.h"
#include "core/HrString.h"
#include "core/PathNamePair.h"
#include "platform/win/WinMemory.h"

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
    void* block = nullptr;
    {
        PoolLock guard(mLock);
        if (mBlockSize == 0)
            mBlockSize = size;
        if (size == mBlockSize) {
            if (!mCache.empty()) {
                block = mCache.back();
                mCache.pop_back();
            } else if (mReserve) {
                block = mReserve;
                mReserve = *static_cast<void**>(block);
                --mReserved;
            }
        }
    }
    // A released block may hold a previous paper's records: it is handed out as a fresh one.
    if (block)
        return std::memset(block, 0, size);
    return dnwin::allocateZeroed(size);
}

void BlockPool::free(void* block, std::size_t size) {
    if (block && mReuse) {
        PoolLock guard(mLock);
        if (!mClosed && size == mBlockSize) {
            if (static_cast<int>(mCache.size()) < mCap) {
                mCache.push_back(block);
                return;
            }
            if (mReserveOpen && size >= sizeof(void*)) {
                *static_cast<void**>(block) = mReserve;
                mReserve = block;
                ++mReserved;
                return;
            }
        }
    }
    std::free(block);
}

int BlockPool::cachedCount() const {
    PoolLock guard(mLock);
    return static_cast<int>(mCache.size());
}

int BlockPool::reservedCount() const {
    PoolLock guard(mLock);
    return mReserved;
}

void* BlockPool::takeReserve() {
    void* chain = mReserve;
    mReserve = nullptr;
    mReserved = 0;
    return chain;
}

void BlockPool::freeChain(void* chain) {
    while (chain) {
        void* next = *static_cast<void**>(chain);
        std::free(chain);
        chain = next;
    }
}

void BlockPool::openReserve() {
    PoolLock guard(mLock);
    mReserveOpen = true;
}

void BlockPool::closeReserve() {
    {
        PoolLock guard(mLock);
        mReserveOpen = false;
    }
    releaseReserve();
}

void BlockPool::releaseReserve() {
    void* chain;
    {
        PoolLock guard(mLock);
        chain = takeReserve();
    }
    freeChain(chain);
}

void BlockPool::releaseCache() {
    std::vector<void*> blocks;
    void* chain;
    {
        PoolLock guard(mLock);
        blocks.swap(mCache);
        chain = takeReserve();
        mReserveOpen = false;
        mClosed = true;
    }
    for (void* block : blocks)
        std::free(block);
    freeChain(chain);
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

void MemoryPools::releaseReserves() {
    for (BlockPool* pool : matchingPools())
        pool->releaseReserve();
}

void MemoryPools::openRun() {
    const std::lock_guard<std::mutex> hold(mRunsLock);
    if (mRunsOpen++ == 0) {
        for (BlockPool* pool : matchingPools())
            pool->openReserve();
    }
}

void MemoryPools::closeRun() {
    const std::lock_guard<std::mutex> hold(mRunsLock);
    if (--mRunsOpen == 0) {
        for (BlockPool* pool : matchingPools())
            pool->closeReserve();
    }
}

RunBlockReserve::RunBlockReserve() {
    MemoryPools::instance().openRun();
}

RunBlockReserve::~RunBlockReserve() {
    MemoryPools::instance().closeRun();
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
