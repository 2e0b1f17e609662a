#pragma once
// Process-wide allocators for the many small records of the plug-in: strings, path pairs
// and the matching engine's entries, groups, list nodes and combination nodes.
#include <atomic>
#include <cstddef>
#include <vector>

// A pool of blocks of one size with a bounded last-in first-out cache of released blocks,
// under a lock of its own: the scoring worker thread allocates while the main thread keeps
// running. The lock is a flag of a few instructions, as a paper makes and drops its entries
// and tree nodes by the million and the threads seldom meet there.
class BlockPool {
public:
    // Whether the process's pools reuse released blocks: not in a sanitizer build, where
    // every block comes from and goes back to the general heap so that a stale pointer to a
    // block the cache would have handed out again is reported.
    static const bool kReuseBlocks;

    // blockSize 0: the pool adopts the size of its first request.
    explicit BlockPool(int cap, std::size_t blockSize = 0, bool reuse = kReuseBlocks);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // The most recently cached block where the size is the pool's (its bytes as they were
    // freed), else a fresh zero-filled block; null when memory runs out.
    void* alloc(std::size_t size);
    // Gives a block of the given size back; null is ignored. Beyond the cap, and of another
    // size, it goes back to the heap.
    void free(void* block, std::size_t size);

    std::size_t blockSize() const;
    int cap() const { return mCap; }
    int cachedCount() const;
    // Releases every cached block; later releases bypass the cache.
    void releaseCache();

private:
    mutable std::atomic_flag mLock; // clear as made
    std::vector<void*> mCache;
    std::size_t mBlockSize;
    const int mCap;
    const bool mReuse;
    bool mClosed = false;
};

// Zero-filled blocks of any size (string buffers).
class PlainHeap {
public:
    void* alloc(std::size_t size);
    // Null is ignored.
    void free(void* block);
};

class MemoryPools {
public:
    static MemoryPools& instance();

    BlockPool pool0{256}; // MatchEntry
    BlockPool pool1{256}; // MatchGroup
    BlockPool pool2{512}; // nodes of MatchGroupList
    BlockPool pool3{512}; // blocks of MatchCombinationTree nodes
    BlockPool pool4;      // HrString objects and arrays
    PlainHeap heap;       // HrString text buffers
    BlockPool pool5;      // PathNamePair

    // Frees the cached blocks of every pool (run at module exit).
    void releaseCaches();

private:
    MemoryPools();
};
