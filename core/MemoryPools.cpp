#include "core/MemoryPools.h"

#include "core/HrString.h"
#include "core/PathNamePair.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sanitizer/asan_interface.h>

// In a sanitizer build a cached block is poisoned while it waits in the cache, so a
// read through a stale pointer is reported like a use of freed heap memory. The
// macros do nothing in other builds.
#define ORV_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ORV_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)

namespace {

// Pools with magazines; each has its slot in every thread's magazines.
constexpr int kMagazinePools = 12;

std::atomic<int> gMagazineSlots{0};

int TakeSlot(bool magazines) {
    if (!magazines)
        return kMagazinePools;
    const int slot = gMagazineSlots.fetch_add(1);
    return slot < kMagazinePools ? slot : kMagazinePools;
}

thread_local bool tMagazinesGone = false;
thread_local BlockPool::ThreadMagazines* tMagazines = nullptr;

// The list of every thread's magazines and the key that ends a thread's.
std::mutex gThreadsLock; // made at load, nothing of it on the heap
BlockPool::ThreadMagazines* gFirst = nullptr;
pthread_key_t gThreadKey;
bool gThreadKeyMade = false;
bool gThreadsEnded = false;

} // namespace

// Released blocks beyond the cap a thread keeps as its own heap of the pool's size, so a
// paper's entries by the hundred thousand do not each go through the general allocator.
// Unlike a cached block, a block from this heap comes back zero-filled. The bound holds
// the peak of a paper of 8,000 entities of repeated features (1.4 million entries),
// which the next paper needs again.
constexpr std::size_t kHeapBlocks = std::size_t(1) << 21;

// A thread's released blocks of one pool.
struct BlockPool::Magazine {
    BlockPool* pool = nullptr;
    int count = 0;
    void* blocks[kMagazine];
    // The thread's own heap, poisoned while they wait; room for at most kHeapBlocks.
    void** heap = nullptr;
    std::size_t heapCount = 0;
    std::size_t heapRoom = 0;
};

// A thread's magazines, linked into the list of all so that the blocks they hold are
// always reachable, and given back to their pools when the thread ends.
struct BlockPool::ThreadMagazines {
    // One more than there are slots: the one of every pool without magazines, which no
    // pool takes, so finding a pool's own magazine needs no other test.
    Magazine bySlot[kMagazinePools + 1];
    ThreadMagazines* prev = nullptr;
    ThreadMagazines* next = nullptr;

    // Null when the thread's magazines cannot be made or are no longer made.
    static ThreadMagazines* start();
    // At the end of a thread other than the first, while the module is loaded.
    static void end(void* data);
};

BlockPool::ThreadMagazines* BlockPool::ThreadMagazines::start() {
    std::lock_guard<std::mutex> guard(gThreadsLock);
    if (!gThreadKeyMade && !gThreadsEnded)
        gThreadKeyMade = pthread_key_create(&gThreadKey, &ThreadMagazines::end) == 0;
    if (!gThreadKeyMade || gThreadsEnded)
        return nullptr;
    auto* mine = new (std::nothrow) ThreadMagazines();
    if (!mine)
        return nullptr;
    if (pthread_setspecific(gThreadKey, mine) != 0) {
        delete mine;
        return nullptr;
    }
    mine->next = gFirst;
    if (gFirst)
        gFirst->prev = mine;
    gFirst = mine;
    return mine;
}

void BlockPool::ThreadMagazines::end(void* data) {
    auto* mine = static_cast<ThreadMagazines*>(data);
    tMagazinesGone = true;
    tMagazines = nullptr;
    for (Magazine& m : mine->bySlot) {
        if (m.pool)
            m.pool->giveBack(m);
    }
    std::lock_guard<std::mutex> guard(gThreadsLock);
    if (mine->prev)
        mine->prev->next = mine->next;
    else
        gFirst = mine->next;
    if (mine->next)
        mine->next->prev = mine->prev;
    delete mine;
}

void BlockPool::endThreadMagazines() {
    ThreadMagazines* all = nullptr;
    {
        std::lock_guard<std::mutex> guard(gThreadsLock);
        if (gThreadKeyMade)
            pthread_key_delete(gThreadKey);
        gThreadKeyMade = false;
        gThreadsEnded = true;
        all = gFirst;
        gFirst = nullptr;
    }
    // Every thread's blocks go back to their pools: no code of the module runs
    // in another thread once it is being unloaded or the process ends.
    while (all) {
        ThreadMagazines* next = all->next;
        for (Magazine& m : all->bySlot) {
            if (m.pool)
                m.pool->giveBack(m);
        }
        delete all;
        all = next;
    }
    tMagazines = nullptr;
    tMagazinesGone = true;
}

