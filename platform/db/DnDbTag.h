#pragma once

// A tag: a group code and its value, kept as the file's text (see DnDbRecord.h).
#include <cstdint>
#include <string_view>

struct DnDbTag {
    int32_t code = 0;
    uint32_t size = 0;
    const char* data = nullptr;
    std::string_view value() const { return {data, size}; }
};

// A tag as the reader keeps it, in 8 bytes instead of a full DnDbTag's 16: its code, its
// length and the distance from the tag itself to its text. The file's text and the tag blocks
// are mapped near each other, so nearly every tag fits. One that does not (a text far away, a
// value of 64 KiB or more, an unusual code) is "wide": it holds the address of a full DnDbTag
// kept elsewhere, marked by the lowest bit (full tags are 8-aligned, so that bit is free).
//
// The text is found relative to the tag's own address: a packed tag moved to another place
// must be packed again there (TagStore does so when it moves a record's pending tags).

namespace DnDbDetail {

class PackedTag {
public:
    static constexpr int kMinCode = -8;
    static constexpr int kMaxCode = kMinCode + 0xFFF;
    static constexpr uint32_t kMaxSize = 0xFFFF;
    static constexpr int64_t kMaxDistance = (int64_t(1) << 34) - 1; // 16 GiB either way

    // Packs the tag here; false (nothing changed) when it does not fit: use setWide then.
    bool pack(int32_t code, const char* data, uint32_t size) {
        if (code < kMinCode || code > kMaxCode || size > kMaxSize || !data)
            return false;
        int64_t dist = int64_t(uintptr_t(data) - uintptr_t(this));
        if (dist < -kMaxDistance || dist > kMaxDistance)
            return false;
        mRaw = (uint64_t(dist) << 29) | (uint64_t(code - kMinCode) << 17) | (uint64_t(size) << 1);
        return true;
    }
    // Refers to a full tag that lives as long as this one.
    void setWide(const DnDbTag* full) { mRaw = uint64_t(uintptr_t(full)) | 1; }
    bool isWide() const { return mRaw & 1; }

    DnDbTag tag() const {
        if (isWide())
            return *reinterpret_cast<const DnDbTag*>(uintptr_t(mRaw & ~uint64_t(1)));
        // The distance is the top 35 bits, signed.
        int64_t dist = int64_t(mRaw) >> 29;
        return DnDbTag{int32_t((mRaw >> 17) & 0xFFF) + kMinCode, uint32_t((mRaw >> 1) & 0xFFFF),
                       reinterpret_cast<const char*>(uintptr_t(this) + uint64_t(dist))};
    }
    int32_t code() const {
        return isWide() ? tag().code : int32_t((mRaw >> 17) & 0xFFF) + kMinCode;
    }
    // For a search by code: a tag packed with a code between kMinCode and kMaxCode holds
    // codeBits(code) under kCodeMask; a wide tag never does (its lowest bit is set).
    static constexpr uint64_t kCodeMask = (uint64_t(0xFFF) << 17) | 1;
    static constexpr uint64_t codeBits(int32_t code) { return uint64_t(code - kMinCode) << 17; }
    uint64_t raw() const { return mRaw; }

private:
    uint64_t mRaw;
};

static_assert(sizeof(PackedTag) == 8);
static_assert(alignof(DnDbTag) >= 2, "the lowest bit of a full tag's address marks wide tags");

} // namespace DnDbDetail
