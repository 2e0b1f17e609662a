/*
 * Converts between packed colours, colour indexes and RGB values. A 256-entry table, computed on
 * first use, serves both directions: indexToRGB reads it directly and rgbToIndex searches it for
 * the nearest entry. The setters build the method byte and payload together, so that equal colours
 * also have equal packed values, which is what the comparison operators look at.
 */
#include "platform/db/DnCmColor.h"

#include <array>
#include <cmath>

namespace {

// Our colour-index palette: 1..9 the classic colours, 10..249 24 hues in steps of 15
// degrees with five brightness levels each (even: full saturation, odd: half), 250..255
// greys.
std::array<uint32_t, 256> makePalette() {
    std::array<uint32_t, 256> p{};
    const uint32_t base[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                               0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i)
        p[i] = base[i];
    const double values[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    for (int i = 10; i < 250; ++i) {
        // The tens digits choose the hue and the last digit the brightness and saturation. Index
        // 30 has hue 30, v = 1 and s = 1, which gives 0xFF8000; index 31 differs only in s = 0.5
        // and gives 0xFFBF80.
        double h = ((i / 10) - 1) * 15.0;
        double v = values[(i % 10) / 2];
        double s = (i % 2) ? 0.5 : 1.0;
        double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
        double r = 0, g = 0, b = 0;
        if (h < 60) {
            r = c;
            g = x;
        } else if (h < 120) {
            r = x;
            g = c;
        } else if (h < 180) {
            g = c;
            b = x;
        } else if (h < 240) {
            g = x;
            b = c;
        } else if (h < 300) {
            r = x;
            b = c;
        } else {
            r = c;
            b = x;
        }
        auto q = [&](double t) { return uint32_t(std::lround((t + m) * 255.0)); };
        p[i] = (q(r) << 16) | (q(g) << 8) | q(b);
    }
    const uint32_t greys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    for (int i = 0; i < 6; ++i)
        p[250 + i] = greys[i];
    return p;
}

const std::array<uint32_t, 256>& palette() {
    // Built once, on the first call; C++ guarantees this even when threads race to be first.
    static const std::array<uint32_t, 256> p = makePalette();
    return p;
}

} // namespace

uint32_t DnCmColor::indexToRGB(uint16_t index) {
    return index >= 1 && index <= 255 ? palette()[index] : 0;
}

uint16_t DnCmColor::rgbToIndex(uint32_t rgb) {
    int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    uint16_t best = 7;
    long bestD = -1;
    for (int i = 1; i < 256; ++i) {
        uint32_t c = palette()[i];
        long dr = long((c >> 16) & 255) - r, dg = long((c >> 8) & 255) - g, db = long(c & 255) - b;
        long d = dr * dr + dg * dg + db * db;
        // A negative bestD means nothing has been compared yet. The strict comparison keeps the
        // lower index on a tie: white is at both 7 and 255, and 7 is returned.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = uint16_t(i);
        }
    }
    return best;
}

uint16_t DnCmColor::colorIndex() const {
    switch (colorMethod()) {
    case kByLayer:
        return 256;
    case kByBlock:
        return 0;
    case kByACI:
        return uint16_t(mValue & 0xFFFF);
    case kByColor:
        return rgbToIndex(mValue & 0xFFFFFF);
    // kNone and unknown method bytes read as ByLayer.
    default:
        return 256;
    }
}

// For example, 1 is stored as 0xC3000001, 0 as 0xC1000000 and 300 as 0xC0000100.
void DnCmColor::setColorIndex(uint16_t index) {
    if (index == 0)
        mValue = (uint32_t(kByBlock) << 24);
    else if (index >= 256)
        mValue = (uint32_t(kByLayer) << 24) | 256u;
    else
        mValue = (uint32_t(kByACI) << 24) | index;
}

void DnCmColor::setRGB(uint8_t r, uint8_t g, uint8_t b) {
    mValue = (uint32_t(kByColor) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// ByLayer and ByBlock have no RGB of their own: their indexes 256 and 0 lie outside the table's
// range, so all three components come out as 0.
static uint32_t rgbOf(const DnCmColor& c) {
    return c.isByColor() ? (c.color() & 0xFFFFFF) : DnCmColor::indexToRGB(c.colorIndex());
}
uint8_t DnCmColor::red() const {
    return uint8_t(rgbOf(*this) >> 16);
}
uint8_t DnCmColor::green() const {
    return uint8_t(rgbOf(*this) >> 8);
}
uint8_t DnCmColor::blue() const {
    return uint8_t(rgbOf(*this));
}

void DnCmColor::setColor(uint32_t packed) {
    switch (Method(packed >> 24)) {
    case kByLayer:
        setColorIndex(256);
        break;
    case kByBlock:
        setColorIndex(0);
        break;
    case kByACI: {
        uint16_t i = uint16_t(packed & 0xFFFF);
        // The mask clears bits 16 to 23, which the index does not use, so stray bits there cannot
        // make equal colours compare unequal. Index 0 or one above 255 turns into ByLayer.
        if (i >= 1 && i <= 255)
            mValue = packed & 0xFF00FFFFu;
        else
            setColorIndex(256);
        break;
    }
    case kByColor:
        mValue = packed;
        break;
    case kNone:
        mValue = uint32_t(kNone) << 24;
        break;
    default:
        setColorIndex(256);
        break;
    }
}
