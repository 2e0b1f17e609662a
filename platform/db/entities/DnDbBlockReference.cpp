/*
 * Places blocks in a drawing through INSERT records and measures what they show. A reference
 * stores its block by name and looks up the block's record when it needs it; blockTransform then
 * maps block coordinates to those of the reference's owner. To measure, extentsIn passes that
 * transform to dnDbBlockExtentsIn, which measures the block's entities, and references among them
 * nest the same way one level deeper. A per-thread state shared by the nested calls stops cycles
 * and limits the total work.
 */
#include "platform/db/entities/DnDbBlockReference.h"

#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"
#include "platform/db/entities/DnDbText.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbBlockReference, DnDbEntity, "INSERT")
DNRX_DEFINE_MEMBERS(DnDbMInsertBlock, DnDbBlockReference, "INSERT")

namespace {

DnDbObject* makeInsert(DnDbRecord&& rec) {
    // A missing count means 1, and either count above 1 is enough to make the array class.
    int cols = rec.getInt(70, 1), rows = rec.getInt(71, 1);
    if (cols > 1 || rows > 1)
        return new DnDbMInsertBlock(std::move(rec));
    return new DnDbBlockReference(std::move(rec));
}

// Work budget of one top-level measurement: a drawing whose blocks nest many references
// deep would otherwise take exponential time.
constexpr long kVisitBudget = 50000;

// Shared by all nested calls of one measurement; active counts the calls still running, so that
// the outermost one can be told from the rest.
struct MeasureState {
    std::vector<DnDbDetail::Stub*> path; // blocks being measured, outermost first
    long visits = 0;
    int active = 0;
};
// One per thread, so measurements running on different threads do not see each other's path or use
// up each other's budget.
thread_local MeasureState tState;

} // namespace

DNDB_REGISTER_FACTORY(insert, "INSERT", makeInsert)

Dn::ErrorStatus dnDbBlockExtentsIn(DnDbObjectId blockId, DnDbExtents& ext,
                                   const DnGeMatrix3d& xform, int depth) {
    if (depth > kDnDbMaxBlockDepth)
        return Dn::eNestingTooDeep;
    MeasureState& st = tState;
    // A block already on the path contains itself: with A holding B and B holding A, the path is
    // A, B when A comes up again. The same block used twice side by side is no cycle, as it leaves
    // the path after each use.
    if (std::find(st.path.begin(), st.path.end(), blockId.stub()) != st.path.end())
        return Dn::eNestingTooDeep;
    DnDbBlockTableRecord* btr = nullptr;
    if (dnOpenObject(btr, blockId, DnDb::kForRead) != Dn::eOk)
        return Dn::eInvalidExtents;
    // Only the outermost call resets the count, so the budget covers the whole tree and not each
    // block. This comes after the early returns, which must leave the state as they found it.
    if (st.active++ == 0)
        st.visits = 0;
    st.path.push_back(blockId.stub());
    bool any = false;
    for (DnDbObjectId id : btr->entities()) {
        // Leaves the loop, not the function, because the path, the counter and the open block must
        // still be put back below. What was measured so far is kept.
        if (++st.visits > kVisitBudget)
            break;
        DnDbEntity* ent = nullptr;
        if (dnOpenObject(ent, id, DnDb::kForRead) != Dn::eOk)
            continue;
        // Attribute definitions show in the block itself, not in its references.
        const DnDbAttributeDefinition* def = DnDbAttributeDefinition::cast(ent);
        if (def && !def->isConstant()) {
            ent->close();
            continue;
        }
        // A box of its own keeps anything a failed measurement may have added out of ext.
        DnDbExtents one;
        if (dnDbEntityExtentsIn(ent, one, xform, depth) == Dn::eOk && one.isValid()) {
            ext.addExt(one);
            any = true;
        }
        ent->close();
    }
    st.path.pop_back();
    --st.active;
    btr->close();
    return any ? Dn::eOk : Dn::eInvalidExtents;
}

DnDbBlockReference::DnDbBlockReference() {
    record().setDxfName("INSERT");
    record().append(100, "AcDbBlockReference");
    record().append(2, "");
    record().appendPoint(10, DnGePoint3d::kOrigin);
}

DnDbBlockReference::DnDbBlockReference(const DnGePoint3d& position, DnDbObjectId blockId)
    : DnDbBlockReference() {
    setPosition(position);
    setBlockTableRecord(blockId);
}

