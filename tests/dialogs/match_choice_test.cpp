// The candidate grid (cells, scrolling, selection by click) and the match-choice dialog
// (re-fit to the screen, OK only with a chosen candidate).
#include "tests/dialogs/match_view_fixture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "dialogs/CMatchChoiceDlg.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/CMatchViewsDlg.h"
#include "platform/gs/DnGsRender.h"

using namespace viewtest;

namespace {

// Owns the candidate records for the whole test, because the grid and the dialog are handed lists
// of raw pointers. Each record sits in its own heap block, so pointers from an earlier call stay
// valid when a later call makes the vector grow.
class MatchChoice : public dialogtest::DialogTest {
protected:
    // The index starts at 10 so that it can't be mistaken for the position in the list: the view
    // at position 1 carries index 11, and the tests check the two separately.
    std::vector<IndexedExtents*> candidates(int n) {
        std::vector<IndexedExtents*> out;
        for (int i = 0; i < n; ++i) {
            records.push_back(std::make_unique<IndexedExtents>());
            records.back()->mExtents = Box(10 + i, 5, 110 + i, 45);
            records.back()->mIndex = 10 + i;
            out.push_back(records.back().get());
        }
        return out;
    }
    std::vector<std::unique_ptr<IndexedExtents>> records;
};

// The cell static of the views' template (142 x 95 dialog units at 7, 7) in the dialog font.
QSize CellSize() {
    // Goes through the dialog-unit conversion instead of fixed pixels, so the expected cells
    // follow the font in use.
    return DialogUnits::toPixels(7, 7, 142, 95).size();
}

// The column count comes from the width and not from the number of candidates: one candidate still
// gives 4 columns at the template's width. Rows are the candidates divided by the columns, rounded
// up, so 5 candidates in 2 columns take 3 rows. A width of 100 still leaves one column.
TEST_F(MatchChoice, GridCellsFollowTheCellStatic) {
    const int kCellW = CellSize().width(), kCellH = CellSize().height();
    struct Case {
        int n, width; // width: 0 for the template's
        int columns, rows;
    } cases[] = {
        {1, 0, 4, 1}, {4, 0, 4, 1}, {5, 0, 4, 2}, {9, 0, 4, 3}, {5, 500, 2, 3}, {3, 100, 1, 3},
    };
    for (const Case& c : cases) {
        QWidget owner;
        std::vector<IndexedExtents*> list = candidates(c.n);
        CMatchViewsDlg grid;
        grid.setCandidates(&list);
        ASSERT_TRUE(grid.create(&owner));
        // The resize comes after create, so these cases check that views already built are laid
        // out again.
        if (c.width)
            grid.placeAt(0, 0, c.width, 300);
        EXPECT_EQ(grid.columns(), c.columns) << c.n << " in " << c.width;
        EXPECT_EQ(grid.rows(), c.rows) << c.n << " in " << c.width;
        ASSERT_EQ(int(grid.views().size()), c.n);
        for (int i = 0; i < c.n; ++i) {
            // Cells fill row by row with a margin and gap of 6. With 2 columns, i = 4 gives column
            // 4 % 2 = 0 and row 4 / 2 = 2, so the view stands at x 6 and y 2 * (kCellH + 6) + 6.
            const QRect g = grid.views()[size_t(i)]->geometry();
            EXPECT_EQ(g, QRect((i % c.columns) * (kCellW + 6) + 6,
                               (i / c.columns) * (kCellH + 6) + 6, kCellW, kCellH))
                << i;
        }
        // A lone candidate is selected without a click; with more of them the user has to choose,
        // so the index starts at -1.
        EXPECT_EQ(grid.selectedIndex(), c.n == 1 ? 0 : -1);
    }
    // No candidates: no controls, nothing selected.
    QWidget owner;
    std::vector<IndexedExtents*> none;
    CMatchViewsDlg grid;
    grid.setCandidates(&none);
    ASSERT_TRUE(grid.create(&owner));
    EXPECT_TRUE(grid.views().empty());
    EXPECT_EQ(grid.selectedIndex(), -1);
}

TEST_F(MatchChoice, ScrollingMovesTheViewsTenPixelsAStep) {
    // Takes the content height and then the visible height. Content that fits gives a flat 20;
    // otherwise it is the overhang divided by 10, plus 1: 513 - 488 = 25 gives 2 + 1 = 3, and an
    // overhang of 1 gives 0 + 1 = 1.
    EXPECT_EQ(CMatchViewsDlg::scrollMaximum(400, 488), 20);
    EXPECT_EQ(CMatchViewsDlg::scrollMaximum(513, 488), 3);
    EXPECT_EQ(CMatchViewsDlg::scrollMaximum(489, 488), 1);

    const int kCellW = CellSize().width(), kCellH = CellSize().height();
    const int rowsBottom = 3 * (kCellH + 6) + 6;
    QWidget owner;
    std::vector<IndexedExtents*> list = candidates(12); // four columns: three rows
    CMatchViewsDlg grid;
    grid.setCandidates(&list);
    // Exactly four columns wide and 25 pixels too low for three rows, which gives the maximum of 3
    // checked below.
    grid.setFixedSize(4 * (kCellW + 6) + 6, rowsBottom - 25);
    ASSERT_TRUE(grid.create(&owner));
    QScrollBar* bar = grid.scrollBar();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 3);
    auto firstTop = [&] { return grid.views().front()->y(); };
    auto lastBottom = [&] { return grid.views().back()->geometry().bottom() + 1; };

