#pragma once
// Detail members as rows. A row names a member's type code, option item name, display
// name, DXF code, object kind and value slots; one generic implementation writes, reads, copies,
// takes values from a sample object and compares them. Each member is a thin named
// class over its row:
//
//     SUBRULE_ROW(CircleRadiusDataSubRule, 51)         // header
//     const MemberRow CircleRadiusDataSubRule::kRow{    // source
//         CircleRadiusDataSubRule::kType, "圆半径", "圆半径", 40, &IsCircle, kRadiusSlots};
//
// A member with a rule of its own keeps its row and adds a particular step after the
// values are taken (afterInit) or its own compare function (compare).
#include <array>
#include <span>

#include "rules/SubRuleCreatorRegistry.h"
#include "subrules/MemberValues.h"

class DnDbObjectId;
class DnRxClass;

class TableSubRule;

struct MemberRow {
    int32_t type;
    const char* itemName;    // the options' item name that switches the member on
    const char* displayName; // a new detail's tag
    int32_t dxfCode;
    bool (*accepts)(DnDbObject& object); // the member's object kind
    std::span<const ValueSlot> slots;    // the values in record order
    void (*afterInit)(TableSubRule& detail, DnDbObject& object, DnDbExtents& box) = nullptr;
    SubRuleCompareFn compare = nullptr; // null: every value matched by its slot
};

class TableSubRule : public VkScoreCmpSubRule {
public:
    explicit TableSubRule(const MemberRow& row);
    ~TableSubRule() override;

    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return mRow->type; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    TableSubRule* asTable() final { return this; }
    // The detail as a member row; null for null or another kind of detail.
    static TableSubRule* of(VkScoreCmpSubRule* detail) {
        return detail ? detail->asTable() : nullptr;
    }
    const MemberRow& row() const { return *mRow; }
    const MemberValue& value(int i) const { return mValues[i]; }
    double real(int i) const { return mValues[i].real; }
    int32_t integer(int i) const { return mValues[i].integer; }
    bool flag(int i) const { return mValues[i].integer != 0; }
    const HrString& text(int i) const { return mValues[i].text; }
    const DnCmColor& colour(int i) const { return mValues[i].colour; }
    const DnGePoint3d& point(int i) const { return mValues[i].point; }
    // For a member's particular step after its values are taken.
    MemberValue& valueForUpdate(int i) { return mValues[i]; }
    void setBox(const DnGePoint3d& minPoint, const DnGePoint3d& maxPoint) {
        mMinPoint = minPoint;
        mMaxPoint = maxPoint;
    }

    // Null, or an object of the row's kind.
    static bool accepts(const MemberRow& row, DnDbObject* object) {
        return !object || row.accepts(*object);
    }
    // The compare function of a row without one of its own: each value is read from
    // the exam object with the row's getter and matched by its slot.
    static double compareValues(VkScoreCmpSubRule* detail, DnDbObject* examObject,
                                DbHelp* examDrawing);

private:
    SubRuleCompareFn compareFn() const;

    const MemberRow* mRow;
    // One value per slot of the row. They are made on the details' heap right after
    // the detail, so a paper's comparisons read the two together.
    MemberValue* mValues = nullptr;
    std::size_t mCount = 0;
};

// The named class of one row: its creator, registrar and getter of the creator.
template <class Self> class RowSubRule : public TableSubRule {
public:
    RowSubRule() : TableSubRule(Self::kRow) {}
    static VkScoreCmpSubRule* create(DnDbObject* object) {
        return TableSubRule::accepts(Self::kRow, object) ? new Self() : nullptr;
    }
    static bool registerCreator(SubRuleCreatorRegistry& all) {
        return all.addCreator(&create, Self::kType);
    }
    static SubRuleCreatorFn getCreator() { return &create; }
    static const char* itemName() { return Self::kRow.itemName; }
};

#define SUBRULE_ROW(Class, typeCode)                                                               \
    class Class final : public RowSubRule<Class> {                                                 \
    public:                                                                                        \
        static constexpr int32_t kType = typeCode;                                                 \
        static const MemberRow kRow;                                                               \
    };

// The creators of one file's members; the family gathers these lists.
struct MemberCreator {
    int32_t type;
    SubRuleCreatorFn create;
    const char* (*itemName)();
};
template <class... Members> constexpr std::array<MemberCreator, sizeof...(Members)> CreatorsOf() {
    return {MemberCreator{Members::kType, &Members::create, &Members::itemName}...};
}

// Object kinds shared by several rows.
bool IsEntityObject(DnDbObject& object);
// The name of the record an id refers to, when it opens and is of the kind; false
// (out untouched) otherwise. The record is closed again on every path.
bool NameOfRecord(const DnDbObjectId& id, const DnRxClass* kind, HrString& out);
