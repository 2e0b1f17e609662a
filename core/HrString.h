#pragma once
// The plug-in's string: UTF-8 text in an exactly sized buffer taken from the
// memory pools. A string either holds no buffer (text() is null) or a buffer of
// length() + 1 bytes; both read as the empty text in comparisons.
//
// Byte limits (setMaxLength, codePageLength) count one unit per ASCII character
// and two per other character, the size the limits were made for, and never cut
// inside a character. Positions (find, mid, length) are byte indices.
#include <cstddef>
#include <cstdint>

class QString;

class HrString {
public:
    static constexpr bool isWideBuild = false;

    HrString() = default;
    HrString(const HrString& other);
    HrString(HrString&& other) noexcept;
    HrString(const char* text);
    HrString(const wchar_t* text);
    HrString(const char16_t* text);
    HrString(const QString& text);
    ~HrString();

    HrString& operator=(const HrString& other);
    HrString& operator=(HrString&& other) noexcept;
    HrString& operator=(const char* text);
    HrString& operator=(const wchar_t* text);
    HrString& operator=(const char16_t* text);
    HrString& operator=(const QString& text);

    // Replaces the text by n bytes of source (null: no buffer). False when the
    // buffer cannot be allocated; the string is then without buffer.
    bool assign(const char* source, std::size_t n);

    char* text() { return mText; }
    const char* text() const { return mText; }
    const char* narrowBuffer() const { return mText; }
    int length() const { return mLength; }
    int getLength() const { return mLength; }
    int byteLength() const { return mLength; }
    int getByteLength() const { return mLength; }
    int byteSize() const { return mLength + 1; }
    bool isEmpty() const { return mLength == 0; }
    bool empty() const { return mLength == 0; }
    void clear();
    bool isWide() const { return false; }
    QString toQString() const;

    // Limit in code-page units for later assignments and appends; -1 = none.
    void setMaxLength(int maxLength) { mMaxLength = maxLength; }
    int maxLength() const { return mMaxLength; }
    // Size of the text in the code page the limits were made for.
    int codePageLength() const;
    static int codePageLength(const char* text, std::size_t n);
    // Longest prefix of text (n bytes) that fits in limit units, whole characters.
    static std::size_t fitBytes(const char* text, std::size_t n, int limit);

    bool operator==(const HrString& other) const { return isEqual(other); }
    bool operator==(const char* other) const { return isEqual(other); }
    bool operator!=(const HrString& other) const { return !isEqual(other); }
    bool operator!=(const char* other) const { return !isEqual(other); }
    bool isEqual(const HrString& other) const;
    bool isEqual(const char* other) const;
    // Byte order of the UTF-8 text; no buffer orders as the empty text.
    int compare(const HrString& other) const;
    bool operator<(const HrString& other) const { return compare(other) < 0; }
    bool isLess(const HrString& other) const { return compare(other) < 0; }
    // 0 when equal ignoring the case of ASCII letters.
    int compareNoCase(const HrString& other) const;

    int find(char c) const;
    int findChar(char c) const { return find(c); }
    int reverseFind(char c) const;
    int reverseFindChar(char c) const { return reverseFind(c); }
    // Bytes first..last inclusive (last < 0 or past the end: to the end), widened
    // to whole characters.
    HrString mid(int first, int last) const;
    HrString substring(int first, int last) const { return mid(first, last); }

    bool append(const HrString& other);
    HrString& operator+=(const HrString& other);
    HrString operator+(const HrString& other) const { return concat(other); }
    HrString concat(const HrString& other) const;

    bool toInt(int& out) const;
    bool toHex(int& out) const;
    bool toDouble(double& out) const;
    bool toFloat(float& out) const;
    static HrString fromInt(int value);
    static HrString fromHex(int value);
    static HrString fromDouble(double value);
    static HrString fromFloat(float value);
    // year/month/day without zero padding
    static HrString fromDate(int year, int month, int day);
    template <class SystemTime> static HrString fromDate(const SystemTime& t) {
        return fromDate(t.wYear, t.wMonth, t.wDay);
    }

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete[](void* block, std::size_t size);

private:
    bool setText(const char* source, std::size_t n);
    void freeBuffer();

    char* mText = nullptr;
    int32_t mLength = 0;
    int32_t mBufferLength = 0;
    int32_t mMaxLength = -1;
};

// Splits a decimal text into its parts the way the plug-in's readers do; used by
// HrString::toDouble and ParseDouble. Returns false when neither part holds text.
struct DecimalParts {
    bool hasInt = false;        // integer part holds text
    bool hasFraction = false;   // fraction part holds text
    bool intReads = false;      // integer part reads as a number
    bool fractionReads = false; // fraction part starts with a digit
    double value = 0;           // the number as read
};
bool ScanDecimal(const char* text, int length, DecimalParts& parts);
