#pragma once

// Colour of an entity or layer: a colour method and a value, packed into 32 bits as
// (method << 24) | payload. The payload is the colour index for kByACI, 0xRRGGBB for
// kByColor; ByLayer and ByBlock carry their index (256, 0) too.

#include <cstdint>

class DnCmColor {
public:
    enum Method : uint8_t {
        kByLayer = 0xC0,
        kByBlock = 0xC1,
        kByColor = 0xC2, // true colour
        kByACI = 0xC3,   // colour index 1..255
        kNone = 0xC5,
    };

    DnCmColor() = default; // ByLayer

    Method colorMethod() const { return Method(mValue >> 24); }
    bool isByLayer() const { return colorMethod() == kByLayer; }
    bool isByBlock() const { return colorMethod() == kByBlock; }
    bool isByColor() const { return colorMethod() == kByColor; }
    bool isByACI() const { return colorMethod() == kByACI; }

    // The colour index: 256 ByLayer, 0 ByBlock, 1..255 index; the nearest index of a true colour.
    uint16_t colorIndex() const;
    // Any value: 0 ByBlock, 256 ByLayer, 1..255 index; 257 and more become ByLayer.
    void setColorIndex(uint16_t index);
    // The 16-bit colour number (same as colorIndex) and its setter.
    uint16_t colorNumber() const { return colorIndex(); }
    void setColorNumber(uint16_t n) { setColorIndex(n); }

    void setRGB(uint8_t r, uint8_t g, uint8_t b);
    uint8_t red() const;
    uint8_t green() const;
    uint8_t blue() const;

    // The packed 32-bit value and its setter (an unknown method byte becomes ByLayer).
    uint32_t color() const { return mValue; }
    void setColor(uint32_t packed);

    bool operator==(const DnCmColor& o) const { return mValue == o.mValue; }
    bool operator!=(const DnCmColor& o) const { return mValue != o.mValue; }

    // RGB of a colour index 1..255 (0xRRGGBB); black for anything else.
    static uint32_t indexToRGB(uint16_t index);
    // Nearest colour index 1..255 of an RGB value (first of equals).
    static uint16_t rgbToIndex(uint32_t rgb);

private:
    uint32_t mValue = (uint32_t(kByLayer) << 24) | 256u;
};
