#pragma once

// MLINE: measured by the end points of its elements at every vertex (vertex plus the
// mitre direction times each element's offset).

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbMline : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbMline)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbMline(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    std::string styleName() const; // group 2
    double scale() const;          // group 40
    int justification() const;     // group 70
    bool isClosed() const;         // flag 2 of group 71
    int numVertices() const;       // groups 11
    Dn::ErrorStatus vertexAt(int index, DnGePoint3d& p) const;
    DnGeVector3d normal() const;
};
