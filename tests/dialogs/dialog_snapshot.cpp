// Renders each dialog offscreen in a fixture state to <folder>/<class>.png:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/dialog_snapshot docs/dialogs
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <memory>

#include "dialogs/CScoreAboutDlg.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/CScoreProgressDlg.h"

namespace {

struct SnapshotRow {
    const char* className;
    std::function<std::unique_ptr<QDialog>()> make; // the dialog in its fixture state
};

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
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/dialogs");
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
    return failed ? 1 : 0;
}
