// Renders the welcome, hint and guide step dialogs offscreen in a fixture state, each to
// <folder>/<class>.png, with a sample, its rule files and items, and three exam papers:
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/guide_snapshot docs/dialogs
// or, with --check-texts, checks that no text of them is cut (a test).
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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
#include "tests/SnapshotSupport.h"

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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // --check-texts: no pictures; fails when a text of a dialog needs more room than it has.
    const bool check = argc > 1 && std::string(argv[1]) == "--check-texts";
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/dialogs");
    if (!check)
        QDir().mkpath(folder);
    // The host and the context keep everything they write in one scratch folder.
    const fs::path root = snapshot::UsePrivateHome("orv_guide_snapshot");
    std::error_code ignored;
    DnHostOptions options;
    options.headless = true;
    if (!DnHost::init(options) || !ScoreAppContext::create())
        return 1;
    DqModal::setHeadless(true);
    snapshot::FillExampleClass(root / "机械零件.dxf", root / "考生试卷");
    ScoreAppContext::get()->setOutputFolder(HrString((root.string() + "/输出/").c_str()));
    const int failed = check ? snapshot::CheckDialogTexts(kSnapshots)
                             : snapshot::RenderDialogs(kSnapshots, folder);
    ScoreAppContext::destroy();
    DnHost::shutdown();
    fs::remove_all(root, ignored);
    return failed ? 1 : 0;
}
