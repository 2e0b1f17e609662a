#pragma once

// Tolerances for geometric comparisons. The library's global tolerance is what the
// equality operators of points and vectors use: 1e-10 for both, the usual CAD default.
class DnGeTol {
public:
    DnGeTol() = default;
    DnGeTol(double equalPoint, double equalVector)
        : mEqualPoint(equalPoint), mEqualVector(equalVector) {}

    double equalPoint() const { return mEqualPoint; }
    double equalVector() const { return mEqualVector; }
    void setEqualPoint(double val) { mEqualPoint = val; }
    void setEqualVector(double val) { mEqualVector = val; }

    static constexpr double kDefaultEqualPoint = 1e-10;
    static constexpr double kDefaultEqualVector = 1e-10;

private:
    double mEqualPoint = kDefaultEqualPoint;
    double mEqualVector = kDefaultEqualVector;
};

// The global tolerance. Set it once at start-up if at all: it is read from any thread.
DnGeTol& dnGeGlobalTol();
