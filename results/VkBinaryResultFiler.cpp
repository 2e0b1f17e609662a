/*
 * Encodes values as a four-byte tag followed by their data and gathers them in chunks of fixed
 * capacity. The Write methods hand their pieces to place, which moves on to another chunk when a
 * piece does not fit. While mFile is negative the chunks pile up in memory until save writes them.
 * During saveAsWritten mFile is the open file, and nextChunk writes the current chunk out and
 * reuses it. Both ways lay out the bytes alike and replace the target through
 * dnwin::replaceFileWith.
 */
#include "results/VkBinaryResultFiler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <unistd.h>

#include "core/Log.h"
#include "platform/win/WinSafeFile.h"

namespace {

bool writeBytes(int fd, const unsigned char* data, int32_t n) {
    return dnwin::writeAll(fd,
                           std::string_view(reinterpret_cast<const char*>(data), std::size_t(n)));
}

void log(const char* text) {
    WriteLog(text, 2);
}

// Logs entry, then success or failure, around one value write.
bool logged(const char* entry, const char* fail, const char* succ, bool ok) {
    log(ok ? succ : fail);
    return ok;
}

} // namespace

// The lower bound of 16 leaves room for the largest fixed piece, the 12 bytes of a handle. A
// string's bytes are one piece too, so a small capacity also limits the texts that can be written.
VkBinaryResultFiler::VkBinaryResultFiler(int32_t chunkCapacity)
    : mChunkCapacity(std::clamp(chunkCapacity, int32_t(16), FixedByteBuffer::kCapacity)) {}

VkBinaryResultFiler::~VkBinaryResultFiler() {
    if (mFile >= 0) {
        log("CloseScoreResultFiler");
        ::close(mFile);
        mFile = -1;
    }
    freeChunks();
}

FixedByteBuffer* VkBinaryResultFiler::currentChunk() {
    // An index outside the list is reset to -1, and callers take the null as "no chunk yet".
    if (mCurrentChunk < 0 || mCurrentChunk >= int32_t(mChunks.size())) {
        mCurrentChunk = -1;
        return nullptr;
    }
    return mChunks[std::size_t(mCurrentChunk)];
}

FixedByteBuffer* VkBinaryResultFiler::newChunk() {
    auto* chunk = new (std::nothrow) FixedByteBuffer;
    if (!chunk)
        return nullptr;
    chunk->reset();
    // Tails of chunks are written as zero bytes.
    std::memset(chunk->data, 0, std::size_t(mChunkCapacity));
    mChunks.push_back(chunk);
    mCurrentChunk = int32_t(mChunks.size()) - 1;
    return chunk;
}

void VkBinaryResultFiler::freeChunks() {
    for (FixedByteBuffer* c : mChunks)
        delete c;
    mChunks.clear();
    mCurrentChunk = -1;
}

FixedByteBuffer* VkBinaryResultFiler::nextChunk() {
    FixedByteBuffer* chunk = currentChunk();
    if (mFile < 0 || !chunk)
        return newChunk();
    // The full capacity goes out, not just the used bytes, because another chunk follows. The
    // buffer is then zeroed again, or old bytes would show up in the next unused tail. A failed
    // write returns null, which makes place fail.
    if (!writeBytes(mFile, chunk->data, mChunkCapacity))
        return nullptr;
    chunk->reset();
    std::memset(chunk->data, 0, std::size_t(mChunkCapacity));
    return chunk;
}

// With a capacity of 16, an int takes bytes 0 to 7. A handle of 12 bytes would end at 20, so it
// starts a new chunk and bytes 8 to 15 stay zero. A piece larger than a whole chunk is refused.
bool VkBinaryResultFiler::place(const void* data, int32_t n) {
    FixedByteBuffer* chunk = currentChunk();
    if (!chunk || chunk->position + n > mChunkCapacity)
        chunk = nextChunk();
    if (!chunk || n > mChunkCapacity)
        return false;
    return chunk->append(data, n);
}

bool VkBinaryResultFiler::writeVersion(int32_t version) {
    log("[Write ScoreResultVerNum]");
    // The signature goes out as an ordinary string value: 4 bytes of tag, 1 of flag, 4 of length
    // and 9 of text with its zero, 18 in all. The version int adds 8.
    return WriteScoreString(mSignature) && WriteInt(version);
}

