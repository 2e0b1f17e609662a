// Renders each dialog offscreen in a fixture state to <folder>/<class>.png:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/dialog_snapshot docs/dialogs
// or, with --check-texts, checks that no text of them is cut (a test).
// The score-item dialogs are shown on a sample made from tests/dialogs/data/item_sample.dxf.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/Folders.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "dialogs/CCreateCentreLineRuleDlg.h"
#include "dialogs/CCreateRuleFromLayerLeftDlg.h"
#include "dialogs/CCreateScoreRuleDlg.h"
#include "dialogs/CGetRenameScoreStringDlg.h"
#include "dialogs/CGetScoreStringDlg.h"
#include "dialogs/CInitNameAndScoreDlg.h"
#include "dialogs/CMatchChoiceDlg.h"
#include "dialogs/CRuleTopoEditDlg.h"
#include "dialogs/CScoreAboutDlg.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreLayoutDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/CScoreProgressDlg.h"
#include "dialogs/CScoreResultDlg.h"
#include "dialogs/CVkScoreSymbolTableRecordRuleDlg.h"
#include "dialogs/CreateItemScoreDlg.h"
#include "dialogs/GsHelp.h"
#include "dialogs/options/CAddSysValueDlg.h"
#include "dialogs/options/CGetLayerNameDlg.h"
#include "dialogs/options/CScoreConfigDlg.h"
#include "palette/VkCanEditReportCtrl.h"
#include "platform/db/DnDb.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"
#include "results/CScoreData.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/ScratchFolder.h"
#include "tests/SnapshotSupport.h"

namespace {

// The sample the score-item dialogs work on: graphic items of the layers 墙 and 门窗 and a
// subjective item.
struct Fixture {
    // Declared first and so destroyed last: the sample copy lies in this folder, and the drawing
    // read from it must be gone before the folder is.
    ScratchFolder folder{"orv_dialog_snapshot"};
    // Handed to the context's rules by addSample; the fixture itself never deletes it.
    VkScoreSampleRule* sample = nullptr;
    // Read from the copied file and lent as a plain pointer to the layer and the symbol-table
    // dialogs, so it has to outlive them.
    std::unique_ptr<DbSampleHelp> drawing;
    // The names of the two graphic items, offered as references by the dialogs for containing and
    // centre-line items.
    ScoreStringArray references;

