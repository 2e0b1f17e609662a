// Renders each dialog offscreen in a fixture state to <folder>/<class>.png:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/dialog_snapshot docs/dialogs
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/Folders.h"
#include "core/ScoreAppContext.h"
#include "dialogs/CScoreAboutDlg.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/CScoreProgressDlg.h"
#include "dialogs/options/CAddSysValueDlg.h"
#include "dialogs/options/CGetLayerNameDlg.h"
#include "dialogs/options/CScoreConfigDlg.h"
#include "platform/win/windows.h"

namespace {

struct SnapshotRow {
    const char* className;
    std::function<std::unique_ptr<QDialog>()> make; // the dialog in its fixture state
};

std::unique_ptr<QDialog> sheetOn(int tab) {
    return std::make_unique<CScoreConfigDlg>(tab);
}

// Two host installations in the key store, for the host page.
void addHost(const QString& root, const char* version, const char* folder) {
    const QString where = root + "/" + folder;
    QDir().mkpath(where);
    QFile program(where + "/drafteon");
    program.open(QIODevice::WriteOnly);
    const std::string key = std::string("SOFTWARE\\HALVEK\\DRAFTEON\\") + version + "\\zh-CN";
    HKEY handle = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &handle, nullptr) != ERROR_SUCCESS)
        return;
    const QByteArray location = (where + "/").toUtf8();
    RegSetValueEx(handle, "Location", 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(location.constData()), DWORD(location.size() + 1));
    RegCloseKey(handle);
}

const SnapshotRow kSnapshots[] = {
    {"CScoreInputDlg",
     [] {
         auto d = std::make_unique<CScoreInputDlg>();
         d->show();
         d->control<QLineEdit>("nameEdit")->setText("尺寸标注");
         d->control<QLineEdit>("valueEdit")->setText("7.5");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CScoreMsgboxDlg",
     [] {
         return std::unique_ptr<QDialog>(std::make_unique<CScoreMsgboxDlg>(
             "[a.dxf]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？",
             "HalvekTessarion - 成绩表"));
     }},
    {"CScoreProgressDlg",
     [] {
         auto d = std::make_unique<CScoreProgressDlg>();
         d->setRange(0, 12);
         d->setStep(1);
         for (int i = 0; i < 5; ++i)
             d->stepIt();
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CScoreAboutDlg", [] { return std::unique_ptr<QDialog>(std::make_unique<CScoreAboutDlg>()); }},
    {"CScoreConfigDlg-tab0", [] { return sheetOn(0); }},
    {"CScoreConfigDlg-tab1", [] { return sheetOn(1); }},
    {"CScoreConfigDlg-tab2", [] { return sheetOn(2); }},
    {"CScoreConfigDlg-tab3", [] { return sheetOn(3); }},
    {"CScoreConfigDlg-tab4", [] { return sheetOn(4); }},
    {"CScoreConfigDlg-tab5", [] { return sheetOn(5); }},
    {"CScoreConfigDlg-tab6", [] { return sheetOn(6); }},
    {"CScoreConfigDlg-tab7", [] { return sheetOn(7); }},
    {"CScoreConfigDlg-tab8", [] { return sheetOn(8); }},
    {"CAddSysValueDlg",
     [] {
         auto d = std::make_unique<CAddSysValueDlg>(HrString("添加系统变量"));
         d->control<QLineEdit>("varNameEdit")->setText("DIMSCALE");
         d->control<QLineEdit>("varLabelEdit")->setText("标注比例");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CGetLayerNameDlg",
     [] {
         auto d = std::make_unique<CGetLayerNameDlg>(HrString("Tessarion - 输入图层名称"));
         d->control<QLineEdit>("nameEdit")->setText("卷帘门");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
};

} // namespace

int main(int argc, char** argv) {
    // Settings, key store and sample library of a folder of our own, never the user's.
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR"})
        setenv(name, home.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/dialogs");
    addHost(home.path(), "2014", "DRAFTEON 2014");
    addHost(home.path(), "2015", "DRAFTEON 2015");
    ScoreAppContext::create();
    QDir().mkpath(QString::fromUtf8(GetSampleLibraryFolder().text()) + "一班");
    QDir().mkpath(folder);
    int failed = 0;
    for (const SnapshotRow& row : kSnapshots) {
        std::unique_ptr<QDialog> dialog = row.make();
        dialog->show();
        QApplication::processEvents();
        const QString path = folder + "/" + row.className + ".png";
        if (!dialog->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        dialog->hide();
    }
    ScoreAppContext::destroy();
    return failed ? 1 : 0;
}
