/*
 * Writes and reads the CSV score tables. The base class holds the header, the data records and one
 * text per key block; write() puts them out in that order, and read() sorts a file's records back
 * into the same fields. The total table turns papers into records and records back into papers,
 * while the detail table walks one paper's tree, either into stored records or straight into the
 * file through writeRows(). Setters store whole encoded blocks and read() stores bare values, so
 * the setters must run before write(), and the getters give plain values only after read().
 */
#include "results/ScoreResultFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ScoreUtils.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"
#include "results/CsvText.h"
#include "results/ResultFileWriter.h"

namespace {

// The keys in the order the reader tests them.
enum Key { kSample, kRule, kPaper, kCurrentScore, kFullScore, kVersion, kKeyCount };
// Indexed by Key, so both lists must keep the same order. read() compares a decoded first cell
// with these texts byte for byte.
constexpr const char* kKeys[kKeyCount] = {"[样卷名称]", "[规则名称]", "[试卷名称]",
                                          "[当前得分]", "[满分]",     "[版本信息]"};

// 64 << 20 is 67,108,864 bytes, the limit handed to readWholeFile; read() gives up on any outcome
// but Ok.
constexpr std::size_t kMaxTableBytes = 64 << 20;

// The value must already be encoded as a cell, since it is put in unchanged. For kFullScore and
// "100.00" the block is the line "[满分]" followed by the line "100.00", each with its line end.
HrString keyBlock(int key, const std::string& valueCell) {
    std::string block = kKeys[key];
    block += kCsvLineEnd;
    block += valueCell;
    block += kCsvLineEnd;
    return HrString(block.c_str());
}

HrString numberText(const char* format, double value) {
    // The largest float printed with "%.2f" takes 39 digits, a point and two decimals, 42
    // characters, so 64 bytes hold every score and version passed here.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return HrString(buffer);
}

} // namespace

// The array order must follow Key, because read() passes the index it matched in kKeys. The index
// is not checked: it must be from 0 to kKeyCount - 1.
HrString* ScoreResultFile::keyValue(int key) {
    HrString* fields[kKeyCount] = {&mSampleText,       &mRuleText,      &mPaperText,
                                   &mCurrentScoreText, &mFullScoreText, &mVersionText};
    return fields[key];
}

bool ScoreResultFile::setHeader(const HrString& line) {
    if (line.isEmpty())
        return false;
    mHeader = line;
    return true;
}

bool ScoreResultFile::header(HrString& out) const {
    if (mHeader.isEmpty())
        return false;
    out = mHeader;
    return true;
}

// CsvNameCell encodes the name here and read() undoes it with CsvNameFromCell, so the two must
// stay a pair. An empty name is refused and leaves any earlier block in place.
bool ScoreResultFile::setSampleName(const HrString& value) {
    if (value.isEmpty())
        return false;
    mSampleText = keyBlock(kSample, CsvNameCell(View(value)));
    return true;
}

bool ScoreResultFile::setRuleName(const HrString& value) {
    if (value.isEmpty())
        return false;
    mRuleText = keyBlock(kRule, CsvNameCell(View(value)));
    return true;
}

bool ScoreResultFile::setPaperName(const HrString& value) {
    if (value.isEmpty())
        return false;
    mPaperText = keyBlock(kPaper, CsvNameCell(View(value)));
    return true;
}

// On false, out keeps what the caller had in it.
bool ScoreResultFile::sampleName(HrString& out) const {
    if (mSampleText.isEmpty())
        return false;
    out = mSampleText;
    return true;
}

bool ScoreResultFile::ruleName(HrString& out) const {
    if (mRuleText.isEmpty())
        return false;
    out = mRuleText;
    return true;
}

bool ScoreResultFile::paperName(HrString& out) const {
    if (mPaperText.isEmpty())
        return false;
    out = mPaperText;
    return true;
}

bool ScoreResultFile::setVersion(int version) {
    if (version < 0)
        return false;
    // Version 1 is written as "1.0".
    mVersionText = keyBlock(kVersion, numberText("%.1f", version).text());
    return true;
}

bool ScoreResultFile::version(int& out) const {
    if (mVersionText.isEmpty())
        return false;
    out = 0;
    return mVersionText.toInt(out);
}

bool ScoreResultFile::setCurrentScore(float score) {
    // NaN compares false with 0, so an ungraded paper passes this test and gets the not-graded
    // text below; only negative scores are refused.
    if (score < 0)
        return false;
    // A paper that was not graded has no score to print.
    mCurrentScoreText =
        keyBlock(kCurrentScore, std::isnan(score) ? std::string(CScoreData::kNotGradedText)
                                                  : numberText("%.2f", score).text());
    return true;
}

bool ScoreResultFile::setFullScore(float score) {
    if (score < 0)
        return false;
    mFullScoreText = keyBlock(kFullScore, numberText("%.2f", score).text());
    return true;
}

