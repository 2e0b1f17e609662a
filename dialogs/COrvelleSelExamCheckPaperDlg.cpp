/*
 * Lists the copy each exam paper has in the output folder and turns the chosen name into the path
 * of its check copy. The OK button works on the selected row and a double click on the row hit;
 * both go through CheckPaperPathOf() and leave the result for checkPaperPath(). That result can be
 * empty even after acceptance, so callers have to test it.
 */
#include "dialogs/COrvelleSelExamCheckPaperDlg.h"

#include <QTableWidget>

#include "core/MarkedCopyPath.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "dialogs/COrvelleGuideExamSetDlg.h"
#include "dialogs/GuideListDialog.h"
#include "platform/ui/DqModal.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Report, "list", "", 21, 17, 132, 103},
    {ControlKind::DefaultButton, kIdOk, "确定", 35, 127, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 92, 127, 50, 14},
};

constexpr DialogTemplate kTemplate{1095, "", 173, 148, kControls};

} // namespace

HrString CheckPaperPathOf(const PathNameArray& papers, const HrString& name) {
    if (name.isEmpty())
        return HrString();
    PathNamePair* pair = papers.findByName(name);
    if (!pair || pair->mPath.isEmpty())
        return HrString();
    const HrString& path = pair->mPath;
    const int k = path.reverseFind('/');
    // A path such as "/a.dwg" has its only slash at 0 and so no folder part before it, which gives
    // an empty result.
    if (k <= 0)
        return HrString();
    return path.mid(0, k) + HrString("匹配查询-") + path.mid(k + 1, -1);
}

COrvelleSelExamCheckPaperDlg::COrvelleSelExamCheckPaperDlg(const char* caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    auto* table = control<QTableWidget>("list");
    SetUpGuideList(table, {PaperListTitle()}, {500});
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { rowDoubleClicked(row); });
    fill();
}

void COrvelleSelExamCheckPaperDlg::fill() {
    ScoreAppContext* context = ScoreAppContext::get();
    mPapers.clear();
    if (!context)
        return;
    // Where scoring wrote the copies, never a folder relative to the host's.
    const HrString output = MarkedCopyFolder();
    ScoreStringArray& papers = context->examPapers();
    for (int i = 0; i < papers.count(); ++i) {
        const HrString path = papers.at(i);
        if (path.isEmpty())
            continue;
        // Folder and name are joined as they stand, so the folder has to bring its own final
        // separator. Nothing checks here that the copy exists.
        const HrString copy = output + GetFileNameOfPath(path);
        // Two papers with one file name lead to the same copy path, so it does not matter which
        // pair a lookup by name finds.
        mPapers.append(new PathNamePair(copy, GetFileNameOfPath(copy)));
    }
    mPapers.sortByName();
    auto* table = control<QTableWidget>("list");
    table->setRowCount(mPapers.count());
    for (int i = 0; i < mPapers.count(); ++i)
        table->setItem(i, 0, new QTableWidgetItem(mPapers[i]->mName.toQString()));
    // With the first row selected, OK works at once; in an empty list accept() finds no selection
    // and the dialog stays open.
    if (mPapers.count() > 0)
        table->selectRow(0);
}

void COrvelleSelExamCheckPaperDlg::accept() {
    auto* table = control<QTableWidget>("list");
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return;
    const HrString name(selected.first()->text());
    if (name.isEmpty()) {
        DqModal::messageBox(this, QString::fromUtf8("未选择待查看试卷，请重新选择！"), QString(),
                            DqModal::kOkOnly);
        return;
    }
    mCheckPaperPath = CheckPaperPathOf(mPapers, name);
    TemplateDialog::accept();
}

void COrvelleSelExamCheckPaperDlg::rowDoubleClicked(int row) {
    QTableWidgetItem* item = control<QTableWidget>("list")->item(row, 0);
    if (!item || item->text().isEmpty())
        return;
    mCheckPaperPath = CheckPaperPathOf(mPapers, HrString(item->text()));
    // Calls the base version directly: the row is known here, so the selection test in accept() is
    // not needed.
    TemplateDialog::accept();
}
