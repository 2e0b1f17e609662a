#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "core/MemoryPools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(BlockPoolTest, CachesItsOwnSizeUpToTheCap) {
    BlockPool pool(4, 32);
    pool.free(nullptr, 32);
    EXPECT_EQ(pool.cachedCount(), 0);

    void* fresh = pool.alloc(32);
    const unsigned char zero[32] = {};
    EXPECT_EQ(std::memcmp(fresh, zero, 32), 0);
    std::memset(fresh, 0xAB, 32);
    pool.free(fresh, 32);
    EXPECT_EQ(pool.cachedCount(), 1);
    // a cached block comes back as it was freed
    void* again = pool.alloc(32);
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(static_cast<unsigned char*>(again)[31], 0xAB);
    pool.free(again, 32);

    // another size never takes or fills the cache
    void* other = pool.alloc(64);
    EXPECT_EQ(pool.cachedCount(), 1);
    pool.free(other, 64);
    EXPECT_EQ(pool.cachedCount(), 1);

    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(pool.alloc(32));
    for (void* b : blocks)
        pool.free(b, 32);
    EXPECT_EQ(pool.cachedCount(), 4); // the rest went back to the heap
}

TEST(BlockPoolTest, AdoptsTheSizeOfItsFirstRequest) {
    BlockPool pool(8);
    void* b = pool.alloc(48);
    EXPECT_EQ(pool.blockSize(), 48u);
    pool.free(b, 48);
    EXPECT_EQ(pool.cachedCount(), 1);
}

TEST(MemoryPoolsTest, ShortArraysShareAPoolPerSizeAndLongOnesUseTheHeap) {
    SizedPools& arrays = MemoryPools::instance().arrays;
    // A size takes the smallest block that holds it, and a freed block comes back for
    // any size of its kind.
    for (std::size_t size : {std::size_t(1), std::size_t(33), std::size_t(200)}) {
        void* block = arrays.alloc(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, size);
        arrays.free(block, size);
        void* again = arrays.alloc(size + 7 <= SizedPools::kLargest ? size + 7 : size);
        EXPECT_EQ(again, block) << size;
        arrays.free(again, size + 7 <= SizedPools::kLargest ? size + 7 : size);
    }
    void* large = arrays.alloc(SizedPools::kLargest + 1);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x5A, SizedPools::kLargest + 1);
    arrays.free(large, SizedPools::kLargest + 1);

    // A vector grows through every size and past the largest.
    std::vector<int*, PooledAllocator<int*>> list;
    int value = 0;
    for (int i = 0; i < 100; ++i)
        list.push_back(&value);
    EXPECT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front(), &value);
    EXPECT_EQ(list.back(), &value);
}

TEST(MemoryPoolsTest, PoolZeroKeepsAtMost256Blocks) {
    BlockPool& pool = MemoryPools::instance().pool0;
    std::size_t size = pool.blockSize() ? pool.blockSize() : 40;
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(pool.alloc(size));
    for (void* b : blocks)
        pool.free(b, size);
    EXPECT_EQ(pool.cachedCount(), 256);
    EXPECT_EQ(MemoryPools::instance().pool4.cap(), 512);
}

// The scoring worker makes strings while the main thread does too.
TEST(MemoryPoolsTest, StringsAndRecordsUnderTwoThreads) {
    auto work = [](char tag) {
        for (int i = 0; i < 4000; ++i) {
            std::unique_ptr<HrString> s(new HrString(std::string(1 + i % 40, tag).c_str()));
            *s += HrString("样");
            ASSERT_EQ(s->text()[0], tag);
            ASSERT_EQ(s->length(), 1 + i % 40 + 3);
            BlockPool& pool = MemoryPools::instance().pool1;
            void* b = pool.alloc(24);
            ASSERT_NE(b, nullptr);
            std::memset(b, tag, 24);
            pool.free(b, 24);
        }
    };
    std::thread worker(work, 'w');
    work('m');
    worker.join();
    EXPECT_LE(MemoryPools::instance().pool4.cachedCount(), 512);
}

// A pool with magazines: each thread keeps released blocks of its own, within the
// cap, and gives them back to the shared cache when it ends.
BlockPool& MagazinePool() {
    static BlockPool* pool = new BlockPool(100, 32, true); // lives as long as the process
    return *pool;
}

TEST(BlockPoolTest, MagazinesKeepTheCapAndGoBackWhenTheirThreadEnds) {
    BlockPool& pool = MagazinePool();
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(pool.alloc(32));
    for (void* b : blocks)
        pool.free(b, 32);
    EXPECT_EQ(pool.cachedCount(), 100); // the rest went back to the heap

    // The last block freed comes back first, as it was freed.
    void* block = pool.alloc(32);
    std::memset(block, 0x5A, 32);
    pool.free(block, 32);
    void* again = pool.alloc(32);
    EXPECT_EQ(again, block);
    EXPECT_EQ(static_cast<unsigned char*>(again)[31], 0x5A);
    pool.free(again, 32);

    // Blocks another thread frees wait in its magazine until it ends, then in the
    // shared cache for anyone; the cap still holds.
    std::vector<void*> mine;
    for (int i = 0; i < 40; ++i)
        mine.push_back(pool.alloc(32));
    EXPECT_EQ(pool.cachedCount(), 60);
    std::vector<void*> theirs;
    std::thread([&] {
        for (int i = 0; i < 20; ++i)
            theirs.push_back(pool.alloc(32));
        for (void* b : theirs)
            pool.free(b, 32);
    }).join();
    EXPECT_EQ(pool.cachedCount(), 60);
    for (void* b : mine)
        pool.free(b, 32);
    EXPECT_EQ(pool.cachedCount(), 100);
}

