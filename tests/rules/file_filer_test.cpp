// The tagged value stream: exact bytes of every value kind, block layout,
// mode and tag errors, string limits, and loading and saving files.
#include "rules/VkScoreRuleFiler.h"

#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "platform/db/DnDbCore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Checks the byte stream that VkScoreRuleFiler writes and reads, and how it treats wrong kinds,
// long strings, block ends and files. A filer is made either as a writer (false) or as a reader
// (true). In most tests savedBytes runs a writer and returns the saved file's bytes, which are
// compared with bytes put together by hand; a reader from loaded then takes the values back in the
// order they were written. Each test works in its own TempDir.
struct TimeRecord {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// Shifts out the lowest byte first, so the expected bytes do not depend on the machine's byte
// order. A negative count arrives converted to unsigned: -1 becomes four FF bytes.
void putU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Copies the bits instead of converting the value; a pointer cast would break the aliasing rules.
// 1.5 gives six zero bytes, then F8 3F.
void putD(Bytes& b, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// The doubles follow the tag with no count or padding between, so a tag and three doubles make 4 +
// 3 * 8 = 28 bytes.
Bytes tagged(uint32_t tag, std::initializer_list<double> doubles) {
    Bytes b;
    putU32(b, tag);
    for (double d : doubles)
        putD(b, d);
    return b;
}

// Owns a folder for one test and removes it with all its content at the end. The process id keeps
// parallel test processes apart, the counter keeps objects within one process apart. Pass it by
// reference: a copy would delete the folder when it is destroyed.
class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("orv_filer_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

// A file that cannot be opened gives no bytes, the same as an empty one; where the difference
// matters, the test also asks whether the file exists.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Saves what `fill` writes and returns the file's bytes.
Bytes savedBytes(const TempDir& dir, const std::function<void(VkScoreRuleFiler&)>& fill) {
    // Every call saves under the same name in the folder, so a caller that wants to load the
    // stream must do so before the next call with this folder.
    VkScoreRuleFiler w(false);
    fill(w);
    const std::string path = dir.file("stream.bin");
    EXPECT_TRUE(w.Save(HrString(path.c_str())));
    return readFile(path);
}

// Returns the reader even when the load fails; the failure is recorded here and the caller's own
// reads then show what follows from it.
std::unique_ptr<VkScoreRuleFiler> loaded(const std::string& path) {
    auto r = std::make_unique<VkScoreRuleFiler>(true);
    EXPECT_TRUE(r->Load(HrString(path.c_str())));
    return r;
}

} // namespace

// One value: how to write it, its bytes in the file and how to check it on reading. The readers
// start from a value other than the expected one, so a read that does nothing cannot pass.
struct EncodingCase {
    const char* name;
    std::function<bool(VkScoreRuleFiler&)> write;
    Bytes expected;
    std::function<bool(VkScoreRuleFiler&)> readBack; // reads and checks the value
};

TEST(FilerEncoding, EveryKindHasItsExactBytesAndReadsBack) {
    // Every entry differs, so a transposed or shifted matrix shows up: row 0, column 3 holds 3.5,
    // while row 3, column 0 holds 12.5.
    DnGeMatrix3d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.entry[r][c] = r * 4 + c + 0.5;
    Bytes matrixBytes;
    putU32(matrixBytes, 7);
    for (int i = 0; i < 16; ++i)
        putD(matrixBytes, i + 0.5);

    SCalExtents box; // invalid box: its doubles still travel
    box.mMin = DnGePoint3d(1, 2, 3);
    box.mMax = DnGePoint3d(4, 5, 6);
    box.mCentre = DnGePoint3d(2.5, 3.5, 4.5);
    box.mWidth = 3;
    box.mHeight = 3;
    // Eight zero bytes stand between the tag and the doubles, which come as minimum, maximum,
    // centre, width and height: 4 + 8 + 11 * 8 = 100 bytes.
    Bytes boxBytes;
    putU32(boxBytes, 11);
    boxBytes.insert(boxBytes.end(), 8, 0);
    for (double d : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 2.5, 3.5, 4.5, 3.0, 3.0})
        putD(boxBytes, d);

    // The fields travel as 16-bit numbers in the order of declaration, low byte first, so the day
    // of the week comes before the day and 2014 (0x07DE) becomes DE 07.
    const TimeRecord time{2014, 3, 5, 7, 13, 45, 30, 250};
    const DnDbExtents ext(DnGePoint3d(-1, -2, -3), DnGePoint3d(1, 2, 3));

    const std::vector<EncodingCase> cases = {
        {"int",
         [](auto& f) { return f.WriteInt(7); },
         {3, 0, 0, 0, 7, 0, 0, 0},
         [](auto& f) {
             int32_t v = 0;
             return f.ReadInt(v) && v == 7;
         }},
        {"negative int",
         [](auto& f) { return f.WriteInt(-2); },
         {3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         [](auto& f) {
             int32_t v = 0;
             return f.ReadInt(v) && v == -2;
         }},
        {"rule kind",
         [](auto& f) { return f.writeRuleType(8); },
         {1, 0, 0, 0, 8, 0, 0, 0},
         [](auto& f) {
             int32_t v = 0;
             return f.ReadRuleType(v) && v == 8;
         }},
        {"string abc",
         [](auto& f) { return f.WriteScoreString(HrString("abc")); },
         {2, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0},
         [](auto& f) {
             HrString s;
             return f.ReadScoreString(s) && s == "abc";
         }},
        {"empty string",
         [](auto& f) { return f.WriteScoreString(HrString()); },
         {2, 0, 0, 0, 0, 0, 0, 0, 0},
         [](auto& f) {
             // An empty string is stored with count 0 and no terminator, whereas "abc" counts its
             // terminator and has 4. The target starts as "x" to show that the read really empties
             // it.
             HrString s("x");
             return f.ReadScoreString(s) && s.isEmpty();
         }},
        {"bool",
         [](auto& f) { return f.WriteBool(true); },
         {8, 0, 0, 0, 1},
         [](auto& f) {
             bool v = false;
             return f.ReadBool(v) && v;
         }},
        {"double", [](auto& f) { return f.WriteDouble(1.5); }, tagged(9, {1.5}),
         [](auto& f) {
             double v = 0;
             return f.ReadDouble(v) && v == 1.5;
         }},
        {"point", [](auto& f) { return f.WriteDnGePoint3d(DnGePoint3d(1, -2, 3.25)); },
         tagged(5, {1, -2, 3.25}),
         [](auto& f) {
             DnGePoint3d p;
             return f.ReadDnGePoint3d(p) && p.x == 1 && p.y == -2 && p.z == 3.25;
         }},
        {"vector read as point", [](auto& f) { return f.WriteDnGeVector3d(DnGeVector3d(0, 1, 0)); },
         tagged(5, {0, 1, 0}),
         [](auto& f) {
             // Vectors share tag 5 with 3-D points, so the stream does not tell the two apart and
             // the point reader accepts both.
             DnGePoint3d p;
             return f.ReadDnGePoint3d(p) && p.y == 1;
         }},
        {"2-D point", [](auto& f) { return f.WriteDnGePoint2d(DnGePoint2d(7, 8)); },
         tagged(10, {7, 8}),
         [](auto& f) {
             DnGePoint2d p;
             return f.ReadDnGePoint2d(p) && p.x == 7 && p.y == 8;
         }},
        {"extents", [ext](auto& f) { return f.WriteDnDbExtents(ext); },
         tagged(4, {-1, -2, -3, 1, 2, 3}),
         [](auto& f) {
             DnDbExtents e;
             return f.ReadDnDbExtents(e) && e.minPoint().x == -1 && e.maxPoint().z == 3;
         }},
        {"handle, low word first",
         [](auto& f) { return f.WriteDnDbHandle(DnDbHandle(0x1122334455667788ULL)); },
         {6, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
         [](auto& f) {
             DnDbHandle h;
             return f.readDnDbHandle(h) && uint64_t(h) == 0x1122334455667788ULL;
         }},
        {"matrix row by row", [m](auto& f) { return f.WriteDnGeMatrix3d(m); }, matrixBytes,
         [](auto& f) {
             DnGeMatrix3d r;
             return f.ReadDnGeMatrix3d(r) && r.entry[0][3] == 3.5 && r.entry[3][0] == 12.5;
         }},
        {"invalid box keeps its doubles", [box](auto& f) { return f.writeSCalExtents(box); },
         boxBytes,
         [](auto& f) {
             SCalExtents b;
             // Set to true beforehand, so that the check fails unless the read clears it.
             b.mValid = true;
             return f.readSCalExtents(b) && !b.mValid && b.mMax.z == 6 && b.mCentre.x == 2.5 &&
                    b.mWidth == 3;
         }},
        {"time",
         [time](auto& f) { return f.writeSystemTime(time); },
         {13, 0, 0, 0, 0xDE, 0x07, 3, 0, 5, 0, 7, 0, 13, 0, 45, 0, 30, 0, 0xFA, 0},
         [](auto& f) {
             TimeRecord t{};
             return f.readSystemTime(t) && t.wYear == 2014 && t.wDay == 7 && t.wMilliseconds == 250;
         }},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = savedBytes(dir, [&](VkScoreRuleFiler& w) { EXPECT_TRUE(c.write(w)); });
        EXPECT_EQ(bytes, c.expected);
        auto r = loaded(dir.file("stream.bin"));
        EXPECT_TRUE(c.readBack(*r));
        // One more read must fail, which shows that reading the value used up the whole file.
        int32_t extra = 0;
        EXPECT_FALSE(r->ReadInt(extra)) << "nothing follows the value";
    }
}

TEST(FilerEncoding, WrongKindOrModeFails) {
    TempDir dir;
    savedBytes(dir, [](VkScoreRuleFiler& w) { w.WriteDouble(2.0); });
    auto r = loaded(dir.file("stream.bin"));
    int32_t i = 0;
    EXPECT_FALSE(r->ReadInt(i));
    EXPECT_EQ(i, 0) << "a failed read leaves its target alone";
    EXPECT_FALSE(r->WriteInt(1)) << "a reader does not write";

    // The mode is fixed when the filer is made. Load on a writer and Save on a reader are refused
    // too, and the refused Save must not create its file.
    VkScoreRuleFiler w(false);
    EXPECT_FALSE(w.ReadInt(i)) << "a writer does not read";
    EXPECT_FALSE(w.Load(HrString(dir.file("stream.bin").c_str())));
    EXPECT_FALSE(r->Save(HrString(dir.file("other.bin").c_str())));
    EXPECT_FALSE(fs::exists(dir.file("other.bin")));
}

TEST(FilerStrings, LengthLimitsAndWideText) {
    TempDir dir;
    // 2047 units is the most a string may have; one more is refused.
    const std::string longest(2047, 'x');
    const std::string tooLong(2048, 'x');
    // Counted as 2 units per character that is not ASCII, never in UTF-8 bytes.
    std::string wideLongest = "x", wideTooLong;
    // In units, "x" and 1023 wide characters make 1 + 2 * 1023 = 2047, which just fits, and 1024
    // wide characters make 2048, which does not. In UTF-8 the accepted text has 1 + 3 * 1023 =
    // 3070 bytes, more than the limit, so counting bytes would wrongly refuse it.
    for (int i = 0; i < 1023; ++i)
        wideLongest += "评", wideTooLong += "评";
    wideTooLong += "评";
    VkScoreRuleFiler w(false);
    EXPECT_TRUE(w.WriteScoreString(HrString(longest.c_str())));
    EXPECT_FALSE(w.WriteScoreString(HrString(tooLong.c_str())));
    EXPECT_FALSE(w.WriteScoreString(HrString(wideTooLong.c_str())));
    EXPECT_TRUE(w.WriteScoreString(HrString(wideLongest.c_str())));
    EXPECT_TRUE(w.WriteScoreString(HrString("评分")));
    ASSERT_TRUE(w.Save(HrString(dir.file("s.bin").c_str())));
    auto r = loaded(dir.file("s.bin"));
    // Three of the five strings were accepted. They must come back one after the other, as a tag
    // or part of a refused string in between would make the next read fail.
    HrString s;
    ASSERT_TRUE(r->ReadScoreString(s));
    EXPECT_EQ(s.length(), 2047);
    ASSERT_TRUE(r->ReadScoreString(s)) << "the refused strings left nothing behind";
    EXPECT_EQ(s.length(), 1 + 1023 * 3);
    ASSERT_TRUE(r->ReadScoreString(s));
    EXPECT_TRUE(s == "评分");

    // Stored strings as another writer could have made them.
    struct RawCase {
        const char* name;
        uint8_t form;
        int32_t count;
        Bytes text;
        bool ok;
        const char* expected;
    };
    // The count is in bytes for both forms: 8 covers four 16-bit units, stored low byte first, and
    // the text ends at the first zero unit even though "z" follows. The 4097 bytes of the
    // oversized row are all present, so it is the count itself that is refused.
    const std::vector<RawCase> raw = {
        {"wide text", 1, 8, {0x2D, 0x4E, 'a', 0, 0, 0, 'z', 0}, true, "中a"},
        {"wide surrogate pair", 1, 6, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}, true, "\xF0\x9F\x98\x80"},
        {"narrow text stops at its terminator", 0, 4, {'a', 0, 'b', 0}, true, "a"},
        {"count above the buffer", 0, 4097, Bytes(4097, 'y'), false, nullptr},
        {"negative count", 0, -1, {}, false, nullptr},
        {"count beyond the data", 0, 10, {'a', 'b'}, false, nullptr},
    };
    for (const auto& c : raw) {
        SCOPED_TRACE(c.name);
        // Laid out as WriteScoreString does it: tag, form byte, count, text. Loading succeeds even
        // for the bad rows, because a damaged string is noticed only when it is read.
        Bytes b;
        putU32(b, 2);
        b.push_back(c.form);
        putU32(b, uint32_t(c.count));
        b.insert(b.end(), c.text.begin(), c.text.end());
        writeFile(dir.file("raw.bin"), b);
        auto rr = loaded(dir.file("raw.bin"));
        HrString out("untouched");
        EXPECT_EQ(rr->ReadScoreString(out), c.ok);
        if (c.ok) {
            EXPECT_TRUE(out == c.expected) << out.text();
        } else {
            EXPECT_TRUE(out == "untouched");
        }
    }
}

// A value that does not fit the rest of a block starts the next one; the
// full block is written whole with a zero tail, and a reader follows along.
TEST(FilerBlocks, ValuesNeverSplitAndTailsAreZero) {
    TempDir dir;
    constexpr int32_t kBlock = VkScoreRuleFiler::kBlockSize;
    // The bool takes 5 bytes and each int 8. Three bytes are left over only while the block size
    // is a multiple of 8, so another size would need new numbers here.
    constexpr int kInts = (kBlock - 5) / 8; // one bool, then ints, 3 bytes left
    const Bytes bytes = savedBytes(dir, [&](VkScoreRuleFiler& w) {
        ASSERT_TRUE(w.WriteBool(true));
        for (int i = 0; i < kInts; ++i)
            ASSERT_TRUE(w.WriteInt(i));
        // Needs 8 bytes where 3 are left, so it opens the second block. The first block's size
        // counts the used bytes only, without the tail.
        ASSERT_TRUE(w.WriteInt(-5));
        EXPECT_EQ(w.blockCount(), 2);
        EXPECT_EQ(w.block(0)->size, kBlock - 3);
    });
    ASSERT_EQ(bytes.size(), size_t(kBlock) + 8);
    EXPECT_EQ(Bytes(bytes.begin() + kBlock - 3, bytes.begin() + kBlock), Bytes(3, 0));
    EXPECT_EQ(Bytes(bytes.begin() + kBlock, bytes.end()),
              (Bytes{3, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}));

    auto r = loaded(dir.file("stream.bin"));
    EXPECT_EQ(r->blockCount(), 2);
    bool b = false;
    ASSERT_TRUE(r->ReadBool(b));
    int32_t v = 0;
    for (int i = 0; i < kInts; ++i)
        ASSERT_TRUE(r->ReadInt(v) && v == i);
    // The reader has to pass over the 3 tail bytes to find this value at the start of the second
    // block.
    ASSERT_TRUE(r->ReadInt(v));
    EXPECT_EQ(v, -5);
    EXPECT_FALSE(r->ReadInt(v));
}

TEST(FilerBlocks, StringBreaksOnlyBetweenItsPieces) {
    TempDir dir;
    constexpr int32_t kBlock = VkScoreRuleFiler::kBlockSize;
    // Four bools take 20 bytes, and with the tag's 4 the rest divides into ints of 8, again for a
    // block size that is a multiple of 8. The tag then fills the block to its last byte.
    constexpr int kInts = (kBlock - 4 * 5 - 4) / 8; // leaves exactly the tag's 4 bytes
    const Bytes bytes = savedBytes(dir, [&](VkScoreRuleFiler& w) {
        for (int i = 0; i < 4; ++i)
            w.WriteBool(false);
        for (int i = 0; i < kInts; ++i)
            w.WriteInt(i);
        ASSERT_TRUE(w.WriteScoreString(HrString("abc")));
    });
    // The second block holds the rest of the string: 1 form byte, 4 of count and 4 of text with
    // its terminator.
    ASSERT_EQ(bytes.size(), size_t(kBlock) + 9);
    EXPECT_EQ(Bytes(bytes.begin() + kBlock - 4, bytes.begin() + kBlock), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(bytes[size_t(kBlock)], 0) << "the form byte opens the next block";

    auto r = loaded(dir.file("stream.bin"));
    bool b;
    int32_t v;
    // These reads are not checked; they only bring the reader to the string's tag, the last 4
    // bytes of the first block.
    for (int i = 0; i < 4; ++i)
        r->ReadBool(b);
    for (int i = 0; i < kInts; ++i)
        r->ReadInt(v);
    HrString s;
    ASSERT_TRUE(r->ReadScoreString(s));
    EXPECT_TRUE(s == "abc");
}

TEST(FilerFiles, WhatLoads) {
    TempDir dir;
    writeFile(dir.file("empty.bin"), {});
    // Zeros are no valid values, yet the file loads: Load does not look at the tags, which are
    // checked when values are read.
    writeFile(dir.file("full.bin"), Bytes(size_t(VkScoreRuleFiler::kBlockSize), 0));
    { // sparse, so the test stays small on disk
        std::ofstream(dir.file("huge.bin")).close();
        fs::resize_file(dir.file("huge.bin"), VkScoreRuleFiler::kMaxFileSize + 1);
    }
    // Refused at once: no writer ever opens this pipe.
    ASSERT_EQ(mkfifo(dir.file("pipe.ovr").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        bool ok;
        int blocks;
    };
    // A refused path must leave the filer without blocks. The empty file is among them, although a
    // writer without values saves just such a file.
    const std::vector<Case> cases = {
        {"empty file", dir.file("empty.bin"), false, 0},
        {"missing file", dir.file("missing.bin"), false, 0},
        {"folder", dir.path().string(), false, 0},
        {"named pipe", dir.file("pipe.ovr"), false, 0},
        {"no path", "", false, 0},
        {"exactly one block", dir.file("full.bin"), true, 1},
        {"larger than any rule file", dir.file("huge.bin"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VkScoreRuleFiler r(true);
        EXPECT_EQ(r.Load(HrString(c.path.c_str())), c.ok);
        EXPECT_EQ(r.blockCount(), c.blocks);
        if (c.ok) {
            EXPECT_EQ(r.block(0)->size, VkScoreRuleFiler::kBlockSize);
        }
    }
}

TEST(FilerFiles, EmptyWriterSavesEmptyFile) {
    TempDir dir;
    EXPECT_TRUE(savedBytes(dir, [](VkScoreRuleFiler&) {}).empty());
    // The bytes alone would not prove a save, since readFile gives the same empty result for a
    // missing file.
    EXPECT_TRUE(fs::exists(dir.file("stream.bin")));
}

// A save that cannot be completed (here: the file size limit is hit, as on
// a full disk) keeps the previous file and leaves no stray temporary file.
TEST(FilerFiles, FailedSaveKeepsPreviousFile) {
    TempDir dir;
    const std::string path = dir.file("rules.000");
    writeFile(path, {'o', 'l', 'd'});
    VkScoreRuleFiler w(false);
    // 1000 ints of 8 bytes make 8000, well past the limit of 1024 set below, so the save must stop
    // part way.
    for (int i = 0; i < 1000; ++i)
        w.WriteInt(i);

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that Save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; with the hard limit kept, the old value can be set again
    // without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // first, whatever the outcome.
    const bool saved = w.Save(HrString(path.c_str()));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path), (Bytes{'o', 'l', 'd'}));
    // One entry in the folder means that just the old rules file is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_FALSE(w.Save(HrString(dir.file("no/such/folder/x").c_str())));
    // The same writer can save after two failures and has lost nothing: all 8000 bytes arrive and
    // replace the old file.
    ASSERT_TRUE(w.Save(HrString(path.c_str())));
    EXPECT_EQ(readFile(path).size(), 8000u);
}
