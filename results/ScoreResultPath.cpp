/*
 * Writes the files of one export through a linked chain of handlers, each holding one path and
 * writing through ScoreResultFileHelper. The total handler creates, replaces or extends the table
 * of all papers, while a paper handler writes the detail of its one paper. A decline at the total
 * table travels in the shared state: handlers that would replace a paper table then decline too,
 * but those for new tables ignore the state and still write. Each save clears mDeclined first, so
 * a false result with declined() also false was not the user's choice.
 */
#include "results/ScoreResultPath.h"

#include <QFileInfo>
#include <string>

#include "core/ScoreUtils.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

bool askYesNo(const char* text) {
    return DqModal::messageBox(nullptr, QString::fromUtf8(text), kResultQuestionCaption,
                               DqModal::kYesNo, DqModal::kQuestion, DqModal::kYes) == DqModal::kYes;
}

bool fileExists(const HrString& path) {
    return !path.isEmpty() && QFileInfo::exists(path.toQString());
}

} // namespace

ScoreResultPath* ScoreResultPath::setNext(ScoreResultPath* next) {
    ScoreResultPath* old = mNext;
    mNext = next;
    return old;
}

// Walks to the end of the chain from this handler, and whatever already follows the added handler
// comes along with it. The handler must not be in the chain yet: the link would close a loop, and
// the next append would not end.
void ScoreResultPath::append(ScoreResultPath* handler) {
    if (!handler)
        return;
    ScoreResultPath* last = this;
    while (last->mNext)
        last = last->mNext;
    last->mNext = handler;
}

bool TotalScoreResultPath::save(CScoreResultData* result, ScoreResultMergeState& state) {
    mDeclined = false;
    if (!result)
        return false;
    ScoreResultFileHelper helper;
    if (!fileExists(mFilePath))
        return helper.writeTotalResult(mFilePath, result);
    CScoreResultData existing;
    // An existing table that cannot be read ends the save before anything is written, so it is not
    // replaced by this result alone.
    if (!helper.readTotalResult(mFilePath, &existing))
        return false;
    // The result tree is never reset here: the caller's tree and the paper handlers
    // still use its papers. A Yes decides what the total table holds.
    if (!IsSameString(result->name(), existing.name())) {
        if (!askYesNo("当前总成绩样卷名与总成绩文件的样卷名不一致， 是否需要清空当前？")) {
            state.mCancelled = true;
            mDeclined = true;
            return false;
        }
        // The old table is replaced by this result's.
        return helper.writeTotalResult(mFilePath, result);
    }
    if (!IsSameString(result->ruleName(), existing.ruleName())) {
        if (!askYesNo("当前总成绩样卷评分规则名与总成绩文件的评分规则名不一致， 是否需要忽略？")) {
            state.mCancelled = true;
            mDeclined = true;
            return false;
        }
        // Yes: go on as if the rule names agreed.
    }
    // On an overlap the file becomes this result alone. Otherwise the papers are merged into the
    // tree just read, and that tree is written back, which keeps the papers already in the file.
    if (result->sharesPaperWith(&existing))
        return helper.writeTotalResult(mFilePath, result);
    existing.mergePapers(result, false);
    return helper.writeTotalResult(mFilePath, &existing);
}

bool SingleScoreResultPath::save(CScoreResultData* result, ScoreResultMergeState&) {
    mDeclined = false;
    if (!result || !mPaper)
        return false;
    return ScoreResultFileHelper().writePaperDetail(mFilePath, mPaper);
}

bool SingleScoreResultMsgPath::save(CScoreResultData* result, ScoreResultMergeState& state) {
    mDeclined = false;
    if (!result || !mPaper)
        return false;
    if (state.mCancelled) {
        mDeclined = true;
        return false;
    }
    if (!state.mReplaceAll) {
        const std::string text = "[" +
                                 std::string(mPaper->name().text() ? mPaper->name().text() : "") +
                                 "]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？";
        CScoreMsgboxDlg box(text.c_str(), kResultQuestionCaption);
        // Any dialog result but 1 is a decline of this paper alone. The check box is read after a
        // confirmation only, so declining leaves mReplaceAll false and the next existing paper
        // asks again.
        if (DqModal::exec(&box) != 1) {
            mDeclined = true;
            return false;
        }
        state.mReplaceAll = box.dontAskAgain() != 0;
    }
    return ScoreResultFileHelper().writePaperDetail(mFilePath, mPaper);
}
