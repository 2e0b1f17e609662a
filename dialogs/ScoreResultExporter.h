#pragma once
// One export of a grading run's result files: one save handler per file (the total table
// first, then one per paper), each asking before it replaces what is there. The folder of
// the total table is locked from reading the earlier set to the last write, so two exports
// into one folder never lose each other's papers; the lock is let go while the user is
// asked, and taken again with the folder checked before anything is written. While another
// export holds it, a window says so and lets the user give up.
#include <string>
#include <vector>

#include "core/HrString.h"
#include "results/ScoreResultFileHelper.h"

class CScorePaperData;
class CScoreResultData;
class ScoreResultPath;

// What an export did. Nothing is written when the user declined (or gave up waiting for
// the folder), when the earlier total table cannot be read (failed names it), or when
// earlier papers were to stay but the earlier binary file is damaged (damaged names it:
// it stays as it is). Otherwise failed names the files that could not be written (then
// none of the set's files is replaced), and kept the papers whose existing table the user
// chose to keep.
struct ResultExport {
    bool declined = false;
    std::vector<std::string> failed;
    std::string damaged;
    // Papers whose detail table was written, and the names of those whose replacement
    // was declined: the set holds their earlier data.
    std::vector<const CScorePaperData*> written;
    std::vector<std::string> kept;
    // The earlier binary file was gone: that many earlier papers stayed with their table
    // rows only (the file is named in withoutItemsFile). It was there, but disagreed with
    // the earlier total table: the papers whose records differ stayed with their rows only
    // (disagreeing), those only the file held are not in the set (binaryOnly).
    int earlierWithoutItems = 0;
    std::string withoutItemsFile;
    std::vector<std::string> disagreeing;
    std::vector<std::string> binaryOnly;
    // Detail tables that name a paper written to the table of its own name: left as they
    // are.
    std::vector<std::string> alsoClaiming;
    // Earlier papers dropped with their detail tables, as the user chose for the papers
    // deleted before the export; this run's papers left out of the set (their existing
    // table kept, with no row of the earlier total table to go with it). Papers are named by
    // file name, by path where two of the export share a file name.
    std::vector<std::string> dropped;
    std::vector<std::string> leftOut;
    // The earlier total table was gone, but its binary file held papers this run has not:
    // they stay, items and all, named here.
    std::vector<std::string> fromBinary;
    // An earlier export of the set was cut short while it put the set in place (the host
    // killed, the machine off): found by this one and finished, or undone, before anything
    // was read.
    enum class Recovered { None, Finished, Undone } recovered = Recovered::None;
    // An allocation was refused while the set was made: nothing was put in place.
    bool shortOfMemory = false;
    bool done() const { return !declined && failed.empty() && damaged.empty() && !shortOfMemory; }
};

class ScoreResultExporter {
public:
    // True when the total table, every detail table and the binary file it set out to
    // write were written; a table the user declined to replace is no failure (outcome
    // names it). removed: paths of papers deleted from the result; an earlier set that
    // holds them asks whether they go from it too.
    bool exportResults(const HrString& totalPath, CScoreResultData* result,
                       ResultExport* outcome = nullptr,
                       const std::vector<std::string>& removed = {});

    ScoreResultPath* makeTotalHandler(const ResultFileEntry* total);
    ScoreResultPath* makePaperHandler(const ResultFileEntry& entry);
    // The chain's head (the caller deletes every handler of it); null without a result.
    ScoreResultPath* buildHandlerChain(const ResultFileEntryArray& entries,
                                       const ResultFileEntry* total, CScoreResultData* result);
};
