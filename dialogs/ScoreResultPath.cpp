#include "dialogs/ScoreResultPath.h"

#include <string>
#include <sys/stat.h>

#include "core/ScoreUtils.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

bool askYesNo(ScoreResultMergeState& state, const char* text) {
    state.aboutToAsk();
    return DqModal::messageBox(nullptr, QString::fromUtf8(text), kResultQuestionCaption,
                               DqModal::kYesNo, DqModal::kQuestion, DqModal::kYes) == DqModal::kYes;
}

// Anything at the path counts, a pipe or a folder too: it is never silently replaced.
bool somethingAt(const HrString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.text(), &st) == 0;
}

} // namespace

ScoreResultPath* ScoreResultPath::setNext(ScoreResultPath* next) {
    ScoreResultPath* old = mNext;
    mNext = next;
    return old;
}

void ScoreResultPath::append(ScoreResultPath* handler) {
    if (!handler)
        return;
    ScoreResultPath* last = this;
    while (last->mNext)
        last = last->mNext;
    last->mNext = handler;
}

void TotalScoreResultPath::prepare(CScoreResultData* result, ScoreResultMergeState& state) {
    mDeclined = false;
    if (!result || !somethingAt(mFilePath))
        return;
    auto earlier = std::make_unique<CScoreResultData>();
    if (!ScoreResultFileHelper().readTotalResult(mFilePath, earlier.get())) {
        // Neither merged nor replaced: what is there may be someone's file.
        state.mUnreadable = true;
        return;
    }
    // The result tree itself is never reset here: the caller's tree and the paper
    // handlers still use its papers. The answers decide what the set holds.
    if (!IsSameString(result->name(), earlier->name())) {
        if (!askYesNo(state, "当前总成绩样卷名与总成绩文件的样卷名不一致， 是否需要清空当前？")) {
            state.mCancelled = mDeclined = true;
            return;
        }
        // Yes: the earlier table is cleared; this result takes its place.
        return;
    }
    if (!IsSameString(result->ruleName(), earlier->ruleName()) &&
        !askYesNo(state,
                  "当前总成绩样卷评分规则名与总成绩文件的评分规则名不一致， 是否需要忽略？")) {
        state.mCancelled = mDeclined = true;
        return;
    }
    // This run's papers replace the earlier table's rows of their paths; the earlier
    // table's other papers stay.
    state.mEarlier = std::move(earlier);
}

bool TotalScoreResultPath::save(CScoreResultData*, ScoreResultMergeState& state) {
    return state.mSet && ScoreResultFileHelper().writeTotalResult(mFilePath, state.mSet);
}

void SingleScoreResultPath::prepare(CScoreResultData*, ScoreResultMergeState&) {
    mDeclined = false;
}

bool SingleScoreResultPath::save(CScoreResultData* result, ScoreResultMergeState&) {
    if (!result || !mPaper || mDeclined)
        return false;
    return ScoreResultFileHelper().writePaperDetail(mFilePath, mPaper);
}

void SingleScoreResultMsgPath::prepare(CScoreResultData* result, ScoreResultMergeState& state) {
    mDeclined = false;
    if (!result || !mPaper || state.mCancelled || state.mUnreadable || state.mReplaceAll)
        return;
    const std::string text =
        std::string("[")
            .append(mPaper->name().text() ? mPaper->name().text() : "")
            .append("]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？");
    CScoreMsgboxDlg box(text.c_str(), kResultQuestionCaption);
    state.aboutToAsk();
    if (DqModal::exec(&box) != 1) {
        // The existing table stays, and so does what the set held of this paper.
        mDeclined = true;
        state.mKept.insert(mPaper);
        return;
    }
    state.mReplaceAll = box.dontAskAgain() != 0;
}
