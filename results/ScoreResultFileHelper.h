#pragma once
// The result files of one grading run: the total table, one detail table per paper in
// the folder "得分明细/" beside it, and the binary result file (".vko") beside the total
// table. Exporting runs one save handler per file. The total table and the binary file
// always hold the same papers: an export merged into an earlier set merges both.
#include <memory>
#include <string>
#include <vector>

#include "core/HrString.h"

class CScorePaperData;
class CScoreResultData;
class ScoreResultPath;
struct ScoreResultMergeState;

struct ResultFileEntry {
    HrString mPath;      // the file's full path
    HrString mPaperName; // file name of the exam drawing the file belongs to
    HrString mRuleName;
    HrString mSampleName;
    bool mIsTotal = false;
    bool mExists = false;              // the file exists already: saving asks before replacing it
    CScorePaperData* mPaper = nullptr; // the paper the detail table is written from
};

using ResultFileEntryArray = std::vector<std::unique_ptr<ResultFileEntry>>;

// What an export did: every file written, nothing written because the user declined, or
// the files that could not be written (or the earlier total table that could not be read,
// in which case nothing was written).
struct ResultExport {
    bool declined = false;
    std::vector<std::string> failed;
    bool done() const { return !declined && failed.empty(); }
};

inline constexpr const char* kDetailFolderName = "得分明细";
inline constexpr const char* kDetailFileSuffix = "_得分明细";

// A CSV path without an underscore is a total table.
bool IsTotalResultFile(const HrString& path);

class ScoreResultFileHelper {
public:
    bool readTotalResult(const HrString& path, CScoreResultData* result);
    bool writeTotalResult(const HrString& path, const CScoreResultData* result);
    // A paper without score items gets a table without rows.
    bool writePaperDetail(const HrString& path, const CScorePaperData* paper);
    // Beside the CSV path, its extension replaced by "vko"; false without an extension.
    bool saveBinaryResult(const HrString& csvPath, const CScoreResultData* result);
    // True when the total table, every detail table and the binary file it set out to
    // write were written; a table the user declined to replace is no failure. The folder
    // of the total table is locked from reading the earlier set to the last write, so two
    // exports into one folder never lose each other's papers.
    bool exportResults(const HrString& totalPath, CScoreResultData* result,
                       ResultExport* outcome = nullptr);

    // The exam drawing a detail table belongs to: its stem without the suffix
    // "_得分明细", with ".dxf".
    static HrString drawingNameOfDetailFile(const HrString& path);
    static HrString binaryPathOf(const HrString& csvPath);

    bool makeExportTotalEntry(const HrString& totalPath, const CScoreResultData* result,
                              ResultFileEntry& entry);
    // Papers of one stem get distinct tables: "a", "a(2)", "a(3)"; a stem too long for a
    // file name is cut first, by whole characters.
    void makeExportDetailEntries(const HrString& totalPath, CScoreResultData* result,
                                 ResultFileEntryArray& entries);
    ScoreResultPath* makeTotalHandler(const ResultFileEntry* total);
    ScoreResultPath* makePaperHandler(const ResultFileEntry& entry);
    // The chain's head (the caller deletes every handler of it); null without a result.
    ScoreResultPath* buildHandlerChain(const ResultFileEntryArray& entries,
                                       const ResultFileEntry* total, CScoreResultData* result);
    // What the total table and the binary file hold once the handlers asked: this run's
    // papers (but those whose earlier data the user kept), merged into the earlier table
    // or in its place; earlier papers keep their items from the earlier binary file.
    // The earlier table's papers are moved into the set.
    void buildResultSet(const HrString& totalPath, const CScoreResultData* result,
                        ScoreResultMergeState& state, CScoreResultData& set);
};
