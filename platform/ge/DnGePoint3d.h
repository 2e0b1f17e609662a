/*
 * Keeps points and vectors apart in arithmetic: subtracting two points gives a vector, and adding
 * a vector to a point gives a point. Distance and equality both go through that subtraction, so
 * two points are equal when the vector between them is no longer than the tolerance's point
 * distance.
 */
#pragma once

#include "platform/ge/DnGeVector3d.h"

class DnGeMatrix3d;

class DnGePoint3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    DnGePoint3d() = default;
    DnGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const DnGePoint3d kOrigin;

    DnGePoint3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    // Index 0 is x, 1 is y, and any other index falls through to z.
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    DnGeVector3d asVector() const { return {x, y, z}; }
    double distanceTo(const DnGePoint3d& p) const { return (*this - p).length(); }

    // Full affine (and projective, when the last row asks for it) transform.
    DnGePoint3d& transformBy(const DnGeMatrix3d& m);

    bool isEqualTo(const DnGePoint3d& p, const DnGeTol& tol = dnGeGlobalTol()) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    // Tolerant: under the default tolerance, points up to 1e-10 apart compare equal.
    bool operator==(const DnGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const DnGePoint3d& p) const { return !isEqualTo(p); }

    DnGePoint3d operator+(const DnGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    DnGePoint3d operator-(const DnGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    DnGeVector3d operator-(const DnGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    DnGePoint3d& operator+=(const DnGeVector3d& v) { return *this = *this + v; }
    DnGePoint3d& operator-=(const DnGeVector3d& v) { return *this = *this - v; }
};

DnGePoint3d operator*(const DnGeMatrix3d& m, const DnGePoint3d& p);
