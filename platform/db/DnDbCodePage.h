#pragma once

// Text of a drawing file <-> UTF-8: the file's code page ($DWGCODEPAGE) for files before
// the UTF-8 versions, and \U+XXXX escapes on both. Not for use outside platform/db.

#include <iconv.h>
#include <string>
#include <string_view>

namespace DnDbDetail {

// Group codes whose values are texts, one range after another; TextCodec::isTextCode reads
// them from a table, as the reader asks it of every tag.
constexpr bool isTextCodeByRanges(int c) {
    return (c >= 1 && c <= 9 && c != 5) || (c >= 100 && c <= 103) || (c >= 300 && c <= 309) ||
           (c >= 410 && c <= 419) || (c >= 430 && c <= 439) || (c >= 470 && c <= 479) || c == 999 ||
           (c >= 1000 && c <= 1009 && c != 1004 && c != 1005);
}
inline constexpr int kTextCodes = 1010; // none at or above
struct TextCodeTable {
    bool is[kTextCodes];
};
constexpr TextCodeTable makeTextCodeTable() {
    TextCodeTable t{};
    for (int c = 0; c < kTextCodes; ++c)
        t.is[c] = isTextCodeByRanges(c);
    return t;
}
inline constexpr TextCodeTable kTextCodeTable = makeTextCodeTable();

class TextCodec {
public:
    TextCodec() = default;
    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    // utf8File: the file's texts are UTF-8 already. Unknown code pages read and write bytes
    // one to one (Latin-1), so nothing is lost.
    void setCodePage(std::string_view dwgCodePage, bool utf8File);

    // Group codes whose values are texts. Only these are converted between the file's code
    // page and UTF-8, by the reader and the writer alike: other values keep their bytes.
    static bool isTextCode(int c) {
        return unsigned(c) < unsigned(kTextCodes) && kTextCodeTable.is[c];
    }
    // True when the text needs decoding (bytes above 127 or a backslash).
    static bool needsDecode(std::string_view s) {
        for (char c : s)
            if ((static_cast<unsigned char>(c) & 0x80) || c == '\\')
                return true;
        return false;
    }
    static bool hasHighBytes(std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) & 0x80)
                return true;
        return false;
    }
    // File text -> UTF-8 (escapes resolved). Returns false when nothing changed.
    bool decode(std::string_view in, std::string& out);
    // UTF-8 -> file text; characters the code page lacks become \U+XXXX. A text that is no
    // UTF-8 (bytes the reader could not decode) stays as it is.
    void encode(std::string_view in, std::string& out);
    bool utf8() const { return mUtf8; }

private:
    void close();
    bool mUtf8 = false;
    iconv_t mToUtf8 = iconv_t(-1);
    iconv_t mFromUtf8 = iconv_t(-1);
};

} // namespace DnDbDetail
