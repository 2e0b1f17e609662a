// Palette sets on a main frame: creation, palettes, docking at the left and floating again,
// size limits, show, hide, enable.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <memory>

#include "platform/ui/DqUiPaletteSet.h"

namespace {

// The limits a plug-in's left set gives: 10 x 150 to 222 x 850.
class LeftSet : public CDqUiPaletteSet {
public:
    void GetMinimumSize(QSize& s) override { s = QSize(10, 150); }
    void GetMaximumSize(QSize& s) override { s = QSize(222, 850); }
};

class PaletteSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "palette_tests";
        static char* argv[] = {arg0, nullptr};
        // Kept to the end of the process: destroying it among the exit handlers crashes.
        if (!QApplication::instance()) [[maybe_unused]]
            static QApplication* app = new QApplication(argc, argv);
    }
    void SetUp() override {
        frame = std::make_unique<QMainWindow>();
        view = new QLabel("drawing");
        frame->setCentralWidget(view);
        frame->resize(1000, 900);
        frame->show();
    }
    std::unique_ptr<QMainWindow> frame;
    QLabel* view = nullptr;
};

TEST_F(PaletteSetTest, CreatedFloatingThenDockedLeftAlongTheView) {
    LeftSet set;
    ASSERT_TRUE(set.Create("HalvekTessarion", 0x400000, QRect(0, 50, 200, 800), frame.get(), 46));
    EXPECT_FALSE(set.Create("again", 0, QRect(0, 0, 10, 10), frame.get(), 0));
    EXPECT_EQ(set.windowTitle(), "HalvekTessarion");
    EXPECT_EQ(set.Style(), 0x400000u);
    EXPECT_EQ(set.PaletteSetStyle(), 46u);
    // Made floating and not yet shown.
    EXPECT_TRUE(set.isFloating());
    EXPECT_EQ(set.GetState(), CDqUiPaletteSet::kHidden);

    CDqUiPalette palette;
    ASSERT_TRUE(palette.Create(0x50000000, "CPalet", &set, 0));
    EXPECT_EQ(set.AddPalette(&palette), 0);
    EXPECT_EQ(set.AddPalette(&palette), 0);
    EXPECT_EQ(set.GetPaletteCount(), 1);
    EXPECT_EQ(palette.GetPaletteSet(), &set);

    set.EnableDocking(kDqAlignAny);
    QRect dock(0, 0, 125, 600);
    ASSERT_TRUE(set.DockControlBar(kDqDockBarLeft, &dock));
    dqShowControlBar(frame.get(), &set, true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->dockWidgetArea(&set), Qt::LeftDockWidgetArea);
    EXPECT_EQ(set.GetState(), CDqUiPaletteSet::kDocked);
    // Left of the drawing view, beside it.
    EXPECT_LE(set.geometry().right(), view->geometry().left());
    EXPECT_TRUE(set.isVisible());

    // Floated by the user, docked at the left again on request.
    set.FloatControlBar(QPoint(300, 300));
    EXPECT_EQ(set.GetState(), CDqUiPaletteSet::kFloating);
    ASSERT_TRUE(set.DockControlBar(kDqDockBarLeft));
    EXPECT_EQ(set.GetState(), CDqUiPaletteSet::kDocked);
    EXPECT_EQ(frame->dockWidgetArea(&set), Qt::LeftDockWidgetArea);

    // Unknown dock bars and sides not enabled are refused.
    EXPECT_FALSE(set.DockControlBar(0x1234));
    set.EnableDocking(kDqAlignRight);
    EXPECT_FALSE(set.DockControlBar(kDqDockBarLeft));

    set.DestroyWindow();
    EXPECT_EQ(set.GetState(), CDqUiPaletteSet::kHidden);
}

TEST_F(PaletteSetTest, SizeLimitsHoldForSetAndPalette) {
    LeftSet set;
    ASSERT_TRUE(set.Create("S", 0, QRect(0, 50, 200, 800), frame.get(), 46));
    EXPECT_EQ(set.minimumSize(), QSize(10, 150));
    EXPECT_EQ(set.maximumSize(), QSize(222, 850));
    set.resize(500, 1000);
    EXPECT_LE(set.width(), 222);
    EXPECT_LE(set.height(), 850);
    CDqUiPalette palette;
    QSize s;
    EXPECT_FALSE(palette.GetMinimumSize(s)); // not in a set yet
    ASSERT_TRUE(palette.Create(0, "CPalet", &set));
    set.AddPalette(&palette);
    ASSERT_TRUE(palette.GetMinimumSize(s));
    EXPECT_EQ(s, QSize(10, 150));
    ASSERT_TRUE(palette.GetMaximumSize(s));
    EXPECT_EQ(s, QSize(222, 850));
}

TEST_F(PaletteSetTest, ShowHideEnableOpacityAndOwnership) {
    auto set = std::make_unique<LeftSet>();
    ASSERT_TRUE(set->Create("S", 0, QRect(0, 0, 100, 300), frame.get(), 0));
    auto palette = std::make_unique<CDqUiPalette>();
    ASSERT_TRUE(palette->Create(0, "P", set.get()));
    set->AddPalette(palette.get());
    dqShowControlBar(frame.get(), set.get(), false, false);
    EXPECT_EQ(set->GetState(), CDqUiPaletteSet::kHidden);
    dqShowControlBar(frame.get(), set.get(), true, false);
    EXPECT_NE(set->GetState(), CDqUiPaletteSet::kHidden);
    palette->setEnabled(false);
    EXPECT_FALSE(palette->isEnabled());
    palette->setEnabled(true);
    EXPECT_TRUE(palette->isEnabled());
    EXPECT_EQ(set->GetOpacity(), 100);
    EXPECT_TRUE(set->SetOpacity(60));
    EXPECT_FALSE(set->SetOpacity(101));
    EXPECT_EQ(set->GetOpacity(), 60);
    // The set never deletes a palette: its owner does, before or after the set.
    set.reset();
    EXPECT_EQ(palette->GetPaletteSet(), nullptr);
    palette.reset();
    // Without a frame the set floats on its own and cannot dock.
    LeftSet alone;
    ASSERT_TRUE(alone.Create("A", 0, QRect(0, 0, 100, 300), nullptr, 0));
    EXPECT_FALSE(alone.DockControlBar(kDqDockBarLeft));
    EXPECT_FALSE(alone.Create("B", 0, QRect(), nullptr, 0));
}

} // namespace
