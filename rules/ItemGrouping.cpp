// Whether an item's grouping takes every copy of an exam entity.
#include "rules/ItemGrouping.h"

#include <algorithm>
#include <cmath>

#include "platform/ge/DnDbExtents.h"
#include "rules/VkScoreObjectRule.h"

bool ObjectsMayTakeCopies(const std::vector<VkScoreObjectRule*>& objects, double precision) {
    struct Box {
        double x, y, width, height;
    };
    std::vector<Box> boxes;
    boxes.reserve(objects.size());
    for (VkScoreObjectRule* object : objects) {
        if (!object)
            continue;
        const DnDbExtents e = object->entityExtents();
        const DnGePoint3d& lo = e.minPoint();
        const DnGePoint3d& hi = e.maxPoint();
        if (hi.x < lo.x)
            continue;
        boxes.push_back({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y});
    }
    // A precision that bounds nothing lets any two objects share a place.
    if (!(precision >= 0) || !std::isfinite(precision))
        return boxes.size() > 1;
    const double reach = 2 * precision;
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size() && boxes[j].x - boxes[i].x <= reach; ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // One bucket holds boxes within a precision of its first one.
            if (std::fabs(a.y - b.y) <= reach && std::fabs(a.width - b.width) < reach &&
                std::fabs(a.height - b.height) < reach)
                return true;
        }
    }
    return false;
}
