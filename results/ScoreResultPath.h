#pragma once
// The save handlers of one export: one per file (the total table first, then one per
// paper), run in chain order with one shared merge state, so that an answer given with
// "do not ask again" checked holds for the rest of the run.
#include "core/HrString.h"

class CScorePaperData;
class CScoreResultData;

struct ScoreResultMergeState {
    bool mReplaceAll = false; // replacing a paper was confirmed for the rest of the run
    bool mCancelled = false;  // the user declined at the total table
};

inline constexpr const char* kResultQuestionCaption = "HalvekTessarion - 成绩表";

class ScoreResultPath {
public:
    ScoreResultPath() = default;
    virtual ~ScoreResultPath() = default;
    ScoreResultPath(const ScoreResultPath&) = delete;
    ScoreResultPath& operator=(const ScoreResultPath&) = delete;

    // True when the handler's file was written.
    virtual bool save(CScoreResultData* result, ScoreResultMergeState& state) { return false; }
    virtual int kind() const { return 0; }

    void setPath(const HrString& path) { mFilePath = path; }
    const HrString& path() const { return mFilePath; }
    ScoreResultPath* next() const { return mNext; }
    // Returns the handler it replaced.
    ScoreResultPath* setNext(ScoreResultPath* next);
    void append(ScoreResultPath* handler);
    // The last save wrote nothing because the user chose so (declined a question, or
    // declined at the total table): no failure of the export.
    bool declined() const { return mDeclined; }

protected:
    HrString mFilePath;
    ScoreResultPath* mNext = nullptr;
    bool mDeclined = false;
};

class TotalScoreResultPath : public ScoreResultPath {
public:
    bool save(CScoreResultData* result, ScoreResultMergeState& state) override;
    int kind() const override { return 1; }
};

// A paper table that is new: written without asking.
class SingleScoreResultPath : public ScoreResultPath {
public:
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
    bool save(CScoreResultData* result, ScoreResultMergeState& state) override;
    int kind() const override { return 4; }
};
