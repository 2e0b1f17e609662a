#include "dialogs/ScoreResultPath.h"

#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

#include "core/ScoreUtils.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "platform/ui/DqModal.h"
#include "results/BinaryResultReader.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

bool askYesNo(ScoreResultMergeState& state, const char* text) {
    state.aboutToAsk();
    return DqModal::messageBox(nullptr, QString::fromUtf8(text), kResultQuestionCaption,
                               DqModal::kYesNo, DqModal::kQuestion, DqModal::kYes) == DqModal::kYes;
}

std::string Text(const HrString& s) {
    return s.text() ? std::string(s.text()) : std::string();
}

// Anything at the path counts, a pipe or a folder too: it is never silently replaced.
bool somethingAt(const HrString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.text(), &st) == 0;
}

// Whether the binary file reads (into `earlier`) and holds a paper whose path the result lacks.
bool EarlierBinaryHoldsOthers(const HrString& binary, const CScoreResultData* result,
                              CScoreResultData& earlier) {
    if (binary.isEmpty() || !somethingAt(binary) || !ReadBinaryResult(binary, &earlier))
        return false;
    std::unordered_set<std::string> mine;
    for (const CScorePaperData* p : result->children())
        if (p)
            mine.insert(Text(p->path()));
    for (const CScorePaperData* p : earlier.children())
        if (p && !mine.count(Text(p->path())))
            return true;
    return false;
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
    state.mEarlierFromBinary = false;
    if (!result)
        return;
    auto earlier = std::make_unique<CScoreResultData>();
    if (!somethingAt(mFilePath)) {
        // The total table is gone, but a binary file that reads and holds papers this run has
        // not is an earlier set all the same: its papers are never dropped unsaid.
        if (!EarlierBinaryHoldsOthers(ScoreResultFileHelper::binaryPathOf(mFilePath), result,
                                      *earlier))
            return;
        state.mEarlierFromBinary = true;
    } else if (!ScoreResultFileHelper().readTotalResult(mFilePath, earlier.get())) {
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
    // Papers deleted from the result before the export that the earlier set still holds:
    // the user says whether they go from it as well.
    std::string names;
    std::vector<std::string> paths;
    for (const CScorePaperData* p : earlier->children())
        if (p && state.mRemoved.count(Text(p->path()))) {
            paths.push_back(Text(p->path()));
            names.append("\n[").append(paths.back()).append("]");
        }
    if (!paths.empty() &&
        askYesNo(state, ("以下试卷已在成绩结果中删除，但先前导出的成绩中仍有它们：" + names +
                         "\n是否将它们从成绩中去掉（总表中的行、成绩文件中的评分项和得分明细）？"
                         "选“否”保留先前导出的成绩。")
                            .c_str()))
        state.mDropped.insert(paths.begin(), paths.end());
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
    // The question names what would be replaced: the paper's earlier table.
    const std::string text =
        std::string("[")
            .append(Text(mPaper->name()))
            .append("]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？\n将被替换：")
            .append(Text(mPaper->path()))
            .append(" 先前导出的得分明细 ")
            .append(Text(mFilePath));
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
