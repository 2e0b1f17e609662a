/*
 * Supplies free 3-D vectors: lengths, products, normalizing and componentwise arithmetic, worked
 * out inline. One tolerance value, equalVector, decides when a vector counts as zero, when two
 * vectors are equal and when normalize may divide. The compound operators are written through the
 * plain ones, so a change to a plain operator carries over to its compound form.
 */
#pragma once

#include "platform/ge/DnGeTol.h"

#include <cmath>

// Declared but not included: the matrix header includes this one, so including it here would make
// a cycle.
class DnGeMatrix3d;

class DnGeVector3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    DnGeVector3d() = default;
    DnGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const DnGeVector3d kIdentity; // zero vector
    static const DnGeVector3d kXAxis;
    static const DnGeVector3d kYAxis;
    static const DnGeVector3d kZAxis;

    DnGeVector3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    double lengthSqrd() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSqrd()); }
    // Uses the same limit as normalize, so a vector that passes as non-zero here is one that
    // normalize scales to unit length.
    bool isZeroLength(const DnGeTol& tol = dnGeGlobalTol()) const {
        return length() <= tol.equalVector();
    }

    double dotProduct(const DnGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1,0,0) x (0,1,0) gives (0,0,1).
    DnGeVector3d crossProduct(const DnGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }

    // Unit vector in the same direction; a vector shorter than the tolerance
    // has no direction and comes back unchanged.
    DnGeVector3d normal(const DnGeTol& tol = dnGeGlobalTol()) const {
        DnGeVector3d v = *this;
        return v.normalize(tol);
    }
    DnGeVector3d& normalize(const DnGeTol& tol = dnGeGlobalTol()) {
        double len = length();
        // The test keeps the division away from zero. (3,0,4) has length 5 and becomes
        // (0.6,0,0.8). Callers that need a unit vector must handle the short case themselves.
        if (len > tol.equalVector()) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }

    // Applies the linear part of the matrix; translation does not move a vector.
    DnGeVector3d& transformBy(const DnGeMatrix3d& m);

    bool isEqualTo(const DnGeVector3d& v, const DnGeTol& tol = dnGeGlobalTol()) const {
        return (*this - v).length() <= tol.equalVector();
    }
    bool operator==(const DnGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const DnGeVector3d& v) const { return !isEqualTo(v); }

    DnGeVector3d operator+(const DnGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    DnGeVector3d operator-(const DnGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    DnGeVector3d operator-() const { return {-x, -y, -z}; }
    DnGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    DnGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    DnGeVector3d& operator+=(const DnGeVector3d& v) { return *this = *this + v; }
    DnGeVector3d& operator-=(const DnGeVector3d& v) { return *this = *this - v; }
    DnGeVector3d& operator*=(double s) { return *this = *this * s; }
    DnGeVector3d& operator/=(double s) { return *this = *this / s; }
};

inline DnGeVector3d operator*(double s, const DnGeVector3d& v) {
    return v * s;
}
DnGeVector3d operator*(const DnGeMatrix3d& m, const DnGeVector3d& v);
