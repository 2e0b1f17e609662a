/*
 * Carries out the transform arithmetic behind the points, vectors, matrices and boxes. Matrices
 * act on column vectors, with the translation in the fourth column, so in a product the right-hand
 * factor applies first. The setTo functions overwrite the whole matrix, starting from the
 * identity, and return it for chaining. Both forms of inverse, invert and isSingular rest on one
 * elimination routine, which writes its result only on success.
 */
#include "platform/ge/DnGe.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Returns one shared, changeable tolerance, so a change through the reference is seen by every
// later caller. It is built on the first call.
DnGeTol& dnGeGlobalTol() {
    static DnGeTol tol;
    return tol;
}

const DnGeVector3d DnGeVector3d::kIdentity{0.0, 0.0, 0.0};
const DnGeVector3d DnGeVector3d::kXAxis{1.0, 0.0, 0.0};
const DnGeVector3d DnGeVector3d::kYAxis{0.0, 1.0, 0.0};
const DnGeVector3d DnGeVector3d::kZAxis{0.0, 0.0, 1.0};
const DnGePoint3d DnGePoint3d::kOrigin{0.0, 0.0, 0.0};
const DnGePoint2d DnGePoint2d::kOrigin{0.0, 0.0};
const DnGeMatrix3d DnGeMatrix3d::kIdentity{};

// The fourth column is left out on purpose: a direction has no position, so a translation must not
// change it.
DnGeVector3d operator*(const DnGeMatrix3d& m, const DnGeVector3d& v) {
    const auto& e = m.entry;
    return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z,
            e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
            e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z};
}

