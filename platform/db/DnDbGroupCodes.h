#pragma once

// How a group code's value is stored in a binary DXF file. Not for use outside platform/db.

namespace DnDbDetail {

enum class BinaryValue { Text, Double, Int16, Int32, Int64, Byte, Chunk };

// The rule, one range after another; binaryValueOf reads it from a table.
constexpr BinaryValue binaryValueByRanges(int c) {
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
        (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
        return BinaryValue::Double;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
        (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
        return BinaryValue::Int16;
    if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
        return BinaryValue::Int32;
    if (c >= 160 && c <= 169)
        return BinaryValue::Int64;
    if (c >= 290 && c <= 299)
        return BinaryValue::Byte;
    if ((c >= 310 && c <= 319) || c == 1004)
        return BinaryValue::Chunk;
    return BinaryValue::Text;
}

// Every code above the last range and below 0 is a text.
inline constexpr int kBinaryValueCodes = 1072;
struct BinaryValueTable {
    BinaryValue of[kBinaryValueCodes];
};
constexpr BinaryValueTable makeBinaryValueTable() {
    BinaryValueTable t{};
    for (int c = 0; c < kBinaryValueCodes; ++c)
        t.of[c] = binaryValueByRanges(c);
    return t;
}
inline constexpr BinaryValueTable kBinaryValues = makeBinaryValueTable();

// The reader asks it of every tag it reads.
inline BinaryValue binaryValueOf(int c) {
    return unsigned(c) < unsigned(kBinaryValueCodes) ? kBinaryValues.of[c] : BinaryValue::Text;
}

// The first bytes of every binary DXF file.
inline constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
inline constexpr unsigned kBinarySentinelSize = 22; // with its final NUL

} // namespace DnDbDetail