    // The steps build on each other, so their order matters. q is the target position and counts
    // for the thumb request only; the other rows pass 0.
    struct Step {
        CMatchViewsDlg::ScrollRequest request;
        int q;
        int position, firstTop;
    } steps[] = {
        {CMatchViewsDlg::kLineUp, 0, 0, 6}, // at the top already
        {CMatchViewsDlg::kLineDown, 0, 1, -4},
        {CMatchViewsDlg::kLineDown, 0, 2, -14},
        {CMatchViewsDlg::kThumbTrack, 0, 0, 6}, // thumb from 2 to 0: down 20
        {CMatchViewsDlg::kPageDown, 0, 1, -4},
        {CMatchViewsDlg::kLineDown, 0, 2, -14},
        {CMatchViewsDlg::kLineDown, 0, 3, -14}, // last view inside: only the thumb moves
        {CMatchViewsDlg::kEndScroll, 0, 3, -14},
        {CMatchViewsDlg::kTop, 0, 0, 16}, // top moves by the position's worth
    };
    // After two lines down the last view ends at rowsBottom - 26, one pixel inside the height of
    // rowsBottom - 25, so the third line down moves the thumb to 3 and leaves the views at -14.
    // kTop then moves them by 3 * 10 = 30 pixels, from -14 to 16 and not back to 6.
    for (const Step& s : steps) {
        grid.scroll(s.request, s.q);
        EXPECT_EQ(bar->sliderPosition(), s.position) << s.request;
        EXPECT_EQ(firstTop(), s.firstTop) << s.request;
    }
    EXPECT_EQ(CMatchViewsDlg::kScrollPixels, 10);

    // The bar's own arrows drive the same steps.
    grid.scroll(CMatchViewsDlg::kThumbPosition, 1);
    // Measured afresh, since kTop left the views 10 pixels below their starting place.
    const int before = firstTop();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(firstTop(), before - 10);
    EXPECT_LE(lastBottom(), rowsBottom + 20);

