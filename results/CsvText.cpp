/*
 * Turns names and texts into CSV cells and reads them back. Writing guards a name first and quotes
 * the result after. Reading goes the other way: SplitCsvRecords cuts the text into records with
 * their quotes intact, ParseCsvRecord decodes the cells of one record, and CsvNameFromCell takes
 * the guard off a name.
 */
#include "results/CsvText.h"

namespace {

bool needsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

bool needsGuard(std::string_view name) {
    if (name.empty())
        return false;
    switch (name.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    // Guarded too, because the reader strips one leading apostrophe: the name 'a is written as ''a
    // and comes back as 'a.
    case '\'':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string CsvPlainCell(std::string_view text) {
    if (!needsQuotes(text))
        return std::string(text);
    std::string out;
    // Room for the two enclosing quotes and two doubled ones; more of them only make the string
    // grow.
    out.reserve(text.size() + 4);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvNameCell(std::string_view name) {
    if (!needsGuard(name))
        return CsvPlainCell(name);
    std::string guarded = "'";
    guarded += name;
    // Quoting comes last, so the guard lands inside the quotes: =a,b becomes "'=a,b".
    return CsvPlainCell(guarded);
}

std::string CsvNameFromCell(std::string_view cell) {
    if (!cell.empty() && cell.front() == '\'')
        cell.remove_prefix(1);
    return std::string(cell);
}

std::vector<std::string> ParseCsvRecord(std::string_view record) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one; skipping its second half keeps that from closing
                // the cell.
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    cells.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cells.back() += c;
            }
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '"' && cells.back().empty()) {
            quoted = true;
        } else {
            cells.back() += c; // a stray quote inside an unquoted cell is kept
        }
    }
    return cells;
}

std::vector<std::string> SplitCsvRecords(std::string_view text) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    std::vector<std::string> records;
    std::size_t start = 0;
    bool quoted = false, cellStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        // As in ParseCsvRecord, a quote opens a cell only at its start; further in it is plain
        // text, and the next LF still ends the record.
        if (c == '"' && cellStart) {
            quoted = true;
            cellStart = false;
        } else if (c == '\n') {
            std::size_t end = i;
            if (end > start && text[end - 1] == '\r')
                --end;
            records.emplace_back(text.substr(start, end - start));
            start = i + 1;
            cellStart = true;
        } else {
            cellStart = c == ',';
        }
    }
    // Text after the last LF is a record too, while a file ending in LF gets no extra empty one.
    if (start < text.size()) {
        std::string_view last = text.substr(start);
        if (!last.empty() && last.back() == '\r')
            last.remove_suffix(1);
        records.emplace_back(last);
    }
    return records;
}
