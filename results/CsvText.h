#pragma once
// Cells and records of the CSV result tables (RFC 4180): a cell holding a comma, quote,
// CR or LF is quoted with its quotes doubled. A cell of a name that users chose (paths,
// paper, item, object, detail, sample and rule names, header terms) starting with =, +,
// -, @, a tab, a CR or an apostrophe gets a leading apostrophe, so a spreadsheet never
// takes it for a formula; the reader removes it again. Score cells are written as they
// are.
#include <string>
#include <string_view>
#include <vector>

#include "core/HrString.h"
#include "platform/win/Utf8.h"

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// A cell of a name.
std::string CsvNameCell(std::string_view name);
// A cell of any other text (quoted when needed, never guarded).
std::string CsvPlainCell(std::string_view text);
// The name a name cell stands for (its guard apostrophe removed).
std::string CsvNameFromCell(std::string_view cell);

// The cells of one record (quotes decoded); an empty record has one empty cell.
std::vector<std::string> ParseCsvRecord(std::string_view record);
// Splits a file's text into records: quoted cells may hold line ends; outside quotes a
// record ends at LF or CR LF. A leading byte-order mark is skipped.
std::vector<std::string> SplitCsvRecords(std::string_view text);

inline std::string_view View(const HrString& s) {
    return s.text() ? std::string_view(s.text(), std::size_t(s.length())) : std::string_view();
}

// A paper's file name as it is shown: a name that is not UTF-8 read as GBK (or its odd bytes
// as "%XX"). Its path keeps the bytes the paper is opened by.
inline HrString ShownName(const HrString& fileName) {
    return HrString(dnwin::shownFileName(View(fileName)).c_str());
}
