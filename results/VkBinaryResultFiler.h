#pragma once
// Writes a result tree as the tagged binary result file (".vko", signature "OVRF2014").
// The file is made in chunks: every chunk but the last contributes its full capacity (its
// unused tail as zero bytes), the last its valid bytes. A piece of a value never straddles
// two chunks. Staged whole in memory and written by save, or (saveAsWritten) written to
// the file chunk by chunk as it is made, so that one chunk is held however large the result.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/FixedByteBuffer.h"
#include "core/HrString.h"
#include "platform/db/DnDbCore.h"

enum ResultValueTag : int32_t {
    ResultTag_String = 2,
    ResultTag_Int = 3,
    ResultTag_Handle = 6,
    ResultTag_Float = 12,
};

inline constexpr int32_t ScoreResultVerNum = 1;

class VkBinaryResultFiler {
public:
    // chunkCapacity: bytes per chunk, at most FixedByteBuffer::kCapacity (4 MiB).
    explicit VkBinaryResultFiler(int32_t chunkCapacity = FixedByteBuffer::kCapacity);
    virtual ~VkBinaryResultFiler();
    VkBinaryResultFiler(const VkBinaryResultFiler&) = delete;
    VkBinaryResultFiler& operator=(const VkBinaryResultFiler&) = delete;

    bool save(const HrString& path);
    // Replaces the file at path by what write puts into this filer, each chunk written as
    // soon as the next one starts; false when write or the file fails (the old file stays).
    bool saveAsWritten(const HrString& path,
                       const std::function<bool(VkBinaryResultFiler&)>& write);
    int32_t version() const { return mVersion; }
    void setVersion(int32_t version) { mVersion = version; }
    bool writeVersion(int32_t version);

    // Texts longer than kMaxStringBytes bytes fail (the reader's staging size).
    static constexpr int32_t kMaxStringBytes = 2047;
    bool WriteScoreString(const HrString& text);
    bool WriteInt(int32_t value);
    bool WriteFloat(float value);
    bool WriteDnDbHandle(DnDbHandle handle);

    FixedByteBuffer* currentChunk();
    FixedByteBuffer* newChunk();
    void freeChunks();
    // The staged file bytes, as save writes them.
    std::vector<unsigned char> bytes() const;

private:
    // Places one piece by the placement rule; false when no chunk can be had.
    bool place(const void* data, int32_t n);
    // The next chunk: a new one while staging, the current one emptied once its bytes are
    // written to the open file.
    FixedByteBuffer* nextChunk();

    std::vector<FixedByteBuffer*> mChunks;
    int32_t mVersion = 1;
    HrString mSignature = HrString("OVRF2014");
    int mFile = -1;
    int32_t mCurrentChunk = -1;
    int32_t mChunkCapacity;
};
