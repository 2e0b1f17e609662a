/*
 * Streams a workbook into a zip archive on a descriptor, one part after another. beginSheet opens
 * a worksheet part, addRow appends one row to it, and finish closes the last sheet and writes the
 * parts that tie the sheets together. Cells hold indexes into a table of shared texts, which stays
 * in memory until finish because its part can follow only when the rows are done. mFailure keeps
 * the limits and names this writer refuses, mZip the errors of the output, and beginSheet, addRow
 * and finish give up once ok() is false.
 */
#include "results/XlsxStreamWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "core/ReasonText.h"
#include "platform/win/Utf8.h"

namespace {

// What a sheet may hold.
constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxCellChars = 32767;
// The size at which finish hands the gathered shared texts to the archive.
constexpr std::size_t kPartChunk = std::size_t(64) * 1024;

constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kOfficeType = "application/vnd.openxmlformats-officedocument.";

// Closes the sheetData element that beginSheet opens. The page margins have to come after the rows
// in a worksheet.
constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

// The characters of a UTF-8 text (invalid bytes count one each).
std::size_t charCount(std::string_view s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes C3 A9
    // count as one.
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A character XML may carry, read from its shortest form of n bytes.
bool xmlCharacter(char32_t cp, std::size_t n) {
    // An overlong form is refused by its length: a slash coded as C0 AF would come with n = 2
    // while its shortest form is 1. Surrogates and the two noncharacters FFFE and FFFF are refused
    // as well.
    const std::size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    return n == shortest && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE &&
           cp != 0xFFFF;
}

// Appends text as XML character data or an attribute's value: markup and quotes escaped,
// control characters and a literal "_xHHHH_" in the form spreadsheets decode; a byte that
// starts no whole UTF-8 sequence, and a sequence of a character XML cannot carry, as U+FFFD.
void appendEscaped(std::string& out, std::string_view text) {
    // plain marks where the run of unchanged bytes begins; the run is copied in one go when a
    // special byte ends it. For "a<b" the loop copies "a", appends the entity and sets plain to 2,
    // and the last append adds "b".
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // An underscore is special only as the start of a complete seven-character escape. In
        // "_x0041_" the leading underscore is replaced and "x0041_" follows as plain text, so a
        // spreadsheet shows the literal text and not the letter A.
        const bool special =
            c < 0x20 || c >= 0x80 || c == '<' || c == '>' || c == '&' || c == '"' ||
            (c == '_' && i + 6 < text.size() && text[i + 1] == 'x' &&
             dnwin::hexValue(text[i + 2]) >= 0 && dnwin::hexValue(text[i + 3]) >= 0 &&
             dnwin::hexValue(text[i + 4]) >= 0 && dnwin::hexValue(text[i + 5]) >= 0 &&
             text[i + 6] == '_');
        // Tab and line feed survive as they are in character data. A carriage return is not
        // exempt, because an XML parser would turn a raw one into a line feed.
        if (!special || c == '\t' || c == '\n') {
            ++i;
            continue;
        }
        out.append(text.substr(plain, i - plain));
        std::size_t taken = 1;
        if (c >= 0x80) {
            char32_t cp = 0;
            taken = dnwin::utf8Next(text, i, cp);
            // No character from 0x80 up fits in one byte, so a length of 1 means a broken
            // sequence. The replacement character is then written and the scan goes on after what
            // was taken.
            if (taken > 1 && xmlCharacter(cp, taken))
                out.append(text.substr(i, taken));
            else
                out.append("\xEF\xBF\xBD");
        } else if (c == '<') {
            out.append("&lt;");
        } else if (c == '>') {
            out.append("&gt;");
        } else if (c == '&') {
            out.append("&amp;");
        } else if (c == '"') {
            out.append("&quot;");
        } else {
            // A control character, or the underscore that starts a literal escape.
            out.append("_x00");
            out.push_back(dnwin::hexDigit(c >> 4));
            out.push_back(dnwin::hexDigit(c));
            out.push_back('_');
        }
        i += taken;
        plain = i;
    }
    out.append(text.substr(plain));
}

// The letters of the column at index (0 is A, 26 is AA).
void appendColumnName(std::string& out, std::size_t index) {
    // Base 26 without a zero digit, hence the i - 1 in both steps. Index 26 starts with i = 27,
    // gives A, goes on with i = 1 and gives A again: AA. Letters come out last first and are
    // reversed below. The last allowed index, 16383, is XFD, so four places are enough.
    char letters[4];
    std::size_t n = 0;
    for (std::size_t i = index + 1; i > 0 && n < sizeof letters; i = (i - 1) / 26)
        letters[n++] = char('A' + (i - 1) % 26);
    while (n > 0)
        out.push_back(letters[--n]);
}

// Leading or trailing blanks are kept only where the text says so.
bool needsPreserve(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

std::string isoTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // This fixed time stays in place if the clock value cannot be converted, so the properties
    // part still holds a well-formed date.
    char text[32] = "1980-01-01T00:00:00Z";
    if (::gmtime_r(&now, &t))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
    return text;
}

} // namespace