    // All cells fit: the bar is hidden with the range 0..20.
    std::vector<IndexedExtents*> few = candidates(3);
    CMatchViewsDlg small;
    small.setCandidates(&few);
    ASSERT_TRUE(small.create(&owner));
    EXPECT_TRUE(small.scrollBar()->isHidden());
    // The same 20 that scrollMaximum gives for content that fits.
    EXPECT_EQ(small.scrollBar()->maximum(), 20);
    // Re-fitted narrower, the same views take three rows: the bar follows them.
    small.placeAt(0, 0, 300, 300);
    EXPECT_EQ(small.rows(), 3);
    EXPECT_FALSE(small.scrollBar()->isHidden());
    // One column of three cells against a height of 300, by the overhang rule checked at the top
    // of this test.
    EXPECT_EQ(small.scrollBar()->maximum(), (3 * (kCellH + 6) + 6 - 300) / 10 + 1);
}

TEST_F(MatchChoice, APressSelectsTheViewUnderItAndFramesIt) {
    DbHelp sample, exam;
    ASSERT_TRUE(Read(sample, "view_sample.dxf"));
    ASSERT_TRUE(Read(exam, "view_exam.dxf"));
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    std::vector<IndexedExtents*> list = candidates(3);
    CMatchChoiceDlg dialog;
    dialog.setGsHelp(&gs);
    // The graphics helper is set first: without it the dialog builds no grid, as the last case of
    // the OK test shows.
    ASSERT_TRUE(dialog.setObjects(Box(0, 0, 100, 40), list));
    dialog.show();
    CMatchViewsDlg& grid = dialog.grid();
    ASSERT_EQ(grid.views().size(), 3u);
    // Tells a selected view by what it paints: at least one pixel in colour index 2. A view
    // without a slot counts as not framed.
    auto framed = [&] {
        std::vector<bool> out;
        for (CMatchViewCtrl* v : grid.views())
            out.push_back(v->viewSlot() &&
                          CountColour(Render(v->viewSlot()), DnGsRender::indexColor(2)) > 0);
        return out;
    };
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, false}));
    // The click goes to the view's own widget, so the point is relative to that view and the
    // selection has to travel from the view up to the grid and the dialog.
    QTest::mouseClick(grid.views()[1], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(grid.selectedIndex(), 1);
    EXPECT_EQ(dialog.selectedCandidate(), 11);
    EXPECT_EQ(framed(), (std::vector<bool>{false, true, false}));
    QTest::mouseClick(grid.views()[2], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, true}));
    // Between two views: nothing selected, every frame hidden, OK refused.
    const QRect first = grid.views()[0]->geometry();
    // Views stand 6 pixels apart and right() is the last pixel inside the first one, so + 3 falls
    // in the gap. This click goes to the grid itself.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(first.right() + 3, first.center().y()));
    EXPECT_EQ(grid.selectedIndex(), -1);
    EXPECT_EQ(framed(), (std::vector<bool>{false, false, false}));
    // Queued before accept, because the refusal opens a message box that takes this answer.
    script({"@ok"});
    dialog.accept();
    EXPECT_TRUE(saw(QString::fromUtf8("请选择一个匹配图形！")));
    EXPECT_TRUE(dialog.isVisible());
    // The sample view shows the sample with its outline rectangle.
    ASSERT_NE(dialog.sampleView().viewSlot(), nullptr);
    EXPECT_EQ(ModelSpaceCount(sample), 4u);
    dialog.hide();
}

