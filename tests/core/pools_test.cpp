/*
 * Pins down the behaviour of block pools that cache freed blocks of one size up to a cap, of the
 * heap that serves text buffers, and of a fixed-capacity byte buffer. The BlockPool tests mostly
 * build a pool of their own with known settings. The MemoryPools tests share one process-wide
 * instance, whose block size and cached blocks can carry over from earlier use, so they ask for
 * the size or check an upper bound instead of assuming a fresh pool.
 */
#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "core/MemoryPools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(BlockPoolTest, CachesItsOwnSizeUpToTheCap) {
    BlockPool pool(4, 32, true);
    pool.free(nullptr, 32);
    EXPECT_EQ(pool.cachedCount(), 0);

    void* fresh = pool.alloc(32);
    const unsigned char zero[32] = {};
    // Only a block new from the heap is zeroed here. A reused one keeps its old bytes, as the 0xAB
    // at index 31 below shows, so a user of the pool must initialise what it takes.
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
    // The 64-byte request passes by the cached 32-byte block, and its free adds nothing. This
    // depends on free being given the same size as alloc.
    EXPECT_EQ(pool.cachedCount(), 1);
    pool.free(other, 64);
    EXPECT_EQ(pool.cachedCount(), 1);

    std::vector<void*> blocks;
    // The first of the six requests takes the one cached block and the others are new. When all
    // six come back, four fill the cache to its cap.
    for (int i = 0; i < 6; ++i)
        blocks.push_back(pool.alloc(32));
    for (void* b : blocks)
        pool.free(b, 32);
    EXPECT_EQ(pool.cachedCount(), 4); // the rest went back to the heap

    // once released, the cache takes nothing more
    pool.releaseCache();
    void* late = pool.alloc(32);
    pool.free(late, 32);
    EXPECT_EQ(pool.cachedCount(), 0);
}

TEST(BlockPoolTest, AdoptsTheSizeOfItsFirstRequest) {
    // A block size of 0 leaves the size open until the first alloc, which fixes it at 48 here.
    BlockPool pool(8, 0, true);
    void* b = pool.alloc(48);
    EXPECT_EQ(pool.blockSize(), 48u);
    pool.free(b, 48);
    EXPECT_EQ(pool.cachedCount(), 1);
}

TEST(MemoryPoolsTest, EachPoolKeepsAtMostItsCap) {
    MemoryPools& pools = MemoryPools::instance();
    const std::vector<std::pair<BlockPool*, int>> caps = {{&pools.pool0, 256}, {&pools.pool1, 256},
                                                          {&pools.pool2, 512}, {&pools.pool3, 512},
                                                          {&pools.pool4, 512}, {&pools.pool5, 512}};
    for (const auto& [pool, cap] : caps)
        EXPECT_EQ(pool->cap(), cap);

    BlockPool& pool = pools.pool0;
    // Earlier use of this shared pool may already have fixed its size; 40 serves only when it is
    // still open. A request of another size would bypass the cache and spoil the count below.
    std::size_t size = pool.blockSize() ? pool.blockSize() : 40;
    std::vector<void*> blocks;
    // 300 is more than the cap of 256, so the frees fill the cache completely whatever it held
    // before.
    for (int i = 0; i < 300; ++i)
        blocks.push_back(pool.alloc(size));
    for (void* b : blocks)
        pool.free(b, size);
    // The sanitizer build's pools give every block back to the heap.
    EXPECT_EQ(pool.cachedCount(), BlockPool::kReuseBlocks ? 256 : 0);
}

// The scoring worker makes strings while the main thread does too.
TEST(MemoryPoolsTest, StringsAndRecordsUnderTwoThreads) {
    // The lambda returns void, as the ASSERT macros require; a failed one ends only the loop of
    // the thread it happened in.
    auto work = [](char tag) {
        for (int i = 0; i < 4000; ++i) {
            std::unique_ptr<HrString> s(new HrString(std::string(1 + i % 40, tag).c_str()));
            *s += HrString("样");
            ASSERT_EQ(s->text()[0], tag);
            // The length counts bytes: up to 40 tag bytes plus 3 for the wide character. For i =
            // 45 that is 6 + 3 = 9.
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
    // How many blocks end up cached depends on how the threads interleave, so only the cap can be
    // checked.
    EXPECT_LE(MemoryPools::instance().pool4.cachedCount(), 512);
}

TEST(MemoryPoolsTest, TextBuffersComeZeroFilled) {
    PlainHeap& heap = MemoryPools::instance().heap;
    for (std::size_t size : {std::size_t(1), std::size_t(9), std::size_t(65), std::size_t(300)}) {
        // Each round fills the block with 0xEE before freeing it, so memory handed out again
        // without being cleared would show in the next round.
        for (int round = 0; round < 3; ++round) {
            auto* block = static_cast<unsigned char*>(heap.alloc(size));
            ASSERT_NE(block, nullptr);
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(block[i], 0) << size << " " << i;
            std::memset(block, 0xEE, size);
            heap.free(block);
        }
    }
    heap.free(nullptr); // ignored
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's pools hand out plain heap blocks: a pointer kept to a freed block,
// which a caching pool would hand out again, is reported on use.
TEST(BlockPoolDeathTest, AStalePointerToAFreedBlockIsReported) {
    // This style runs the death test in a freshly started process instead of a plain fork, which
    // matters once threads have been used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool& pool = MemoryPools::instance().pool0;
            const std::size_t size = pool.blockSize() ? pool.blockSize() : 40;
            volatile char* stale = static_cast<char*>(pool.alloc(size));
            pool.free(const_cast<char*>(stale), size);
            void* next = pool.alloc(size); // the block a caching pool reissues
            stale[0] = 1;
            pool.free(next, size);
        },
        "heap-use-after-free");
}
#endif

TEST(FixedByteBufferTest, AppendAndReadStayWithinTheirBounds) {
    auto buffer = std::make_unique<FixedByteBuffer>();
    buffer->reset();
    std::vector<unsigned char> full(FixedByteBuffer::kCapacity, 7);
    ASSERT_TRUE(buffer->append(full.data(), FixedByteBuffer::kCapacity));
    unsigned char one = 1;
    EXPECT_FALSE(buffer->append(&one, 1));
    // The refused byte must leave both counters where the full append put them.
    EXPECT_EQ(buffer->size, FixedByteBuffer::kCapacity);
    EXPECT_EQ(buffer->position, FixedByteBuffer::kCapacity);

    buffer->reset();
    const char text[] = "abcdef";
    EXPECT_FALSE(buffer->append(nullptr, 3));
    EXPECT_FALSE(buffer->append(text, 0));
    ASSERT_TRUE(buffer->append(text, 6));
    // append moves position forward together with size, so reading starts only after position is
    // set back to 0.
    buffer->position = 0;
    char out[8] = {};
    EXPECT_TRUE(buffer->canRead(6));
    EXPECT_FALSE(buffer->canRead(7));
    EXPECT_FALSE(buffer->canRead(0));
    EXPECT_FALSE(buffer->canAppend(0));
    // A read is all or nothing: 7 bytes are asked for and 6 are there, so nothing is consumed and
    // position stays at 0. A length of zero is refused as well.
    EXPECT_FALSE(buffer->read(out, 7));
    EXPECT_EQ(buffer->position, 0);
    ASSERT_TRUE(buffer->read(out, 6));
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(buffer->position, buffer->size);
    EXPECT_FALSE(buffer->read(out, 1));
}

} // namespace