XlsxStreamWriter::XlsxStreamWriter(int fd) : mZip(fd) {
    // One buffer serves all rows; the reserve spares the first ones from growing it step by step.
    mRow.reserve(4096);
}

std::string XlsxStreamWriter::failure() const {
    // A refusal by this writer is reported before any archive error, since it names the actual
    // limit or name. An empty string means that nothing has failed.
    if (!mFailure.empty())
        return mFailure;
    if (mZip.ok())
        return {};
    if (mZip.error() == EOVERFLOW)
        return "工作簿超过文件格式的上限（4 GiB 或 65,535 个部件）。";
    return ErrnoText(mZip.error()).text();
}

bool XlsxStreamWriter::beginSheet(std::string_view name) {
    // Closes the sheet before, if one is open, so callers can start sheets one after another
    // without calling endSheet.
    endSheet();
    if (!ok())
        return false;
    // A reader would read such a name as another (a tab or line break as a space): it is
    // refused, not written ambiguous.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            mFailure = "工作表名称含有控制字符。";
            return false;
        }
    mSheets.emplace_back(name);
    // The name is stored first, so the part number is the new count: the first sheet is
    // sheet1.xml. finish counts the same way for the content types and relationships, and the two
    // must stay in step.
    mZip.beginEntry("xl/worksheets/sheet" + std::to_string(mSheets.size()) + ".xml");
    mRow.clear();
    mRow.append(kXmlHead);
    mRow.append("<worksheet xmlns=\"");
    mRow.append(kMainNs);
    mRow.append("\" xmlns:r=\"");
    mRow.append(kRelNs);
    // Only the first sheet is marked as selected. With the mark on several, a spreadsheet would
    // open them as a group, and an edit would go to all of them.
    mRow.append(mSheets.size() == 1 ? "\"><sheetViews><sheetView tabSelected=\"1\" "
                                      "workbookViewId=\"0\"/></sheetViews>"
                                    : "\"><sheetViews><sheetView workbookViewId=\"0\"/>"
                                      "</sheetViews>");
    mRow.append("<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>");
    mZip.put(mRow);
    mInSheet = true;
    mRows = 0;
    return ok();
}

void XlsxStreamWriter::endSheet() {
    // Lets beginSheet and finish call this whether or not a sheet is open, so the closing markup
    // is written once per sheet.
    if (!mInSheet)
        return;
    mInSheet = false;
    mZip.put(kSheetEnd);
}

