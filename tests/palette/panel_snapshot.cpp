// Renders the main panel offscreen into two pictures: idle with a sample, and rule
// editing. The sample and exam paper are the drawings shipped in data/.
//   panel_snapshot DATA_DIR OUT_IDLE.png OUT_EDITING.png
// With --check-texts instead of the pictures it checks that no text of the panel is cut:
//   panel_snapshot DATA_DIR --check-texts
#include "commands/PanelCommands.h"
#include "core/ScoreAppContext.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/host/DnHost.h"
#include "platform/ui/DqModal.h"
#include "tests/SnapshotSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[2]) == "--check-texts";
    if (argc != 4 && !check) {
        std::fprintf(stderr, "usage: panel_snapshot DATA_DIR IDLE.png EDITING.png\n"
                             "       panel_snapshot DATA_DIR --check-texts\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Everything the run writes stays in one scratch folder.
    const fs::path root = snapshot::UsePrivateHome("orv_panel_snapshot");
    std::error_code ignored;
    const fs::path data = argv[1];
    const fs::path sampleDir = root / "样卷库", examDir = root / "考生试卷";
    fs::create_directories(sampleDir);
    fs::create_directories(examDir);
    fs::copy_file(data / "样卷库" / "示例样卷.dxf", sampleDir / "机械零件.dxf");
    for (const char* name : {"张明.dxf", "李华.dxf", "王芳.dxf"})
        fs::copy_file(data / "考生试卷" / "示例试卷.dxf", examDir / name);

    DnHostOptions options;
    options.headless = true;
    if (!DnHost::init(options) || !ScoreAppContext::create())
        return 1;
    DqModal::setHeadless(true);
    QMainWindow frame;
    auto* view = new QWidget;
    view->setStyleSheet("background: black");
    frame.setCentralWidget(view);
    frame.resize(900, 700);
    frame.show();
    DnHost::setMainFrame(&frame);

    snapshot::FillExampleClass(sampleDir / "机械零件.dxf", examDir);
    ScoreAppContext* context = ScoreAppContext::get();
    context->setUiReady(true);
    bool ok = true;
    struct Shot {
        int state;
        const char* file;
    } shots[] = {{WorkStateIdle, argv[2]}, {WorkStateRuleEditing, check ? "" : argv[3]}};
    for (const Shot& shot : shots) {
        context->setWorkState(shot.state);
        OnlyUpdateUI();
        QApplication::processEvents();
        CVkUiPaletteSetLeft* set = context->leftPaletteSet();
        if (check && set && set->panel()) {
            const std::string cut = snapshot::CutTexts(set->panel());
            std::printf("%s", cut.c_str());
            ok = ok && cut.empty();
        } else if (!set || !set->panel() || !set->grab().save(QString::fromUtf8(shot.file))) {
            std::fprintf(stderr, "panel_snapshot: cannot write %s\n", shot.file);
            ok = false;
        }
    }
    ScoreAppContext::destroy();
    DnHost::setMainFrame(nullptr);
    DnHost::shutdown();
    fs::remove_all(root, ignored);
    return ok ? 0 : 1;
}
