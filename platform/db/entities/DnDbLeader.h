#pragma once

// LEADER, measured by its vertices. Its own line colour is the DIMCLRD style override
// (see DnDbDimension.h).

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbLeader : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbLeader)
public:
    explicit DnDbLeader(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    int numVertices() const; // groups 10
    Dn::ErrorStatus vertexAt(int index, DnGePoint3d& p) const;
    bool hasArrowHead() const;              // group 71
    bool isSplined() const;                 // group 72
    std::string dimensionStyleName() const; // group 3
    DnDbObjectId annotationObjId() const;   // group 340

    DnCmColor dimclrd() const;
    Dn::ErrorStatus setDimclrd(const DnCmColor& c);

    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};