void XlsxStreamWriter::putCell(std::string_view text, std::size_t column, bool placed) {
    // A text has no more characters than bytes, so the count is made only for texts whose byte
    // length passes the limit. A text of 15,000 three-byte characters has 45,000 bytes and is
    // accepted.
    if (text.size() > kMaxCellChars && charCount(text) > kMaxCellChars) {
        mFailure = "单元格的文字超过 32,767 个字符的上限。";
        return;
    }
    // addRow has already counted the current row, so mRows is its number from 1 on: column 2 in
    // the third row becomes C3.
    if (placed) {
        mRow.append("<c r=\"");
        appendColumnName(mRow, column);
        mRow.append(std::to_string(mRows));
        mRow.append("\" t=\"s\"><v>");
    } else {
        mRow.append("<c t=\"s\"><v>");
    }
    // Shared texts: the sheets repeat a few names and scores, so a cell is an index into
    // one table, smaller and faster to deflate than the text itself.
    auto found = mShared.find(text);
    // A new text gets the table's size before the insertion as its index, so the first is 0 and
    // the index equals its place in mSharedOrder. That list points at the map's own keys, so
    // mShared must be a container that leaves its keys in place as it grows.
    if (found == mShared.end()) {
        found = mShared.emplace(std::string(text), std::uint32_t(mShared.size())).first;
        mSharedOrder.push_back(&found->first);
    }
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, found->second).ptr;
    mRow.append(digits, std::size_t(end - digits));
    mRow.append("</v></c>");
}

bool XlsxStreamWriter::addRow(const std::string_view* cells, std::size_t count) {
    if (!mInSheet || !ok())
        return false;
    // The row is counted before the test, so row 1,048,576 is still accepted and the one after it
    // refused.
    if (++mRows > kMaxRows || count > kMaxColumns) {
        mFailure = "工作表超过 1,048,576 行或 16,384 列的上限。";
        return false;
    }
    // Rows and cells follow one another, so neither carries its reference; an empty text is
    // no cell, and the cell after one says where it is.
    mRow.assign("<row>");
    // For the cells "a", "", "b" in row 1, "a" is written without a reference, the gap sets
    // skipped, and "b" is written as C1. Without that reference a reader would put "b" in column
    // B. Empty cells at the end leave no trace, and a row of empty cells is still written so that
    // later rows keep their numbers.
    bool skipped = false;
    for (std::size_t c = 0; c < count; ++c) {
        if (cells[c].empty()) {
            skipped = true;
            continue;
        }
        putCell(cells[c], c, skipped);
        skipped = false;
    }
    mRow.append("</row>");
    // putCell reports an overlong text through mFailure only. The check comes before the put, so a
    // row with a refused cell does not reach the archive.
    if (!mFailure.empty())
        return false;
    mZip.put(mRow);
    return ok();
}

