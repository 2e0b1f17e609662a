// How the reader keeps tags: packed into 8 bytes where they fit, wide where they do not, in
// blocks mapped for the read.
#include "platform/db/DnDbBigBlock.h"
#include "platform/db/DnDbTag.h"

#include <gtest/gtest.h>

#include <cstring>

using DnDbDetail::PackedTag;

namespace {

TEST(PackedTag, KeepsWhatFitsAndRefusesTheRest) {
    char text[64] = {}; // beside the tag: near enough to pack
    PackedTag t{};
    const char* here = reinterpret_cast<const char*>(&t);
    auto at = [&](int64_t dist) { return reinterpret_cast<const char*>(uintptr_t(here) + dist); };
    struct Case {
        const char* what;
        int32_t code;
        const char* data;
        uint32_t size;
        bool fits;
    } cases[] = {
        {"text nearby", 10, text + 3, 9, true},
        {"empty value", 0, text, 0, true},
        {"lowest code", PackedTag::kMinCode, text, 1, true},
        {"highest code", PackedTag::kMaxCode, text, 1, true},
        {"code below", PackedTag::kMinCode - 1, text, 1, false},
        {"code above", PackedTag::kMaxCode + 1, text, 1, false},
        {"longest value", 1000, text, PackedTag::kMaxSize, true},
        {"too long", 1000, text, PackedTag::kMaxSize + 1, false},
        {"farthest ahead", 1, at(PackedTag::kMaxDistance), 4, true},
        {"farthest behind", 1, at(-PackedTag::kMaxDistance), 4, true},
        {"too far ahead", 1, at(PackedTag::kMaxDistance + 1), 4, false},
        {"too far behind", 1, at(-PackedTag::kMaxDistance - 1), 4, false},
        {"no text", 1, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(t.pack(c.code, c.data, c.size), c.fits);
        if (!c.fits)
            continue; // the texts are never read here: some lie outside this process
        EXPECT_FALSE(t.isWide());
        DnDbTag back = t.tag();
        EXPECT_EQ(back.code, c.code);
        EXPECT_EQ(back.size, c.size);
        EXPECT_EQ(back.data, c.data);
        EXPECT_EQ(t.code(), c.code);
    }
    // A tag that does not fit is kept whole elsewhere.
    const DnDbTag full{-32768, 70000, nullptr};
    t.setWide(&full);
    EXPECT_TRUE(t.isWide());
    EXPECT_EQ(t.code(), -32768);
    EXPECT_EQ(t.tag().size, 70000u);
    EXPECT_EQ(t.tag().data, nullptr);
}

TEST(BigBlock, GivesTheBytesAskedFor) {
    for (size_t n : {size_t(1), size_t(5000), size_t(3) << 20}) {
        SCOPED_TRACE(n);
        DnDbDetail::BigBlock b = DnDbDetail::allocBigBlock(n);
        ASSERT_TRUE(b);
        std::memset(b.get(), 0x5a, n);
        EXPECT_EQ(b[n - 1], 0x5a);
        if (n >= size_t(2) << 20) { // large blocks start on a huge page
            EXPECT_EQ(uintptr_t(b.get()) % (size_t(2) << 20), 0u);
        }
    }
    EXPECT_FALSE(DnDbDetail::allocBigBlock(0));
}

#if defined(__SANITIZE_ADDRESS__)
// Small blocks given back wait for the next read; meanwhile, and past their end, the sanitizer
// reports any use, as it would for freed or overrun heap memory.
TEST(BigBlockDeathTest, KeptBlocksAndTheirEndsArePoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DnDbDetail::BigBlock b = DnDbDetail::allocBigBlock(100);
            volatile char* p = b.get();
            b.reset();
            (void)p[0];
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            DnDbDetail::BigBlock b = DnDbDetail::allocBigBlock(100);
            volatile char* p = b.get();
            (void)p[100];
        },
        "use-after-poison");
}
#endif

} // namespace
