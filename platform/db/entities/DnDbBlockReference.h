#pragma once

// INSERT: a block placed with a position, scale factors, rotation and normal, with its
// ATTRIB sub-entities. Measured through the transformed block (nested references
// followed to kDnDbMaxBlockDepth; a block that contains itself ends there). A MINSERT
// grid (columns and rows) is measured as the union of its cells.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbAttribute;

struct DnGeScale3d {
    double sx = 1.0, sy = 1.0, sz = 1.0;
};

class DnDbBlockReference : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbBlockReference)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbBlockReference();
    DnDbBlockReference(const DnGePoint3d& position, DnDbObjectId blockId);
    explicit DnDbBlockReference(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    std::string blockName() const; // group 2
    // Record of the block (null when the drawing has no block of that name).
    DnDbObjectId blockTableRecord() const;
    Dn::ErrorStatus setBlockTableRecord(DnDbObjectId blockId);
    DnGePoint3d position() const; // group 10 (world coordinates)
    void setPosition(const DnGePoint3d& p);
    DnGeScale3d scaleFactors() const; // groups 41, 42, 43
    void setScaleFactors(const DnGeScale3d& s);
    double rotation() const; // group 50, radians
    void setRotation(double a);
    DnGeVector3d normal() const;  // group 210
    int columnCount() const;      // group 70 (1 when missing)
    int rowCount() const;         // group 71
    double columnSpacing() const; // group 44
    double rowSpacing() const;    // group 45

    // Block coordinates -> world coordinates.
    DnGeMatrix3d blockTransform() const;

    // Attributes (sub-entities) in order.
    size_t attributeCount() const { return subentCount(); }
    DnDbObjectId attributeId(size_t i) const { return subentId(i); }
    // Appends an attribute; the reference must be in a database. Close the attribute.
    Dn::ErrorStatus appendAttribute(DnDbObjectId& id, DnDbAttribute* att);
};

// MINSERT: the same with a grid of columns and rows.
class DnDbMInsertBlock : public DnDbBlockReference {
    DNRX_DECLARE_MEMBERS(DnDbMInsertBlock)
public:
    explicit DnDbMInsertBlock(DnDbRecord&& rec) : DnDbBlockReference(std::move(rec)) {}
};

// Extents of a block's entities mapped by xform, following nested references up to
// kDnDbMaxBlockDepth. eInvalidExtents when nothing could be measured.
Dn::ErrorStatus dnDbBlockExtentsIn(DnDbObjectId blockId, DnDbExtents& ext,
                                   const DnGeMatrix3d& xform, int depth);
