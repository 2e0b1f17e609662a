#pragma once
// The system-variable member: built by name, it reads the variable from the sample
// when it is built and from the exam drawing when it is scored.
#include <span>

#include "platform/db/DnResBuf.h"
#include "subrules/MemberTable.h"

// Holds one result buffer: 5000 none, 5001 real, 5002 point, 5003 short, 5004 angle,
// 5005 text, 5006 entity name, 5010 long. Values compare exactly, texts byte for byte.
class SysVarSubRule final : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 16;

    SysVarSubRule();
    ~SysVarSubRule() override;
    SysVarSubRule(const SysVarSubRule&) = delete;
    SysVarSubRule& operator=(const SysVarSubRule&) = delete;

    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromName(int32_t kind, const HrString& name, DbSampleHelp* drawing) override;

    const DnResBuf& value() const { return mValue; }

    // A new member only when given no object: no entity ever gets one.
    static VkScoreCmpSubRule* create(DnDbObject* object);
    static const char* itemName() { return "系统变量"; }
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);

private:
    DnResBuf mValue;
};

std::span<const MemberCreator> SysVarCreators();
