/*
 * Turns typed values into tagged little-endian records in a list of fixed-size memory blocks, and
 * back again. A write call packs its payload into a small local array, and writeFixed appends the
 * tag and payload to a block chosen by writableBlockFor; Save then puts the blocks on disk.
 * Reading runs the other way: Load must fill the blocks first, and the read calls must then follow
 * the order of the writes, since readFixed accepts only the tag it expects. Both directions share
 * mCurrentBlock, where -1 means that no block is current. A call made in the wrong mode fails and
 * leaves the caller's value alone.
 */
#include "rules/VkScoreRuleFiler.h"

#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "core/SCalExtents.h"
#include "platform/db/DnDbCore.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinSafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLogLevel = 2;

// Typed values are logged one by one; skip building the texts when the log is off.
bool logOn() {
    return CurrentLogLevel() >= kLogLevel;
}

void log(const std::string& text) {
    if (logOn())
        WriteLog(text.c_str(), kLogLevel);
}

void logStart(const char* name) {
    if (logOn())
        log(std::string("[") + name + "]");
}

// Hands ok back unchanged, so a caller can log the outcome and return it in one statement.
bool logResult(const char* name, bool ok) {
    if (logOn())
        log(std::string("[") + name + (ok ? " succ]" : " fail]"));
    return ok;
}

// Little-endian packing into a staging area, whatever the machine's order.
class Packer {
public:
    // The caller must supply an array as large as the total of everything it packs, since no call
    // compares the position with a length.
    explicit Packer(unsigned char* out) : mOut(out) {}
    void u8(uint8_t v) { mOut[mPos++] = v; }
    void u16(uint16_t v) { put(v); }
    void u32(uint32_t v) { put(v); }
    void u64(uint64_t v) { put(v); }
    // Moves the bit pattern through an integer, so the double gets the same byte order as the
    // other values and negative zero and infinities come back unchanged.
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        u64(v);
    }
    void zeros(int n) {
        std::memset(mOut + mPos, 0, n);
        mPos += n;
    }
    int size() const { return mPos; }

private:
    // Shifts out the lowest byte first: a uint16_t of 0x0102 is stored as 02, then 01.
    template <class T> void put(T v) {
        for (size_t i = 0; i < sizeof v; ++i)
            mOut[mPos++] = static_cast<unsigned char>(v >> (8 * i));
    }

    unsigned char* mOut;
    int mPos = 0;
};

