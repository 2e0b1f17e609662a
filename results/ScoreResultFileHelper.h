#pragma once
// The result files of one grading run: the total table, one detail table per paper in
// the folder "得分明细/" beside it, and the binary result file (".vko") beside the total
// table. The total table and the binary file always hold the same papers: an export merged
// into an earlier set merges both (dialogs/ScoreResultExporter.h asks and writes).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/HrString.h"

class CScorePaperData;
class CScoreResultData;

struct ResultFileEntry {
    HrString mPath;      // the file's full path
    HrString mPaperName; // file name of the exam drawing the file belongs to
    HrString mRuleName;
    HrString mSampleName;
    bool mIsTotal = false;
    bool mExists = false;              // the file exists already: saving asks before replacing it
    CScorePaperData* mPaper = nullptr; // the paper the detail table is written from
    // Other detail tables of the folder that name the same paper: left as they are.
    std::vector<std::string> mAlsoClaiming;
};

using ResultFileEntryArray = std::vector<std::unique_ptr<ResultFileEntry>>;

// A detail table of a folder and the path of the paper it was written for.
struct DetailTable {
    std::string paperPath;
    std::string file;
};
using DetailTables = std::vector<DetailTable>;

// How messages name papers: by file name, and by full path where two papers of different
// folders share the file name.
class PaperLabels {
public:
    void add(const HrString& name, const HrString& path);
    std::string label(const HrString& name, const HrString& path) const;

private:
    std::unordered_map<std::string, std::string> mFirstPath; // of each file name
    std::unordered_set<std::string> mShared;                 // names of two paths
};

// What the questions of one export decided, shared by its save handlers.
struct ScoreResultMergeState {
    ScoreResultMergeState();
    ~ScoreResultMergeState();

    bool mReplaceAll = false; // replacing a paper was confirmed for the rest of the run
    bool mCancelled = false;  // the user declined at the total table
    bool mUnreadable = false; // an earlier total table is there but cannot be read
    // The earlier total table when its papers stay part of the set (null when there was
    // none, or the user chose to clear it). This run's papers replace its rows of their
    // paths; its other rows stay.
    std::unique_ptr<CScoreResultData> mEarlier;
    // The earlier total table is gone and mEarlier was read from the earlier binary file, items
    // and all: its papers this run has not stay, named in mFromBinary.
    bool mEarlierFromBinary = false;
    std::vector<std::string> mFromBinary;
    // Earlier papers that stay with their table rows only: the earlier binary file that
    // held their items is gone.
    int mEarlierWithoutItems = 0;
    // Papers whose existing detail table the user chose to keep: the set keeps their
    // earlier data.
    std::unordered_set<const CScorePaperData*> mKept;
    // Paths of the papers deleted from the result before the export, and of those the user
    // chose to drop from the earlier set with their detail tables.
    std::unordered_set<std::string> mRemoved;
    std::unordered_set<std::string> mDropped;
    // Names of the earlier papers dropped, and of this run's papers left out: the user kept
    // their existing detail table, and the earlier total table has no row of them.
    std::vector<std::string> mDroppedNames;
    std::vector<std::string> mLeftOut;
    // Earlier papers whose row of the earlier total table and record of the earlier binary
    // file disagree (or the file lacks the paper): they stay with their rows only. And those
    // only the binary file holds: the set, made from the table, lacks them.
    std::vector<std::string> mDisagreeing;
    std::vector<std::string> mBinaryOnly;
    // The papers of this run and of the earlier table, for naming them in messages.
    PaperLabels mLabels;
    // What the total table and the binary file hold, once every question is answered.
    const CScoreResultData* mSet = nullptr;
    // Run before each question to the user: the export lets go of its folder lock then, so
    // that no other export waits on an open question.
    std::function<void()> mBeforeQuestion;
    void aboutToAsk() {
        if (mBeforeQuestion)
            mBeforeQuestion();
    }
};

// The caption of the questions and messages about result files.
inline constexpr const char* kResultQuestionCaption = "HalvekTessarion - 成绩表";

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
    // The exam drawing a detail table belongs to: its stem without the suffix
    // "_得分明细", with ".dxf".
    static HrString drawingNameOfDetailFile(const HrString& path);
    static HrString binaryPathOf(const HrString& csvPath);

    bool makeExportTotalEntry(const HrString& totalPath, const CScoreResultData* result,
                              ResultFileEntry& entry);
    // The detail tables beside the total path, in name order; a table that does not read
    // is listed without paper.
    static DetailTables readDetailTables(const HrString& totalPath);
    // Papers of one stem get distinct tables: "a", "a(2)", "a(3)"; a stem too long for a
    // file name is cut first, by whole characters. A paper whose table the folder holds
    // (held, read here when not given) replaces it; any other paper takes a name the
    // folder does not hold, so that no earlier paper's table is written over. Where two
    // tables name one paper, the one of the paper's own name is written (else the first).
    void makeExportDetailEntries(const HrString& totalPath, CScoreResultData* result,
                                 ResultFileEntryArray& entries, const DetailTables* held = nullptr);
    // What the total table and the binary file hold once the handlers asked: the earlier
    // table's rows, each replaced by this run's paper of its path (but where the user kept
    // its earlier data, or chose to drop it), then this run's other papers; earlier papers
    // keep their items from
    // the earlier binary file (state counts those left without, the file being gone, and
    // names those whose records disagree).
    // The earlier table's papers are moved into the set. False, with the set empty, when
    // earlier papers are to stay but the earlier binary file is there and cannot be read:
    // they would lose their items, so nothing may be written over it.
    bool buildResultSet(const HrString& totalPath, const CScoreResultData* result,
                        ScoreResultMergeState& state, CScoreResultData& set);
};
