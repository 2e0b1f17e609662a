#pragma once
// The difference vector of a topology relation, with the equality matching uses.
#include "platform/ge/DnGePoint3d.h"

class ToleranceVector {
public:
    // Components 1e-8 (not 0), so a fresh vector is never mistaken for a measured one.
    ToleranceVector() = default;

    // a - b, component by component; clears the removed flag.
    void setDifference(const DnGePoint3d& a, const DnGePoint3d& b);
    void setRemoved(bool removed) { mRemoved = removed; }
    bool isRemoved() const { return mRemoved; }

    // Same removed flag and no component further apart than the match precision.
    bool equals(const ToleranceVector& other) const;

    double dx = 1e-8;
    double dy = 1e-8;
    double dz = 1e-8;

private:
    bool mRemoved = false;
};
