#pragma once
// Process-wide allocators for the many small records of the plug-in: strings, path pairs
// and the matching engine's entries, groups, list nodes and combination nodes.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

// A pool of blocks of one size with a bounded last-in first-out cache of released blocks,
// under a lock of its own: the scoring worker thread allocates while the main thread keeps
// running. The lock is a flag of a few instructions, as a paper makes and drops its entries
// and tree nodes by the million and the threads seldom meet there.
// While its reserve is open (a scoring run, see RunBlockReserve), the blocks given back
// beyond the cap are kept too, threaded through their own first bytes so that keeping one
// never allocates, and go back to the heap when the reserve closes.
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

    // A zero-filled block: the most recently released one where the size is the pool's (no
    // bytes of whoever had it before), else a fresh one; null when memory runs out.
    void* alloc(std::size_t size);
    // Gives a block of the given size back; null is ignored. Beyond the cap, unless the
    // reserve is open, and of another size, it goes back to the heap. Never allocates.
    void free(void* block, std::size_t size);

    std::size_t blockSize() const;
    int cap() const { return mCap; }
    int cachedCount() const;
    int reservedCount() const;
    // Opening and closing the reserve; closing gives its blocks back to the heap.
    void openReserve();
    void closeReserve();
    // Gives the reserve's blocks back to the heap; it stays open.
    void releaseReserve();
    // Releases every cached and reserved block; later releases bypass the cache.
    void releaseCache();

private:
    // Detaches the reserve's list (under the lock); the caller frees it outside.
    void* takeReserve();
    static void freeChain(void* chain);

    mutable std::atomic_flag mLock; // clear as made
    std::vector<void*> mCache;
    void* mReserve = nullptr; // each block's first bytes point to the next
    int mReserved = 0;
    std::size_t mBlockSize;
    const int mCap;
    const bool mReuse;
    bool mReserveOpen = false;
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
    // Gives the matching pools' reserves back to the heap, leaving them open (memory ran
    // short: what failed for want of it needs some now).
    void releaseReserves();

private:
    friend class RunBlockReserve;
    MemoryPools();
    // The matching engine's pools (0 to 3), which keep reserves.
    std::array<BlockPool*, 4> matchingPools() { return {&pool0, &pool1, &pool2, &pool3}; }
    // The first run to open opens the matching pools' reserves, the last to close closes them.
    void openRun();
    void closeRun();

    std::mutex mRunsLock;
    int mRunsOpen = 0;
};

// One scoring run (automatic scoring's class, a manual step) while it lives: the blocks a
// paper's matching gives back beyond the pools' caps may serve the run's next paper, handed
// out zero-filled, and are released when the last open run ends. Nothing else of a paper is
// kept. Automatic scoring opens it on its worker thread, a manual step on the window thread.
class RunBlockReserve {
public:
    RunBlockReserve();
    ~RunBlockReserve();
    RunBlockReserve(const RunBlockReserve&) = delete;
    RunBlockReserve& operator=(const RunBlockReserve&) = delete;
};
