#pragma once

// The one renderer of drawings: the host's drawing view and every graphics view draw a
// database with it. Matrices map world coordinates to widget pixels (x right, y down).

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGeMatrix3d.h"

class DnDbDatabase;
class DnGiDrawable;
class DnGsView;
class QPainter;

struct DnGsRenderOptions {
    QColor background{33, 40, 48};     // dark, as drawing programs show model space
    std::vector<uint64_t> highlighted; // handles of top-level entities drawn highlighted
};

namespace DnGsRender {

// Colour of a colour index 1..255 on the dark background (index 7 is white).
QColor indexColor(int index);

// The entities of a block record (model space) of its database, in drawing order; layers
// that are off or frozen are left out. Fills nothing: the caller clears the background.
void drawBlock(QPainter& painter, DnDbObjectId blockId, const DnGeMatrix3d& worldToPixel,
               const DnGsRenderOptions& options);
// A drawable, with the view it is drawn in (for its per-viewport draw).
void drawDrawable(QPainter& painter, DnGiDrawable* drawable, DnGsView* view,
                  const DnGeMatrix3d& worldToPixel, const DnGsRenderOptions& options);

// Top-level entities of the block whose drawn geometry passes within aperture pixels of a
// pixel point, the last drawn (topmost) first.
std::vector<DnDbObjectId> pick(DnDbObjectId blockId, const DnGeMatrix3d& worldToPixel,
                               QPointF point, double aperture);
// Window selection (entities wholly inside the pixel rectangle) or crossing selection
// (entities inside or crossing it), in drawing order.
std::vector<DnDbObjectId> select(DnDbObjectId blockId, const DnGeMatrix3d& worldToPixel,
                                 QRectF rect, bool crossing);

} // namespace DnGsRender
