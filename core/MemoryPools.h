#pragma once
// Process-wide allocators for the many small records of the plug-in: strings,
// path pairs and the matching engine's entries, groups and list nodes.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

// A pool of blocks of one size with a bounded last-in first-out cache of released
// blocks. The cache is shared under the pool's own lock: the scoring worker thread
// allocates while the main thread keeps running. A pool made with magazines lets each
// thread keep up to kMagazine released blocks of its own besides, counted in the cap
// as that thread sees it, and move them to and from the shared cache a batch under one
// lock: a paper makes and drops its entries and groups by the hundred thousand. Blocks
// released beyond the cap stay in the thread's own heap of the pool's size, cleared when
// taken again, until the thread ends or the cache is released.
class BlockPool {
public:
    static constexpr int kMagazine = 64;

    // blockSize 0: the pool adopts the size of its first request. A pool with
    // magazines must live as long as the process.
    BlockPool(int cap, std::size_t blockSize = 0, bool magazines = false);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A cached block of the pool's size (its bytes as they were freed), else a
    // fresh zero-filled block; null when memory runs out.
    void* alloc(std::size_t size);
    // Gives a block of the given size back; null is ignored.
    void free(void* block, std::size_t size);

    std::size_t blockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
    int cap() const { return mCap; }
    // The shared cache and the calling thread's magazine.
    int cachedCount() const;
    // Releases every cached block, those of the calling thread's magazine too;
    // later releases bypass the cache. Other threads give theirs back as they end.
    void releaseCache();
    // No thread makes magazines after this, and none gives them back as it ends
    // (the module is being unloaded); the blocks they hold stay reachable.
    static void endThreadMagazines();

    struct ThreadMagazines;

private:
    struct Magazine;
    // The calls alloc and free make where the thread's magazine cannot serve them.
    void* allocShared(std::size_t size);
    void freeShared(void* block, std::size_t size);
    Magazine* magazine() const;
    // Moves up to half a magazine of blocks from the shared cache into it.
    void refill(Magazine& m);
    // Gives the magazine's blocks beyond `keep` to the shared cache, or to the heap
    // where the cache is full or closed.
    void drain(Magazine& m, int keep);
    // More room in the thread's own heap, within its bound; false where there is none.
    bool growHeap(Magazine& m);
    // Gives the blocks of the thread's own heap back to the general allocator.
    void releaseHeap(Magazine& m);
    // Gives back every block the magazine and its heap hold (its thread ends).
    void giveBack(Magazine& m);

    mutable std::mutex mLock;
    std::vector<void*> mCache;
    std::atomic<std::size_t> mBlockSize;
    std::atomic<int> mShared{0}; // mCache.size(), for a look without the lock
    int mCap;
    std::atomic<bool> mClosed{false};
    const int mSlot; // in every thread's magazines; past the last without
};

// Zero-filled blocks of any size (string buffers).
class PlainHeap {
public:
    void* alloc(std::size_t size);
    // Gives back a block alloc gave for the same size; null is ignored.
    void free(void* block, std::size_t size);
};

// Short arrays of a few sizes, each size from a pool of its own with magazines;
// longer ones from the general allocator. The matching engine makes and drops the
// member lists of its groups by the hundred thousand per paper.
class SizedPools {
public:
    static constexpr std::size_t kLargest = 256;

    SizedPools();
    // The size of the block alloc gives for `size` bytes; 0 beyond the largest.
    static constexpr std::size_t blockFor(std::size_t size) {
        if (size <= 64)
            return size <= 32 ? 32 : 64;
        if (size <= 128)
            return 128;
        return size <= kLargest ? kLargest : 0;
    }
    // At least `size` bytes; null when memory runs out.
    void* alloc(std::size_t size);
    // Gives back a block alloc gave for the same size; null is ignored.
    void free(void* block, std::size_t size);
    void releaseCaches();

private:
    BlockPool* poolFor(std::size_t size);

    BlockPool mPools[4];
};

class MemoryPools {
public:
    static MemoryPools& instance();

    BlockPool pool0{256, 0, true}; // MatchEntry
    BlockPool pool1{256, 0, true}; // MatchGroup
    BlockPool pool2{512, 0, true}; // nodes of MatchGroupList
    BlockPool pool4;               // HrString objects and arrays
    PlainHeap heap;                // HrString text buffers
    BlockPool pool5;               // PathNamePair
    SizedPools arrays;             // member lists of MatchGroup
    BlockPool pool6{512, 0, true}; // MatchEntity

    // Frees the cached blocks of every pool (run at module exit).
    void releaseCaches();

private:
    MemoryPools();
};

// A standard allocator over the sized pools, for vectors made and dropped in bulk.
template <class T> struct PooledAllocator {
    using value_type = T;

    PooledAllocator() = default;
    template <class U> PooledAllocator(const PooledAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* block = MemoryPools::instance().arrays.alloc(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept {
        MemoryPools::instance().arrays.free(block, n * sizeof(T));
    }
    template <class U> bool operator==(const PooledAllocator<U>&) const noexcept { return true; }
};
