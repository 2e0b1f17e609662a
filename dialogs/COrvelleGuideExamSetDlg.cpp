/*
 * Fills the list from the context's exam papers and marks the one the path slot already names. The
 * list and mPapers are sorted and numbered alike, so an index into one is a row of the other.
 * Choosing the menu item replaces the content of the slot and accepts the dialog; leaving it any
 * other way does not touch the slot here.
 */
#include "dialogs/COrvelleGuideExamSetDlg.h"

#include <QMenu>
#include <QTableWidget>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "palette/ScoreListCtrl.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "promptText",
     "请在“试卷列表”右键菜单中选择“设置为当前”项，设置当前试卷！", 18, 17, 115, 22},
    {ControlKind::Report, "list", "", 17, 45, 115, 91},
};

constexpr DialogTemplate kTemplate{1093, "", 150, 143, kControls};

} // namespace

QString PaperListTitle() {
    ScoreAppContext* context = ScoreAppContext::get();
    // Without a context or a term the title is reduced to the fixed suffix, after the case has
    // been noted.
    const HrString term = context ? context->term(TermExam) : HrString();
    if (term.isEmpty())
        NoteUnexpected();
    return term.toQString() + QString::fromUtf8("名称");
}

COrvelleGuideExamSetDlg::COrvelleGuideExamSetDlg(const char* caption, QWidget* parent)
    : GuideListDialog(kTemplate, caption, parent) {
    SetUpGuideList(list(), {PaperListTitle()}, {500});
    fill();
}

void COrvelleGuideExamSetDlg::fill() {
    ScoreAppContext* context = ScoreAppContext::get();
    mPapers.clear();
    if (!context)
        return;
    ScoreStringArray& papers = context->examPapers();
    for (int i = 0; i < papers.count(); ++i) {
        const HrString path = papers.at(i);
        // Papers without a path are skipped, so row numbers can differ from the indexes in
        // examPapers().
        if (!path.isEmpty())
            mPapers.append(new PathNamePair(path, GetFileNameOfPath(path)));
    }
    mPapers.sortByName();
    QTableWidget* table = list();
    table->setUpdatesEnabled(false);
    table->setRowCount(mPapers.count());
    for (int i = 0; i < mPapers.count(); ++i)
        table->setItem(i, 0, new QTableWidgetItem(mPapers[i]->mName.toQString()));
    table->setUpdatesEnabled(true);
    int current = -1;
    // Only the head of the path chain is examined; if it is not a file name node, or its file is
    // not listed, current stays -1.
    PathObjectBase* first = *context->examPaperPath();
    if (auto* file =
            first ? static_cast<FileNamePathObject*>(first->ifKind(PathKind_FileName)) : nullptr) {
        // Compares full paths, not the names shown, so of two papers with one file name the right
        // one is marked.
        for (int i = 0; i < mPapers.count() && current < 0; ++i)
            if (IsSameString(mPapers[i]->mPath, file->fileName()))
                current = i;
    }
    markCurrentRow(current);
}

void COrvelleGuideExamSetDlg::fillMenu(QMenu& menu) {
    menu.addAction(QString::fromUtf8("设置为当前试卷"), this, [this] { setAsCurrent(); });
}

void COrvelleGuideExamSetDlg::setAsCurrent() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context || mHotRow < 0 || mHotRow >= list()->rowCount())
        return;
    // Two papers of one file name: the first pair of that name is taken.
    PathNamePair* pair = mPapers.findByName(HrString(list()->item(mHotRow, 0)->text()));
    if (!pair)
        return;
    // The old chain is released before the new path is stored, so the slot does not keep nodes of
    // the former paper.
    FreePathChain(context->examPaperPath());
    if (!pair->mPath.isEmpty())
        StoreFilePath(context->examPaperPath(), pair->mPath);
    mHotRow = -1;
    accept();
}
