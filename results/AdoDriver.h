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
    // in one step (dnwin::replaceFileWith), so a failure keeps the previous file. Nothing is
    // shown here: why it failed is given in failure, for the caller to tell the user.
    bool exportResult(const HrString& path, const CScoreResultData* result,
                      std::string* failure = nullptr);

private:
    std::vector<std::string> mTotalColumns;
    std::vector<std::string> mPaperColumns;
    std::string mTotalTable;
};

// Sheet names: the characters []:*?/\ and control characters replaced by "_", at most 31
// UTF-16 units, no apostrophe first or last, never "History", unique ignoring case among
// the names given in used (each name taken is added); a repeated name gets "(2)", "(3)"...
std::string MakeSheetName(const std::string& wanted, std::vector<std::string>& used);
