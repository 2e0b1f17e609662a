#pragma once

#include <algorithm>

#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint3d.h"

// An axis-aligned box. The empty box has its maximum below its minimum
// (+1e20 / -1e20 corners), so a caller that checks max.x < min.x sees it as invalid.
class DnDbExtents {
public:
    DnDbExtents() = default;
    // Corners are kept as given (no sorting), so a stored box reads back unchanged.
    DnDbExtents(const DnGePoint3d& min, const DnGePoint3d& max) : mMin(min), mMax(max) {}

    static constexpr double kEmptyBound = 1e20;

    const DnGePoint3d& minPoint() const { return mMin; }
    const DnGePoint3d& maxPoint() const { return mMax; }
    void set(const DnGePoint3d& min, const DnGePoint3d& max) {
        mMin = min;
        mMax = max;
    }
    void clear() { *this = DnDbExtents(); }

    // True when on some axis the maximum lies below the minimum.
    bool isEmpty() const { return mMax.x < mMin.x || mMax.y < mMin.y || mMax.z < mMin.z; }
    bool isValid() const { return !isEmpty(); }

    // Always inline: grouping unites the boxes of every member of thousands of groups per
    // item, and the compiler left them calls there.
    [[gnu::always_inline]] void addPoint(const DnGePoint3d& p) {
        if (isEmpty()) {
            mMin = p;
            mMax = p;
            return;
        }
        for (int i = 0; i < 3; ++i) {
            mMin[i] = std::min(mMin[i], p[i]);
            mMax[i] = std::max(mMax[i], p[i]);
        }
    }
    [[gnu::always_inline]] void addExt(const DnDbExtents& other) {
        if (other.isEmpty())
            return;
        addPoint(other.mMin);
        addPoint(other.mMax);
    }
    // Box of the eight transformed corners; an empty box stays empty.
    void transformBy(const DnGeMatrix3d& m);

private:
    DnGePoint3d mMin{kEmptyBound, kEmptyBound, kEmptyBound};
    DnGePoint3d mMax{-kEmptyBound, -kEmptyBound, -kEmptyBound};
};
