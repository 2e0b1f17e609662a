#pragma once
// The save handlers of one export: one per file (the total table first, then one per
// paper), run in chain order with one shared merge state, so that an answer given with
// "do not ask again" checked holds for the rest of the run. Every handler first asks what
// the user must decide (prepare), and only when every question of the chain is answered
// do the handlers write (save): the set of files stays consistent, and a declined total
// table leaves all of it as it was.
#include "core/HrString.h"
#include "results/ScoreResultFileHelper.h"

class CScorePaperData;
class CScoreResultData;

class ScoreResultPath {
public:
    ScoreResultPath() = default;
    virtual ~ScoreResultPath() = default;
    ScoreResultPath(const ScoreResultPath&) = delete;
    ScoreResultPath& operator=(const ScoreResultPath&) = delete;

    // Asks the questions this handler's file needs; writes nothing.
    virtual void prepare(CScoreResultData* result, ScoreResultMergeState& state) {}
    // Writes the file as decided; true when it was written.
    virtual bool save(CScoreResultData* result, ScoreResultMergeState& state) { return false; }
    virtual int kind() const { return 0; }

    void setPath(const HrString& path) { mFilePath = path; }
    const HrString& path() const { return mFilePath; }
    ScoreResultPath* next() const { return mNext; }
    // Returns the handler it replaced.
    ScoreResultPath* setNext(ScoreResultPath* next);
    void append(ScoreResultPath* handler);
    // The file is not written because the user chose so: no failure of the export.
    bool declined() const { return mDeclined; }

protected:
    HrString mFilePath;
    ScoreResultPath* mNext = nullptr;
    bool mDeclined = false;
};

class TotalScoreResultPath : public ScoreResultPath {
public:
    void prepare(CScoreResultData* result, ScoreResultMergeState& state) override;
    bool save(CScoreResultData* result, ScoreResultMergeState& state) override;
    int kind() const override { return 1; }
};

// A paper table that is new: written without asking.
class SingleScoreResultPath : public ScoreResultPath {
public:
    void prepare(CScoreResultData* result, ScoreResultMergeState& state) override;
    bool save(CScoreResultData* result, ScoreResultMergeState& state) override;
    int kind() const override { return 2; }
    void setPaper(CScorePaperData* paper) { mPaper = paper; }
    CScorePaperData* paper() const { return mPaper; }

protected:
    CScorePaperData* mPaper = nullptr;
};

// A paper table that replaces an existing one: asks first.
class SingleScoreResultMsgPath : public SingleScoreResultPath {
public:
    void prepare(CScoreResultData* result, ScoreResultMergeState& state) override;
    int kind() const override { return 4; }
};
