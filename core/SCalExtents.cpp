/*
 * Keeps an axis-aligned box as two corners plus a derived centre, width and height, and compares
 * boxes by size or position. Setting a valid box or moving one ends in recompute, so the derived
 * values follow the corners; normalize alone changes corners without it. Moving an invalid box
 * does nothing, and the size comparisons ignore z.
 */
#include "core/SCalExtents.h"

#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"

#include <cmath>
#include <utility>

void SCalExtents::setFromExtents(const DnDbExtents& extents) {
    setFromExtents(extents.minPoint(), extents.maxPoint());
}

// Only x decides validity: corners with y running from 5 to 2 are accepted and give a height of -3
// until a move normalizes them.
void SCalExtents::setFromExtents(const DnGePoint3d& minimum, const DnGePoint3d& maximum) {
    if (maximum.x < minimum.x) {
        mValid = false;
        return;
    }
    mValid = true;
    mMin = minimum;
    mMax = maximum;
    recompute();
}

DnDbExtents SCalExtents::toExtents() const {
    if (!mValid)
        return DnDbExtents();
    return DnDbExtents(mMin, mMax);
}

void SCalExtents::recompute() {
    mCentre.set((mMin.x + mMax.x) / 2, (mMin.y + mMax.y) / 2, (mMin.z + mMax.z) / 2);
    mWidth = mMax.x - mMin.x;
    mHeight = mMax.y - mMin.y;
}

void SCalExtents::normalize() {
    if (!mValid)
        return;
    for (int i = 0; i < 3; ++i)
        if (mMax[i] < mMin[i])
            std::swap(mMin[i], mMax[i]);
}

void SCalExtents::makeRelativeTo(const DnGePoint3d& point) {
    if (!mValid)
        return;
    // Ordering the corners first keeps recompute from yielding a negative width or height.
    normalize();
    mMin.set(mMin.x - point.x, mMin.y - point.y, mMin.z - point.z);
    mMax.set(mMax.x - point.x, mMax.y - point.y, mMax.z - point.z);
    recompute();
}

void SCalExtents::translate(double dx, double dy, double dz) {
    if (!mValid)
        return;
    normalize();
    mMin.set(mMin.x + dx, mMin.y + dy, mMin.z + dz);
    mMax.set(mMax.x + dx, mMax.y + dy, mMax.z + dz);
    recompute();
}

// On each axis, z included, a box from 0 to 10 with margin 0.5 accepts -0.5 to 10.5.
bool SCalExtents::containsPoint(const DnGePoint3d& point, double margin) const {
    for (int i = 0; i < 3; ++i)
        if (point[i] < mMin[i] - margin || point[i] > mMax[i] + margin)
            return false;
    return true;
}

void SCalExtents::copyFrom(const SCalExtents& other) {
    if (!other.mValid) {
        mValid = false;
        return;
    }
    *this = other;
}

bool IsSameExtentsSize(const DnDbExtents& a, const DnDbExtents& b) {
    double precision = CurrentMatchPrecision();
    double wa = a.maxPoint().x - a.minPoint().x, wb = b.maxPoint().x - b.minPoint().x;
    double ha = a.maxPoint().y - a.minPoint().y, hb = b.maxPoint().y - b.minPoint().y;
    return std::fabs(wa - wb) < precision && std::fabs(ha - hb) < precision;
}

bool IsSameBoxSize(const SCalExtents& a, const SCalExtents& b) {
    double precision = CurrentMatchPrecision();
    return std::fabs(a.mWidth - b.mWidth) < precision &&
           std::fabs(a.mHeight - b.mHeight) < precision;
}

// The nested absolute values accept differences from 0 to twice the margin: with margin 5, a width
// difference of 10 gives 5 and passes, 11 gives 6 and fails.
bool IsBoxSizeNear(const SCalExtents& a, const SCalExtents& b, double margin) {
    if (!a.isValid() || !b.isValid())
        return false;
    double dw = a.mWidth - b.mWidth, dh = a.mHeight - b.mHeight;
    return std::fabs(std::fabs(dw) - margin) <= margin &&
           std::fabs(std::fabs(dh) - margin) <= margin;
}

bool IsPointInExtents2(const DnGePoint3d& point, const DnDbExtents& extents) {
    for (int i = 0; i < 3; ++i)
        if (point[i] < extents.minPoint()[i] || point[i] > extents.maxPoint()[i])
            return false;
    return true;
}

bool IsExtentsInExtents(const DnDbExtents& inner, const DnDbExtents& outer) {
    return IsPointInExtents2(inner.minPoint(), outer) && IsPointInExtents2(inner.maxPoint(), outer);
}

// Both sides move, so dx 1 turns a width of 10 into 12; z stays as it is.
void GrowExtents(DnDbExtents& extents, double dx, double dy) {
    DnGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
    lo.x -= dx;
    lo.y -= dy;
    hi.x += dx;
    hi.y += dy;
    extents.set(lo, hi);
}
