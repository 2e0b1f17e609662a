#pragma once
// A workbook (.xlsx) of text cells written as it is made: each sheet's rows go straight into
// the archive's compressor, so neither a sheet nor the workbook is held in memory; only the
// distinct texts are kept, for the shared table written at the end. Sheets
// have the default look (Calibri 11), the first one selected. Texts that XML cannot carry
// are written the way spreadsheets read them back: control characters as _xHHHH_, bytes
// that are not UTF-8 as U+FFFD.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "results/ZipStreamWriter.h"

class XlsxStreamWriter {
public:
    // Writes into the open file fd, from where it stands.
    explicit XlsxStreamWriter(int fd);
    XlsxStreamWriter(const XlsxStreamWriter&) = delete;
    XlsxStreamWriter& operator=(const XlsxStreamWriter&) = delete;

    // Ends the sheet being written, if any, and starts the next one; `name` must be a valid
    // sheet name, unique in the workbook (one with a control character fails the workbook).
    bool beginSheet(std::string_view name);
    // The next row of the current sheet, one text cell per entry; an empty text leaves its
    // cell blank.
    bool addRow(std::initializer_list<std::string_view> cells) {
        return addRow(cells.begin(), cells.size());
    }
    bool addRow(const std::string_view* cells, std::size_t count);
    // Ends the last sheet and writes the workbook's other parts; true when the whole file
    // was written.
    bool finish();

    bool ok() const { return mFailure.empty() && mZip.ok(); }
    // Why the workbook could not be written, for the user; empty while it can.
    std::string failure() const;

private:
    void endSheet();
    void putCell(std::string_view text, std::size_t column, bool placed);

    ZipStreamWriter mZip;
    std::vector<std::string> mSheets;
    bool mInSheet = false;
    std::size_t mRows = 0;
    std::string mRow;
    std::string mFailure;
    // Looked up by a cell's text without copying it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> mShared;
    std::vector<const std::string*> mSharedOrder; // by index
};
