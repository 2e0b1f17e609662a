#pragma once

// The tagged value stream of rule files and sample files: every value is an
// int32 tag followed by its payload, little-endian, packed into 4 MiB blocks.
// A filer lives for one save or one load and works in one mode, fixed when made.

#include "platform/ge/DnGe.h"

#include <cstdint>
#include <vector>

class HrString;
struct FixedByteBuffer;
class SCalExtents;
class DnDbHandle;

class VkScoreRuleFiler {
public:
    // Tags of the value kinds; 0, 12 and anything above 13 never occur.
    enum Tag : int32_t {
        kTagRuleType = 1,
        kTagString = 2,
        kTagInt = 3,
        kTagExtents = 4,
        kTagPoint3d = 5, // points and vectors share it
        kTagHandle = 6,
        kTagMatrix = 7,
        kTagBool = 8,
        kTagDouble = 9,
        kTagPoint2d = 10,
        kTagBox = 11,
        kTagTime = 13,
    };

    static constexpr int32_t kBlockSize = 4194304;
    // A string's text is at most 2047 units long, counted as every narrow text
    // limit is (ASCII 1, any other character 2); its UTF-8 bytes and terminator
    // take at most twice that plus one.
    static constexpr int32_t kMaxStringUnits = 2047;
    static constexpr int32_t kStringBufferSize = 2 * kMaxStringUnits + 2;
    // Far above any rule file a sample can produce; larger files are refused
    // before anything is read, so a hostile file cannot exhaust memory.
    static constexpr int64_t kMaxFileSize = int64_t(256) * 1024 * 1024;

    explicit VkScoreRuleFiler(bool readMode);
    virtual ~VkScoreRuleFiler();
    VkScoreRuleFiler(const VkScoreRuleFiler&) = delete;
    VkScoreRuleFiler& operator=(const VkScoreRuleFiler&) = delete;

    // Reader only: the whole file into blocks. Writer only: all blocks to the
    // file, through a temporary file beside it that replaces the target only
    // when everything was written.
    bool Load(const HrString& path);
    bool Save(const HrString& path);

    // The record version every record body branches on (1, 2 or 3 are read
    // and written). The stream itself does not hold it.
    int32_t version() const { return mVersion; }
    void setVersion(int32_t version) { mVersion = version; }

    bool writeRuleType(int32_t kind);
    bool ReadRuleType(int32_t& kind);
    bool WriteScoreString(const HrString& text);
    bool ReadScoreString(HrString& text);
    bool WriteInt(int32_t value);
    bool ReadInt(int32_t& value);
    bool WriteDnDbExtents(const DnDbExtents& ext);
    bool ReadDnDbExtents(DnDbExtents& ext);
    bool WriteDnGePoint3d(const DnGePoint3d& pt);
    bool ReadDnGePoint3d(DnGePoint3d& pt);
    bool WriteDnGeVector3d(const DnGeVector3d& vec);
    bool ReadDnGeVector3d(DnGeVector3d& vec);
    bool WriteDnDbHandle(const DnDbHandle& handle);
    bool readDnDbHandle(DnDbHandle& handle);
    bool WriteDnGeMatrix3d(const DnGeMatrix3d& mat);
    bool ReadDnGeMatrix3d(DnGeMatrix3d& mat);
    bool WriteBool(bool value);
    bool ReadBool(bool& value);
    bool WriteDouble(const double& value);
    bool ReadDouble(double& value);
    bool WriteDnGePoint2d(const DnGePoint2d& pt);
    bool ReadDnGePoint2d(DnGePoint2d& pt);
    bool writeSCalExtents(const SCalExtents& box);
    bool readSCalExtents(SCalExtents& box);
    // Any SYSTEMTIME-shaped record (eight uint16 fields of the Windows names).
    template <class SystemTime> bool writeSystemTime(const SystemTime& t) {
        const uint16_t f[8] = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                               t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
        return writeTimeFields(f);
    }
    template <class SystemTime> bool readSystemTime(SystemTime& t) {
        uint16_t f[8];
        if (!readTimeFields(f))
            return false;
        t.wYear = f[0];
        t.wMonth = f[1];
        t.wDayOfWeek = f[2];
        t.wDay = f[3];
        t.wHour = f[4];
        t.wMinute = f[5];
        t.wSecond = f[6];
        t.wMilliseconds = f[7];
        return true;
    }

    // Block handling (also used by the tests to look at the layout).
    void releaseBlocks();
    FixedByteBuffer* newBlock();
    FixedByteBuffer* nextBlock();
    FixedByteBuffer* currentBlock();
    int blockCount() const { return static_cast<int>(mBlocks.size()); }
    const FixedByteBuffer* block(int index) const;
    static int32_t stringByteCount(const HrString& text);

private:
    bool writeTimeFields(const uint16_t fields[8]);
    bool readTimeFields(uint16_t fields[8]);
    bool writeFixed(int32_t tag, const void* payload, int32_t size, const char* name);
    bool readFixed(int32_t tag, void* payload, int32_t size, const char* name);
    FixedByteBuffer* writableBlockFor(int32_t size);
    FixedByteBuffer* readableBlockFor(int32_t size);
    void closeFile();

    int mFile = -1; // open only while Load or Save runs
    int32_t mCurrentBlock = -1;
    bool mReadMode;
    std::vector<FixedByteBuffer*> mBlocks;
    char mStringBuffer[kStringBufferSize];
    int32_t mVersion = 0;
};
