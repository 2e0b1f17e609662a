/*
 * Carries one value of a detail member through its stages: starting it, saving it, loading it and
 * comparing it with the exam's value. The slot's class picks the branch, and with it the field of
 * MemberValue that counts. WriteValue and ReadValue must stay in step: a class written with one
 * kind of filer call and read with another would no longer load from existing rule files.
 */
#include "subrules/MemberValues.h"

#include "core/ScoreUtils.h"
#include "rules/VkScoreRuleFiler.h"
#include "subrules/SubRuleFamily.h"

MemberValue InitialValue(const ValueSlot& slot) {
    MemberValue value;
    value.real = slot.initialReal;
    // Only an Integer takes its integer from initialReal, cut towards zero, so -1 gives -1; a Flag
    // starts at 0 whatever initialReal holds.
    if (slot.valueClass == ValueClass::Integer)
        value.integer = static_cast<int32_t>(slot.initialReal);
    return value;
}

void InitValue(const ValueSlot& slot, MemberValue& value) {
    value = InitialValue(slot);
}

bool WriteValue(VkScoreRuleFiler& filer, const ValueSlot& slot, const MemberValue& value) {
    switch (slot.valueClass) {
    case ValueClass::Real:
        return filer.WriteDouble(value.real);
    case ValueClass::Integer:
        return filer.WriteInt(value.integer);
    case ValueClass::Flag:
        // Any non-zero integer is saved as true and comes back from ReadValue as 1.
        return filer.WriteBool(value.integer != 0);
    case ValueClass::SameText:
    case ValueClass::IdenticalText:
        return filer.WriteScoreString(value.text);
    case ValueClass::PackedColour:
        return filer.WriteInt(static_cast<int32_t>(value.colour.color()));
    case ValueClass::ColourNumber:
        return filer.WriteInt(static_cast<int32_t>(value.colour.colorNumber()));
    case ValueClass::Point:
        return filer.WriteDnGePoint3d(value.point);
    case ValueClass::Vector:
        return filer.WriteDnGeVector3d(value.vector);
    }
    // Reached only by a valueClass outside the enumeration, as every listed class returns inside
    // the switch.
    return false;
}

bool ReadValue(VkScoreRuleFiler& filer, const ValueSlot& slot, MemberValue& value) {
    switch (slot.valueClass) {
    case ValueClass::Real:
        return filer.ReadDouble(value.real);
    case ValueClass::Integer:
        return filer.ReadInt(value.integer);
    case ValueClass::Flag: {
        bool flag = false;
        if (!filer.ReadBool(flag))
            return false;
        value.integer = flag ? 1 : 0;
        return true;
    }
    case ValueClass::SameText:
    case ValueClass::IdenticalText:
        return filer.ReadScoreString(value.text);
    case ValueClass::PackedColour:
    case ValueClass::ColourNumber: {
        // Read into a local first, so a failed read leaves the colour as it was.
        int32_t stored = 0;
        if (!filer.ReadInt(stored))
            return false;
        // The stored number does not say which form it has; the slot's class does. A colour number
        // keeps the low 16 bits, so 65537 becomes 1.
        if (slot.valueClass == ValueClass::PackedColour)
            value.colour.setColor(static_cast<uint32_t>(stored));
        else
            value.colour.setColorNumber(static_cast<uint16_t>(stored & 0xFFFF));
        return true;
    }
    case ValueClass::Point:
        return filer.ReadDnGePoint3d(value.point);
    case ValueClass::Vector:
        return filer.ReadDnGeVector3d(value.vector);
    }
    return false;
}

bool ValueMatches(const ValueSlot& slot, const MemberValue& exam, const MemberValue& stored) {
    // A slot's own matcher replaces the class comparison entirely, tolerance included.
    if (slot.matcher)
        return slot.matcher(exam, stored);
    switch (slot.valueClass) {
    case ValueClass::Real:
        return IsNearlyEqual(exam.real, stored.real);
    case ValueClass::Integer:
    case ValueClass::Flag:
        return exam.integer == stored.integer;
    case ValueClass::SameText:
        return IsSameString(stored.text, exam.text);
    case ValueClass::IdenticalText:
        return SubRuleIdenticalText(stored.text, exam.text);
    case ValueClass::PackedColour:
    case ValueClass::ColourNumber:
        return stored.colour == exam.colour;
    case ValueClass::Point:
        return exam.point == stored.point;
    case ValueClass::Vector:
        return exam.vector == stored.vector;
    }
    return false;
}
