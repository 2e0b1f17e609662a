#pragma once
// The family of detail items: the master table of every member and the helpers
// each member's creator, registrar and compare functions share.
#include <cstdint>

#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreCmpSubRule.h"

struct SubRuleMemberInfo {
    int32_t type;                     // sub-rule type code, 16 to 98
    const char* itemName;             // the options' item name
    const char* displayName;          // a new detail's tag; null for the system variable
    SubRuleCreatorFn (*getCreator)(); // null while the class is not built
};

// The 82 members in the order their item names are tested.
const SubRuleMemberInfo* SubRuleMembers(int& count);
const SubRuleMemberInfo* FindSubRuleMember(int32_t type);

// The compare helpers of the family (exam value first).
bool SubRuleNearlyEqual(double exam, double stored);             // |exam - stored| <= 1e-5
bool SubRuleIdenticalText(const HrString& a, const HrString& b); // absent counts as empty
