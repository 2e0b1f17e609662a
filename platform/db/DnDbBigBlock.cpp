#include "platform/db/DnDbBigBlock.h"

#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>

namespace DnDbDetail {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;

size_t roundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// Small blocks given back are kept for the next read (as malloc keeps freed memory): mapping
// fresh pages for every small drawing opened would pay their page faults each time. In a
// sanitizer build a kept block is poisoned while it waits, and the end of a block past what
// was asked for is poisoned too, so overruns are reported as they would be on the heap.
class SmallBlockCache {
public:
    char* take(size_t n, size_t& size) {
        std::lock_guard<std::mutex> guard(mLock);
        int best = -1;
        for (int i = 0; i < mCount; ++i)
            if (mBlocks[i].size >= n && (best < 0 || mBlocks[i].size < mBlocks[best].size))
                best = i;
        if (best < 0)
            return nullptr;
        Kept k = mBlocks[best];
        mBlocks[best] = mBlocks[--mCount];
        mBytes -= k.size;
        size = k.size;
        ASAN_UNPOISON_MEMORY_REGION(k.p, n);
        return k.p;
    }
    bool keep(char* p, size_t size) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mCount == kMaxBlocks || mBytes + size > kMaxBytes)
            return false;
        ASAN_POISON_MEMORY_REGION(p, size);
        mBlocks[mCount++] = Kept{p, size};
        mBytes += size;
        return true;
    }

private:
    static constexpr int kMaxBlocks = 8;
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    struct Kept {
        char* p;
        size_t size;
    };
    std::mutex mLock;
    Kept mBlocks[kMaxBlocks] = {};
    int mCount = 0;
    size_t mBytes = 0;
};

SmallBlockCache& smallBlocks() {
    static auto* c = new SmallBlockCache; // never destroyed: blocks may be freed at exit
    return *c;
}

char* mapPages(size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}
} // namespace

void BigBlockFree::operator()(char* p) const {
    if (!p)
        return;
    if (size < kHugePage && smallBlocks().keep(p, size))
        return;
    ASAN_UNPOISON_MEMORY_REGION(p, size);
    ::munmap(p, size);
}

BigBlock allocBigBlock(size_t n) {
    if (n == 0 || n > SIZE_MAX - 2 * kHugePage)
        return BigBlock(nullptr, BigBlockFree{0});
    size_t size = 0;
    char* p = nullptr;
    if (n < kHugePage) {
        p = smallBlocks().take(n, size);
        if (!p) {
            size = roundUp(n, size_t(::sysconf(_SC_PAGESIZE)));
            p = mapPages(size);
        }
    } else {
        // Aligned to a huge page: map one huge page more and give back the ends.
        size = roundUp(n, kHugePage);
        char* base = mapPages(size + kHugePage);
        if (base) {
            p = reinterpret_cast<char*>(roundUp(uintptr_t(base), kHugePage));
            if (p > base)
                ::munmap(base, size_t(p - base));
            if (size_t tail = size_t(base + size + kHugePage - (p + size)))
                ::munmap(p + size, tail);
#ifdef MADV_HUGEPAGE
            ::madvise(p, size, MADV_HUGEPAGE); // only advice: without it the block still works
#endif
        }
    }
    if (!p)
        return BigBlock(nullptr, BigBlockFree{0});
    ASAN_POISON_MEMORY_REGION(p + n, size - n);
    return BigBlock(p, BigBlockFree{size});
}

} // namespace DnDbDetail
