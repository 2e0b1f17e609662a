// bench_views [entities candidates]: an exam drawing of 20,000 entities (lines, circles and
// texts on a grid) and the match-choice dialog with 48 candidate views spread over it; reports,
// best of three, the time to open the dialog and paint every view. Goal: at most 1 s (release).
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/SCalExtents.h"
#include "dialogs/CMatchChoiceDlg.h"
#include "dialogs/GsHelp.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbText.h"
#include "platform/gs/DnGs.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr double kCell = 20; // one part per 20 x 20 cell

// Per grid cell: a frame of four lines, a circle and a text, until count entities exist.
void fill(DbHelp& drawing, int count, int& side) {
    side = 1;
    while (side * side * 6 < count)
        ++side;
    int made = 0;
    auto add = [&](DnDbEntity* e) {
        DnDbObjectId id;
        if (made < count && drawing.appendToModelSpace(e, id)) {
            e->close();
            ++made;
        } else {
            delete e;
        }
    };
    for (int i = 0; i < side && made < count; ++i)
        for (int j = 0; j < side && made < count; ++j) {
            const double x = i * kCell, y = j * kCell;
            add(new DnDbLine(DnGePoint3d(x, y, 0), DnGePoint3d(x + 16, y, 0)));
            add(new DnDbLine(DnGePoint3d(x + 16, y, 0), DnGePoint3d(x + 16, y + 16, 0)));
            add(new DnDbLine(DnGePoint3d(x + 16, y + 16, 0), DnGePoint3d(x, y + 16, 0)));
            add(new DnDbLine(DnGePoint3d(x, y + 16, 0), DnGePoint3d(x, y, 0)));
            add(new DnDbCircle(DnGePoint3d(x + 8, y + 8, 0), DnGeVector3d(0, 0, 1), 4));
            add(new DnDbText(DnGePoint3d(x + 2, y + 2, 0), "A1", DnDbObjectId(), 2));
        }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DqModal::setHeadless(true);
    const int entities = argc > 2 ? std::atoi(argv[1]) : 20000;
    const int candidates = argc > 2 ? std::atoi(argv[2]) : 48;
    DbHelp sample, exam;
    int side = 0, sampleSide = 0;
    if (!sample.createEmpty() || !exam.createEmpty())
        return 1;
    fill(sample, 60, sampleSide);
    fill(exam, entities, side);
    // Candidates: parts spread over the whole drawing.
    std::vector<IndexedExtents> records;
    records.resize(size_t(candidates));
    std::vector<IndexedExtents*> pointers;
    for (int k = 0; k < candidates; ++k) {
        const int cell = int((long(k) * side * side) / candidates);
        const double x = (cell / side) * kCell, y = (cell % side) * kCell;
        records[size_t(k)].mExtents.setFromExtents(DnGePoint3d(x, y, 0),
                                                   DnGePoint3d(x + 16, y + 16, 0));
        records[size_t(k)].mIndex = k;
        pointers.push_back(&records[size_t(k)]);
    }
    SCalExtents sampleBox;
    sampleBox.setFromExtents(DnGePoint3d(0, 0, 0), DnGePoint3d(16, 16, 0));

    double best = 1e9;
    int painted = 0;
    for (int run = 0; run < 3; ++run) {
        const double t0 = now();
        GsHelp gs;
        if (!gs.attach(&sample, &exam))
            return 1;
        auto dialog = std::make_unique<CMatchChoiceDlg>();
        dialog->setGsHelp(&gs);
        dialog->setObjects(sampleBox, pointers);
        dialog->show();
        // Every view painted once, as the window system would on showing the dialog.
        painted = 0;
        QImage image;
        for (GsViewSlot* slot : gs.views())
            if (slot && slot->device()) {
                slot->device()->render(image);
                ++painted;
            }
        const double t1 = now();
        best = std::min(best, t1 - t0);
        dialog->hide();
    }
    std::printf("exam drawing: %d entities; candidate views painted: %d\n", entities, painted);
    std::printf("open and paint: %.3f s (goal 1 s)\n", best);
    return painted == candidates ? 0 : 1;
}
