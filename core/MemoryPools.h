#pragma once
// Process-wide allocators for the many small records of the plug-in: strings,
// path pairs and the matching engine's entries, groups and list nodes.
#include <cstddef>
#include <mutex>
#include <vector>

// A pool of blocks of one size with a bounded last-in first-out cache of released
// blocks. Every operation holds the pool's own lock: the scoring worker thread
// allocates while the main thread keeps running.
class BlockPool {
public:
    // blockSize 0: the pool adopts the size of its first request.
    BlockPool(int cap, std::size_t blockSize = 0);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A cached block of the pool's size (its bytes as they were freed), else a
    // fresh zero-filled block; null when memory runs out.
    void* alloc(std::size_t size);
    // Gives a block of the given size back; null is ignored.
    void free(void* block, std::size_t size);

    std::size_t blockSize() const;
    int cap() const { return mCap; }
    int cachedCount() const;
    // Releases every cached block; later releases bypass the cache.
    void releaseCache();

private:
    mutable std::mutex mLock;
    std::vector<void*> mCache;
    std::size_t mBlockSize;
    int mCap;
    bool mClosed = false;
};

// Zero-filled blocks of any size (string buffers).
class PlainHeap {
public:
    void* alloc(std::size_t size);
    void free(void* block);
};

class MemoryPools {
public:
    static MemoryPools& instance();

    BlockPool pool0{256}; // MatchEntry
    BlockPool pool1{256}; // MatchGroup
    BlockPool pool2{512}; // nodes of MatchGroupList
    BlockPool pool3{512}; // MatchCombinationNode
    BlockPool pool4;      // HrString objects and arrays
    PlainHeap heap;       // HrString text buffers
    BlockPool pool5;      // PathNamePair

    // Frees the cached blocks of every pool (run at module exit).
    void releaseCaches();

private:
    MemoryPools();
};