// Blocks released beyond the cap wait in the thread's own heap and come back cleared,
// unlike the cached ones.
TEST(BlockPoolTest, BlocksBeyondTheCapComeBackZeroFilled) {
    BlockPool& pool = MagazinePool();
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(std::memset(pool.alloc(32), 0xCD, 32));
    for (void* b : blocks)
        pool.free(b, 32);
    EXPECT_EQ(pool.cachedCount(), 100);
    const unsigned char zero[32] = {};
    int cleared = 0;
    blocks.clear();
    for (int i = 0; i < 300; ++i) {
        blocks.push_back(pool.alloc(32));
        cleared += std::memcmp(blocks.back(), zero, 32) == 0 ? 1 : 0;
    }
    EXPECT_EQ(pool.cachedCount(), 0);
    EXPECT_GE(cleared, 200);
    for (void* b : blocks)
        pool.free(b, 32);
}

// A paper's thousands of entries come back from the thread's heap, however far it grew:
// none is lost to the general allocator on the way.
TEST(BlockPoolTest, TheThreadsHeapKeepsEveryBlockItGrowsFor) {
    BlockPool& pool = MagazinePool();
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i)
        blocks.push_back(std::memset(pool.alloc(32), 0xCD, 32));
    for (void* b : blocks)
        pool.free(b, 32);
    std::vector<void*> again;
    for (int i = 0; i < 5000; ++i)
        again.push_back(pool.alloc(32));
    std::sort(blocks.begin(), blocks.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, blocks);
    for (void* b : again)
        pool.free(b, 32);
}

// String buffers come zero-filled whatever size they have and whoever had the block
// before, short ones from the sized pools included.
TEST(MemoryPoolsTest, TextBuffersComeBackZeroFilled) {
    PlainHeap& heap = MemoryPools::instance().heap;
    for (std::size_t size : {std::size_t(1), std::size_t(9), std::size_t(33), std::size_t(64),
                             std::size_t(65), std::size_t(300)}) {
        for (int round = 0; round < 3; ++round) {
            auto* block = static_cast<unsigned char*>(heap.alloc(size));
            ASSERT_NE(block, nullptr);
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(block[i], 0) << size << " " << i;
            std::memset(block, 0xEE, size);
            heap.free(block, size);
        }
    }
    heap.free(nullptr, 10); // ignored
    // A member list freed into the pool a buffer comes from is cleared as well.
    SizedPools& arrays = MemoryPools::instance().arrays;
    void* list = std::memset(arrays.alloc(24), 0x77, 24);
    arrays.free(list, 24);
    auto* text = static_cast<unsigned char*>(heap.alloc(20));
    EXPECT_EQ(std::memcmp(text, std::vector<unsigned char>(20, 0).data(), 20), 0);
    heap.free(text, 20);
}

#if defined(__SANITIZE_ADDRESS__)
// A short buffer lies in a larger block of a pool: past its end is reported as past the
// end of a heap block.
TEST(BlockPoolDeathTest, PastTheEndOfAShortBufferIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* text = static_cast<volatile char*>(MemoryPools::instance().heap.alloc(10));
            (void)text[12];
        },
        "use-after-poison");
}

// A block waiting in a thread's magazine is reported on use as on the general heap.
TEST(BlockPoolDeathTest, ABlockInAMagazineIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool& pool = MemoryPools::instance().pool1;
            const std::size_t size = pool.blockSize() ? pool.blockSize() : 64;
            volatile char* p = static_cast<char*>(pool.alloc(size));
            pool.free(const_cast<char*>(p), size);
            (void)p[0];
        },
        "use-after-poison");
}

// So is a block waiting in the thread's heap beyond the cap.
TEST(BlockPoolDeathTest, ABlockInTheThreadsHeapIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool& pool = MagazinePool();
            std::vector<char*> blocks;
            for (int i = 0; i < 300; ++i)
                blocks.push_back(static_cast<char*>(pool.alloc(32)));
            for (char* b : blocks)
                pool.free(b, 32);
            (void)*static_cast<volatile char*>(blocks.back());
        },
        "use-after-poison");
}
#endif

TEST(FixedByteBufferTest, AppendAndReadStayWithinTheirBounds) {
    auto buffer = std::make_unique<FixedByteBuffer>();
    buffer->reset();
    std::vector<unsigned char> full(FixedByteBuffer::kCapacity, 7);
    ASSERT_TRUE(buffer->append(full.data(), FixedByteBuffer::kCapacity));
    unsigned char one = 1;
    EXPECT_FALSE(buffer->append(&one, 1));
    EXPECT_EQ(buffer->size, FixedByteBuffer::kCapacity);
    EXPECT_EQ(buffer->position, FixedByteBuffer::kCapacity);

    buffer->reset();
    const char text[] = "abcdef";
    EXPECT_FALSE(buffer->append(nullptr, 3));
    EXPECT_FALSE(buffer->append(text, 0));
    ASSERT_TRUE(buffer->append(text, 6));
    buffer->position = 0;
    char out[8] = {};
    EXPECT_TRUE(buffer->canRead(6));
    EXPECT_FALSE(buffer->canRead(7));
    EXPECT_FALSE(buffer->canRead(0));
    EXPECT_FALSE(buffer->canAppend(0));
    EXPECT_FALSE(buffer->read(out, 7));
    EXPECT_EQ(buffer->position, 0);
    ASSERT_TRUE(buffer->read(out, 6));
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(buffer->position, buffer->size);
    EXPECT_FALSE(buffer->read(out, 1));
}

} // namespace