DnGePoint3d operator*(const DnGeMatrix3d& m, const DnGePoint3d& p) {
    const auto& e = m.entry;
    double x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
    double y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
    double z = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
    // With w = 2, (4, 6, 8) becomes (2, 3, 4). When w is 0 the coordinates are returned undivided.
    double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
    // Affine matrices (the usual case) have w == 1; only divide for a real projection.
    if (w != 1.0 && w != 0.0) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

DnGeVector3d& DnGeVector3d::transformBy(const DnGeMatrix3d& m) {
    // The product is a new value, so all old coordinates are read before any is overwritten.
    return *this = m * *this;
}

DnGePoint3d& DnGePoint3d::transformBy(const DnGeMatrix3d& m) {
    return *this = m * *this;
}

DnGeMatrix3d& DnGeMatrix3d::setToIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            entry[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

DnGeMatrix3d& DnGeMatrix3d::setToTranslation(const DnGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

DnGeMatrix3d& DnGeMatrix3d::setToScaling(double scale, const DnGePoint3d& center) {
    setToIdentity();
    for (int i = 0; i < 3; ++i) {
        entry[i][i] = scale;
        // Keeps the center fixed: with scale 2 and center 10 the offset is -10, so 10 stays at 10
        // and 12 goes to 14.
        entry[i][3] = center[i] * (1.0 - scale);
    }
    return *this;
}

// The angle is in radians and the axis may have any length. A zero or non-finite axis leaves the
// identity.
DnGeMatrix3d& DnGeMatrix3d::setToRotation(double angle, const DnGeVector3d& axis,
                                          const DnGePoint3d& center) {
    setToIdentity();
    double len = axis.length();
    if (len == 0.0 || !std::isfinite(len))
        return *this;
    DnGeVector3d u = axis / len;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double t = 1.0 - c;
    // Rodrigues' rotation formula.
    entry[0][0] = t * u.x * u.x + c;
    entry[0][1] = t * u.x * u.y - s * u.z;
    entry[0][2] = t * u.x * u.z + s * u.y;
    entry[1][0] = t * u.x * u.y + s * u.z;
    entry[1][1] = t * u.y * u.y + c;
    entry[1][2] = t * u.y * u.z - s * u.x;
    entry[2][0] = t * u.x * u.z - s * u.y;
    entry[2][1] = t * u.y * u.z + s * u.x;
    entry[2][2] = t * u.z * u.z + c;
    // p' = R (p - c) + c
    DnGeVector3d rc = *this * center.asVector();
    // A quarter turn about Z around (1, 0, 0) takes the center to (0, 1, 0), so the offset is (1,
    // -1, 0), which brings it back to (1, 0, 0).
    for (int i = 0; i < 3; ++i)
        entry[i][3] = center[i] - rc[i];
    return *this;
}

DnGeMatrix3d DnGeMatrix3d::operator*(const DnGeMatrix3d& m) const {
    // A separate output keeps both factors intact, even when they are the same matrix.
    DnGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += entry[r][k] * m.entry[k][c];
            out.entry[r][c] = sum;
        }
    return out;
}

namespace {

double largestEntry(const double (&e)[4][4]) {
    double big = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            big = std::max(big, std::fabs(e[r][c]));
    return big;
}

} // namespace

// Reduces a copy to triangular form and multiplies the pivots along the diagonal. Unlike inverse,
// it applies no tolerance: only a pivot of exactly zero ends it early.
double DnGeMatrix3d::det() const {
    double a[4][4];
    std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
    double d = 1.0;
    for (int col = 0; col < 4; ++col) {
        // Taking the largest entry in the column keeps the factors at or below 1 in size, which
        // limits rounding error.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0.0)
            return 0.0;
        if (pivot != col) {
            std::swap(a[pivot], a[col]);
            // Each row exchange flips the sign of a determinant.
            d = -d;
        }
        d *= a[col][col];
        for (int r = col + 1; r < 4; ++r) {
            double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    return d;
}

bool DnGeMatrix3d::inverse(DnGeMatrix3d& result, double tol) const {
    // Gauss-Jordan with partial pivoting. The singularity test is relative to the
    // largest entry, so matrices of tiny or huge drawing scales still invert.
    double a[4][4];
    std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
    // Must begin as the identity: the row steps that turn a into the identity turn this into the
    // inverse.
    DnGeMatrix3d inv;
    double big = largestEntry(entry);
    if (!(big > 0.0) || !std::isfinite(big))
        return false;
    // With tol 1e-10 and a largest entry of 1000, a pivot of 1e-7 or less counts as singular.
    double limit = tol * big;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (std::fabs(a[pivot][col]) <= limit)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(inv.entry[pivot], inv.entry[col]);
        // Copied first, because the loop overwrites the pivot itself with 1 and later columns
        // still need the old value.
        double p = a[col][col];
        for (int c = 0; c < 4; ++c) {
            a[col][c] /= p;
            inv.entry[col][c] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            // Copied for the same reason: the entry becomes zero during the loop below.
            double f = a[r][col];
            if (f == 0.0)
                continue;
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
                inv.entry[r][c] -= f * inv.entry[col][c];
            }
        }
    }
    // Written last, so result may be the matrix itself, as invert does, and a failure leaves it
    // untouched.
    result = inv;
    return true;
}

bool DnGeMatrix3d::isSingular(double tol) const {
    DnGeMatrix3d unused;
    return !inverse(unused, tol);
}

// A singular matrix comes back as an unchanged copy; callers that must tell the cases apart need
// the form returning bool.
DnGeMatrix3d DnGeMatrix3d::inverse() const {
    DnGeMatrix3d out = *this;
    inverse(out);
    return out;
}

DnGeMatrix3d& DnGeMatrix3d::invert() {
    inverse(*this);
    return *this;
}

DnGeMatrix3d DnGeMatrix3d::transpose() const {
    DnGeMatrix3d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.entry[r][c] = entry[c][r];
    return out;
}

// Gives the longest of the three axis columns: stretching X by 2 and Y by 3 yields 3. Translation
// does not count, and a mirror's sign is lost.
double DnGeMatrix3d::scale() const {
    double best = 0.0;
    for (int c = 0; c < 3; ++c) {
        DnGeVector3d col{entry[0][c], entry[1][c], entry[2][c]};
        best = std::max(best, col.length());
    }
    return best;
}

bool DnGeMatrix3d::isEqualTo(const DnGeMatrix3d& m, const DnGeTol& tol) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector())
                return false;
    return true;
}

void DnDbExtents::transformBy(const DnGeMatrix3d& m) {
    if (isEmpty())
        return;
    DnDbExtents out;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 is binary 101, so maximum X, minimum Y, maximum Z.
        DnGePoint3d corner{(i & 1) ? mMax.x : mMin.x, (i & 2) ? mMax.y : mMin.y,
                           (i & 4) ? mMax.z : mMin.z};
        // The result is again axis-aligned and can outgrow its contents: a unit square turned 45
        // degrees about Z gets a box about 1.414 wide, and turning that box back gives 2, not 1.
        out.addPoint(m * corner);
    }
    *this = out;
}
