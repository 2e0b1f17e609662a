#pragma once
// An axis-aligned box with validity, centre and size, and the box tests that
// the matching engine uses.
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGePoint3d.h"

class SCalExtents {
public:
    SCalExtents() = default;
    explicit SCalExtents(const DnDbExtents& extents) { setFromExtents(extents); }

    // Invalid (only the flag is cleared) when the maximum x lies below the minimum x.
    void setFromExtents(const DnDbExtents& extents);
    void setFromExtents(const DnGePoint3d& minimum, const DnGePoint3d& maximum);
    // Host extents of the corners; empty extents for an invalid box.
    DnDbExtents toExtents() const;
    bool isValid() const { return mValid; }
    bool valid() const { return mValid; }

    // Swaps the corners per axis where maximum < minimum; centre and size stay.
    void normalize();
    void makeRelativeTo(const DnGePoint3d& point);
    void translate(double dx, double dy, double dz);
    // Bounds included; the valid flag is not consulted.
    bool containsPoint(const DnGePoint3d& point, double margin) const;
    // All fields of a valid box; from an invalid one only the cleared flag.
    void copyFrom(const SCalExtents& other);

    bool mValid = false;
    DnGePoint3d mMin;
    DnGePoint3d mMax;
    DnGePoint3d mCentre;
    double mWidth = 0;
    double mHeight = 0;

private:
    void recompute();
};

struct IndexedExtents {
    SCalExtents mExtents;
    int mIndex = -1;
};

// Widths and heights each differ by less than the match precision.
bool IsSameExtentsSize(const DnDbExtents& a, const DnDbExtents& b);
bool IsSameBoxSize(const SCalExtents& a, const SCalExtents& b);
// Both valid and |(|dw| - margin)| <= margin, the same for the heights.
bool IsBoxSizeNear(const SCalExtents& a, const SCalExtents& b, double margin);
bool IsPointInExtents2(const DnGePoint3d& point, const DnDbExtents& extents);
bool IsExtentsInExtents(const DnDbExtents& inner, const DnDbExtents& outer);
void GrowExtents(DnDbExtents& extents, double dx, double dy);
