// How the reader keeps tags: packed into 8 bytes where they fit, wide where they do not, in
// blocks mapped for the read.
#include "platform/db/DnDbBigBlock.h"
#include "platform/db/DnDbCodePage.h"
#include "platform/db/DnDbGroupCodes.h"
#include "platform/db/DnDbRecord.h"
#include "platform/db/DnDbTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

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

// A read record's search by code: packed tags by their code bits, wide ones by their
// full tag, from any start.
TEST(PackedTag, ARecordFindsEachCodeAsAWalkOverItsTags) {
    const int lowest = PackedTag::kMinCode, highest = PackedTag::kMaxCode;
    const int packedCodes[] = {0,  5,  330, 100, 8,   lowest, highest, 10,  20,  30,
                               11, 21, 31,  10,  370, 62,     420,     999, 1071};
    // The tags and their text side by side, near enough to pack.
    struct {
        PackedTag tags[std::size(packedCodes)];
        char text[64];
    } block{};
    const DnDbTag wideTags[] = {
        {10, 70000, block.text}, {5000, 1, block.text}, {-32768, 1, block.text}};
    for (size_t i = 0; i < std::size(packedCodes); ++i) {
        if (i % 5 == 3)
            block.tags[i].setWide(&wideTags[i % 3]);
        else
            ASSERT_TRUE(block.tags[i].pack(packedCodes[i], block.text, 1));
    }
    const int codes[] = {-32768, -9,  -8,  0,    5,    8,    10,   11,    30,  62,
                         370,    420, 999, 1071, 4087, 4088, 5000, 32767, 100, 6};
    auto findsAsAWalk = [&](const DnDbRecord& record) {
        for (int code : codes) {
            for (int from = -1; from <= int(record.size()); ++from) {
                int want = -1;
                for (size_t i = size_t(std::max(from, 0)); i < record.size() && want < 0; ++i)
                    if (record.codeAt(i) == code)
                        want = int(i);
                EXPECT_EQ(record.find(code, from), want) << code << " from " << from;
            }
        }
    };
    DnDbRecord record;
    record.borrowTags(block.tags, uint32_t(std::size(block.tags)));
    findsAsAWalk(record);
    // Changed, the record keeps its own tags: new codes are found, removed ones are not.
    record.insert(2, 370, "5");
    record.setCodeAt(0, 6);
    record.append(100, "AcDbLine");
    record.eraseAll(10);
    findsAsAWalk(record);
    DnDbRecord moved = std::move(record);
    findsAsAWalk(moved);
    findsAsAWalk(record);
    EXPECT_EQ(moved.findSubclass("AcDbLine"), int(moved.size()) - 1);
    moved.clear();
    findsAsAWalk(moved);
}

// The reader's tables of group codes hold the ranges they are made from, at every code a
// file can hold.
TEST(GroupCodes, TablesAnswerAsTheirRanges) {
    for (int code = -32768; code <= 32767; ++code) {
        ASSERT_EQ(DnDbDetail::binaryValueOf(code), DnDbDetail::binaryValueByRanges(code)) << code;
        ASSERT_EQ(DnDbDetail::TextCodec::isTextCode(code), DnDbDetail::isTextCodeByRanges(code))
            << code;
    }
}
