#pragma once
// The result files of one grading run: the total table, one detail table per paper in
// the folder "得分明细/" beside it, and the binary result file (".vko") beside the total
// table. Exporting runs one save handler per file.
#include <memory>
#include <vector>

#include "core/HrString.h"

class CScorePaperData;
class CScoreResultData;
class ScoreResultPath;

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

inline constexpr const char* kDetailFolderName = "得分明细";
inline constexpr const char* kDetailFileSuffix = "_得分明细";

// A CSV path without an underscore is a total table.
bool IsTotalResultFile(const HrString& path);

class ScoreResultFileHelper {
public:
    bool readTotalResult(const HrString& path, CScoreResultData* result);
    bool writeTotalResult(const HrString& path, const CScoreResultData* result);
    bool writePaperDetail(const HrString& path, const CScorePaperData* paper);
    // Beside the CSV path, its extension replaced by "vko"; false without an extension.
    bool saveBinaryResult(const HrString& csvPath, const CScoreResultData* result);
    // True when the total table, every detail table and the binary file it set out to
    // write were written; a table the user declined to replace is no failure.
    bool exportResults(const HrString& totalPath, CScoreResultData* result);

    // The exam drawing a detail table belongs to: its stem without the suffix
    // "_得分明细", with ".dxf".
    static HrString drawingNameOfDetailFile(const HrString& path);
    static HrString binaryPathOf(const HrString& csvPath);

    bool makeExportTotalEntry(const HrString& totalPath, const CScoreResultData* result,
                              ResultFileEntry& entry);
    // Papers of one stem get distinct tables: "a", "a(2)", "a(3)".
    void makeExportDetailEntries(const HrString& totalPath, CScoreResultData* result,
                                 ResultFileEntryArray& entries);
    ScoreResultPath* makeTotalHandler(const ResultFileEntry* total);
    ScoreResultPath* makePaperHandler(const ResultFileEntry& entry);
    // The chain's head (the caller deletes every handler of it); null without a result.
    ScoreResultPath* buildHandlerChain(const ResultFileEntryArray& entries,
                                       const ResultFileEntry* total, CScoreResultData* result);
};