bool VkBinaryResultFiler::WriteScoreString(const HrString& text) {
    log("[WriteScoreString]");
    // The length counts the terminating zero, so "ab" is stored as 3, while an empty text is
    // stored as 0 with no bytes after it. Tag, flag, length and text are separate pieces, so a
    // chunk may end between them and a reader has to skip the tail by the same rule.
    const int32_t length = text.isEmpty() ? 0 : text.byteLength() + 1;
    const int32_t tag = ResultTag_String;
    const unsigned char flag = 0; // narrow text
    bool ok = text.byteLength() <= kMaxStringBytes && place(&tag, 4) && place(&flag, 1) &&
              place(&length, 4);
    if (ok && length > 0)
        ok = place(text.text(), length); // the terminating zero included
    return logged("[WriteScoreString]", "[WriteScoreString fail]", "[WriteScoreString succ]", ok);
}

bool VkBinaryResultFiler::WriteInt(int32_t value) {
    log("[WriteInt]");
    // Tag and value form one piece, so no chunk boundary can come between them.
    const int32_t piece[2] = {ResultTag_Int, value};
    return logged("[WriteInt]", "[WriteInt fail]", "[WriteInt succ]", place(piece, 8));
}

bool VkBinaryResultFiler::WriteFloat(float value) {
    log("[WriteFloat]");
    unsigned char piece[8];
    const int32_t tag = ResultTag_Float;
    std::memcpy(piece, &tag, 4);
    // The float's bits are copied unchanged, with no conversion to an integer.
    std::memcpy(piece + 4, &value, 4);
    return logged("[WriteFloat]", "[WriteFloat fail]", "[WriteFloat succ]", place(piece, 8));
}

bool VkBinaryResultFiler::WriteDnDbHandle(DnDbHandle handle) {
    log("[WriteDnDbHandle]");
    const uint64_t v = handle.value();
    // The low half comes first: the value 0x0000000100000002 is stored as 2, then 1.
    const int32_t piece[3] = {ResultTag_Handle, int32_t(uint32_t(v & 0xFFFFFFFFu)),
                              int32_t(uint32_t(v >> 32))};
    return logged("[WriteDnDbHandle]", "[WriteDnDbHandle fail]", "[WriteDnDbHandle succ]",
                  place(piece, 12));
}

std::vector<unsigned char> VkBinaryResultFiler::bytes() const {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < mChunks.size(); ++i) {
        const bool last = i + 1 == mChunks.size();
        const FixedByteBuffer* c = mChunks[i];
        // Two chunks of capacity 16, the last one holding 8 bytes, give 16 + 8 = 24 bytes.
        out.insert(out.end(), c->data, c->data + (last ? c->size : mChunkCapacity));
    }
    return out;
}

bool VkBinaryResultFiler::saveAsWritten(const HrString& path,
                                        const std::function<bool(VkBinaryResultFiler&)>& write) {
    // Refuses a nested call made from within write, before freeChunks could drop the chunk being
    // filled. Otherwise anything staged earlier is discarded, so the file holds just what write
    // puts in.
    if (mFile >= 0)
        return false;
    freeChunks();
    const std::string file = path.isEmpty() ? std::string() : std::string(path.text());
    WriteLog(HrString((file + "Save").c_str()), 2);
    const bool ok = !file.empty() &&
                    dnwin::replaceFileWith(file, 0666, false, [&](int fd) {
                        // Setting mFile switches nextChunk from staging to writing out. It is set
                        // back before the lambda returns, so the destructor does not close a
                        // descriptor that was only lent to this filer.
                        mFile = fd;
                        bool written = write(*this);
                        // What is left is the last chunk: its valid bytes.
                        if (written && !mChunks.empty())
                            written = writeBytes(fd, mChunks.back()->data, mChunks.back()->size);
                        mFile = -1;
                        // Zero means success to the caller of this lambda, so EIO stands in when a
                        // failure left errno at zero.
                        return written ? 0 : errno ? errno : EIO;
                    }) == 0;
    freeChunks();
    log(ok ? "save score result  succ" : "save score result  fail");
    return ok;
}

bool VkBinaryResultFiler::save(const HrString& path) {
    if (mFile >= 0) {
        ::close(mFile);
        mFile = -1;
    }
    const std::string file = path.isEmpty() ? std::string() : std::string(path.text());
    WriteLog(HrString((file + "Save").c_str()), 2);
    const bool ok =
        !file.empty() && dnwin::replaceFileWith(file, 0666, false, [this](int fd) {
                             mFile = fd;
                             bool written = true;
                             // The staged chunks are kept after the save, so the same content can
                             // be saved again to another path. With no chunks at all the loop
                             // writes nothing and an empty file results.
                             for (std::size_t i = 0; written && i < mChunks.size(); ++i) {
                                 const bool last = i + 1 == mChunks.size();
                                 const FixedByteBuffer* c = mChunks[i];
                                 written = writeBytes(fd, c->data, last ? c->size : mChunkCapacity);
                             }
                             mFile = -1;
                             return written ? 0 : errno ? errno : EIO;
                         }) == 0;
    log(ok ? "save score result  succ" : "save score result  fail");
    return ok;
}