BlockPool::BlockPool(int cap, std::size_t blockSize, bool magazines)
    : mBlockSize(blockSize), mCap(cap), mSlot(TakeSlot(magazines)) {
    mCache.reserve(8);
}

BlockPool::~BlockPool() {
    releaseCache();
}

BlockPool::Magazine* BlockPool::magazine() const {
    if (mSlot == kMagazinePools || tMagazinesGone)
        return nullptr;
    if (!tMagazines) {
        tMagazines = ThreadMagazines::start();
        if (!tMagazines) {
            tMagazinesGone = true;
            return nullptr;
        }
    }
    Magazine& m = tMagazines->bySlot[mSlot];
    m.pool = const_cast<BlockPool*>(this);
    return &m;
}

void BlockPool::refill(Magazine& m) {
    std::lock_guard<std::mutex> guard(mLock);
    while (m.count < kMagazine / 2 && !mCache.empty()) {
        m.blocks[m.count++] = mCache.back(); // stays poisoned while it waits
        mCache.pop_back();
    }
    mShared.store(static_cast<int>(mCache.size()), std::memory_order_relaxed);
}

void BlockPool::drain(Magazine& m, int keep) {
    std::vector<void*> released;
    {
        std::lock_guard<std::mutex> guard(mLock);
        while (m.count > keep) {
            void* block = m.blocks[--m.count];
            if (!mClosed && static_cast<int>(mCache.size()) < mCap) {
                try {
                    mCache.push_back(block);
                    continue;
                } catch (...) {
                    // no room to cache it: release it below
                }
            }
            released.push_back(block);
        }
        mShared.store(static_cast<int>(mCache.size()), std::memory_order_relaxed);
    }
    const std::size_t size = blockSize();
    for (void* block : released) {
        ORV_UNPOISON(block, size);
        std::free(block);
    }
}

void BlockPool::giveBack(Magazine& m) {
    drain(m, 0);
    releaseHeap(m);
}

bool BlockPool::growHeap(Magazine& m) {
    if (m.heapRoom >= kHeapBlocks)
        return false;
    const std::size_t room = m.heapRoom == 0 ? 1024 : std::min(2 * m.heapRoom, kHeapBlocks);
    void* grown = std::realloc(m.heap, room * sizeof(void*));
    if (!grown)
        return false;
    m.heap = static_cast<void**>(grown);
    m.heapRoom = room;
    return true;
}

void BlockPool::releaseHeap(Magazine& m) {
    const std::size_t size = blockSize();
    for (std::size_t i = 0; i < m.heapCount; ++i) {
        ORV_UNPOISON(m.heap[i], size);
        std::free(m.heap[i]);
    }
    std::free(m.heap);
    m.heap = nullptr;
    m.heapCount = 0;
    m.heapRoom = 0;
}

// The calling thread's magazine and heap serve a block where neither needs the shared
// cache nor has to be made; the calls below do the rest.
void* BlockPool::alloc(std::size_t size) {
    if (ThreadMagazines* mine = tMagazines; mine && size == blockSize()) {
        Magazine& m = mine->bySlot[mSlot];
        if (m.pool == this) {
            if (m.count > 0) {
                void* block = m.blocks[--m.count];
                ORV_UNPOISON(block, size);
                return block;
            }
            if (m.heapCount > 0 && mShared.load(std::memory_order_relaxed) == 0) {
                void* block = m.heap[--m.heapCount];
                ORV_UNPOISON(block, size);
                return std::memset(block, 0, size);
            }
        }
    }
    return allocShared(size);
}

void BlockPool::free(void* block, std::size_t size) {
    if (ThreadMagazines* mine = tMagazines; mine && block && size == blockSize()) {
        Magazine& m = mine->bySlot[mSlot];
        if (m.pool == this && m.count < kMagazine && !mClosed.load(std::memory_order_relaxed)) {
            if (m.count + mShared.load(std::memory_order_relaxed) < mCap) {
                ORV_POISON(block, size);
                m.blocks[m.count++] = block;
                return;
            }
            if (m.heapCount < m.heapRoom) {
                ORV_POISON(block, size);
                m.heap[m.heapCount++] = block;
                return;
            }
        }
    }
    freeShared(block, size);
}

