/*
 * Holds a plain 2-D point whose equality is a distance test against the global tolerance rather
 * than an exact comparison of coordinates.
 */
#pragma once

#include "platform/ge/DnGeTol.h"

#include <cmath>

class DnGePoint2d {
public:
    double x = 0.0;
    double y = 0.0;

    DnGePoint2d() = default;
    DnGePoint2d(double xx, double yy) : x(xx), y(yy) {}

    static const DnGePoint2d kOrigin;

    DnGePoint2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }

    /* Index 0 gives x and any other index gives y. */
    double operator[](int i) const { return i == 0 ? x : y; }
    double& operator[](int i) { return i == 0 ? x : y; }

    double distanceTo(const DnGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }

    bool isEqualTo(const DnGePoint2d& p, const DnGeTol& tol = dnGeGlobalTol()) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    /* Closeness does not chain: a may equal b and b equal c while a differs from c. */
    bool operator==(const DnGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const DnGePoint2d& p) const { return !isEqualTo(p); }
};
