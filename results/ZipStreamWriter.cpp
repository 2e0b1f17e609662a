/*
 * Streams a zip archive to a file descriptor through two buffers: entry data gathers in mInput up
 * to 64 KiB, is deflated into the Deflater's own buffer, and passes with the headers through mOut
 * to the file. mWritten counts the bytes handed to output, so it also gives the offset of the next
 * record. The first failure stays in mError and turns later output and compression into no-ops.
 * finish must come last, since it writes the directory and whatever mOut still holds.
 */
#include "results/ZipStreamWriter.h"

#include <cerrno>
#include <ctime>
#include <zlib.h>

#include "platform/win/WinSafeFile.h"

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;       // deflate, no 64-bit fields
constexpr std::uint16_t kSizesAfterData = 8; // general purpose flag: data descriptor
constexpr std::uint16_t kDeflated = 8;
// Sizes, offsets and counts at or past these need the 64-bit extensions.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
// beginEntry refuses the 65,535th entry, so the 16-bit count in the end record stays below 0xFFFF.
constexpr std::size_t kMaxEntries = 0xFFFF;
// Fastest level: the sheets are large and plain, and deflate is most of an export's time.
constexpr int kLevel = 1;
constexpr std::size_t kOutBytes = std::size_t(256) * 1024;

// Low byte first, as zip fields are stored: 0x4b50 becomes the bytes 50 4B.
void put16(std::string& s, std::uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// Bits past the 32nd are dropped, which is why sizes and offsets are tested against kMax32.
void put32(std::string& s, std::uint64_t v) {
    put16(s, std::uint32_t(v & 0xFFFF));
    put16(s, std::uint32_t((v >> 16) & 0xFFFF));
}

} // namespace

struct ZipStreamWriter::Deflater {
    z_stream stream{};
    bool ready = false;
    unsigned char out[kChunkBytes];
};

ZipStreamWriter::ZipStreamWriter(int fd) : mFd(fd), mDeflater(std::make_unique<Deflater>()) {
    mInput.reserve(kChunkBytes);
    mOut.reserve(kOutBytes);
    // Raw deflate: the zip headers carry the CRC and sizes.
    mDeflater->ready = deflateInit2(&mDeflater->stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY) == Z_OK;
    // ready stays false here, so the destructor does not end a stream that was never set up.
    if (!mDeflater->ready)
        fail(ENOMEM);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (::localtime_r(&now, &t) && t.tm_year >= 80) {
        // Seconds are kept in steps of two: 13:45:30 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF.
        // The date counts its years from 1980.
        mDosTime = std::uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
        mDosDate = std::uint16_t(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    } else {
        mDosDate = (1 << 5) | 1; // 1980-01-01
    }
}

// Releases zlib's state only: bytes still in mOut are not written, and the descriptor is not
// closed.
ZipStreamWriter::~ZipStreamWriter() {
    if (mDeflater->ready)
        deflateEnd(&mDeflater->stream);
}

// Keeps the first error. A zero errno becomes EIO, as zero in mError means that all is well.
void ZipStreamWriter::fail(int error) {
    if (mError == 0)
        mError = error ? error : EIO;
}

void ZipStreamWriter::output(std::string_view bytes) {
    if (mError)
        return;
    mWritten += bytes.size();
    // Emptying the buffer first keeps the file in order when a large piece then goes straight to
    // it.
    if (mOut.size() + bytes.size() > kOutBytes)
        flushOut();
    if (bytes.size() >= kOutBytes) {
        if (!dnwin::writeAll(mFd, bytes))
            fail(errno);
    } else {
        mOut.append(bytes);
    }
}

void ZipStreamWriter::flushOut() {
    if (!mError && !mOut.empty() && !dnwin::writeAll(mFd, mOut))
        fail(errno);
    mOut.clear();
}

bool ZipStreamWriter::beginEntry(std::string_view name) {
    if (mInEntry)
        endEntry();
    if (mError)
        return false;
    // The entry's offset and its name's length must fit their 32-bit and 16-bit fields.
    if (mEntries.size() + 1 >= kMaxEntries || mWritten >= kMax32 || name.size() > 0xFFFF) {
        fail(EOVERFLOW);
        return false;
    }
    Entry entry;
    entry.name = std::string(name);
    // Taken before the header goes out, as the central directory points at the local header.
    entry.offset = mWritten;
    std::string header;
    put32(header, kLocalHeader);
    put16(header, kVersion);
    put16(header, kSizesAfterData);
    put16(header, kDeflated);
    put16(header, mDosTime);
    put16(header, mDosDate);
    put32(header, 0); // CRC and sizes follow the data
    put32(header, 0);
    put32(header, 0);
    put16(header, std::uint32_t(name.size()));
    put16(header, 0);
    header.append(name);
    output(header);
    mEntries.push_back(std::move(entry));
    // Reuses the allocated state with the same settings; a stream already finished would take no
    // further data.
    deflateReset(&mDeflater->stream);
    mInEntry = true;
    return !mError;
}

// With 60 KiB waiting, a put of 10 KiB completes the chunk with 4 and leaves 6 in mInput. A put
// that filled mInput exactly left it full, so the first pass may take nothing and just compress
// it.
void ZipStreamWriter::putLarge(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kChunkBytes - mInput.size());
        mInput.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (mInput.size() == kChunkBytes) {
            compress(mInput, false);
            mInput.clear();
        }
    }
}

