// Export of the dialog's result: the CSV tables with the binary result file, or a workbook.
#include <QString>
#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/ScoreUtils.h"
#include "dialogs/DialogMessages.h"
#include "platform/ui/DqModal.h"
#include "results/AdoDriver.h"
#include "results/CScoreData.h"
#include "results/CScoreResultDlg.h"
#include "results/ScoreResultFileHelper.h"

namespace {

constexpr const char* kResultCaption = "HalvekTessarion - 成绩表";
constexpr const char* kExportDone = "导出成绩成功！";
constexpr const char* kWriteFailed = "写文件失败！";

// The extension of the file name (from its last point), lower case; empty without one.
QString ExtensionOf(const HrString& path) {
    const QString name = GetFileNameOfPath(path).toQString();
    const int point = name.lastIndexOf('.');
    return point < 0 ? QString() : name.mid(point).toLower();
}

bool IsFolder(const HrString& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(path.text()), error);
}

} // namespace

void CScoreResultDlg::exportResult() {
    if (!mResult || mResult->childCount() == 0)
        return;
    const HrString proposed = GetAppDataFolder() + HrString("成绩输出/") +
                              GetFileNameWithoutExt(mResult->sampleName()) +
                              HrString("_成绩总表.csv");
    QString chosen;
    if (!DqModal::getSaveFileName(this, QString::fromUtf8("保存评分结果"), proposed.toQString(),
                                  QString::fromUtf8("表格文件(*.csv);;表格文件(*.xlsx)"),
                                  &chosen) ||
        chosen.isEmpty())
        return;
    const HrString path(chosen);
    const QString extension = ExtensionOf(path);
    if (extension == ".xlsx")
        exportWorkbook(path);
    else if (extension == ".csv")
        exportCsv(path);
}

void CScoreResultDlg::exportWorkbook(const HrString& path) {
    // The workbook replaces the old file in one step, or fails and keeps it.
    AdoDriver driver;
    message(driver.exportResult(path, mResult) ? kExportDone : kWriteFailed, kResultCaption);
}

void CScoreResultDlg::exportCsv(const HrString& path) {
    // A folder named after the chosen file, beside it, holds the tables of this export.
    HrString folder = GetFolderOfPath(path);
    if (!folder.isEmpty() && folder.text()[folder.length() - 1] != '/')
        folder = folder + HrString("/");
    const HrString exportFolder = folder + GetFileNameWithoutExt(path) + HrString("/");
    const HrString total = exportFolder + GetFileNameOfPath(path);
    const HrString details = exportFolder + HrString(kDetailFolderName) + HrString("/");
    for (const HrString& f : {exportFolder, details}) {
        if (IsFolder(f) || CreateFolder(f))
            continue;
        const QString text = QString::fromUtf8("创建目录[%1]失败！").arg(f.toQString());
        DqModal::messageBox(this, text, QString::fromUtf8(kDialogMessageCaption), DqModal::kOkOnly);
        return;
    }
    ScoreResultFileHelper helper;
    message(helper.exportResults(total, mResult) ? kExportDone : kWriteFailed, kResultCaption);
}
