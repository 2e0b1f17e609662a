// gs_snapshot DRAWING.dxf OUT.png [WIDTH HEIGHT]: the drawing's model space zoomed to its
// extents, as the drawing view shows it.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "platform/db/DnDb.h"
#include "platform/gs/DnGs.h"

// Returns 2 for bad arguments, 1 when reading, opening or saving fails, and 0 once the image is
// written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gs_snapshot DRAWING.dxf OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    // Has to come before the QApplication, which picks its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A width without a height is ignored and both defaults apply. Text that is no number becomes
    // 0 and fails the range check below.
    int w = argc > 4 ? std::atoi(argv[3]) : 1600, h = argc > 4 ? std::atoi(argv[4]) : 1130;
    if (w < 16 || h < 16 || w > 8000 || h > 8000)
        return 2;
    DnDbDatabase db(false);
    if (db.readDxfFile(argv[1]) != Dn::eOk) {
        std::fprintf(stderr, "gs_snapshot: %s\n", db.lastError().c_str());
        return 1;
    }
    DnDbExtents all;
    DnDbBlockTableRecord* ms = nullptr;
    if (dnOpenObject(ms, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return 1;
    for (const DnDbObjectId& id : ms->entities()) {
        DnDbEntity* e = nullptr;
        if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
            continue;
        DnDbExtents x;
        // An entity that reports no extents doesn't affect the zoom, but is closed like the rest.
        if (e->getGeomExtents(x) == Dn::eOk)
            all.addExt(x);
        e->close();
    }
    QWidget widget;
    widget.resize(w, h);
    DnGsManager* gm = dngsGetGsManager();
    DnGsDevice* dev = gm->createAutoDevice(&widget);
    DnGsView* view = gm->gsClassFactory()->createView();
    DnGsModel* model = gm->createDnGsModel();
    dev->add(view);
    view->add(ms, model);
    ms->close();
    DnGePoint3d lo = all.minPoint(), hi = all.maxPoint();
    DnGePoint3d t((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
    // Looks straight down at the centre of the extents with y up. The factor leaves a margin: 100
    // units of drawing get a field of 105.
    view->setView(t + DnGeVector3d(0, 0, 1), t, DnGeVector3d(0, 1, 0), (hi.x - lo.x) * 1.05,
                  (hi.y - lo.y) * 1.05);
    QImage img;
    dev->render(img);
    bool ok = img.save(QString::fromLocal8Bit(argv[2]));
    // The view is emptied and taken off the device before device, view and model are destroyed.
    view->eraseAll();
    dev->erase(view);
    gm->destroyAutoDevice(dev);
    gm->gsClassFactory()->deleteView(view);
    gm->destroyDnGsModel(model);
    return ok ? 0 : 1;
}
