#include "core/MemoryPools.h"

#include "core/AddressSanitizer.h"
#include "core/HrString.h"
#include "core/PathNamePair.h"
#include "platform/win/WinMemory.h"

#include <cstdlib>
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
    {
        PoolLock guard(mLock);
        if (mBlockSize == 0)
            mBlockSize = size;
        if (size == mBlockSize && !mCache.empty()) {
            void* block = mCache.back();
            mCache.pop_back();
            return block;
        }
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
    }
    std::free(block);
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
