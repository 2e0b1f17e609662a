/*
 * Implements the life of a row-driven detail: the values are allocated and preset, filled from a
 * sample or a file, and later matched against exam objects. The row decides what happens at each
 * step, and slot i describes value i throughout. A detail gets its compare function only when
 * filling or reading succeeds.
 */
#include "subrules/MemberTable.h"

#include <new>

#include "core/RuleHeap.h"
#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbSymbolTable.h"
#include "rules/VkScoreRuleFiler.h"

TableSubRule::TableSubRule(const MemberRow& row) : mRow(&row) {
    mTag = row.displayName;
    if (row.slots.empty())
        return;
    // The heap returns raw memory, so the values are constructed in place below and must be
    // destroyed by hand in the destructor.
    void* block = RuleHeap::details().alloc(row.slots.size() * sizeof(MemberValue));
    if (!block)
        throw std::bad_alloc();
    mValues = static_cast<MemberValue*>(block);
    mCount = row.slots.size();
    for (size_t i = 0; i < mCount; ++i)
        new (&mValues[i]) MemberValue();
    // Puts in the slot presets, which stay wherever a getter later has nothing to give.
    for (size_t i = 0; i < mCount; ++i)
        InitValue(row.slots[i], mValues[i]);
}

TableSubRule::~TableSubRule() {
    for (size_t i = 0; i < mCount; ++i)
        mValues[i].~MemberValue();
    // The heap is told the size again, so mCount must not change after construction.
    RuleHeap::details().free(mValues, mCount * sizeof(MemberValue));
}

SubRuleCompareFn TableSubRule::compareFn() const {
    return mRow->compare ? mRow->compare : &compareValues;
}

void TableSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    auto* detail = dynamic_cast<const TableSubRule*>(other);
    // The same row guarantees the same slot count and meaning, so values can be copied by index.
    if (detail && detail != this && detail->mRow == mRow) {
        for (size_t i = 0; i < mCount; ++i)
            mValues[i] = detail->mValues[i];
    }
}

bool TableSubRule::write(VkScoreRuleFiler* filer) {
    if (!writeMemberHead(filer))
        return false;
    for (size_t i = 0; i < mRow->slots.size(); ++i) {
        if (!WriteValue(*filer, mRow->slots[i], mValues[i]))
            return false;
    }
    return true;
}

bool TableSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer))
        return false;
    for (size_t i = 0; i < mRow->slots.size(); ++i) {
        // A failure here leaves the earlier values loaded, but no compare function attached.
        if (!ReadValue(*filer, mRow->slots[i], mValues[i]))
            return false;
    }
    appendCompareFn(compareFn());
    return true;
}

void TableSubRule::initFromEntity(DnDbObject* object, DnDbExtents& detailBox) {
    if (!object || !mRow->accepts(*object))
        return;
    // The values must be taken before afterInit, which may rewrite them in place.
    for (size_t i = 0; i < mRow->slots.size(); ++i)
        mRow->slots[i].get(*object, mValues[i]);
    mDxfCode = mRow->dxfCode;
    appendCompareFn(compareFn());
    if (mRow->afterInit)
        mRow->afterInit(*this, *object, detailBox);
}

double TableSubRule::compareValues(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = TableSubRule::of(detail);
    if (!self || !examObject || !self->mRow->accepts(*examObject))
        return 0.0;
    const std::span<const ValueSlot> slots = self->mRow->slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        // Made as the slot starts it: every detail of every paper compares one.
        MemberValue exam = InitialValue(slots[i]);
        slots[i].get(*examObject, exam);
        // All or nothing: the first mismatch ends with zero. A row without slots scores in full
        // once the object kind fits.
        if (!ValueMatches(slots[i], exam, self->mValues[i]))
            return 0.0;
    }
    return self->score();
}

bool IsEntityObject(DnDbObject& object) {
    return DnDbEntity::cast(&object) != nullptr;
}

bool NameOfRecord(const DnDbObjectId& id, const DnRxClass* kind, HrString& out) {
    if (!id.isValid())
        return false;
    DnDbObject* object = nullptr;
    if (dnOpenObject(object, id, DnDb::kForRead) != Dn::eOk || !object)
        return false;
    std::string name;
    bool found = false;
    // The kind is checked first, so the name of a record from another table is not accepted.
    if (object->isKindOf(kind)) {
        if (auto* record = DnDbSymbolTableRecord::cast(object))
            found = record->getName(name) == Dn::eOk;
    }
    // The name is held in a local, so the record can be closed before out is written.
    object->close();
    if (found)
        out = name.c_str();
    return found;
}
