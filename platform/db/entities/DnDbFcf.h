#pragma once

// TOLERANCE: a geometric tolerance frame. Measured as its text laid out by the text
// metric model at the style's text height (DIMTXT), one frame row per line, with a
// padding of half the height around the text. Own colours of its lines (DIMCLRD) and
// text (DIMCLRT) are style overrides (see DnDbDimension.h).

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbFcf : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbFcf)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbFcf(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    DnGePoint3d location() const;   // group 10
    DnGeVector3d direction() const; // group 11
    DnGeVector3d normal() const;
    std::string text() const;               // group 1
    std::string dimensionStyleName() const; // group 3
    double textHeight() const;              // DIMTXT override, else the style's

    DnCmColor dimclrd() const;
    DnCmColor dimclrt() const;
    Dn::ErrorStatus setDimclrd(const DnCmColor& c);
    Dn::ErrorStatus setDimclrt(const DnCmColor& c);
};
