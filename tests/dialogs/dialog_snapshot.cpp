// Renders each dialog offscreen in a fixture state to <folder>/<class>.png:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/dialog_snapshot docs/dialogs
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "dialogs/CMatchChoiceDlg.h"
#include "dialogs/CScoreAboutDlg.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/CScoreProgressDlg.h"
#include "platform/db/DnDb.h"
#include "results/CScoreData.h"
#include "results/CScoreResultDlg.h"
#include "rules/DbHelp.h"
#include "rules/GsHelp.h"

namespace {

std::string Data(const char* name) {
    return std::string(ORV_DIALOG_TEST_DATA) + "/" + name;
}

DnDbHandle HandleOnLayer(DbHelp& drawing, const char* layer) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return DnDbHandle();
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (const DnDbObjectId& id : ids) {
        DnDbEntity* e = nullptr;
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        const bool hit = e->layer() == layer;
        const DnDbHandle h = e->handle();
        e->close();
        if (hit)
            return h;
    }
    return DnDbHandle();
}

// A result of two papers on the view drawings, the hole of the first paper selected.
std::unique_ptr<QDialog> ResultDialog() {
    DbHelp sample, exam;
    sample.readDrawing(HrString(Data("view_sample.dxf").c_str()));
    exam.readDrawing(HrString(Data("view_exam.dxf").c_str()));
    CScoreResultData root;
    root.setSampleName(HrString(Data("view_sample.dxf").c_str()));
    root.setName(HrString("view_sample.dxf"));
    root.setRuleName(HrString("期末规则"));
    root.setFullScore(20);
    for (const char* name : {"view_exam.dxf", "张三.dxf"}) {
        auto* paper = new CScorePaperData(&root);
        root.addChild(paper);
        paper->setName(HrString(name));
        paper->setPath(HrString(Data(name).c_str()));
        auto* item = new CScoreBigitemData(paper);
        paper->addChild(item);
        item->setName(HrString("孔"));
        item->setFullScore(10);
        item->setScore(8);
        for (const char* layer : {"HOLE", "SLOT"}) {
            auto* object = new CScoreObjectData(item);
            item->addChild(object);
            object->setName(HrString(layer));
            object->setFullScore(5);
            object->setScore(4);
            object->setAchievedScore(4);
            object->setSampleHandle(HandleOnLayer(sample, layer));
            object->setExamHandle(HandleOnLayer(exam, layer));
        }
        paper->recomputeScore();
        paper->setFullScore(20);
    }
    auto d = std::make_unique<CScoreResultDlg>();
    d->setResultData(&root);
    d->show();
    auto* tree = d->findChild<QTreeWidget*>("resultTree");
    QTreeWidgetItem* hole = tree->topLevelItem(0)->child(0)->child(0)->child(0);
    tree->setCurrentItem(hole);
    return std::unique_ptr<QDialog>(std::move(d));
}

// Six candidate views over the exam drawing, the second one chosen.
std::unique_ptr<QDialog> ChoiceDialog() {
    static DbHelp sample, exam;
    static GsHelp gs;
    static std::vector<IndexedExtents> records(6);
    sample.readDrawing(HrString(Data("view_sample.dxf").c_str()));
    exam.readDrawing(HrString(Data("view_exam.dxf").c_str()));
    gs.attach(&sample, &exam);
    const char* layers[] = {"HOLE", "EXTRA", "SLOT", "PLATE", "HOLE", "EXTRA"};
    std::vector<IndexedExtents*> list;
    for (int i = 0; i < 6; ++i) {
        exam.boxOfObject(records[size_t(i)].mExtents, HandleOnLayer(exam, layers[i]));
        records[size_t(i)].mIndex = i;
        list.push_back(&records[size_t(i)]);
    }
    SCalExtents sampleBox;
    sample.boxOfObject(sampleBox, HandleOnLayer(sample, "HOLE"));
    auto d = std::make_unique<CMatchChoiceDlg>();
    d->setGsHelp(&gs);
    d->setObjects(sampleBox, list);
    d->show();
    d->fitToScreen(QSize(1920, 1080));
    CMatchViewCtrl* second = d->grid().views()[1];
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
    return std::unique_ptr<QDialog>(std::move(d));
}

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
    {"CScoreResultDlg", ResultDialog},
    {"CMatchChoiceDlg", ChoiceDialog},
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
