// Export of the dialog's result: the CSV tables with the binary result file, or a workbook.
#include <QString>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/AllocationFaults.h"
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/ScoreUtils.h"
#include "dialogs/CScoreResultDlg.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ScoreResultExporter.h"
#include "platform/ui/DqModal.h"
#include "platform/win/WinSafeFile.h"
#include "results/AdoDriver.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

constexpr const char* kExportDone = "导出成绩成功！";
constexpr const char* kExportDeclined = "导出成绩取消！";
constexpr const char* kWriteFailed = "写文件失败！";
constexpr const char* kUnknownKind = "只能导出为表格文件(*.csv)或表格文件(*.xlsx)！";
// A refusal met before anything was put in place: none of the files was.
constexpr const char* kShortOfMemory =
    "内存不足，成绩未能导出：本次未写入任何文件，先前导出的成绩保持原样。请在内存充足时重新导出：";

// Refusals counted when the export began: one met since leaves its files in doubt (a name
// or a score may have been cut short), so it is never said to have succeeded.
unsigned long gRefusedBeforeExport = 0;

// The extension of the file name (from its last point), lower case; empty without one.
QString ExtensionOf(const HrString& path) {
    const QString name = GetFileNameOfPath(path).toQString();
    const int point = name.lastIndexOf('.');
    return point < 0 ? QString() : name.mid(point).toLower();
}

HrString WithSlash(const HrString& folder) {
    return folder.isEmpty() || folder.text()[folder.length() - 1] == '/' ? folder
                                                                         : folder + HrString("/");
}

} // namespace

void CScoreResultDlg::writeFailed(const QString& text, const char* caption) {
    // The running command did not write what it had to: a script run ends with a failure.
    NoteCommandFailed();
    DqModal::messageBox(this, text, QString::fromUtf8(caption), DqModal::kOkOnly);
}

void CScoreResultDlg::reportFailedWrites(const std::vector<std::string>& files) {
    QString text = QString::fromUtf8(kWriteFailed);
    for (const std::string& f : files)
        text += "\n" + PathToText(f);
    writeFailed(text, kResultQuestionCaption);
}

// True (and said, naming the file) when memory was refused since the export began.
bool CScoreResultDlg::exportShortOfMemory(const HrString& path) {
    if (AllocationsRefused() == gRefusedBeforeExport)
        return false;
    writeFailed(QString::fromUtf8(kShortOfMemory) + "\n" + PathToText(path),
                kResultQuestionCaption);
    return true;
}

void CScoreResultDlg::exportResult() {
    if (!mResult || mResult->childCount() == 0)
        return;
    gRefusedBeforeExport = AllocationsRefused();
    const HrString folder = GetAppDataFolder() + HrString("成绩输出/");
    const HrString proposed =
        folder + GetFileNameWithoutExt(mResult->sampleName()) + HrString("_成绩总表.csv");
    // The file dialog opens in the proposed folder, so it is there first.
    CreateFolders(folder);
    const QString csvFilter = QString::fromUtf8("表格文件(*.csv)");
    const QString workbookFilter = QString::fromUtf8("表格文件(*.xlsx)");
    QString chosen, filter;
    if (!DqModal::getSaveFileName(this, QString::fromUtf8("保存评分结果"), PathToText(proposed),
                                  csvFilter + ";;" + workbookFilter, &chosen, &filter) ||
        chosen.isEmpty())
        return;
    // The chosen path's own bytes, also where they are no UTF-8.
    HrString path = PathFromText(chosen);
    QString extension = ExtensionOf(path);
    // A name without extension takes the one of the selected filter (CSV by default).
    if (extension.isEmpty()) {
        extension = filter == workbookFilter ? ".xlsx" : ".csv";
        path = path + HrString(extension.toUtf8().constData());
    }
    if (extension == ".xlsx")
        exportWorkbook(path);
    else if (extension == ".csv")
        exportCsv(path);
    else
        message(kUnknownKind, kResultQuestionCaption);
}

