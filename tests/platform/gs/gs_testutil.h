#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/db/DnDb.h"
#include "platform/gs/DnGs.h"

namespace gstest {

inline void ensureApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "gs_tests";
        static char* argv[] = {arg0, nullptr};
        // Kept to the end of the process: destroying it among the exit handlers crashes.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
}

inline std::unique_ptr<DnDbDatabase> readDrawing(const std::string& name) {
    auto db = std::make_unique<DnDbDatabase>(false);
    std::string path = std::string(GS_TEST_DATA) + "/" + name;
    EXPECT_EQ(db->readDxfFile(path.c_str()), Dn::eOk) << db->lastError();
    return db;
}

// A view of a drawing's model space on a widget of the given size.
struct ViewFixture {
    std::unique_ptr<DnDbDatabase> db;
    std::unique_ptr<QWidget> widget;
    DnGsManager* gm = nullptr;
    DnGsDevice* device = nullptr;
    DnGsView* view = nullptr;
    DnGsModel* model = nullptr;

    ViewFixture(const std::string& drawing, int w, int h) {
        ensureApp();
        db = readDrawing(drawing);
        widget = std::make_unique<QWidget>();
        widget->resize(w, h);
        gm = dngsGetGsManager();
        device = gm->createAutoDevice(widget.get());
        view = gm->gsClassFactory()->createView();
        model = gm->createDnGsModel();
        device->add(view);
        DnDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(dnOpenObject(ms, db->modelSpaceId(), DnDb::kForRead), Dn::eOk);
        view->add(ms, model);
        ms->close();
    }
    ~ViewFixture() {
        if (view)
            view->eraseAll();
        if (device)
            device->erase(view);
        gm->destroyAutoDevice(device);
        gm->gsClassFactory()->deleteView(view);
        gm->destroyDnGsModel(model);
    }
    // Top view of the box (min, max), as the match dialogs fit their views.
    void fit(double x0, double y0, double x1, double y1) {
        DnGePoint3d t((x0 + x1) / 2, (y0 + y1) / 2, 0);
        view->setView(t + DnGeVector3d(0, 0, 1), t, DnGeVector3d(0, 1, 0), x1 - x0, y1 - y0);
    }
    QImage image() const {
        QImage img;
        device->render(img);
        return img;
    }
    // Image pixel (y down) of a world point.
    QPointF pixelOf(const DnGePoint3d& p) const {
        DnGePoint3d d = view->worldToDeviceMatrix() * p;
        return {d.x, device->height() - d.y};
    }
    QRgb at(const QImage& img, const DnGePoint3d& p) const {
        QPointF q = pixelOf(p);
        return img.pixel(int(q.x()), int(q.y())) & 0xFFFFFF;
    }
};

} // namespace gstest
