#pragma once

#include "platform/ge/DnGePoint3d.h"
#include "platform/ge/DnGeVector3d.h"

// A 4x4 matrix acting on column vectors (p' = M p). entry[row][col], so the sixteen
// doubles in memory are row by row; the translation sits in column 3.
class DnGeMatrix3d {
public:
    double entry[4][4];

    DnGeMatrix3d() { setToIdentity(); }

    static const DnGeMatrix3d kIdentity;

    double operator()(int row, int col) const { return entry[row][col]; }
    double& operator()(int row, int col) { return entry[row][col]; }

    DnGeMatrix3d& setToIdentity();
    DnGeMatrix3d& setToTranslation(const DnGeVector3d& v);
    // Uniform scaling that keeps `center` in place.
    DnGeMatrix3d& setToScaling(double scale, const DnGePoint3d& center = DnGePoint3d::kOrigin);
    // Right-handed rotation by `angle` radians about the axis through `center`.
    // A zero-length axis gives the identity.
    DnGeMatrix3d& setToRotation(double angle, const DnGeVector3d& axis,
                                const DnGePoint3d& center = DnGePoint3d::kOrigin);

    static DnGeMatrix3d translation(const DnGeVector3d& v) {
        return DnGeMatrix3d().setToTranslation(v);
    }
    static DnGeMatrix3d scaling(double scale, const DnGePoint3d& center = DnGePoint3d::kOrigin) {
        return DnGeMatrix3d().setToScaling(scale, center);
    }
    static DnGeMatrix3d rotation(double angle, const DnGeVector3d& axis,
                                 const DnGePoint3d& center = DnGePoint3d::kOrigin) {
        return DnGeMatrix3d().setToRotation(angle, axis, center);
    }

    DnGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

    // this * m: m is applied first, then this.
    DnGeMatrix3d operator*(const DnGeMatrix3d& m) const;
    DnGeMatrix3d& operator*=(const DnGeMatrix3d& m) { return *this = *this * m; }
    DnGeMatrix3d& preMultBy(const DnGeMatrix3d& m) { return *this = m * *this; }
    DnGeMatrix3d& postMultBy(const DnGeMatrix3d& m) { return *this = *this * m; }

    double det() const;
    bool isSingular(double tol = 1e-12) const;
    // Writes the inverse into `result`; false (result untouched) for a singular matrix.
    bool inverse(DnGeMatrix3d& result, double tol = 1e-12) const;
    // The inverse; a singular matrix is returned unchanged (check isSingular first
    // where that can happen).
    DnGeMatrix3d inverse() const;
    DnGeMatrix3d& invert();
    DnGeMatrix3d transpose() const;

    // Largest scale factor of the linear part: the longest transformed unit axis.
    double scale() const;

    bool isEqualTo(const DnGeMatrix3d& m, const DnGeTol& tol = dnGeGlobalTol()) const;
    bool operator==(const DnGeMatrix3d& m) const { return isEqualTo(m); }
    bool operator!=(const DnGeMatrix3d& m) const { return !isEqualTo(m); }
};
