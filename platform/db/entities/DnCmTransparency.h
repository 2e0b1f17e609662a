#pragma once

// Transparency of a colour: a method and an alpha, packed into 32 bits as
// (method << 24) | alpha, as drawing files store it.

#include <cstdint>

class DnCmTransparency {
public:
    enum Method : uint8_t { kByLayer = 0, kByBlock = 1, kByAlpha = 2 };

    DnCmTransparency() = default; // ByLayer
    explicit DnCmTransparency(uint32_t packed) : mValue(packed) {}

    Method method() const { return Method(mValue >> 24); }
    uint8_t alpha() const { return uint8_t(mValue & 0xFF); }
    void setAlpha(uint8_t a) { mValue = (uint32_t(kByAlpha) << 24) | a; }

    uint32_t serializeOut() const { return mValue; }
    void serializeIn(uint32_t packed) { mValue = packed; }

    bool operator==(const DnCmTransparency& o) const { return mValue == o.mValue; }
    bool operator!=(const DnCmTransparency& o) const { return mValue != o.mValue; }

private:
    uint32_t mValue = 0;
};
