// Renders the welcome, hint and guide step dialogs offscreen in a fixture state, each to
// <folder>/<class>.png, with a sample, its rule files and items, and three exam papers:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/guide_snapshot docs/dialogs
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "dialogs/COrvelleGuideExamSetDlg.h"
#include "dialogs/COrvelleGuideMsgDlg.h"
#include "dialogs/COrvelleGuideRuleDlg.h"
#include "dialogs/COrvelleGuideRuleFileSetDlg.h"
#include "dialogs/COrvelleGuideScoreModeDlg.h"
#include "dialogs/COrvelleSelExamCheckPaperDlg.h"
#include "dialogs/COrvelleWelcomeDlg.h"
#include "dialogs/GuidePictures.h"
#include "platform/host/DnHost.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGuideCaption = "Tessarion - 评分向导";

struct SnapshotRow {
    const char* className;
    std::function<std::unique_ptr<QDialog>()> make;
};

const SnapshotRow kSnapshots[] = {
    {"COrvelleWelcomeDlg",
     [] { return std::make_unique<COrvelleWelcomeDlg>("Tessarion - 欢迎", "welcome.bmp"); }},
    {"COrvelleGuideMsgDlg",
     [] {
         return std::make_unique<COrvelleGuideMsgDlg>(HrString("点击\"下一步\"继续建立评分规则"),
                                                      kGuideCaption, "welcome.bmp", kBitmapSetNow);
     }},
    {"COrvelleGuideMsgDlg-picture",
     [] {
         return std::make_unique<COrvelleGuideMsgDlg>(kBitmapGuide1 + 1, kGuideCaption,
                                                      "guide2.bmp", kBitmapUnderstood);
     }},
    {"COrvelleGuideRuleDlg", [] { return std::make_unique<COrvelleGuideRuleDlg>(kGuideCaption); }},
    {"COrvelleGuideRuleFileSetDlg",
     [] { return std::make_unique<COrvelleGuideRuleFileSetDlg>(kGuideCaption, false); }},
    {"COrvelleGuideExamSetDlg",
     [] { return std::make_unique<COrvelleGuideExamSetDlg>(kGuideCaption); }},
    {"COrvelleGuideScoreModeDlg",
     [] { return std::make_unique<COrvelleGuideScoreModeDlg>(kGuideCaption); }},
    {"COrvelleSelExamCheckPaperDlg",
     [] {
         return std::make_unique<COrvelleSelExamCheckPaperDlg>("HalvekTessarion - 查看匹配结果");
     }},
};

void fillContext(const fs::path& root) {
    ScoreAppContext* context = ScoreAppContext::get();
    auto* sample = new VkScoreSampleRule(HrString((root / "机械零件.dxf").c_str()));
    context->addSample(sample);
    context->setCurrentSampleIndex(0);
    SYSTEMTIME t{};
    t.wYear = 2014;
    t.wMonth = 3;
    t.wDay = 5;
    sample->createRuleFile("期中考试", "张老师", t);
    sample->createRuleFile("期末考试", "张老师", t);
    sample->setCurrentRuleFile("期末考试");
    sample->appendSubjectiveRule("主视图", 30);
    sample->appendSubjectiveRule("俯视图", 30);
    sample->appendSubjectiveRule("尺寸标注", 25);
    sample->appendSubjectiveRule("图面整洁", 15);
    sample->scoreRules()[0]->setItemType(0);
    sample->scoreRules()[1]->setItemType(0);
    sample->scoreRules()[2]->setItemType(12);
    *context->currentSamplePath() =
        MakeObjectPath(sample->getTag(), sample->scoreRules()[1], nullptr);
    for (const char* name : {"张明.dxf", "李华.dxf", "王芳.dxf"})
        context->addExamPaper(HrString((root / "考生试卷" / name).c_str()));
    context->setOutputFolder(HrString((root.string() + "/输出/").c_str()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/dialogs");
    QDir().mkpath(folder);
    // The host and the context keep everything they write in one scratch folder.
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = fs::path(tmp ? tmp : "/tmp") / "orv_guide_snapshot";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    for (const char* name : {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        fs::create_directories(root / name);
        setenv(name, (root / name).c_str(), 1);
    }
    DnHostOptions options;
    options.headless = true;
    if (!DnHost::init(options) || !ScoreAppContext::create())
        return 1;
    DqModal::setHeadless(true);
    fillContext(root);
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
    DnHost::shutdown();
    fs::remove_all(root, ignored);
    return failed ? 1 : 0;
}
