/*
 * Finds detail members by type code or item name over the creator lists that the member files
 * supply. FindMemberCreator searches those lists directly, while Members() keeps the entries in
 * item-name test order for the other lookups. A new member therefore needs both a creator in one
 * of the lists and its type code in the order tables; without the second it is neither registered
 * nor found by name.
 */
#include "subrules/SubRuleFamily.h"

#include "core/ScoreUtils.h"
#include "subrules/AttributeSubRules.h"
#include "subrules/BlockReferenceSubRules.h"
#include "subrules/DimStyleRecordSubRules.h"
#include "subrules/EllipseSubRules.h"
#include "subrules/EntityPropertySubRules.h"
#include "subrules/HatchSubRules.h"
#include "subrules/LayerRecordSubRules.h"
#include "subrules/LineArcCircleSubRules.h"
#include "subrules/LwPolylineSubRules.h"
#include "subrules/MTextSubRules.h"
#include "subrules/PolylineSubRules.h"
#include "subrules/SubRuleOrders.h"
#include "subrules/SysVarSubRules.h"
#include "subrules/TextStyleRecordSubRules.h"
#include "subrules/TextSubRules.h"

#include <vector>

namespace {

// Each file of members lists its creators; a member missing from every list is not
// part of this build yet.
std::span<const MemberCreator> (*const kCreatorLists[])() = {
    &EntityPropertyCreators,  &LineArcCircleCreators,  &SysVarCreators,     &LayerRecordCreators,
    &TextStyleRecordCreators, &DimStyleRecordCreators, &PolylineCreators,   &TextCreators,
    &MTextCreators,           &HatchCreators,          &LwPolylineCreators, &EllipseCreators,
    &BlockReferenceCreators,  &AttributeCreators,
};

// The first entry with the code wins, so a code must not occur in two lists. The result points
// into the list's own storage, which must therefore outlive the call.
const MemberCreator* FindMemberCreator(int32_t type) {
    for (auto list : kCreatorLists) {
        for (const MemberCreator& member : list()) {
            if (member.type == type)
                return &member;
        }
    }
    return nullptr;
}

// The members in the order their item names are tested, each with its item name.
std::vector<SubRuleMemberInfo> CollectMembers() {
    std::vector<SubRuleMemberInfo> members;
    for (int32_t type : ItemNameTestOrder()) {
        const MemberCreator* member = FindMemberCreator(type);
        members.push_back({type, member ? member->itemName() : ""});
    }
    return members;
}

const std::vector<SubRuleMemberInfo>& Members() {
    // Built on the first call and not changed afterwards, so the pointers handed out by
    // SubRuleMembers and FindSubRuleMember stay valid.
    static const std::vector<SubRuleMemberInfo> members = CollectMembers();
    return members;
}

} // namespace

SubRuleCreatorFn SubRuleMemberCreator(int32_t type) {
    const MemberCreator* member = FindMemberCreator(type);
    return member ? member->create : nullptr;
}

const SubRuleMemberInfo* SubRuleMembers(int& count) {
    count = static_cast<int>(Members().size());
    return Members().data();
}

// Also finds types that have no creator, so a result here does not mean that SubRuleMemberCreator
// gives one.
const SubRuleMemberInfo* FindSubRuleMember(int32_t type) {
    for (const SubRuleMemberInfo& member : Members()) {
        if (member.type == type)
            return &member;
    }
    return nullptr;
}

bool FindSubRuleCreatorByItemName(const HrString& itemName, SubRuleCreatorFn& creator,
                                  int32_t& type) {
    // The caller's creator and type are set only on a match; when the result is false they are
    // unchanged.
    if (itemName.isEmpty())
        return false;
    for (const SubRuleMemberInfo& member : Members()) {
        if (IsSameString(itemName, HrString(member.itemName))) {
            creator = SubRuleMemberCreator(member.type);
            type = member.type;
            return true;
        }
    }
    return false;
}

void RegisterAllSubRuleCreators(SubRuleCreatorRegistry& all) {
    for (int32_t type : RegistrationOrder()) {
        if (SubRuleCreatorFn creator = SubRuleMemberCreator(type))
            all.addCreator(creator, type);
    }
}

bool SubRuleNearlyEqual(double exam, double stored) {
    return IsNearlyEqual(exam, stored);
}

bool SubRuleIdenticalText(const HrString& a, const HrString& b) {
    // Checking the lengths first lets one index serve both texts, and two texts of length 0 match
    // without text() being read.
    if (a.length() != b.length())
        return false;
    for (int i = 0; i < a.length(); ++i) {
        if (a.text()[i] != b.text()[i])
            return false;
    }
    return true;
}