void* BlockPool::allocShared(std::size_t size) {
    if (size == 0)
        size = 1;
    if (size == blockSize()) {
        if (Magazine* m = magazine()) {
            // An empty shared cache is not locked to find it empty: once the class's
            // papers have filled the heap, most blocks come from there.
            if (m->count == 0 && mShared.load(std::memory_order_relaxed) > 0)
                refill(*m);
            if (m->count > 0) {
                void* block = m->blocks[--m->count];
                ORV_UNPOISON(block, size);
                return block;
            }
            if (m->heapCount > 0) {
                void* block = m->heap[--m->heapCount];
                ORV_UNPOISON(block, size);
                return std::memset(block, 0, size);
            }
            return std::calloc(1, size);
        }
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (blockSize() == 0)
            mBlockSize.store(size, std::memory_order_relaxed);
        if (size == blockSize() && !mCache.empty()) {
            void* block = mCache.back();
            mCache.pop_back();
            mShared.store(static_cast<int>(mCache.size()), std::memory_order_relaxed);
            ORV_UNPOISON(block, size);
            return block;
        }
    }
    return std::calloc(1, size);
}

void BlockPool::freeShared(void* block, std::size_t size) {
    if (!block)
        return;
    int held = 0; // by the calling thread's magazine
    if (size == blockSize() && !mClosed.load(std::memory_order_relaxed)) {
        if (Magazine* m = magazine()) {
            if (m->count == kMagazine)
                drain(*m, kMagazine / 2);
            if (m->count + mShared.load(std::memory_order_relaxed) < mCap) {
                ORV_POISON(block, size);
                m->blocks[m->count++] = block;
                return;
            }
            // The cache is full as far as this thread sees: the block goes to its heap.
            if (m->heapCount < m->heapRoom || growHeap(*m)) {
                ORV_POISON(block, size);
                m->heap[m->heapCount++] = block;
                return;
            }
            held = m->count;
        }
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mClosed && size == blockSize() && static_cast<int>(mCache.size()) + held < mCap) {
            try {
                mCache.push_back(block);
                mShared.store(static_cast<int>(mCache.size()), std::memory_order_relaxed);
                ORV_POISON(block, size);
                return;
            } catch (...) {
                // no room to cache it: release it below
            }
        }
    }
    std::free(block);
}

int BlockPool::cachedCount() const {
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        count = static_cast<int>(mCache.size());
    }
    if (Magazine* m = magazine())
        count += m->count;
    return count;
}

void BlockPool::releaseCache() {
    std::vector<void*> blocks;
    {
        std::lock_guard<std::mutex> guard(mLock);
        blocks.swap(mCache);
        mShared.store(0, std::memory_order_relaxed);
        mClosed = true;
    }
    if (Magazine* m = magazine())
        giveBack(*m);
    const std::size_t size = blockSize();
    for (void* block : blocks) {
        ORV_UNPOISON(block, size);
        std::free(block);
    }
}

namespace {
// Short buffers (most names and values) come from the sized pools: scoring a paper makes
// and drops them by the hundred thousand.
constexpr std::size_t kShortBuffer = 64;
} // namespace

void* PlainHeap::alloc(std::size_t size) {
    if (size == 0)
        size = 1;
    if (size > kShortBuffer)
        return std::calloc(1, size);
    void* block = MemoryPools::instance().arrays.alloc(size);
    if (!block)
        return nullptr;
    // The rest of the pool's block stays out of reach, as past the end of a heap block.
    ORV_POISON(static_cast<char*>(block) + size, SizedPools::blockFor(size) - size);
    return std::memset(block, 0, size);
}

void PlainHeap::free(void* block, std::size_t size) {
    if (size == 0)
        size = 1;
    if (size > kShortBuffer)
        std::free(block);
    else
        MemoryPools::instance().arrays.free(block, size);
}

SizedPools::SizedPools()
    : mPools{{256, 32, true}, {256, 64, true}, {256, 128, true}, {256, kLargest, true}} {}

BlockPool* SizedPools::poolFor(std::size_t size) {
    switch (blockFor(size)) {
    case 32:
        return &mPools[0];
    case 64:
        return &mPools[1];
    case 128:
        return &mPools[2];
    case kLargest:
        return &mPools[3];
    default:
        return nullptr;
    }
}

void* SizedPools::alloc(std::size_t size) {
    if (BlockPool* pool = poolFor(size))
        return pool->alloc(pool->blockSize());
    return ::operator new(size, std::nothrow);
}

void SizedPools::free(void* block, std::size_t size) {
    if (BlockPool* pool = poolFor(size))
        pool->free(block, pool->blockSize());
    else
        ::operator delete(block);
}

void SizedPools::releaseCaches() {
    for (BlockPool& pool : mPools)
        pool.releaseCache();
}

MemoryPools::MemoryPools() : pool4(512, sizeof(HrString)), pool5(512, sizeof(PathNamePair)) {}

void MemoryPools::releaseCaches() {
    pool6.releaseCache();
    arrays.releaseCaches();
    pool5.releaseCache();
    pool4.releaseCache();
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
    ~PoolCacheRelease() {
        // The module is going: no thread may call back into it as it ends.
        BlockPool::endThreadMagazines();
        MemoryPools::instance().releaseCaches();
    }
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
