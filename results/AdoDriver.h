#pragma once
// Exports a result tree as a spreadsheet workbook (.xlsx): the sheet "成绩总表" with the
// score of every paper, and one sheet per paper with its score items, objects and detail
// items. The header row comes first; every cell is a text.
#include <string>
#include <vector>

#include "core/HrString.h"

class CScoreResultData;

class AdoDriver {
public:
    AdoDriver();
    ~AdoDriver();
    AdoDriver(const AdoDriver&) = delete;
    AdoDriver& operator=(const AdoDriver&) = delete;

    // True when the workbook with every sheet was written. The workbook replaces the target
    // in one step (dnwin::replaceFileWith), so a failure keeps the previous file; the reason
    // of a failure is shown in a message box.
    bool exportResult(const HrString& path, const CScoreResultData* result);

private:
    std::vector<std::string> mTotalColumns;
    std::vector<std::string> mPaperColumns;
    std::string mTotalTable;
};

// Sheet names: the characters []:*?/\ replaced by "_", at most 31 characters, no
// apostrophe first or last, unique ignoring case among the names given in used (each
// name taken is added); a repeated name gets "(2)", "(3)"...
std::string MakeSheetName(const std::string& wanted, std::vector<std::string>& used);