void ScoreResultFile::writeRows(BufferedFileWriter& out) const {
    for (int i = 0; i < mLines.count(); ++i) {
        const HrString line = mLines.getAt(i);
        out.put(View(line));
        out.put(kCsvLineEnd);
    }
}

bool ScoreResultFile::write(const HrString& path) {
    if (path.isEmpty())
        return false;
    // The callback's result is an error number, 0 meaning success. When finish() fails with errno
    // at 0, EIO stands in, so the failure is still reported.
    return dnwin::replaceFileWith(path.text(), 0666, false, [&](int fd) {
               BufferedFileWriter out(fd);
               out.put(kUtf8Bom);
               if (!mHeader.isEmpty()) {
                   out.put(View(mHeader));
                   out.put(kCsvLineEnd);
               }
               // Virtual: a detail table may make its records here instead of taking them from
               // mLines.
               writeRows(out);
               for (const HrString* block : {&mSampleText, &mRuleText})
                   out.put(View(*block));
               // A total table covers many papers, so the blocks about a single paper go into
               // detail tables only. A block that was not set is an empty text and adds nothing.
               if (!mIsTotal)
                   for (const HrString* block : {&mPaperText, &mCurrentScoreText, &mFullScoreText})
                       out.put(View(*block));
               out.put(View(mVersionText));
               return out.finish() ? 0 : errno ? errno : EIO;
           }) == 0;
}

bool ScoreResultFile::read(const HrString& path) {
    std::string text;
    // A pipe in place of the table is refused without waiting for a writer.
    if (path.isEmpty() ||
        dnwin::readWholeFile(path.text(), text, kMaxTableBytes) != dnwin::ReadResult::Ok)
        return false;
    const std::vector<std::string> records = SplitCsvRecords(text);
    // The first record is the header, and without one the file is refused. Up to this point no
    // field has changed, so a refused read leaves the object as it was.
    if (records.empty() || records.front().empty())
        return false;
    mHeader = HrString(records.front().c_str());
    // Reading a second file replaces the rows of the first instead of adding to them.
    mLines.removeAll();
    bool keySeen = false;
    for (std::size_t i = 1; i < records.size(); ++i) {
        // The first empty record ends the table; whatever follows it is ignored.
        if (records[i].empty())
            break;
        // A key line is one whose first cell is the key.
        const std::string first = ParseCsvRecord(records[i]).front();
        int key = -1;
        for (int k = 0; k < kKeyCount && key < 0; ++k)
            if (first == kKeys[k])
                key = k;
        // Rows count only before the first key line. With records A, B, "[样卷名称]", its value and
        // then C, the rows are A and B, and C is dropped.
        if (key < 0) {
            if (!keySeen)
                mLines.add(HrString(records[i].c_str()));
            continue;
        }
        keySeen = true;
        // A key on the last line has no value line, so its field stays unchanged.
        if (i + 1 >= records.size())
            break;
        // Step onto the value line here, so that the loop does not test it as a key or a row.
        ++i;
        if (records[i].empty())
            continue; // an empty value line is consumed and skipped
        const std::string value = CsvNameFromCell(ParseCsvRecord(records[i]).front());
        if (!value.empty())
            *keyValue(key) = HrString(value.c_str());
    }
    return true;
}

// --- total table ---------------------------------------------------------------------

TotalScoreResultFile::TotalScoreResultFile() {
    setHeader(HrString("试卷名称,总得分,满分"));
}

bool TotalScoreResultFile::read(const HrString& path) {
    // Set again on each read and write, since the base write() picks the key blocks by this flag.
    mIsTotal = true;
    return ScoreResultFile::read(path);
}

bool TotalScoreResultFile::write(const HrString& path) {
    mIsTotal = true;
    return ScoreResultFile::write(path);
}

// Rows are added to those already held. Null children are skipped, but a result without children
// is refused, so no total table is made from it.
bool TotalScoreResultFile::fillFromResult(const CScoreResultData* result) {
    if (!result || result->childCount() == 0)
        return false;
    for (CScorePaperData* paper : result->children()) {
        if (!paper)
            continue;
        std::string line = CsvNameCell(View(paper->path()));
        line.append(",").append(View(paper->scoreText()));
        line.append(",").append(View(paper->fullScoreText()));
        mLines.add(HrString(line.c_str()));
    }
    return true;
}

