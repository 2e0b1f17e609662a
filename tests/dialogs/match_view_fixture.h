/*
 * Gives the match-view tests their inputs and a way to check what a view painted. Drawings are
 * read by name from the folder in ORV_DIALOG_TEST_DATA; expected boxes come from an entity found
 * by its layer or from plain coordinates at z 0. Painted results go through Render and then
 * CountColour, so a slot that is null or has no device ends as a null image with a count of 0.
 */
#pragma once
// Drawings of the match-view tests (data/make_view_drawings.py), entity lookups by layer,
// and pixel counts of rendered views.
#include <QImage>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "dialogs/GsHelp.h"
#include "platform/db/DnDb.h"
#include "platform/gs/DnGs.h"
#include "rules/DbHelp.h"
#include "tests/dialogs/dialog_fixture.h"

namespace viewtest {

inline std::string DataPath(const char* name) {
    return std::string(ORV_DIALOG_TEST_DATA) + "/" + name;
}

inline bool Read(DbHelp& drawing, const char* name) {
    return drawing.readDrawing(HrString(DataPath(name).c_str()));
}

inline size_t ModelSpaceCount(DbHelp& drawing) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    if (!space)
        return 0;
    const size_t n = space->entities().size();
    space->close();
    return n;
}

// The handle of the first model-space entity on the layer.
inline DnDbHandle HandleOnLayer(DbHelp& drawing, const char* layer) {
    DnDbBlockTableRecord* space = drawing.openModelSpace(DnDb::kForRead);
    DnDbHandle found;
    if (!space)
        return found;
    // The ids are copied, so the model space can be closed before the entities are opened.
    const std::vector<DnDbObjectId> ids = space->entities();
    space->close();
    for (const DnDbObjectId& id : ids) {
        DnDbEntity* entity = nullptr;
        if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
            continue;
        // Layer and handle are read while the entity is still open.
        const bool hit = entity->layer() == layer;
        const DnDbHandle handle = entity->handle();
        entity->close();
        if (hit)
            return handle;
    }
    return found;
}

inline SCalExtents BoxOnLayer(DbHelp& drawing, const char* layer) {
    SCalExtents box;
    drawing.boxOfObject(box, HandleOnLayer(drawing, layer));
    return box;
}

inline SCalExtents Box(double x0, double y0, double x1, double y1) {
    SCalExtents box;
    box.setFromExtents(DnGePoint3d(x0, y0, 0), DnGePoint3d(x1, y1, 0));
    return box;
}

inline QImage Render(const GsViewSlot* slot) {
    QImage image;
    if (slot && slot->device())
        slot->device()->render(image);
    return image;
}

// Pixels of exactly this colour, and their bounding rectangle.
inline int CountColour(const QImage& image, const QColor& colour, QRect* where = nullptr) {
    int n = 0;
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).rgb() == colour.rgb()) {
                ++n;
                // Uniting with a null rectangle gives the other one, so the first hit sets the
                // bounds; without a hit they stay null.
                bounds |= QRect(x, y, 1, 1);
            }
    if (where)
        *where = bounds;
    return n;
}

} // namespace viewtest