// With candidates present, OK needs a selection; with an empty list it closes at once and reports
// -1. The chosen value is the record's index, so the first candidate reads 10 and not 0.
TEST_F(MatchChoice, OkNeedsAChosenCandidateWhenThereAreAny) {
    DbHelp sample, exam;
    ASSERT_TRUE(Read(sample, "view_sample.dxf"));
    ASSERT_TRUE(Read(exam, "view_exam.dxf"));
    struct Case {
        const char* what;
        int candidates;
        bool withGs;
        int result, chosen;
        bool refused;
    } cases[] = {
        {"one candidate is chosen from the start", 1, true, 1, 10, false},
        {"none: OK at once", 0, true, 1, -1, false},
        {"two, none clicked", 2, true, 0, -1, true},
        {"no graphics: no grid, OK refused", 1, false, 0, -1, true},
    };
    for (const Case& c : cases) {
        transcript.clear();
        // Declared before the dialog so that it is destroyed after it.
        GsHelp gs;
        ASSERT_TRUE(gs.attach(&sample, &exam));
        CMatchChoiceDlg dialog;
        if (c.withGs)
            dialog.setGsHelp(&gs);
        // The result isn't asserted, since the case without graphics runs through here too.
        dialog.setObjects(Box(0, 0, 100, 40), candidates(c.candidates));
        script({"@ok", "@ok", "@cancel"}); // OK; the refusal's box; then Cancel
        EXPECT_EQ(DqModal::exec(&dialog), c.result) << c.what;
        EXPECT_EQ(dialog.selectedCandidate(), c.chosen) << c.what;
        EXPECT_EQ(saw(QString::fromUtf8("请选择一个匹配图形！")), c.refused) << c.what;
        // An accepted OK uses one of the three answers; the rest must not reach the next case.
        DqModal::clearAnswers();
    }
}

TEST_F(MatchChoice, ADialogLargerThanTheScreenIsRefitted) {
    // A screen that holds the dialog leaves the template's layout.
    CMatchChoiceDlg roomy;
    roomy.fitToScreen(QSize(1920, 1080));
    EXPECT_EQ(roomy.size(), QSize(DialogUnits::toPixelsX(620), DialogUnits::toPixelsY(440)));

    // A dialog that doesn't fit takes the screen less 200 each way and sits at 100, 100: 1024 x
    // 700 gives 824 x 500.
    struct Case {
        QSize screen;
        QSize client;
    } cases[] = {{QSize(1024, 700), QSize(824, 500)}, {QSize(900, 600), QSize(700, 400)}};
    for (const Case& c : cases) {
        CMatchChoiceDlg dialog;
        dialog.fitToScreen(c.screen);
        EXPECT_EQ(dialog.size(), c.client);
        EXPECT_EQ(dialog.pos(), QPoint(100, 100));
        auto* ok = dialog.control<QPushButton>(kIdOk);
        auto* cancel = dialog.control<QPushButton>(kIdCancel);
        const int w = cancel->width(), h = cancel->height();
        EXPECT_EQ(cancel->pos(), QPoint(c.client.width() - w - 20, c.client.height() - h - 35));
        // OK ends at width - w - 30 and Cancel starts at width - w - 20, which leaves 10 pixels
        // between them.
        EXPECT_EQ(ok->pos(), QPoint(c.client.width() - 2 * w - 30, c.client.height() - h - 35));
        EXPECT_EQ(ok->size(), cancel->size());
    }

    // Shown: the grid sits below the sample view, re-fitted when the screen is small.
    DbHelp sample, exam;
    ASSERT_TRUE(Read(sample, "view_sample.dxf"));
    ASSERT_TRUE(Read(exam, "view_exam.dxf"));
    GsHelp gs;
    ASSERT_TRUE(gs.attach(&sample, &exam));
    CMatchChoiceDlg shown;
    shown.setGsHelp(&gs);
    shown.setObjects(Box(0, 0, 100, 40), candidates(6));
    shown.show();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const int sampleBottom = DialogUnits::toPixels(10, 6, 142, 95).bottom() + 1;
    // The layout depends on the screen the test runs on, so either branch may be the one checked.
    if (screen.width() > roomy.width() && screen.height() > roomy.height()) {
        EXPECT_EQ(shown.grid().pos(), QPoint(13, sampleBottom + 15));
    } else {
        const int h = shown.control<QPushButton>(kIdCancel)->height();
        // The width is the re-fitted client width less 26: a screen 1024 wide would give 824 - 26
        // = 798.
        EXPECT_EQ(shown.grid().geometry(), QRect(10, sampleBottom + 15, screen.width() - 200 - 26,
                                                 screen.height() - 200 - sampleBottom - h - 60));
        EXPECT_EQ(shown.sampleView().pos(), QPoint(10, 10));
    }
    shown.hide();
}

} // namespace
