#include "core/MemoryPools.h"

#include "core/HrString.h"
#include "core/PathNamePair.h"

#include <cstdlib>
#include <new>

#include <sanitizer/asan_interface.h>

// In a sanitizer build a cached block is poisoned while it waits in the cache, so a
// read through a stale pointer is reported like a use of freed heap memory. The
// macros do nothing in other builds.
#define ORV_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ORV_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)

BlockPool::BlockPool(int cap, std::size_t blockSize) : mBlockSize(blockSize), mCap(cap) {
    mCache.reserve(8);
}

BlockPool::~BlockPool() {
    releaseCache();
}

void* BlockPool::alloc(std::size_t size) {
    if (size == 0)
        size = 1;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mBlockSize == 0)
            mBlockSize = size;
        if (size == mBlockSize && !mCache.empty()) {
            void* block = mCache.back();
            mCache.pop_back();
            ORV_UNPOISON(block, mBlockSize);
            return block;
        }
    }
    return std::calloc(1, size);
}

void BlockPool::free(void* block, std::size_t size) {
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mClosed && size == mBlockSize && static_cast<int>(mCache.size()) < mCap) {
            try {
                mCache.push_back(block);
                ORV_POISON(block, size);
                return;
            } catch (...) {
                // no room to cache it: release it below
            }
        }
    }
    std::free(block);
}

std::size_t BlockPool::blockSize() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mBlockSize;
}

int BlockPool::cachedCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mCache.size());
}

void BlockPool::releaseCache() {
    std::vector<void*> blocks;
    {
        std::lock_guard<std::mutex> guard(mLock);
        blocks.swap(mCache);
        mClosed = true;
    }
    const std::size_t size = blockSize();
    for (void* block : blocks) {
        ORV_UNPOISON(block, size);
        std::free(block);
    }
}

void* PlainHeap::alloc(std::size_t size) {
    return std::calloc(1, size == 0 ? 1 : size);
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
// The pools live as long as the process: a string held by any static object,
// whatever its construction order, can still give its blocks back. At module exit
// only the caches are released.
struct PoolCacheRelease {
    PoolCacheRelease() { MemoryPools::instance(); }
    ~PoolCacheRelease() { MemoryPools::instance().releaseCaches(); }
};
PoolCacheRelease gPoolCacheRelease;
} // namespace

MemoryPools& MemoryPools::instance() {
    // Built in static storage and never destroyed, so nothing of it is left on the
    // heap once the caches are gone when the module is unloaded.
    alignas(MemoryPools) static unsigned char storage[sizeof(MemoryPools)];
    static MemoryPools* pools = new (storage) MemoryPools();
    return *pools;
}
