#pragma once

#include "platform/db/DnCmColor.h"
#include "platform/db/DnDbObject.h"
#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGeMatrix3d.h"

#include <string>
#include <vector>

// Base of every drawing entity: the properties all kinds share (group codes 8 layer,
// 62/420 colour, 6 linetype, 370 lineweight) and the geometric extents.
// Sub-entities (attributes of a block reference, vertices of a polyline) belong to their
// parent; the closing SEQEND is kept by the parent too.
class DnDbEntity : public DnDbObject {
    DNRX_DECLARE_MEMBERS(DnDbEntity)
public:
    DnDbEntity(); // tags "100 AcDbEntity", "8 0"
    explicit DnDbEntity(DnDbRecord&& rec) : DnDbObject(std::move(rec)) {}
    ~DnDbEntity() override;

    // Layer name ("0" when the tag is missing) and the id of its record (null when unknown).
    std::string layer() const;
    DnDbObjectId layerId() const;
    // Sets the layer by name or record id; doSubents also sets every sub-entity.
    // A layer that is off, frozen or locked is refused with eInvalidInput unless allowHidden.
    Dn::ErrorStatus setLayer(std::string_view name, bool doSubents = true,
                             bool allowHidden = false);
    Dn::ErrorStatus setLayer(DnDbObjectId layerId, bool doSubents = true, bool allowHidden = false);

    DnCmColor color() const;
    uint16_t colorIndex() const;
    Dn::ErrorStatus setColor(const DnCmColor& c, bool doSubents = true);
    Dn::ErrorStatus setColorIndex(uint16_t index, bool doSubents = true);

    // Own linetype name: "ByLayer" or "ByBlock" however the file spells them (also
    // when the tag is missing), else the name as its linetype record spells it.
    std::string linetype() const;
    // Lineweight in hundredths of a millimetre or a DnDb::LineWeight value (ByLayer when missing).
    int32_t lineWeight() const;
    bool isInPaperSpace() const; // group 67 = 1

    // The block record that holds the entity (null for a sub-entity or an entity not added).
    DnDbObjectId blockId() const;

    // Geometric extents in world coordinates. The base class (and an entity without
    // measurable geometry) gives eInvalidExtents.
    virtual Dn::ErrorStatus getGeomExtents(DnDbExtents& ext) const;

    // Sub-entities in order (without the closing SEQEND).
    size_t subentCount() const { return mSubents.size(); }
    DnDbObjectId subentId(size_t i) const {
        return i < mSubents.size() ? mSubents[i] : DnDbObjectId();
    }
    // Adds a sub-entity (an attribute, a vertex) at the end; the parent must be in a
    // database. The new sub-entity stays open for write: close it.
    Dn::ErrorStatus appendSubent(DnDbEntity* sub, DnDbObjectId& id);

    // For the database's own use.
    std::vector<DnDbObjectId>& subents() { return mSubents; }
    DnDbObjectId seqendId() const { return mSeqend; }
    void setSeqendId(DnDbObjectId id) { mSeqend = id; }

private:
    std::vector<DnDbObjectId> mSubents;
    DnDbObjectId mSeqend;
};

// Any entity of a kind no class stands for: kept whole and written back unchanged.
// isA()->dxfName() is its own DXF name; its extents are the box of its points (groups 10..18
// with their y and z) when it has any.
class DnDbUnknownEntity : public DnDbEntity {
public:
    explicit DnDbUnknownEntity(DnDbRecord&& rec, const DnRxClass* cls)
        : DnDbEntity(std::move(rec)), mClass(cls) {}
    static const DnRxClass* desc();
    const DnRxClass* isA() const override { return mClass; }
    static DnDbUnknownEntity* cast(DnRxObject* o);
    Dn::ErrorStatus getGeomExtents(DnDbExtents& ext) const override;

private:
    const DnRxClass* mClass;
};

// Any non-entity object the database does not interpret (dictionaries, ...): kept whole.
class DnDbUnknownObject : public DnDbObject {
public:
    explicit DnDbUnknownObject(DnDbRecord&& rec, const DnRxClass* cls)
        : DnDbObject(std::move(rec)), mClass(cls) {}
    const DnRxClass* isA() const override { return mClass; }

private:
    const DnRxClass* mClass;
};
