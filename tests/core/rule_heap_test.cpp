/*
 * Tests a heap that carves small blocks out of chunks, rounds each request up to its granule and
 * keeps freed blocks for later requests of the same rounded size. Callers hand the size back on
 * free, and it decides which requests can reuse the block. The tests tell reuse from new carving
 * by comparing addresses and by reading carvedBytes and freeBytes. They also cover classes placed
 * on the heap, use from several threads and, in sanitizer builds, the reporting of stale access.
 */
#include "core/RuleHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(RuleHeap, CarvesInOrderAndGivesAFreedBlockToItsOwnSize) {
    RuleHeap heap;
    char* a = static_cast<char*>(heap.alloc(100));
    char* b = static_cast<char*>(heap.alloc(100));
    char* c = static_cast<char*>(heap.alloc(40));
    ASSERT_TRUE(a && b && c);
    // Side by side, each on the heap's alignment.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // 100 rounds up to 112, the next multiple of 16; the bound of 128 leaves room for one more
    // granule between the blocks.
    EXPECT_LE(b - a, 128);
    for (char* p : {a, b, c})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(a, 1, 100);
    std::memset(b, 2, 100);
    EXPECT_EQ(b[0], 2); // writing a spilled nothing into b

    heap.free(a, 100);
    EXPECT_EQ(heap.freeBytes(), 112u);
    // Another size carves anew; the same rounded size takes the freed block.
    char* d = static_cast<char*>(heap.alloc(48));
    EXPECT_NE(d, a);
    // 97 rounds up to 112 just as 100 did, so it takes a's block, which the request for 48 had to
    // leave alone.
    EXPECT_EQ(heap.alloc(97), a);
    EXPECT_EQ(heap.freeBytes(), 0u);
    heap.free(nullptr, 100); // ignored

    // Beyond the largest size the general heap serves and takes it back.
    const std::size_t carved = heap.carvedBytes();
    void* big = heap.alloc(RuleHeap::kLargest + 1);
    ASSERT_TRUE(big);
    std::memset(big, 3, RuleHeap::kLargest + 1);
    EXPECT_EQ(heap.carvedBytes(), carved);
    heap.free(big, RuleHeap::kLargest + 1);
    EXPECT_EQ(heap.freeBytes(), 0u);
}

TEST(RuleHeap, AHeapOfEightByteGranulesRoundsToThem) {
    RuleHeap heap(8);
    char* a = static_cast<char*>(heap.alloc(36));
    char* b = static_cast<char*>(heap.alloc(40));
    ASSERT_TRUE(a && b);
    // 36 rounds up to 40, and the second 40 fits exactly, giving 80. Granules of 16 would have
    // made 48 of each.
    EXPECT_EQ(heap.carvedBytes(), 80u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    heap.free(a, 36);
    EXPECT_EQ(heap.freeBytes(), 40u);
    EXPECT_EQ(heap.alloc(33), a);
}

TEST(RuleHeap, GrowsPastAChunkWithoutOverlap) {
    RuleHeap heap;
    std::vector<char*> blocks;
    for (int i = 0; i < 5000; ++i) { // several chunks' worth
        char* p = static_cast<char*>(heap.alloc(200));
        ASSERT_TRUE(p);
        std::memset(p, i & 0xff, 200);
        blocks.push_back(p);
    }
    std::sort(blocks.begin(), blocks.end());
    // 200 rounds up to 208. With the addresses sorted, a distance of at least 208 between
    // neighbours proves that no two blocks overlap, also where a new chunk begins.
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_GE(blocks[i] - blocks[i - 1], 208);
    for (char* p : blocks)
        heap.free(p, 200);
    EXPECT_EQ(heap.freeBytes(), 5000u * 208);
}

struct Base {
    // The destructor must be virtual: deleting a Larger through a Base pointer then passes the
    // size of a Larger to operator delete, and the heap needs that size to file the block
    // correctly.
    virtual ~Base() = default;
    ORV_ON_RULE_HEAP(Heap())
    static RuleHeap& Heap() {
        // Built on first use and kept until the program ends, so it outlives the objects the tests
        // place on it.
        static RuleHeap heap;
        return heap;
    }
    char base[24] = {};
};
struct Larger : Base {
    char more[200] = {};
};

TEST(RuleHeap, ClassesOnItGiveBackTheSizeOfWhatWasMade) {
    RuleHeap& heap = Base::Heap();
    Base* small = new Base();
    Base* large = new Larger();
    const std::size_t carved = heap.carvedBytes();
    EXPECT_GE(carved, sizeof(Base) + sizeof(Larger));
    delete large; // through the base: the size of a Larger goes back
    // The heap counts rounded sizes: an object of 232 bytes, for example, would count as 240.
    EXPECT_EQ(heap.freeBytes(), (sizeof(Larger) + 15) / 16 * 16);
    Base* again = new Larger();
    EXPECT_EQ(again, large);
    delete again;
    delete small;
    EXPECT_EQ(heap.carvedBytes(), carved);
    // An operator new declared in a class hides the global forms, so the nothrow form has to work
    // through the class as well.
    Base* quiet = new (std::nothrow) Base();
    EXPECT_TRUE(quiet);
    delete quiet;
}

TEST(RuleHeap, ThreadsNeverShareALiveBlock) {
    RuleHeap heap;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread appends only to its own inner vector and
    // needs no lock for it.
    std::vector<std::vector<char*>> kept(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&heap, &kept, t] {
            for (int i = 0; i < 3000; ++i) {
                // Sizes cycle through 16, 32, 48, 64 and 80, so the threads keep competing for the
                // same few sizes.
                const std::size_t size = 16 + 16 * std::size_t(i % 5);
                char* p = static_cast<char*>(heap.alloc(size));
                std::memset(p, t, size);
                // Every third block goes back at once and may be reissued to another thread. Of
                // the others, those of 16 bytes are kept and checked after the joins.
                if (i % 3 == 0)
                    heap.free(p, size);
                else if (size == 16)
                    kept[size_t(t)].push_back(p);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        for (char* p : kept[size_t(t)])
            EXPECT_EQ(p[15], char(t)); // nobody else wrote into it
    }
}

#if defined(__SANITIZE_ADDRESS__)
// A freed block, and the gap past a block's end, are reported on use as on the general heap.
TEST(RuleHeapDeathTest, FreedBlocksAndTheirEndsArePoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RuleHeap heap;
            volatile char* p = static_cast<char*>(heap.alloc(64));
            heap.free(const_cast<char*>(p), 64);
            (void)p[0];
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            RuleHeap heap;
            volatile char* p = static_cast<char*>(heap.alloc(64));
            (void)p[64];
        },
        "use-after-poison");
}
#endif

} // namespace
