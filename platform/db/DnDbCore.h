#pragma once

// Basic vocabulary of the drawing database: status codes, open modes, handles.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dn {

// Every database operation reports through one of these; nothing throws across the interface.
enum ErrorStatus : int {
    eOk = 0,
    eNotImplemented,
    eInvalidInput,
    eNullObjectId,
    eNullHandle,
    eUnknownHandle,
    eKeyNotFound,
    eDuplicateKey,
    eWasErased,
    eWasOpenForWrite,
    eWasNotOpenForWrite,
    eNotOpen,
    eNotThatKindOfClass,
    eAlreadyInDb,
    eNotInDatabase,
    eWrongDatabase,
    eInvalidExtents,
    eNestingTooDeep,
    eFileNotFound,
    eFileAccessErr,
    eDwgNotSupported,
    eNotDxfFile,
    eBadDxfFile,
    eInputTooLarge,
    eUnsupportedCodePage,
    eWriteFailed,
    eNoDatabase,
    // The machine's memory, not the input, fell short.
    eOutOfMemory,
};

// Short English name of a status ("eOk", "eWasOpenForWrite", ...).
const char* errorStatusText(ErrorStatus es);

} // namespace Dn

namespace DnDb {

enum OpenMode : int {
    kForRead = 0,
    kForWrite = 1,
};

// Lineweights are hundredths of a millimetre; these negative values are the special ones.
enum LineWeight : int {
    kLnWtByLayer = -1,
    kLnWtByBlock = -2,
    kLnWtByLwDefault = -3,
};

} // namespace DnDb

// 64-bit entity handle: the lasting identity of an object in a drawing file (group code 5).
// The null handle is 0. Text form is upper-case hexadecimal without leading zeros.
class DnDbHandle {
public:
    constexpr DnDbHandle() = default;
    constexpr DnDbHandle(uint64_t v) : mValue(v) {}

    constexpr bool isNull() const { return mValue == 0; }
    constexpr uint64_t value() const { return mValue; }
    constexpr explicit operator uint64_t() const { return mValue; }
    void setNull() { mValue = 0; }

    // Parses hexadecimal text (1 to 16 digits, either case, surrounding blanks allowed).
    // Returns false and leaves the handle unchanged on anything else.
    bool setFromText(std::string_view hex);
    static DnDbHandle fromText(std::string_view hex, bool* ok = nullptr);
    std::string toText() const;
    // Writes the text form into buf (at least 17 bytes); returns false when it does not fit.
    bool getIntoAsciiBuffer(char* buf, size_t size) const;

    DnDbHandle& operator++() {
        ++mValue;
        return *this;
    }
    DnDbHandle operator+(uint64_t n) const { return DnDbHandle(mValue + n); }

    friend constexpr bool operator==(DnDbHandle a, DnDbHandle b) = default;
    friend constexpr auto operator<=>(DnDbHandle a, DnDbHandle b) = default;

private:
    uint64_t mValue = 0;
};
