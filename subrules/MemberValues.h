#pragma once
// The value classes of detail members. A member's values are slots; each slot names
// its class, which fixes how the value is stored in a rule file and how it is
// compared with the exam's value, and the getter that takes it from an object.
#include <cstdint>

#include "core/HrString.h"
#include "platform/db/DnCmColor.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbObject;
class VkScoreRuleFiler;

enum class ValueClass : uint8_t {
    Real,          // double (tag 9); |exam - stored| <= 0.00001, the bound included
    Integer,       // int32 (tag 3); exact
    Flag,          // bool (tag 8); exact
    SameText,      // text (tag 2); both present, same bytes, letter case counts
    IdenticalText, // text (tag 2); same bytes, an absent text counts as empty
    PackedColour,  // colour as its packed 32-bit value (tag 3); colour equality
    ColourNumber,  // colour as its 16-bit colour number (tag 3); colour equality
    Point,         // three doubles (tag 5); geometry equality at the default tolerance
    Vector,        // three doubles (tag 5); vector equality at the default tolerance
};

// One value; the slot's class says which field holds it.
struct MemberValue {
    double real = 0.0;
    int32_t integer = 0; // Integer, and Flag as 0 or 1
    HrString text;
    DnCmColor colour;
    DnGePoint3d point;
    DnGeVector3d vector;
};

// Takes the value from an object already known to be of the member's kind; leaves
// it as it is where the property cannot be read.
using ValueGetter = void (*)(DnDbObject& object, MemberValue& out);
// A comparison of a member with a rule of its own (exam value first).
using ValueMatcher = bool (*)(const MemberValue& exam, const MemberValue& stored);

struct ValueSlot {
    ValueClass valueClass;
    ValueGetter get;
    double initialReal = 0.0;       // a Real's or an Integer's initial value
    ValueMatcher matcher = nullptr; // null: the class's own comparison
};

// A value as the slot starts it; InitValue sets one back to that.
MemberValue InitialValue(const ValueSlot& slot);
void InitValue(const ValueSlot& slot, MemberValue& value);
bool WriteValue(VkScoreRuleFiler& filer, const ValueSlot& slot, const MemberValue& value);
bool ReadValue(VkScoreRuleFiler& filer, const ValueSlot& slot, MemberValue& value);
bool ValueMatches(const ValueSlot& slot, const MemberValue& exam, const MemberValue& stored);