// Cells are path, score and full score. Papers already in the result are updated and unknown paths
// get a new paper; when two rows share a path, the later row's scores win.
bool TotalScoreResultFile::applyToResult(CScoreResultData* result) const {
    if (!result || mLines.count() == 0)
        return false;
    // Papers by path, the first of each as findPaperByPath finds it, keyed by views of the
    // papers' own paths: a look-up per row keeps a table of many rows quick to read.
    std::unordered_map<std::string_view, CScorePaperData*> byPath;
    // Room for the worst case, where every row names a new paper: 3 papers and 5 rows reserve 8
    // places, so the map need not grow in the loop.
    byPath.reserve(std::size_t(result->childCount() + mLines.count()));
    for (CScorePaperData* p : result->children())
        if (p)
            byPath.emplace(View(p->path()), p);
    for (int i = 0; i < mLines.count(); ++i) {
        const HrString line = mLines.getAt(i);
        if (line.isEmpty())
            continue;
        const std::vector<std::string> cells = ParseCsvRecord(View(line));
        if (cells.size() < 2)
            continue; // a row without comma names no paper
        const HrString path(CsvNameFromCell(cells[0]).c_str());
        if (path.isEmpty())
            continue;
        // Both start at 0, so a row with only two cells gives a full score of 0.
        double score = 0, full = 0;
        // A row of a paper that was not graded stays one when the table is read back.
        if (cells[1] == CScoreData::kNotGradedText)
            score = std::numeric_limits<double>::quiet_NaN();
        else
            HrString(cells[1].c_str()).toDouble(score);
        if (cells.size() > 2)
            HrString(cells[2].c_str()).toDouble(full);
        auto found = byPath.find(View(path));
        CScorePaperData* paper = found == byPath.end() ? nullptr : found->second;
        if (!paper) {
            paper = new CScorePaperData(result);
            paper->setPath(path);
            paper->setName(ShownName(GetFileNameOfPath(path)));
            result->addChild(paper);
            // The key must view the paper's own path: the local one ends with this pass of the
            // loop, while the map lives on. Adding it lets a later row of the same path find this
            // paper.
            byPath.emplace(View(paper->path()), paper);
        }
        paper->setScore(float(score));
        paper->setFullScore(float(full));
    }
    return true;
}

// --- detail table --------------------------------------------------------------------

bool SingleScoreResultFile::read(const HrString& path) {
    mIsTotal = false;
    return ScoreResultFile::read(path);
}

bool SingleScoreResultFile::write(const HrString& path) {
    mIsTotal = false;
    return ScoreResultFile::write(path);
}

namespace {

// Each record of a paper's detail table: one per detail, the item's and the object's
// cells only on their first record.
template <class Row> void EachDetailRow(const CScorePaperData* paper, Row&& row) {
    // One buffer serves all records, so row must use or copy the text before it returns; the next
    // detail overwrites it.
    std::string line;
    for (CScoreBigitemData* item : paper->children()) {
        if (!item)
            continue;
        bool firstOfItem = true;
        for (CScoreObjectData* object : item->children()) {
            if (!object)
                continue;
            bool firstOfObject = true;
            for (CScoreDetailData* detail : object->children()) {
                if (!detail)
                    continue;
                line.clear();
                if (firstOfItem) {
                    line.append(CsvNameCell(View(item->name()))).append(",");
                    line.append(View(item->scoreText())).append(",");
                    line.append(View(item->fullScoreText())).append(",");
                } else {
                    // Empty cells keep all seven columns in place. The second detail of an object
                    // gets three commas here and two below, so its name still lands in the sixth
                    // column.
                    line.append(",,,");
                }
                if (firstOfObject) {
                    line.append(CsvNameCell(View(object->name()))).append(",");
                    line.append(View(object->scoreText())).append(",");
                } else {
                    line.append(",,");
                }
                line.append(CsvNameCell(View(detail->name()))).append(",");
                line.append(View(detail->scoreText()));
                row(line);
                // Cleared only once a record is out, so an object without details does not use up
                // the item's cells: the next object that has a detail still prints them. Items and
                // objects without details give no record.
                firstOfItem = firstOfObject = false;
            }
        }
    }
}

} // namespace

// A paper whose items were all deleted gets a table without rows, so no table of items it
// no longer has is left behind.
bool SingleScoreResultFile::fillFromPaper(const CScorePaperData* paper) {
    if (!paper)
        return false;
    EachDetailRow(paper, [this](const std::string& line) { mLines.add(HrString(line.c_str())); });
    return true;
}

bool SingleScoreResultFile::streamFromPaper(const CScorePaperData* paper) {
    if (!paper)
        return false;
    // Only the pointer is kept, so the paper must also outlive the write. From now on writeRows()
    // ignores mLines.
    mPaper = paper;
    return true;
}

// Without a streamed paper the stored records are written, which serves tables filled by
// fillFromPaper() or read(). Both ways use EachDetailRow, so the same paper gives the same
// records.
void SingleScoreResultFile::writeRows(BufferedFileWriter& out) const {
    if (!mPaper)
        return ScoreResultFile::writeRows(out);
    EachDetailRow(mPaper, [&out](const std::string& line) {
        out.put(line);
        out.put(kCsvLineEnd);
    });
}
