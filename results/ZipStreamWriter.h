#pragma once
// A zip archive written front to back into an open file, never seeking: each entry's local
// header, its data deflated as it comes (raw deflate, zlib at its fastest level), a data
// descriptor with the entry's CRC and sizes, and the central directory at the end. An
// archive that would need the 64-bit extensions (an entry or the archive past 4 GiB, more
// than 65,535 entries) is refused rather than written broken.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ZipStreamWriter {
public:
    explicit ZipStreamWriter(int fd);
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    // Ends the entry being written, if any, and starts the one named `name`.
    bool beginEntry(std::string_view name);
    // Data of the current entry, compressed in chunks as it comes.
    void put(std::string_view bytes) {
        if (mInput.size() + bytes.size() > kChunkBytes)
            putLarge(bytes);
        else
            mInput.append(bytes);
    }
    // Ends the last entry and writes the central directory; true when the whole archive
    // was written.
    bool finish();

    bool ok() const { return mError == 0; }
    // The first failure: the errno of a write, or EOVERFLOW for an archive past the limits.
    int error() const { return mError; }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };
    static constexpr std::size_t kChunkBytes = std::size_t(64) * 1024;

    void putLarge(std::string_view bytes);
    void compress(std::string_view bytes, bool last);
    bool endEntry();
    void output(std::string_view bytes);
    void flushOut();
    void fail(int error);

    int mFd;
    std::string mOut;
    struct Deflater;
    std::unique_ptr<Deflater> mDeflater;
    std::string mInput;
    std::vector<Entry> mEntries;
    bool mInEntry = false;
    std::uint64_t mWritten = 0;
    std::uint16_t mDosTime = 0;
    std::uint16_t mDosDate = 0;
    int mError = 0;
};