    // Builds the state in the order the steps need each other and gives up with false at the first
    // one that fails; main then ends with 1 before any dialog is made.
    bool make() {
        // This replaces the values main has set, and it comes before the context is created so
        // that nothing the context reads comes from another folder.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR"})
            setenv(name, folder.path.c_str(), 1);
        if (!ScoreAppContext::create())
            return false;
        // The test works on a copy, so the drawing in the test data stays as it is whatever is
        // done with the sample.
        const std::string path = folder.path + "/item_sample.dxf";
        std::error_code failed;
        std::filesystem::copy_file(std::string(ORV_TEST_DATA_DIR) + "/item_sample.dxf", path,
                                   failed);
        ScoreAppContext* context = ScoreAppContext::get();
        sample = new VkScoreSampleRule(HrString(path.c_str()));
        // The copy reports its error through the code instead of throwing. It is tested first, so
        // a sample without a file is never added.
        if (failed || context->rules()->addSample(sample) < 0)
            return false;
        // The new sample is taken to be the last one: with one sample in the list, its index is 0.
        context->rules()->setCurrentSampleIndex(context->rules()->sampleCount() - 1);
        drawing = std::make_unique<DbSampleHelp>();
        if (!drawing->readDrawing(HrString(path.c_str())))
            return false;
        // The first element names the tuple type and the second is converted to it. The items get
        // 15 and 10 points; the subjective item below adds 5, which makes 30.
        for (auto [name, layer, score] : {std::tuple{"墙体", "墙", 15.0}, {"门窗", "门窗", 10.0}}) {
            std::vector<DnDbObjectId> ids;
            drawing->collectByLayer(HrString(layer), ids);
            if (!sample->appendEntityRuleFromIds(ids, HrString(name), score))
                return false;
            // Added only once the item exists, so each name in the list belongs to an item of the
            // sample.
            references.add(HrString(name));
        }
        return sample->appendSubjectiveRule(HrString("美观"), 5);
    }
    // On the normal way out main has already destroyed the context, so destroy has to bear a
    // second call. This one serves the early return when make fails. The drawing is released
    // afterwards, and the members, with the folder last, go after this body.
    ~Fixture() {
        ScoreAppContext::destroy();
        drawing.reset();
    }
};

// The makers in the snapshot table capture nothing and reach the fixture through this pointer. It
// is null until main sets it, so no maker may run earlier.
Fixture* gFixture = nullptr;

// For dialogs whose state is complete before they open. The dialog is shown while its own type is
// still known, then handed on as a QDialog; the virtual destructor of QDialog makes deleting it
// through that type correct.
template <class D> std::unique_ptr<QDialog> Shown(std::unique_ptr<D> d) {
    d->show();
    return std::unique_ptr<QDialog>(std::move(d));
}

std::string Data(const char* name) {
    return std::string(ORV_DIALOG_TEST_DATA) + "/" + name;
}

// Finds the first model-space entity on the layer, in the order the space lists them. If the space
// cannot be opened or no entity matches, the result is a default handle, so callers get no other
// sign of a missing layer.
DnDbHandle HandleOnLayer(DbHelp& drawing, const char* layer) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return DnDbHandle();
    // The ids are copied out so that the space can be closed before its entities are opened one by
    // one.
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (const DnDbObjectId& id : ids) {
        DnDbEntity* e = nullptr;
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        // Both values are read before close, since the entity must not be used after it. Closing
        // comes before the test so that a hit is closed as well.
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
    // Both papers get the same figures: one item of 10 points with 8 reached, made up of two
    // objects with 4 of 5 points each.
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
            // The object is tied to its entity in each drawing by layer alone, and both papers use
            // the handles of the same exam drawing.
            object->setSampleHandle(HandleOnLayer(sample, layer));
            object->setExamHandle(HandleOnLayer(exam, layer));
        }
        // The full score is set after the recomputation so that 20 stands, whatever the
        // recomputation made of the single 10-point item.
        paper->recomputeScore();
        paper->setFullScore(20);
    }
    auto d = std::make_unique<CScoreResultDlg>();
    d->setResultData(&root);
    d->show();
    auto* tree = d->findChild<QTreeWidget*>("resultTree");
    // A paper's items and an item's objects join the tree when it is opened.
    QTreeWidgetItem* paper = tree->topLevelItem(0)->child(0);
    // The order matters: the item's row exists only after the paper is opened, and the rows of its
    // objects only after the item is. Asking for them earlier would give a null row.
    tree->expandItem(paper);
    tree->expandItem(paper->child(0));
    QTreeWidgetItem* hole = paper->child(0)->child(0);
    tree->setCurrentItem(hole);
    return std::unique_ptr<QDialog>(std::move(d));
}

// Six candidate views over the exam drawing, the second one chosen.
std::unique_ptr<QDialog> ChoiceDialog() {
    // Static because the dialog is used after this function has returned: the view helper holds on
    // to both drawings, and the list points into the records. The vector has its final size from
    // the start, since growing it would move the records and leave those pointers dangling.
    static DbHelp sample, exam;
    static GsHelp gs;
    static std::vector<IndexedExtents> records(6);
    sample.readDrawing(HrString(Data("view_sample.dxf").c_str()));
    exam.readDrawing(HrString(Data("view_exam.dxf").c_str()));
    gs.attach(&sample, &exam);
    // HOLE and EXTRA appear twice, so four layers are enough to fill six views.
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
    // A fixed size instead of that of the real screen keeps the layout alike from one machine to
    // the next.
    d->fitToScreen(QSize(1920, 1080));
    // The second view exists only once setObjects has filled the grid. It is chosen by a real
    // click near its corner, so the dialog's own mouse handling sets the state.
    CMatchViewCtrl* second = d->grid().views()[1];
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
    return std::unique_ptr<QDialog>(std::move(d));
}