class Unpacker {
public:
    explicit Unpacker(const unsigned char* in) : mIn(in) {}
    uint8_t u8() { return mIn[mPos++]; }
    uint16_t u16() { return get<uint16_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    double f64() {
        uint64_t v = u64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Moves past bytes without looking at them, so the content of padding has no effect on a read.
    void skip(int n) { mPos += n; }

private:
    template <class T> T get() {
        T v = 0;
        // The cast to T comes before the shift because a byte promoted to int could not be shifted
        // by 32 or more, which the upper half of a 64-bit value needs.
        for (size_t i = 0; i < sizeof v; ++i)
            v |= T(mIn[mPos++]) << (8 * i);
        return v;
    }

    const unsigned char* mIn;
    int mPos = 0;
};

void packPoint(Packer& p, const DnGePoint3d& pt) {
    p.f64(pt.x);
    p.f64(pt.y);
    p.f64(pt.z);
}

DnGePoint3d unpackPoint(Unpacker& u) {
    DnGePoint3d pt;
    // Separate statements fix the order of the reads. As arguments of one call, the three could be
    // evaluated in any order and the coordinates swapped.
    pt.x = u.f64();
    pt.y = u.f64();
    pt.z = u.f64();
    return pt;
}

// Text of a non-zero form is UTF-16LE; it is turned into UTF-8 up to its
// first terminator. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const unsigned char* bytes, int count) {
    // Counts bytes, not units, so a trailing odd byte is dropped: 7 bytes give 3 units. A negative
    // count gives an empty text.
    std::u16string units(size_t(std::max(count, 0) / 2), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return dnwin::utf16ToUtf8(units);
}

// Reads up to `size` bytes; fewer only at the end of the file. -1 on error.
ssize_t readUpTo(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    size_t done = 0;
    // One read may return less than was asked before the end of the file, so reading goes on until
    // the request is filled or a read returns 0.
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0) {
            // A signal arrived before any byte was transferred, so the same read is tried again at
            // the same offset.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

VkScoreRuleFiler::VkScoreRuleFiler(bool readMode) : mReadMode(readMode) {
    std::memset(mStringBuffer, 0, sizeof mStringBuffer);
}

// The blocks live only in memory until Save, so whatever a writer has not saved is lost here.
VkScoreRuleFiler::~VkScoreRuleFiler() {
    if (mFile >= 0) {
        log("CloseScoreRuleFiler");
        closeFile();
    }
    releaseBlocks();
    mVersion = 0;
}

// May be called repeatedly: the reset to -1 turns a second call into a no-op. Load and Save rely
// on that to close at their start, and Load again on its way out.
void VkScoreRuleFiler::closeFile() {
    if (mFile >= 0)
        ::close(mFile);
    mFile = -1;
}

// The list owns its blocks, so pointers obtained earlier from newBlock, nextBlock, currentBlock or
// block must not be used after this.
void VkScoreRuleFiler::releaseBlocks() {
    mCurrentBlock = -1;
    for (FixedByteBuffer* b : mBlocks)
        delete b;
    mBlocks.clear();
}

FixedByteBuffer* VkScoreRuleFiler::newBlock() {
    if (mReadMode)
        return nullptr;
    // Cleared before allocating, so after a failure no block is current and the next write asks
    // for a new one instead of going on in the old block.
    mCurrentBlock = -1;
    // Value-initialised, so unused block tails are written as zeros.
    FixedByteBuffer* b = new (std::nothrow) FixedByteBuffer();
    if (!b)
        return nullptr;
    b->reset();
    try {
        // The list may have to grow and can throw; until the push succeeds, the block belongs to
        // this function and must be deleted here.
        mBlocks.push_back(b);
    } catch (...) {
        delete b;
        return nullptr;
    }
    mCurrentBlock = static_cast<int32_t>(mBlocks.size()) - 1;
    return b;
}

FixedByteBuffer* VkScoreRuleFiler::nextBlock() {
    if (!mReadMode)
        return nullptr;
    // Right after Load the index is -1, so the first call lands on block 0.
    const int32_t next = mCurrentBlock + 1;
    if (next < 0 || next >= static_cast<int32_t>(mBlocks.size())) {
        // Past the last block the index returns to -1, so a later call begins again at block 0,
        // whose read position is not rewound here. Callers should stop at the first failed read.
        mCurrentBlock = -1;
        return nullptr;
    }
    mCurrentBlock = next;
    return mBlocks[size_t(next)];
}

FixedByteBuffer* VkScoreRuleFiler::currentBlock() {
    if (mCurrentBlock < 0 || mCurrentBlock >= static_cast<int32_t>(mBlocks.size())) {
        mCurrentBlock = -1;
        return nullptr;
    }
    return mBlocks[size_t(mCurrentBlock)];
}

// Gives access by index without making the block current, so looking at the layout does not
// disturb the stream.
const FixedByteBuffer* VkScoreRuleFiler::block(int index) const {
    if (index < 0 || index >= blockCount())
        return nullptr;
    return mBlocks[size_t(index)];
}

// Counts the terminator as well: "abc" gives 4. An empty text gives 0, not 1, and so has no
// payload at all.
int32_t VkScoreRuleFiler::stringByteCount(const HrString& text) {
    return text.isEmpty() ? 0 : static_cast<int32_t>(text.length()) + 1;
}

// Finds a block that takes the whole size, so no piece is ever split between two. If 10 bytes are
// left and 28 are asked for, the piece starts a new block and the 10 stay unused. The second
// canAppend check refuses a size that not even a fresh block can hold.
FixedByteBuffer* VkScoreRuleFiler::writableBlockFor(int32_t size) {
    FixedByteBuffer* b = currentBlock();
    if (!b)
        b = newBlock();
    if (!b)
        return nullptr;
    if (!b->canAppend(size)) {
        b = newBlock();
        if (!b || !b->canAppend(size))
            return nullptr;
    }
    return b;
}

// A reader reaches the end of a block exactly where the writer left it, so
// it skips the same unused tail.
FixedByteBuffer* VkScoreRuleFiler::readableBlockFor(int32_t size) {
    FixedByteBuffer* b = currentBlock();
    if (!b)
        b = nextBlock();
    if (!b)
        return nullptr;
    // The size asked for must be the one the writer asked for. Asking for 4 bytes where the writer
    // asked for 28 could find room in a tail the writer skipped, and the two would part ways.
    if (!b->canRead(size)) {
        b = nextBlock();
        if (!b || !b->canRead(size))
            return nullptr;
    }
    return b;
}

bool VkScoreRuleFiler::writeFixed(int32_t tag, const void* payload, int32_t size,
                                  const char* name) {
    logStart(name);
    if (mReadMode)
        return logResult(name, false);
    // Tag and payload are placed as one piece, so a record lies within a single block: a bool
    // takes 5 bytes, a double 12.
    FixedByteBuffer* b = writableBlockFor(4 + size);
    if (!b)
        return logResult(name, false);
    unsigned char tagBytes[4];
    Packer(tagBytes).u32(uint32_t(tag));
    const bool ok = b->append(tagBytes, 4) && b->append(payload, size);
    return logResult(name, ok);
}

// The typed readers pass a local array and decode it only after success, so a failed read leaves
// the caller's variable as it was.
bool VkScoreRuleFiler::readFixed(int32_t tag, void* payload, int32_t size, const char* name) {
    logStart(name);
    if (!mReadMode)
        return logResult(name, false);
    FixedByteBuffer* b = readableBlockFor(4 + size);
    if (!b)
        return logResult(name, false);
    unsigned char tagBytes[4];
    if (!b->read(tagBytes, 4))
        return logResult(name, false);
    // The tag bytes have been consumed by now, so after a mismatch the caller cannot try another
    // type at the same place.
    if (int32_t(Unpacker(tagBytes).u32()) != tag)
        return logResult(name, false);
    return logResult(name, b->read(payload, size));
}

bool VkScoreRuleFiler::writeRuleType(int32_t kind) {
    unsigned char s[4];
    Packer(s).u32(uint32_t(kind));
    return writeFixed(kTagRuleType, s, 4, "writeRuleType");
}

bool VkScoreRuleFiler::ReadRuleType(int32_t& kind) {
    unsigned char s[4];
    if (!readFixed(kTagRuleType, s, 4, "ReadRuleType"))
        return false;
    kind = int32_t(Unpacker(s).u32());
    return true;
}

bool VkScoreRuleFiler::WriteInt(int32_t value) {
    unsigned char s[4];
    // Going through uint32_t keeps the bits of negative numbers: -1 is stored as four FF bytes,
    // and ReadInt casts it back.
    Packer(s).u32(uint32_t(value));
    return writeFixed(kTagInt, s, 4, "WriteInt");
}

bool VkScoreRuleFiler::ReadInt(int32_t& value) {
    unsigned char s[4];
    if (!readFixed(kTagInt, s, 4, "ReadInt"))
        return false;
    value = int32_t(Unpacker(s).u32());
    return true;
}

bool VkScoreRuleFiler::WriteDnDbExtents(const DnDbExtents& ext) {
    unsigned char s[48];
    Packer p(s);
    packPoint(p, ext.minPoint());
    packPoint(p, ext.maxPoint());
    return writeFixed(kTagExtents, s, 48, "WriteDnDbExtents");
}

bool VkScoreRuleFiler::ReadDnDbExtents(DnDbExtents& ext) {
    unsigned char s[48];
    if (!readFixed(kTagExtents, s, 48, "ReadDnDbExtents"))
        return false;
    Unpacker u(s);
    // Two statements, so that the minimum is decoded before the maximum; as arguments of set their
    // order would be unspecified.
    const DnGePoint3d lo = unpackPoint(u);
    const DnGePoint3d hi = unpackPoint(u);
    ext.set(lo, hi);
    return true;
}

bool VkScoreRuleFiler::WriteDnGePoint3d(const DnGePoint3d& pt) {
    unsigned char s[24];
    Packer p(s);
    packPoint(p, pt);
    return writeFixed(kTagPoint3d, s, 24, "WriteDnGePoint3d");
}

bool VkScoreRuleFiler::ReadDnGePoint3d(DnGePoint3d& pt) {
    unsigned char s[24];
    if (!readFixed(kTagPoint3d, s, 24, "ReadDnGePoint3d"))
        return false;
    Unpacker u(s);
    pt = unpackPoint(u);
    return true;
}

bool VkScoreRuleFiler::WriteDnGeVector3d(const DnGeVector3d& vec) {
    unsigned char s[24];
    Packer p(s);
    p.f64(vec.x);
    p.f64(vec.y);
    p.f64(vec.z);
    return writeFixed(kTagPoint3d, s, 24, "WriteDnGeVector3d");
}

// Accepts a record written by WriteDnGePoint3d as well, since tag and layout are the same. Only
// the agreed order of calls tells the two apart.
bool VkScoreRuleFiler::ReadDnGeVector3d(DnGeVector3d& vec) {
    unsigned char s[24];
    if (!readFixed(kTagPoint3d, s, 24, "ReadDnGeVector3d"))
        return false;
    Unpacker u(s);
    vec.x = u.f64();
    vec.y = u.f64();
    vec.z = u.f64();
    return true;
}

bool VkScoreRuleFiler::WriteDnDbHandle(const DnDbHandle& handle) {
    unsigned char s[8];
    Packer(s).u64(uint64_t(handle)); // low word first
    return writeFixed(kTagHandle, s, 8, "WriteDnDbHandle");
}

bool VkScoreRuleFiler::readDnDbHandle(DnDbHandle& handle) {
    unsigned char s[8];
    if (!readFixed(kTagHandle, s, 8, "readDnDbHandle"))
        return false;
    handle = DnDbHandle(Unpacker(s).u64());
    return true;
}

// Stored row by row, so entry[r][c] lies at payload byte 8 * (4 * r + c): entry[1][2] is at 48.
// The reader must keep the same loop order.
bool VkScoreRuleFiler::WriteDnGeMatrix3d(const DnGeMatrix3d& mat) {
    unsigned char s[128];
    Packer p(s);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.f64(mat.entry[r][c]);
    return writeFixed(kTagMatrix, s, 128, "WriteDnGeMatrix3d");
}

bool VkScoreRuleFiler::ReadDnGeMatrix3d(DnGeMatrix3d& mat) {
    unsigned char s[128];
    if (!readFixed(kTagMatrix, s, 128, "ReadDnGeMatrix3d"))
        return false;
    Unpacker u(s);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mat.entry[r][c] = u.f64();
    return true;
}

bool VkScoreRuleFiler::WriteBool(bool value) {
    const unsigned char s = value ? 1 : 0;
    return writeFixed(kTagBool, &s, 1, "WriteBool");
}

bool VkScoreRuleFiler::ReadBool(bool& value) {
    unsigned char s = 0;
    if (!readFixed(kTagBool, &s, 1, "ReadBool"))
        return false;
    // The writer stores only 0 or 1, but any non-zero byte is read as true.
    value = s != 0;
    return true;
}

bool VkScoreRuleFiler::WriteDouble(const double& value) {
    unsigned char s[8];
    Packer(s).f64(value);
    return writeFixed(kTagDouble, s, 8, "WriteDouble");
}

bool VkScoreRuleFiler::ReadDouble(double& value) {
    unsigned char s[8];
    if (!readFixed(kTagDouble, s, 8, "ReadDouble"))
        return false;
    value = Unpacker(s).f64();
    return true;
}

bool VkScoreRuleFiler::WriteDnGePoint2d(const DnGePoint2d& pt) {
    unsigned char s[16];
    Packer p(s);
    p.f64(pt.x);
    p.f64(pt.y);
    return writeFixed(kTagPoint2d, s, 16, "WriteDnGePoint2d");
}

bool VkScoreRuleFiler::ReadDnGePoint2d(DnGePoint2d& pt) {
    unsigned char s[16];
    if (!readFixed(kTagPoint2d, s, 16, "ReadDnGePoint2d"))
        return false;
    Unpacker u(s);
    pt.x = u.f64();
    pt.y = u.f64();
    return true;
}

// The layout is 1 flag byte, 7 padding bytes, three points of 24 bytes and two doubles, 96 in all,
// which puts the width at byte 80. An invalid box is written in full too, so the record size does
// not vary.
bool VkScoreRuleFiler::writeSCalExtents(const SCalExtents& box) {
    unsigned char s[96];
    Packer p(s);
    p.u8(box.mValid ? 1 : 0);
    p.zeros(7); // padding: kept zero so files are reproducible
    packPoint(p, box.mMin);
    packPoint(p, box.mMax);
    packPoint(p, box.mCentre);
    p.f64(box.mWidth);
    p.f64(box.mHeight);
    return writeFixed(kTagBox, s, 96, "writeSCalExtents");
}

bool VkScoreRuleFiler::readSCalExtents(SCalExtents& box) {
    unsigned char s[96];
    if (!readFixed(kTagBox, s, 96, "readSCalExtents"))
        return false;
    Unpacker u(s);
    box.mValid = u.u8() != 0;
    u.skip(7);
    box.mMin = unpackPoint(u);
    box.mMax = unpackPoint(u);
    // Centre, width and height are taken as stored, not worked out again from the corners.
    box.mCentre = unpackPoint(u);
    box.mWidth = u.f64();
    box.mHeight = u.f64();
    return true;
}

// The position in the array is the only mark of a field's meaning, so writeSystemTime and
// readSystemTime must list the fields in the same order. The array must hold eight.
bool VkScoreRuleFiler::writeTimeFields(const uint16_t fields[8]) {
    unsigned char s[16];
    Packer p(s);
    for (int i = 0; i < 8; ++i)
        p.u16(fields[i]);
    return writeFixed(kTagTime, s, 16, "writeSystemTime");
}

bool VkScoreRuleFiler::readTimeFields(uint16_t fields[8]) {
    unsigned char s[16];
    if (!readFixed(kTagTime, s, 16, "readSystemTime"))
        return false;
    Unpacker u(s);
    for (int i = 0; i < 8; ++i)
        fields[i] = u.u16();
    return true;
}

// Each of the four pieces is kept whole; a string may break between blocks
// only at the seams between pieces.
bool VkScoreRuleFiler::WriteScoreString(const HrString& text) {
    static const char* const name = "WriteScoreString";
    logStart(name);
    if (mReadMode)
        return logResult(name, false);
    if (!currentBlock() && !newBlock())
        return logResult(name, false);
    const int32_t n = stringByteCount(text);
    // Checked before anything is appended, so a refused string leaves no partial record. n may
    // reach kStringBufferSize, 2 * 2047 + 2 = 4096, but not pass it, because mStringBuffer
    // receives the copy.
    if (text.codePageLength() > kMaxStringUnits || n > kStringBufferSize)
        return logResult(name, false);
    if (n > 0) {
        // The clearing supplies the terminator, as only n - 1 bytes are copied: for "abc" n is 4,
        // three bytes are copied and the fourth stays zero.
        std::memset(mStringBuffer, 0, sizeof mStringBuffer);
        std::memcpy(mStringBuffer, text.text(), size_t(n - 1));
    }
    // Strings are written with form 0. The record is tag, form, count and bytes, so "abc" takes 4
    // + 1 + 4 + 4 = 13 bytes and an empty string 9.
    unsigned char tagBytes[4], form = 0, countBytes[4];
    Packer(tagBytes).u32(kTagString);
    Packer(countBytes).u32(uint32_t(n));
    struct Piece {
        const void* data;
        int32_t size;
    } pieces[] = {{tagBytes, 4}, {&form, 1}, {countBytes, 4}, {mStringBuffer, n}};
    for (const Piece& piece : pieces) {
        // An empty string has no fourth piece. The reader likewise stops after a zero count, so
        // neither side looks for a block on its behalf.
        if (piece.size == 0)
            continue;
        FixedByteBuffer* b = writableBlockFor(piece.size);
        if (!b || !b->append(piece.data, piece.size))
            return logResult(name, false);
    }
    return logResult(name, true);
}

bool VkScoreRuleFiler::ReadScoreString(HrString& text) {
    static const char* const name = "ReadScoreString";
    logStart(name);
    if (!mReadMode)
        return logResult(name, false);
    unsigned char tagBytes[4], form = 0, countBytes[4];
    // The reader asks for 4, 1, 4 and then n bytes, the same pieces as WriteScoreString, so both
    // change blocks at the same seams.
    FixedByteBuffer* b = readableBlockFor(4);
    if (!b || !b->read(tagBytes, 4))
        return logResult(name, false);
    if (int32_t(Unpacker(tagBytes).u32()) != kTagString)
        return logResult(name, false);
    b = readableBlockFor(1);
    if (!b || !b->read(&form, 1))
        return logResult(name, false);
    b = readableBlockFor(4);
    if (!b || !b->read(countBytes, 4))
        return logResult(name, false);
    // The cast can give a negative count, as four FF bytes become -1; the check below refuses it
    // before it can serve as a size.
    const int32_t n = int32_t(Unpacker(countBytes).u32());
    // A count beyond the staging buffer is outside the format.
    if (n < 0 || n > kStringBufferSize)
        return logResult(name, false);
    if (n == 0) {
        text.clear();
        return logResult(name, true);
    }
    std::memset(mStringBuffer, 0, sizeof mStringBuffer);
    b = readableBlockFor(n);
    if (!b || !b->read(mStringBuffer, n))
        return logResult(name, false);
    if (form == 0) {
        // The scan stops after n bytes, so text without a terminator ends there; with one, it ends
        // at the terminator.
        text = HrString(std::string(mStringBuffer, strnlen(mStringBuffer, size_t(n))).c_str());
    } else {
        // In this form n still counts bytes: 8 bytes hold at most four UTF-16 units.
        text =
            HrString(utf16ToUtf8(reinterpret_cast<const unsigned char*>(mStringBuffer), n).c_str());
    }
    return logResult(name, true);
}

bool VkScoreRuleFiler::Load(const HrString& path) {
    closeFile();
    releaseBlocks();
    if (!mReadMode)
        return false;
    const std::string file = path.isEmpty() ? std::string() : std::string(path.text());
    log(file + "Load");
    if (file.empty()) {
        log("load fail");
        return false;
    }
    // A named pipe in place of the file must not hold the host waiting for a writer.
    mFile = dnwin::openRegularFile(file, O_RDONLY, 0, true);
    struct stat st {};
    // Type and size are taken from the open descriptor, not from the path, so they describe the
    // very file that is read. A file of exactly kMaxFileSize still passes.
    if (mFile < 0 || ::fstat(mFile, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxFileSize) {
        closeFile();
        log("load fail");
        return false;
    }
    for (;;) {
        // Not cleared: only the bytes read are ever looked at.
        FixedByteBuffer* b = new (std::nothrow) FixedByteBuffer;
        if (!b) {
            closeFile();
            log("load fail");
            return false;
        }
        b->reset();
        const ssize_t n = readUpTo(mFile, b->data, size_t(kBlockSize));
        if (n < 0) {
            delete b;
            closeFile();
            log("load fail");
            return false;
        }
        // Nothing was left to read. With no block yet the file is empty, which is a failure;
        // otherwise its length is an exact multiple of the block size, as with 8388608 bytes after
        // two full blocks.
        if (n == 0) {
            delete b;
            if (mBlocks.empty()) {
                closeFile();
                log("load fail");
                return false;
            }
            break;
        }
        // The block's size is what was really read, so the last block ends where the file does and
        // not at the full capacity.
        b->size = int32_t(n);
        b->position = 0;
        try {
            mBlocks.push_back(b);
        } catch (...) {
            delete b;
            closeFile();
            log("load fail");
            return false;
        }
        // A short block is the last one: a file of 5000000 bytes gives one block of 4194304 and
        // one of 805696.
        if (n < kBlockSize)
            break;
        // A file that grows while it is read is cut at the size limit too.
        if (int64_t(mBlocks.size()) * kBlockSize > kMaxFileSize) {
            // Reached with the 65th full block, 260 MiB; 64 full blocks make exactly 256 MiB and
            // pass.
            closeFile();
            log("load fail");
            return false;
        }
    }
    // The typed reads work from memory alone, so the file need not stay open.
    closeFile();
    mCurrentBlock = -1;
    log("load succ");
    return true;
}

// Leaves the blocks as they are. With no blocks it writes an empty file, which Load refuses.
bool VkScoreRuleFiler::Save(const HrString& path) {
    closeFile();
    if (mReadMode)
        return false;
    const std::string file = path.isEmpty() ? std::string() : std::string(path.text());
    log(file + "Save");
    if (file.empty()) {
        log("save fail");
        return false;
    }
    // A failed save keeps the previous file whole.
    const int err = dnwin::replaceFileWith(file, 0666, false, [this](int fd) {
        for (size_t i = 0; i < mBlocks.size(); ++i) {
            // Every block but the last goes out at full size, unused tail included, because Load
            // cuts the file at multiples of kBlockSize. Three blocks, the last holding 100 bytes,
            // make 2 * 4194304 + 100 = 8388708 bytes.
            const bool last = i + 1 == mBlocks.size();
            const FixedByteBuffer* b = mBlocks[i];
            // A failed write has to yield a non-zero code, so EIO is used when errno is 0; a
            // returned 0 would count as success.
            if (!dnwin::writeAll(fd, std::string_view(reinterpret_cast<const char*>(b->data),
                                                      size_t(last ? b->size : kBlockSize))))
                return errno ? errno : EIO;
        }
        return 0;
    });
    if (err != 0) {
        log("save fail");
        return false;
    }
    log("save succ");
    return true;
}