bool XlsxStreamWriter::finish() {
    endSheet();
    // After an earlier failure the describing parts are left out and the archive is not finished,
    // so a false result means the output is no usable workbook.
    if (!ok())
        return false;
    std::string part;
    // Writes the text gathered in part as one archive entry and empties it for the next. The
    // shared texts at the end go in piecewise instead.
    const auto add = [&](std::string_view name) {
        mZip.beginEntry(name);
        mZip.put(part);
        part.clear();
    };
    const std::string sheetType = std::string(kOfficeType) + "spreadsheetml.worksheet+xml";

    part.append(kXmlHead);
    part.append("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"");
    part.append(kOfficeType);
    part.append("spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"");
    part.append(kOfficeType);
    part.append("spreadsheetml.styles+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" "
                "ContentType=\"");
    part.append(kOfficeType);
    part.append("spreadsheetml.sharedStrings+xml\"/>");
    // Every worksheet needs its own entry here, since the default for the xml extension names no
    // worksheet type.
    for (std::size_t i = 1; i <= mSheets.size(); ++i)
        part.append("<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
                    ".xml\" ContentType=\"" + sheetType + "\"/>");
    part.append("</Types>");
    add("[Content_Types].xml");

    part.append(kXmlHead);
    part.append("<Relationships xmlns=\"");
    part.append(kPackageRelNs);
    part.append("\"><Relationship Id=\"rId1\" Type=\"");
    part.append(kRelNs);
    part.append("/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                "core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
    // A reader starts from these relationships to find the workbook and the properties.
    add("_rels/.rels");

    // The clock is read once, so the created and modified times are equal.
    const std::string now = isoTimeNow();
    part.append(kXmlHead);
    part.append("<cp:coreProperties "
                "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dcterms:created "
                "xsi:type=\"dcterms:W3CDTF\">" +
                now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
                "</dcterms:modified></cp:coreProperties>");
    add("docProps/core.xml");

    part.append(kXmlHead);
    part.append("<workbook xmlns=\"");
    part.append(kMainNs);
    part.append("\" xmlns:r=\"");
    part.append(kRelNs);
    part.append("\"><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
                "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>");
    for (std::size_t i = 0; i < mSheets.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        part.append("<sheet name=\"");
        appendEscaped(part, mSheets[i]);
        // The r:id leads to the relationship of the same id in workbook.xml.rels, which names the
        // sheet's part. Ids count from 1 in the order the sheets were begun, which is also the
        // order of the tabs.
        part.append("\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>");
    }
    part.append("</sheets></workbook>");
    add("xl/workbook.xml");

    part.append(kXmlHead);
    part.append("<Relationships xmlns=\"");
    part.append(kPackageRelNs);
    part.append("\">");
    for (std::size_t i = 1; i <= mSheets.size(); ++i) {
        const std::string n = std::to_string(i);
        part.append("<Relationship Id=\"rId" + n + "\" Type=\"");
        part.append(kRelNs);
        part.append("/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>");
    }
    // The styles and shared texts take the two ids after the sheets, which keeps ids unique: with
    // three sheets they are rId4 and rId5.
    part.append("<Relationship Id=\"rId" + std::to_string(mSheets.size() + 1) + "\" Type=\"");
    part.append(kRelNs);
    part.append("/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId" +
                std::to_string(mSheets.size() + 2) + "\" Type=\"");
    part.append(kRelNs);
    part.append("/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    add("xl/_rels/workbook.xml.rels");

    part.append(kXmlHead);
    part.append("<styleSheet xmlns=\"");
    part.append(kMainNs);
    // Cells name no style and so use the single format here, index 0. The fills "none" and
    // "gray125" are the two that spreadsheets expect in the first places.
    part.append("\"><fonts count=\"1\"><font><sz val=\"11\"/><color rgb=\"FF000000\"/>"
                "<name val=\"Calibri\"/><family val=\"2\"/></font></fonts><fills count=\"2\">"
                "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
                "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/>"
                "<right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
                "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
                "fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\">"
                "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                "</styleSheet>");
    add("xl/styles.xml");

    // The shared texts go in as they are made: a class's paper names may be many.
    mZip.beginEntry("xl/sharedStrings.xml");
    part.append(kXmlHead);
    part.append("<sst xmlns=\"");
    part.append(kMainNs);
    // The count can stand ahead of the texts because no row can add to the table any more.
    part.append("\" uniqueCount=\"" + std::to_string(mSharedOrder.size()) + "\">");
    // The position in this list is the index the cells hold. Another order, sorting for instance,
    // would give cells the wrong texts.
    for (const std::string* text : mSharedOrder) {
        part.append(needsPreserve(*text) ? "<si><t xml:space=\"preserve\">" : "<si><t>");
        appendEscaped(part, *text);
        part.append("</t></si>");
        // Keeps the buffer near 64 KiB however many texts there are; it can exceed that by the
        // last text added.
        if (part.size() >= kPartChunk) {
            mZip.put(part);
            part.clear();
        }
    }
    part.append("</sst>");
    mZip.put(part);
    // Closing the archive can still fail, so success needs both this step and no failure recorded
    // before it.
    return mZip.finish() && ok();
}
