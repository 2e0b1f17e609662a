/*
 * Keeps a sorted list of exam papers whose rows show file names while mPapers holds the full
 * paths. A row is mapped back to its paper through its text, not its index. A right click runs
 * prepareMenu, which stores the row in mClickedItem; runMenuItem then acts on that stored row. The
 * actions on a single paper put its path, or that of its marked copy, into a slot of the
 * application context first and invoke a command by id afterwards.
 */
#include "palette/ExamPaperListCtrl.h"

#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/MarkedCopyPath.h"
#include "core/PathNamePair.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

#include <QFileInfo>
#include <new>

CExamPaperListCtrl::CExamPaperListCtrl(QWidget* parent) : CScoreListCtrl("试卷列表", parent) {}

// A missing context or an empty term is noted as unexpected but still gives a title, built from
// the suffix.
QString CExamPaperListCtrl::columnTitle() const {
    ScoreAppContext* context = ScoreAppContext::instance();
    const HrString term = context ? context->term(TermExam) : HrString();
    if (term.isEmpty())
        NoteUnexpected();
    return ToQ(term) + QString::fromUtf8("名称");
}

void CExamPaperListCtrl::initColumns() {
    setShowGrid(true);
    setIconSize(QSize(16, 16));
    setColumnCount(1);
    setColumnTitle(0, columnTitle());
    setColumnWidth(0, 500);
}

PathNamePair* CExamPaperListCtrl::pairOf(const QString& rowText) const {
    return mPapers.findByName(ToHr(rowText));
}

// Rebuilds rows and pairs from the context's papers. The old content goes first, so without a
// context the list ends up empty.
void CExamPaperListCtrl::refresh() {
    setRowCount(0);
    mPapers.clear();
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    ScoreStringArray& papers = context->examPapers();
    for (int i = 0; i < papers.count(); ++i) {
        const HrString path = papers.getAt(i);
        if (path.isEmpty())
            continue;
        auto* pair = new PathNamePair(path, GetFileNameOfPath(path));
        if (pair)
            mPapers.append(pair);
    }
    // Sorting comes before the rows are inserted, so the rows follow name order and the index
    // found below can serve as the current row.
    mPapers.sortByName();
    setUpdatesEnabled(false);
    setColumnTitle(0, columnTitle());
    // n advances only when insertRow reports success, so a failed insertion does not shift the
    // position of the next row.
    int n = 0;
    for (int i = 0; i < mPapers.count(); ++i)
        if (PathNamePair* pair = mPapers.at(i))
            if (insertRow(n, ToQ(pair->mName)) >= 0)
                ++n;
    setUpdatesEnabled(true);
    mCurrentItem = -1;
    auto* slot = static_cast<FileNamePathObject*>(
        FindPathNode(*context->examPaperPath(), PathKind_FileName));
    // The current paper counts only when the file-name node is the head of the path chain. It is
    // matched by full path, not by the name shown, and the first match ends the loop; otherwise
    // mCurrentItem stays -1.
    if (slot && *context->examPaperPath() == slot && !slot->fileName().isEmpty()) {
        for (int i = 0; i < mPapers.count() && mCurrentItem < 0; ++i)
            if (PathNamePair* pair = mPapers.at(i))
                if (IsSameString(pair->mPath, slot->fileName()))
                    mCurrentItem = i;
    }
    ensureCurrentVisible();
}

HrString CExamPaperListCtrl::markedCopyPathOf(const QString& rowText) const {
    PathNamePair* pair = pairOf(rowText);
    if (!pair || pair->mPath.isEmpty())
        return HrString();
    return MarkedCopyPath(pair->mPath);
}

// An inactive list or a missing context gives an empty menu. The row is remembered here because
// runMenuItem receives only an id. With a negative row the text is empty, so ExamMenu grays the
// three items that need a row and leaves adding available.
PanelMenuItems CExamPaperListCtrl::prepareMenu(const QPoint& point) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!mActive || !context)
        return {};
    mClickedItem = rowAt(point);
    ExamMenuState state;
    state.rowHit = mClickedItem >= 0;
    state.hasPapers = context->hasExamPapers();
    const QString text = state.rowHit ? rowText(mClickedItem) : QString();
    state.rowTextEmpty = text.isEmpty();
    if (!text.isEmpty()) {
        const HrString copy = markedCopyPathOf(text);
        state.markedCopyExists = !copy.isEmpty() && QFileInfo(ToQ(copy)).isFile();
    }
    return ExamMenu(state);
}

// Adding and removing all concern the whole list, so they drop the clicked row first. Other ids,
// such as 0 from a dismissed menu, do nothing.
void CExamPaperListCtrl::runMenuItem(int id) {
    switch (id) {
    case kExAdd:
        mClickedItem = -1;
        releaseFocus();
        InvokeCommandById(commandId("GetAllExamPaper"));
        break;
    case kExRemoveAll:
        mClickedItem = -1;
        releaseFocus();
        InvokeCommandById(commandId("RemoveAllExamPaper"));
        break;
    case kExSetCurrent:
        setCurrent();
        break;
    case kExRemove:
        remove();
        break;
    case kExViewMatch:
        viewMatch();
        break;
    default:
        break;
    }
}

void CExamPaperListCtrl::setCurrent() {
    ScoreAppContext* context = ScoreAppContext::instance();
    PathNamePair* pair = mClickedItem >= 0 ? pairOf(rowText(mClickedItem)) : nullptr;
    if (!context || !pair)
        return;
    // The old chain is freed before the new path is stored, and the path must be in place before
    // OpenExamPaper is invoked.
    FreePathChain(context->examPaperPath());
    if (!pair->mPath.isEmpty())
        StoreFilePath(context->examPaperPath(), pair->mPath);
    mClickedItem = -1;
    releaseFocus();
    InvokeCommandById(commandId("OpenExamPaper"));
}

void CExamPaperListCtrl::remove() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || mClickedItem < 0)
        return;
    const QString text = rowText(mClickedItem);
    PathNamePair* pair = text.isEmpty() ? nullptr : pairOf(text);
    if (!pair) {
        mClickedItem = -1;
        return;
    }
    // Both slots must be filled before RemoveFrom is invoked. If the first store fails, the action
    // ends with no command run and the clicked row forgotten.
    if (!StoreFilePath(context->closeExamPath(), pair->mPath)) {
        mClickedItem = -1;
        return;
    }
    StoreFilePath(context->removePath(), pair->mPath, false);
    mClickedItem = -1;
    releaseFocus();
    InvokeCommandById(commandId("RemoveFrom"));
}

void CExamPaperListCtrl::viewMatch() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || mClickedItem < 0)
        return;
    const QString text = rowText(mClickedItem);
    if (text.isEmpty())
        return;
    const HrString copy = markedCopyPathOf(text);
    // The slot is emptied even when no marked copy is known, so the command cannot pick up the
    // path of an earlier check.
    FreePathChain(context->checkPaperPath());
    if (!copy.isEmpty())
        StoreFilePath(context->checkPaperPath(), copy);
    releaseFocus();
    InvokeCommandById(commandId("OpenExamCheckPaper"));
}

QString CExamPaperListCtrl::toolTipAt(const QPoint& point) const {
    const int row = rowAt(point);
    PathNamePair* pair = row >= 0 ? pairOf(rowText(row)) : nullptr;
    return pair ? ToQ(pair->mPath) : QString();
}