void ZipStreamWriter::compress(std::string_view bytes, bool last) {
    if (mError || !mInEntry)
        return;
    Entry& entry = mEntries.back();
    z_stream& z = mDeflater->stream;
    // The CRC runs over the data before compression, carried on from chunk to chunk.
    entry.crc = std::uint32_t(
        crc32(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    entry.size += bytes.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    // A full output buffer may mean that deflate holds more, so it is called again until it leaves
    // room. That last call may produce nothing, which is no error.
    do {
        z.next_out = mDeflater->out;
        z.avail_out = uInt(kChunkBytes);
        if (deflate(&z, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
            fail(EIO);
            return;
        }
        const std::size_t produced = kChunkBytes - z.avail_out;
        entry.compressed += produced;
        output(std::string_view(reinterpret_cast<const char*>(mDeflater->out), produced));
    } while (z.avail_out == 0 && !mError);
    if (entry.size >= kMax32 || entry.compressed >= kMax32)
        fail(EOVERFLOW);
}

bool ZipStreamWriter::endEntry() {
    if (!mInEntry)
        return !mError;
    // Runs even when mInput is empty, because Z_FINISH writes the end of the deflate stream.
    compress(mInput, true);
    mInput.clear();
    mInEntry = false;
    const Entry& entry = mEntries.back();
    std::string descriptor;
    put32(descriptor, kDataDescriptor);
    put32(descriptor, entry.crc);
    put32(descriptor, entry.compressed);
    put32(descriptor, entry.size);
    output(descriptor);
    return !mError;
}

// Call once, after the last entry's data. Ending the open entry comes first, so that mWritten then
// stands at the start of the directory.
bool ZipStreamWriter::finish() {
    endEntry();
    const std::uint64_t start = mWritten;
    std::string record;
    for (const Entry& e : mEntries) {
        record.clear();
        put32(record, kCentralHeader);
        put16(record, kVersion); // made by: MS-DOS attributes, version 2.0
        put16(record, kVersion);
        put16(record, kSizesAfterData);
        put16(record, kDeflated);
        put16(record, mDosTime);
        put16(record, mDosDate);
        put32(record, e.crc);
        put32(record, e.compressed);
        put32(record, e.size);
        put16(record, std::uint32_t(e.name.size()));
        put16(record, 0); // extra field
        put16(record, 0); // comment
        put16(record, 0); // disk
        put16(record, 0); // internal attributes
        put32(record, 0); // external attributes
        put32(record, e.offset);
        record.append(e.name);
        output(record);
    }
    const std::uint64_t size = mWritten - start;
    // Failing here keeps the end record from being written, as output does nothing after an error.
    if (start >= kMax32 || size >= kMax32)
        fail(EOVERFLOW);
    record.clear();
    put32(record, kEndOfDirectory);
    put16(record, 0);
    put16(record, 0);
    put16(record, std::uint32_t(mEntries.size()));
    put16(record, std::uint32_t(mEntries.size()));
    put32(record, size);
    put32(record, start);
    put16(record, 0);
    output(record);
    // The last write may fail too, so the result is read after it.
    flushOut();
    return !mError;
}
