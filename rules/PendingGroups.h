#pragma once
// Groups a score item took from an earlier item of its shape before making their entries.
// Most of an item's groups are dropped by the step between items, which reads a group's
// centre and size only: the entries are made for the groups it leaves
// (VkScoreRule::makePendingEntries). A pending group is no MatchGroup: it has no head or
// members to be read before they exist.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "rules/ItemShapes.h"

class PendingGroups {
public:
    // Every group of the earlier item's description, in its order.
    void take(std::shared_ptr<const ItemShapeGroups> shape) {
        mShape = std::move(shape);
        mGroups.resize(mShape->groups.count());
        for (size_t g = 0; g < mGroups.size(); ++g)
            mGroups[g] = static_cast<uint32_t>(g);
    }
    void clear() {
        mShape.reset();
        mGroups.clear();
    }
    // True from take to clear, with or without groups.
    bool active() const { return mShape != nullptr; }
    const ItemShapeGroups& shape() const { return *mShape; }

    int count() const { return static_cast<int>(mGroups.size()); }
    // The earlier item's group the pending group at `index` stands for.
    uint32_t groupAt(int index) const { return mGroups[static_cast<size_t>(index)]; }
    int size(int index) const {
        return static_cast<int>(mShape->groups[groupAt(index)].size()) - 1;
    }
    const DnGePoint3d& centre(int index) const { return mShape->places[groupAt(index)].second; }
    // The earlier item's groups left, in order; the step between items reorders and drops.
    std::vector<uint32_t>& groups() { return mGroups; }

private:
    std::shared_ptr<const ItemShapeGroups> mShape;
    std::vector<uint32_t> mGroups;
};
