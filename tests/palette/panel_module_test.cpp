// The real plug-in module in the host library, with a main frame on the offscreen
// platform: ShowScore docks the main panel at the left edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <cstdlib>
#include <filesystem>

#include "platform/host/DnHost.h"
#include "platform/ui/DqModal.h"

namespace {

namespace fs = std::filesystem;

// Loading the module must not open the panel by itself; the command does that. The dock is looked
// up as a plain QDockWidget by object name, so the test needs none of the module's classes.
TEST(PanelModule, ShowScoreDocksThePanelLeft) {
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // like the application.
    static int argc = 1;
    static char arg0[] = "panel_module_tests";
    static char* argv[] = {arg0, nullptr};
    [[maybe_unused]] static QApplication* app = new QApplication(argc, argv);
    const fs::path root =
        fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "orv_panel_module";
    // Set before DnHost::init(), so that the host starts with these folders and not the user's
    // own.
    for (const char* name : {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        fs::create_directories(root / name);
        setenv(name, (root / name).c_str(), 1);
    }
    ASSERT_TRUE(DnHost::init());
    DqModal::setHeadless(true);
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.resize(1000, 800);
    frame.show();
    DnHost::setMainFrame(&frame);

    std::string error;
    ASSERT_TRUE(DnHost::loadPlugin(ORV_PLUGIN_MODULE, &error)) << error;
    EXPECT_EQ(frame.findChild<QDockWidget*>("HalvekTessarion"), nullptr);
    EXPECT_TRUE(DnHost::runCommandLine("ShowScore"));
    auto* set = frame.findChild<QDockWidget*>("HalvekTessarion");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->windowTitle(), "HalvekTessarion");
    EXPECT_EQ(frame.dockWidgetArea(set), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(set->isFloating());
    EXPECT_TRUE(set->isVisible());

    ASSERT_TRUE(DnHost::unloadPlugin(ORV_PLUGIN_MODULE));
    // Unloading must take the dock along: the frame lives on, and deleting a widget whose code is
    // gone would crash.
    EXPECT_EQ(frame.findChild<QDockWidget*>("HalvekTessarion"), nullptr);
    DnHost::setMainFrame(nullptr);
    DnHost::shutdown();
    // With an error code, a failed clean-up does not throw.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
