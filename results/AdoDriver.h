#pragma once
// Exports a result tree as a spreadsheet workbook (.xlsx): the sheet "成绩总表" with the
// score of every paper, and one sheet per paper with its score items, objects and detail
// items. The header row comes first; every cell is a text.
#include <string>
#include <vector>

#include "core/HrString.h"

class CScorePaperData;
class CScoreResultData;

class AdoDriver {
public:
    AdoDriver();
    ~AdoDriver();
    AdoDriver(const AdoDriver&) = delete;
    AdoDriver& operator=(const AdoDriver&) = delete;

    // True when the workbook with every sheet was written. The workbook is written beside
    // the target and renamed over it, so a failure keeps the previous file; the reason of
    // a failure of the workbook writer is shown in a message box.
    bool exportResult(const HrString& path, const CScoreResultData* result);

private:
    // Writes the workbook of `papers` to `file`: the writer's error code (0 when written).
    int writeWorkbook(const std::string& file, const std::vector<const CScorePaperData*>& papers);

    std::vector<std::string> mTotalColumns;
    std::vector<std::string> mPaperColumns;
    std::string mTotalTable;
};

// Sheet names: the characters []:*?/\ replaced by "_", at most 31 characters, no
// apostrophe first or last, unique ignoring case among the names given in used (each
// name taken is added); a repeated name gets "(2)", "(3)"...
std::string MakeSheetName(const std::string& wanted, std::vector<std::string>& used);