std::string DnDbBlockReference::blockName() const {
    return std::string(record().getString(2));
}
DnDbObjectId DnDbBlockReference::blockTableRecord() const {
    return recordIdByName(this, Table::Block, blockName());
}
// Only the name is stored. An id that yields no name is refused and the record stays as it was.
Dn::ErrorStatus DnDbBlockReference::setBlockTableRecord(DnDbObjectId blockId) {
    std::string n = recordName(blockId);
    if (n.empty())
        return Dn::eInvalidInput;
    record().setString(2, n);
    return Dn::eOk;
}
DnGePoint3d DnDbBlockReference::position() const {
    return DnDbGeom::ocsToWcs(normal()) * record().getPoint(10);
}
void DnDbBlockReference::setPosition(const DnGePoint3d& p) {
    // The frame is a pure rotation, so its transpose is its inverse; this undoes what position()
    // does.
    record().setPoint(10, DnDbGeom::ocsToWcs(normal()).transpose() * p);
}
DnGeScale3d DnDbBlockReference::scaleFactors() const {
    return {record().getDouble(41, 1.0), record().getDouble(42, 1.0), record().getDouble(43, 1.0)};
}
void DnDbBlockReference::setScaleFactors(const DnGeScale3d& s) {
    int at = record().find(10);
    // The point takes three tags (10, 20, 30), so three past its first is the place behind it. The
    // factors then follow each other in the order 41, 42, 43.
    at = at < 0 ? -1 : at + 3;
    record().setDouble(41, s.sx, at);
    record().setDouble(42, s.sy, record().find(41) + 1);
    record().setDouble(43, s.sz, record().find(42) + 1);
}
double DnDbBlockReference::rotation() const {
    return record().getDouble(50) * kDegToRad;
}
void DnDbBlockReference::setRotation(double a) {
    int at = record().find(43);
    // Without scale factors the angle goes behind the point: 2 here and 1 below make the same step
    // of three tags. Radians come in and degrees are stored, so pi/2 becomes 90.
    if (at < 0)
        at = record().find(10) + 2;
    record().setDouble(50, a / kDegToRad, at + 1);
}
DnGeVector3d DnDbBlockReference::normal() const {
    return normalOf(record());
}
int DnDbBlockReference::columnCount() const {
    // A stored count of 0 or less is taken as 1, which keeps the count - 1 steps in extentsIn from
    // going negative.
    return std::max(1, record().getInt(70, 1));
}
int DnDbBlockReference::rowCount() const {
    return std::max(1, record().getInt(71, 1));
}
double DnDbBlockReference::columnSpacing() const {
    return record().getDouble(44);
}
double DnDbBlockReference::rowSpacing() const {
    return record().getDouble(45);
}

DnGeMatrix3d DnDbBlockReference::blockTransform() const {
    DnGeScale3d s = scaleFactors();
    DnGeMatrix3d scale;
    scale(0, 0) = s.sx;
    scale(1, 1) = s.sy;
    scale(2, 2) = s.sz;
    DnGePoint3d origin;
    DnDbBlockTableRecord* btr = nullptr;
    if (dnOpenObject(btr, blockTableRecord(), DnDb::kForRead) == Dn::eOk) {
        origin = btr->origin();
        btr->close();
    }
    // Applied from right to left: base point to zero, scale, rotate, turn to the normal, move.
    // With base point (1,0,0), scale 2, rotation 90 degrees, normal +Z and position (10,0,0), the
    // block point (2,0,0) becomes (1,0,0), (2,0,0), (0,2,0) and at last (10,2,0).
    return DnGeMatrix3d::translation(position().asVector()) * DnDbGeom::ocsToWcs(normal()) *
           DnGeMatrix3d::rotation(rotation(), DnGeVector3d::kZAxis) * scale *
           DnGeMatrix3d::translation(-origin.asVector());
}

Dn::ErrorStatus DnDbBlockReference::appendAttribute(DnDbObjectId& id, DnDbAttribute* att) {
    Dn::ErrorStatus es = appendSubent(att, id);
    if (es == Dn::eOk) {
        int at = record().findSubclass("AcDbBlockReference");
        // Group 66 says that attributes follow, so it is set only once one has been added.
        record().setInt(66, 1, at < 0 ? -1 : at + 1);
    }
    return es;
}

Dn::ErrorStatus DnDbBlockReference::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf,
                                              int depth) const {
    DnDbExtents box;
    DnGeMatrix3d m = xf * blockTransform();
    Dn::ErrorStatus es = dnDbBlockExtentsIn(blockTableRecord(), box, m, depth + 1);
    if (es == Dn::eOk && (columnCount() > 1 || rowCount() > 1)) {
        // Cells differ by translations only: the corner cells bound the grid.
        DnGeMatrix3d frame = xf * DnDbGeom::ocsToWcs(normal()) *
                             DnGeMatrix3d::rotation(rotation(), DnGeVector3d::kZAxis);
        // The frame leaves out the reference's scale, so spacing is not scaled by it: three
        // columns 10 apart span 20 whatever the scale factors are.
        DnGeVector3d dc = frame * DnGeVector3d(columnSpacing() * (columnCount() - 1), 0, 0);
        DnGeVector3d dr = frame * DnGeVector3d(0, rowSpacing() * (rowCount() - 1), 0);
        // Grown as a copy, because the loop needs the corners of the single cell; widening box
        // itself would shift corners that had already moved.
        DnDbExtents grid = box;
        for (const DnGeVector3d& v : {dc, dr, dc + dr}) {
            grid.addPoint(box.minPoint() + v);
            grid.addPoint(box.maxPoint() + v);
        }
        box = grid;
    }
    // Visible attributes belong to the reference's picture.
    for (size_t i = 0; i < attributeCount(); ++i) {
        DnDbAttribute* a = nullptr;
        if (dnOpenObject(a, attributeId(i), DnDb::kForRead) != Dn::eOk)
            continue;
        // Attributes are measured with xf and not the block transform, as they are not placed in
        // block coordinates, and after the grid so that they are not repeated per cell. One
        // success is enough, even if the block itself gave no extents.
        if (!a->isInvisible() && a->extentsIn(box, xf, depth) == Dn::eOk)
            es = Dn::eOk;
        a->close();
    }
    if (es != Dn::eOk || !box.isValid())
        return Dn::eInvalidExtents;
    ext.addExt(box);
    return Dn::eOk;
}
