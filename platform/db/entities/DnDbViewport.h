#pragma once

// VIEWPORT of a paper-space layout, measured by its frame (centre +- half the size).

#include "platform/db/entities/DnDbCurve.h"

class DnDbViewport : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbViewport)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbViewport(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    DnGePoint3d centerPoint() const; // group 10
    double width() const;            // group 40
    double height() const;           // group 41
    int number() const;              // group 69
};
