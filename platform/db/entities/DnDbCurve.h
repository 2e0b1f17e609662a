#pragma once

// Base of the curve kinds (lines, arcs, circles, ellipses, splines, polylines) and the
// shared extents protocol of the concrete entity classes.

#include "platform/db/DnDbEntity.h"
#include "platform/ge/DnGeMatrix3d.h"

// Measuring an entity inside a transformed frame (a block reference): every concrete
// entity class of this folder implements it, so curves are measured exactly after the
// block transform. getGeomExtents of those classes is extentsIn(identity, depth 0).
class DnDbMeasurable {
public:
    virtual ~DnDbMeasurable() = default;
    virtual Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                                      int depth) const = 0;
};

// Extents of any entity in a frame: the exact routine of a measurable entity, else the
// entity's own box mapped corner by corner.
Dn::ErrorStatus dnDbEntityExtentsIn(const DnDbEntity* ent, DnDbExtents& ext,
                                    const DnGeMatrix3d& xform, int depth);

// Deepest block nesting that extents follow; deeper references (and a block that
// contains itself) are left out of the box.
constexpr int kDnDbMaxBlockDepth = 16;

class DnDbCurve : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbCurve)
public:
    DnDbCurve() = default;
    explicit DnDbCurve(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    virtual bool isClosed() const { return false; }
    virtual Dn::ErrorStatus getStartParam(double& p) const { return Dn::eNotImplemented; }
    virtual Dn::ErrorStatus getEndParam(double& p) const { return Dn::eNotImplemented; }
    // Distance along the curve from its start to a parameter (eInvalidInput outside the
    // curve's parameter range).
    virtual Dn::ErrorStatus getDistAtParam(double param, double& dist) const {
        return Dn::eNotImplemented;
    }
    virtual Dn::ErrorStatus getStartPoint(DnGePoint3d& p) const { return Dn::eNotImplemented; }
    virtual Dn::ErrorStatus getEndPoint(DnGePoint3d& p) const { return Dn::eNotImplemented; }

    Dn::ErrorStatus getGeomExtents(DnDbExtents& ext) const override {
        return extentsIn(ext, DnGeMatrix3d::kIdentity, 0);
    }
};

// Declares getGeomExtents/extentsIn for a measurable non-curve entity class.
#define DNDB_DECLARE_MEASURABLE                                                                    \
public:                                                                                            \
    Dn::ErrorStatus getGeomExtents(DnDbExtents& ext) const override {                              \
        return extentsIn(ext, DnGeMatrix3d::kIdentity, 0);                                         \
    }                                                                                              \
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform, int depth)              \
        const override;
