#pragma once
// One export of a grading run's result files: one save handler per file (the total table
// first, then one per paper), each asking before it replaces what is there. The folder of
// the total table is locked from reading the earlier set to the last write, so two exports
// into one folder never lose each other's papers.
#include <string>
#include <vector>

#include "core/HrString.h"
#include "results/ScoreResultFileHelper.h"

class CScoreResultData;
class ScoreResultPath;

// What an export did: every file written, nothing written because the user declined, or
// the files that could not be written (or the earlier total table that could not be read,
// in which case nothing was written).
struct ResultExport {
    bool declined = false;
    std::vector<std::string> failed;
    bool done() const { return !declined && failed.empty(); }
};

class ScoreResultExporter {
public:
    // True when the total table, every detail table and the binary file it set out to
    // write were written; a table the user declined to replace is no failure.
    bool exportResults(const HrString& totalPath, CScoreResultData* result,
                       ResultExport* outcome = nullptr);

    ScoreResultPath* makeTotalHandler(const ResultFileEntry* total);
    ScoreResultPath* makePaperHandler(const ResultFileEntry& entry);
    // The chain's head (the caller deletes every handler of it); null without a result.
    ScoreResultPath* buildHandlerChain(const ResultFileEntryArray& entries,
                                       const ResultFileEntry* total, CScoreResultData* result);
};
