#pragma once
// The samples open in the plug-in with their rule trees, the two detail-kind registries
// (every detail class, and the kinds switched on in the options) and the item-type table.
// The application context owns the one in use (ScoreAppContext::rules()).
#include "core/HrString.h"
#include "core/RuleTreeOwner.h"

#include <cstdint>
#include <memory>
#include <vector>

class RuleEnvironment;
class SubRuleCreatorRegistry;
class VkScoreSampleRule;
class VkTempRule;

struct RuleTypeEntry {
    int32_t type = 106;
    HrString name;
    bool visible = true;
    bool present = false;
};

class RuleTrees final : public RuleTreeOwner {
public:
    static constexpr int kRuleTypeCount = 11;

    // Null when the registries cannot be made.
    static RuleTrees* create(RuleEnvironment& environment);
    ~RuleTrees() override;
    RuleTrees(const RuleTrees&) = delete;
    RuleTrees& operator=(const RuleTrees&) = delete;

    // Samples (owned). Names are unique, compared exactly.
    const std::vector<VkScoreSampleRule*>& samples() const { return mSamples; }
    int sampleCount() const { return static_cast<int>(mSamples.size()); }
    int currentSampleIndex() const { return mCurrentSampleIndex; }
    void setCurrentSampleIndex(int index) { mCurrentSampleIndex = index; }
    VkScoreSampleRule* currentSample() const;
    int addSample(VkScoreSampleRule* sample);
    VkScoreSampleRule* findSample(const HrString& fileName) const;
    int indexOfSample(const HrString& fileName) const;
    void removeSample(const HrString& fileName);
    void clearSamples() override;

    const std::vector<VkTempRule*>* enabledSubRuleCreatorList() const;

    // Item-type table.
    RuleTypeEntry* ruleTypeTable() { return mRuleTypes; }
    void buildRuleTypeTable(const HrString& graphicItemName) override;
    void setRuleTypeVisible(int type, bool visible) override;
    bool isRuleTypeVisible(int type) const;
    void updateRuleTypePresence();

    RuleTrees* trees() override { return this; }
    bool chainReaches(const PathObjectBase* chain, const void* target) const override;
    void freeStaleChains(PathObjectBase** const* slots, int count) const override;
    SubRuleCreatorRegistry* subRuleCreators() override { return mSubRuleCreators.get(); }
    SubRuleCreatorRegistry* enabledSubRuleCreators() override { return mEnabledCreators.get(); }

private:
    explicit RuleTrees(RuleEnvironment& environment);

    RuleEnvironment& mEnvironment;
    std::unique_ptr<SubRuleCreatorRegistry> mEnabledCreators;
    std::unique_ptr<SubRuleCreatorRegistry> mSubRuleCreators;
    std::vector<VkScoreSampleRule*> mSamples;
    int32_t mCurrentSampleIndex = -1;
    RuleTypeEntry mRuleTypes[kRuleTypeCount];
};

// The detail kinds the graphics settings switch: their item names in the settings'
// order, and switching one in the enabled registry of the rule trees in use.
std::vector<HrString> GraphicsKindNames();
bool SwitchDetailKind(const HrString& itemName, bool on);