void CScoreResultDlg::exportWorkbook(const HrString& path) {
    HrString failed;
    if (exportShortOfMemory(path))
        return;
    if (!CreateFolders(GetFolderOfPath(path), &failed)) {
        folderFailed(failed);
        return;
    }
    // The workbook replaces the old file in one step, or fails and keeps it; a refusal met
    // while it was made keeps the old one too.
    {
        dnwin::FileSetReplacement together;
        AdoDriver driver;
        std::string reason;
        if (!driver.exportResult(path, mResult, &reason)) {
            reportFailedWrites({reason.empty() ? path.text() : path.text() + ("\n" + reason)});
            return;
        }
        if (exportShortOfMemory(path))
            return;
        std::string refused;
        if (together.commit(&refused) != 0) {
            reportFailedWrites({refused});
            return;
        }
    }
    mCorrected.clear();
    mPaperRemoved = false;
    message(kExportDone, kResultQuestionCaption);
}

void CScoreResultDlg::exportCsv(const HrString& path) {
    // A folder named after the chosen file, beside it, holds the tables of this export.
    const HrString exportFolder =
        WithSlash(GetFolderOfPath(path)) + GetFileNameWithoutExt(path) + HrString("/");
    const HrString total = exportFolder + GetFileNameOfPath(path);
    const HrString details = exportFolder + HrString(kDetailFolderName) + HrString("/");
    HrString failed;
    if (exportShortOfMemory(path))
        return;
    // Folders made for an export that writes nothing go again: a failed export into a new set
    // leaves nothing.
    const bool hadFolder = PathExists(exportFolder), hadDetails = PathExists(details);
    if (!CreateFolders(details, &failed)) {
        folderFailed(failed);
        return;
    }
    ResultExport outcome;
    ScoreResultExporter().exportResults(total, mResult, &outcome, mRemovedPaths);
    if (!outcome.done()) {
        if (!hadDetails)
            ::rmdir(details.text());
        if (!hadFolder)
            ::rmdir(exportFolder.text());
    }
    if (outcome.shortOfMemory) {
        writeFailed(QString::fromUtf8(kShortOfMemory) + "\n" + PathToText(total),
                    kResultQuestionCaption);
        return;
    }
    if (!outcome.failed.empty()) {
        reportFailedWrites(outcome.failed);
        return;
    }
    if (!outcome.damaged.empty()) {
        writeFailed(QString::fromUtf8("[%1]\n先前导出的成绩文件已损坏，无法读出其中试卷的评分项，"
                                      "不能与本次成绩合并：本次未写入任何文件，该文件保持原样。\n"
                                      "请将它移走或修复后再导出，或导出到其他文件夹。")
                        .arg(PathToText(outcome.damaged)),
                    kResultQuestionCaption);
        return;
    }
    if (outcome.declined) {
        message(kExportDeclined, kResultQuestionCaption);
        return;
    }
    // Corrections count as exported only for the papers whose tables were written.
    for (const CScorePaperData* paper : outcome.written)
        mCorrected.erase(paper);
    mPaperRemoved = false;
    auto names = [](const std::vector<std::string>& list) {
        QString text;
        for (const std::string& name : list)
            text += "\n[" + PathToText(name) + "]";
        return text;
    };
    if (outcome.kept.empty() && outcome.leftOut.empty() && outcome.earlierWithoutItems == 0 &&
        outcome.disagreeing.empty() && outcome.binaryOnly.empty() && outcome.alsoClaiming.empty() &&
        outcome.fromBinary.empty() && outcome.recovered == ResultExport::Recovered::None) {
        QString text = QString::fromUtf8(kExportDone);
        if (!outcome.dropped.empty())
            text += QString::fromUtf8("\n在成绩结果中删除的以下试卷已从先前导出的成绩中去掉"
                                      "（总表中的行、成绩文件中的评分项和得分明细）：") +
                    names(outcome.dropped);
        DqModal::messageBox(this, text, QString::fromUtf8(kResultQuestionCaption),
                            DqModal::kOkOnly);
        return;
    }
    QString text;
    if (!outcome.kept.empty() || !outcome.leftOut.empty()) {
        text = QString::fromUtf8("成绩已部分导出：总表、成绩文件和 %1 份试卷的得分明细已写入；"
                                 "以下试卷的成绩已经存在，按您的选择保留了原有成绩，"
                                 "本次的成绩未写入：")
                   .arg(outcome.written.size()) +
               names(outcome.kept);
        // Kept tables without a row of the earlier total table: the paper is in no file.
        if (!outcome.leftOut.empty())
            text += QString::fromUtf8("\n其中以下试卷在先前导出的总表中没有成绩，"
                                      "本次也未导出，总表和成绩文件中没有它们：") +
                    names(outcome.leftOut);
    } else {
        text = QString::fromUtf8("成绩已导出。");
    }
    if (outcome.earlierWithoutItems > 0) {
        // The earlier set's binary file was deleted: its papers kept their rows, not their
        // items, and the teacher is told which file is missing.
        text += QString::fromUtf8("\n先前导出的成绩文件[%1]已不存在：先前导出的 %2 份试卷"
                                  "只保留了总表中的得分，它们的评分项已无法读出，"
                                  "在新的成绩文件中没有评分项。")
                    .arg(PathToText(outcome.withoutItemsFile))
                    .arg(outcome.earlierWithoutItems);
    }
    // The earlier total table and binary file disagreed: no paper goes without a word.
    if (!outcome.disagreeing.empty())
        text += QString::fromUtf8("\n先前导出的总表与成绩文件[%1]中以下试卷的成绩不一致"
                                  "（或成绩文件中没有它们）：按总表保留了它们的得分，"
                                  "它们的评分项已无法读出，在新的成绩文件中没有评分项：")
                    .arg(PathToText(outcome.withoutItemsFile)) +
                names(outcome.disagreeing);
    if (!outcome.binaryOnly.empty())
        text += QString::fromUtf8("\n以下试卷只在先前导出的成绩文件[%1]中，先前导出的总表中"
                                  "没有它们，新的成绩中也没有它们：")
                    .arg(PathToText(outcome.withoutItemsFile)) +
                names(outcome.binaryOnly);
    if (!outcome.fromBinary.empty())
        text += QString::fromUtf8("\n先前导出的总表[%1]已不存在，但成绩文件[%2]中还有以下试卷："
                                  "按成绩文件保留了它们的得分和评分项，并重新写入总表：")
                    .arg(PathToText(total), PathToText(outcome.withoutItemsFile)) +
                names(outcome.fromBinary);
    if (outcome.recovered == ResultExport::Recovered::Finished)
        text += QString::fromUtf8("\n先前一次导出在放置文件的途中中断（如程序被关闭或断电），"
                                  "它已写好的全部文件已补放到位，本次导出在此基础上进行。");
    else if (outcome.recovered == ResultExport::Recovered::Undone)
        text += QString::fromUtf8("\n先前一次导出在放置文件的途中中断（如程序被关闭或断电），"
                                  "且其文件已不完整：已撤回它放置的文件，恢复了它之前的成绩。");
    if (!outcome.dropped.empty())
        text += QString::fromUtf8("\n在成绩结果中删除的以下试卷已从先前导出的成绩中去掉：") +
                names(outcome.dropped);
    if (!outcome.alsoClaiming.empty())
        text += QString::fromUtf8("\n以下得分明细也记着本次导出的试卷，未被改写"
                                  "（试卷的成绩已写入以其名称命名的得分明细）：") +
                names(outcome.alsoClaiming);
    DqModal::messageBox(this, text, QString::fromUtf8(kResultQuestionCaption), DqModal::kOkOnly,
                        DqModal::kWarning);
}

void CScoreResultDlg::folderFailed(const HrString& folder) {
    writeFailed(QString::fromUtf8("创建目录[%1]失败！").arg(PathToText(folder)),
                kDialogMessageCaption);
}
