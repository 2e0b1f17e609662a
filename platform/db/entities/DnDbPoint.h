#pragma once

// POINT and the flat corner entities SOLID, TRACE and 3DFACE.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbPoint : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbPoint)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbPoint();
    explicit DnDbPoint(const DnGePoint3d& p);
    explicit DnDbPoint(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
    DnGePoint3d position() const; // group 10
    void setPosition(const DnGePoint3d& p);
    DnGeVector3d normal() const;
};

// SOLID and TRACE: four corners in the object coordinate system (groups 10..13).
class DnDbSolid : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbSolid)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbSolid();
    explicit DnDbSolid(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
    // Corner 0..3 in world coordinates.
    Dn::ErrorStatus getPointAt(int index, DnGePoint3d& p) const;
    DnGeVector3d normal() const;
    double thickness() const;
};

class DnDbTrace : public DnDbSolid {
    DNRX_DECLARE_MEMBERS(DnDbTrace)
public:
    DnDbTrace();
    explicit DnDbTrace(DnDbRecord&& rec) : DnDbSolid(std::move(rec)) {}
};

// 3DFACE: four corners in world coordinates.
class DnDbFace : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbFace)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbFace();
    explicit DnDbFace(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
    Dn::ErrorStatus getVertexAt(int index, DnGePoint3d& p) const;
    bool isEdgeVisibleAt(int index) const; // group 70 bits
};
