#pragma once
// The family of detail items: every member found by type code or item name, their
// orders (subrules/SubRuleOrders.h, which the graphics settings read too) and the
// helpers each member's creator, registrar and compare functions share.
#include <cstdint>

#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreCmpSubRule.h"
#include "subrules/SubRuleOrders.h"

// What every member class declares: its type code, construction, copy, record
// body, start from a sample entity, and the creator, registrar and compare
// functions the registries hold. Each class adds its own fields and getters.
#define SUBRULE_MEMBER(Class, typeCode)                                                            \
public:                                                                                            \
    static constexpr int32_t kType = typeCode;                                                     \
    Class();                                                                                       \
    ~Class() override;                                                                             \
    void copyFrom(const ScoreRuleBase* other) override;                                            \
    int32_t ruleKind() const override {                                                            \
        return kType;                                                                              \
    }                                                                                              \
    bool write(VkScoreRuleFiler* filer) override;                                                  \
    bool read(VkScoreRuleFiler* filer) override;                                                   \
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;                      \
    static VkScoreCmpSubRule* create(DnDbObject* object);                                          \
    static bool registerCreator(SubRuleCreatorRegistry& all);                                      \
    static SubRuleCreatorFn getCreator() {                                                         \
        return &create;                                                                            \
    }                                                                                              \
    static const char* itemName();                                                                 \
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);

struct SubRuleMemberInfo {
    int32_t type;         // sub-rule type code, 16 to 98
    const char* itemName; // the options' item name
};

// The 82 members in the order their item names are tested (subrules/SubRuleOrders.h).
const SubRuleMemberInfo* SubRuleMembers(int& count);
const SubRuleMemberInfo* FindSubRuleMember(int32_t type);
// The creator of a member; null while its class is not part of this build.
SubRuleCreatorFn SubRuleMemberCreator(int32_t type);

// The compare helpers of the family (exam value first).
bool SubRuleNearlyEqual(double exam, double stored);             // |exam - stored| <= 1e-5
bool SubRuleIdenticalText(const HrString& a, const HrString& b); // absent counts as empty