// The name also serves as the picture's file name, so it must be unique; the pages of the settings
// dialog therefore carry a tab suffix. The maker is a function because the table is built before
// main, when there is no QApplication and no widget may exist.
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
    // Opening for writing creates an empty file, which is enough for the program to be found on
    // disk; the destructor closes it.
    QFile program(where + "/drafteon");
    program.open(QIODevice::WriteOnly);
    // The version is one level of the key, so "2014" gives a path ending in \2014\zh-CN and the
    // two hosts do not overwrite each other.
    const std::string key = std::string("SOFTWARE\\HALVEK\\DRAFTEON\\") + version + "\\zh-CN";
    HKEY handle = nullptr;
    // A key that cannot be made leaves this host out without a message, and the run goes on.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &handle, nullptr) != ERROR_SUCCESS)
        return;
    const QByteArray location = (where + "/").toUtf8();
    // The length counts the closing null byte, as a REG_SZ value requires: a path of 7 bytes is
    // stored as 8. The byte array keeps that null behind its data.
    RegSetValueEx(handle, "Location", 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(location.constData()), DWORD(location.size() + 1));
    RegCloseKey(handle);
}

// Rows that type into controls mostly show the dialog first, so that nothing it fills in on
// opening can replace the typed text. Rows that set the dialog's data do so before showing it, for
// the dialog to take over. A new row should follow whichever of the two its dialog needs.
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
         // Several lines with long paths, which offer few places to break, try the box harder than
         // a short question would.
         return std::unique_ptr<QDialog>(std::make_unique<CScoreMsgboxDlg>(
             "[01-完全相同.dxf]\n该试卷成绩已经存在，点击确定将替换现有数据，是否继续？\n"
             "将被替换：/home/teacher/机械制图/2026-2027学年第一学期/期末考试/一班/试卷/"
             "01-完全相同.dxf 先前导出的得分明细 /home/teacher/机械制图/2026-2027学年第一学期/"
             "期末考试/一班/成绩/底板_成绩总表/得分明细/01-完全相同_得分明细.csv",
             "HalvekTessarion - 成绩表"));
     }},
    {"CScoreProgressDlg",
     [] {
         auto d = std::make_unique<CScoreProgressDlg>();
         d->setRange(0, 12);
         d->setStep(1);
         // Five steps of one in a range of twelve leave the bar partly filled, so both its done
         // and its open part are visible.
         for (int i = 0; i < 5; ++i)
             d->stepIt();
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CScoreAboutDlg", [] { return std::unique_ptr<QDialog>(std::make_unique<CScoreAboutDlg>()); }},
    {"CInitNameAndScoreDlg",
     [] {
         return Shown(std::make_unique<CInitNameAndScoreDlg>("墙体", 15,
                                                             "HalvekTessarion - 编辑大项", true));
     }},
    {"CGetScoreStringDlg",
     [] { return Shown(std::make_unique<CGetScoreStringDlg>("重命名评分项", "墙体")); }},
    {"CGetRenameScoreStringDlg",
     [] {
         auto d = std::make_unique<CGetRenameScoreStringDlg>("HalvekTessarion — 评分规则文件编辑",
                                                             "期中考试", false);
         d->setAuthor("张老师");
         // Zeroed first, so the time of day is not left undefined. A fixed date keeps the picture
         // from changing with the day it is made.
         SYSTEMTIME created{};
         created.wYear = 2014, created.wMonth = 3, created.wDay = 5;
         d->setCreationTime(created);
         return Shown(std::move(d));
     }},
    {"CCreateGraphDlg",
     [] {
         auto d =
             std::make_unique<CCreateGraphDlg>("", 0, "HalvekTessarion - 添加图元评分项", false);
         d->show();
         d->control<QLineEdit>("nameEdit")->setText("中心线");
         d->control<QLineEdit>("scoreEdit")->setText("5");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CCreateSubjectDlg",
     [] {
         return Shown(
             std::make_unique<CCreateSubjectDlg>("", 0, "HalvekTessarion - 创建主观评分项", false));
     }},
    {"CCreateRuleFromLayerLeftDlg",
     [] {
         auto d = std::make_unique<CCreateRuleFromLayerLeftDlg>(gFixture->drawing.get());
         d->show();
         auto* unchosen = d->control<QTableWidget>("unchosenList");
         // Rows count from 0, so these are the third and the fifth layer. Select adds to the
         // selection, where selecting a row in the usual way would drop the one before.
         for (int row : {2, 4})
             unchosen->selectionModel()->select(unchosen->model()->index(row, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
         // The click acts on the selection made above, so it has to come after it.
         d->control<QPushButton>("chooseButton")->click();
         d->control<QLineEdit>("scoreEdit")->setText("10");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CCreateScoreRuleDlg",
     [] {
         auto d = std::make_unique<CCreateScoreRuleDlg>("创建包含评分项", &gFixture->references,
                                                        nullptr);
         // Set before showing, through the reference that itemData returns.
         d->itemData().name = "门窗范围";
         d->itemData().score = 0;
         return Shown(std::move(d));
     }},
    {"CCreateCentreLineRuleDlg",
     [] {
         auto d = std::make_unique<CCreateCentreLineRuleDlg>("创建中心线评分项",
                                                             &gFixture->references, nullptr);
         d->itemData().name = "轴线";
         d->itemData().referenceName = "门窗";
         return Shown(std::move(d));
     }},
    {"CScoreLayoutDlg",
     [] {
         auto d = std::make_unique<CScoreLayoutDlg>(gFixture->sample);
         d->setAdvanced(true);
         return Shown(std::move(d));
     }},
    {"CVkScoreSymbolTableRecordRuleDlg",
     [] {
         auto d = std::make_unique<CVkScoreSymbolTableRecordRuleDlg>(gFixture->drawing.get());
         d->show();
         auto* list = d->findChild<CVkCanEditReportCtrl*>("recordList");
         // Row 2 and row 3 must exist, so the drawing has to supply at least four records.
         list->typeIntoCell(2, 1, "10");
         list->typeIntoCell(3, 1, "5");
         return std::unique_ptr<QDialog>(std::move(d));
     }},
    {"CRuleTopoEditDlg",
     [] {
         auto d = std::make_unique<CRuleTopoEditDlg>(gFixture->sample,
                                                     "HalvekTessarion — 评分项间拓扑编辑");
         d->show();
         d->control<QComboBox>("firstCombo")->setCurrentIndex(0);
         d->control<QComboBox>("secondCombo")->setCurrentIndex(0);
         return std::unique_ptr<QDialog>(std::move(d));
     }},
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
         // The edits are filled without a call to show, so this dialog must have its controls
         // ready once it is constructed.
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
    {"CScoreResultDlg", ResultDialog},
    {"CMatchChoiceDlg", ChoiceDialog},
};

} // namespace

// Prepares the surroundings, then either draws each dialog or only checks its texts. The order
// carries weight: environment, application, fixture, the pointer to it, and only then the dialogs.
// It returns 0 on success and 1 when the fixture or a dialog fails.
int main(int argc, char** argv) {
    // Settings, key store and sample library of a folder of our own, never the user's.
    QTemporaryDir home;
    // Done before QApplication exists, so that no code of the application sees the user's folders.
    // setenv copies the value, so the temporary byte array may go.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR"})
        setenv(name, home.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    DqModal::setHeadless(true);
    // Declared after the application and so destroyed before it, also on the early return.
    Fixture fixture;
    if (!fixture.make()) {
        std::fprintf(stderr, "cannot make the sample of the score-item dialogs\n");
        return 1;
    }
    gFixture = &fixture;
    // --check-texts: no pictures; fails when a text of a dialog needs more room than it has.
    const bool check = argc > 1 && std::string(argv[1]) == "--check-texts";
    // When checking, this holds the option's own text; that does no harm, as the folder is then
    // neither made nor written to.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/dialogs");
    // Two versions, so that the host page has more than one entry to list.
    addHost(home.path(), "2014", "DRAFTEON 2014");
    addHost(home.path(), "2015", "DRAFTEON 2015");
    // The name is joined without a slash, so the library folder has to end in one.
    QDir().mkpath(QString::fromUtf8(GetSampleLibraryFolder().text()) + "一班");
    if (!check)
        QDir().mkpath(folder);
    const int failed = check ? snapshot::CheckDialogTexts(kSnapshots)
                             : snapshot::RenderDialogs(kSnapshots, folder);
    // Done while the application and the fixture's drawing still exist.
    ScoreAppContext::destroy();
    // Reduced to 0 or 1 because an exit status keeps only eight bits: a count of 256 would read as
    // success.
    return failed ? 1 : 0;
}
