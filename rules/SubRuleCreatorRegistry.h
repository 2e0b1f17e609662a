#pragma once
// Creators of detail items keyed by sub-rule type code. The application context
// holds two: every detail class, and the kinds switched on in the options.
#include <cstdint>
#include <vector>

#include "rules/VkScoreCmpSubRule.h"

class HrString;

class VkTempRule {
public:
    VkTempRule() = default;
    VkTempRule(SubRuleCreatorFn creator, int32_t type) : mCreator(creator), mType(type) {}
    virtual ~VkTempRule() { mCreator = nullptr; }

    VkScoreCmpSubRule* create(DnDbObject* object) const {
        return mCreator ? mCreator(object) : nullptr;
    }
    VkScoreCmpSubRule* createDefault() const { return create(nullptr); }
    VkScoreCmpSubRule* createEmpty() const { return create(nullptr); }
    int32_t type() const { return mType; }
    int32_t typeCode() const { return mType; }
    SubRuleCreatorFn creator() const { return mCreator; }

private:
    SubRuleCreatorFn mCreator = nullptr;
    int32_t mType = 0;
};

class SubRuleCreatorRegistry {
public:
    SubRuleCreatorRegistry() = default;
    ~SubRuleCreatorRegistry();
    SubRuleCreatorRegistry(const SubRuleCreatorRegistry&) = delete;
    SubRuleCreatorRegistry& operator=(const SubRuleCreatorRegistry&) = delete;

    // False for a null creator or code 0; true and unchanged when the code is there.
    bool addCreator(SubRuleCreatorFn creator, int32_t type);
    void removeCreator(int32_t type);
    VkTempRule* findCreator(int32_t type) const;
    const std::vector<VkTempRule*>& entries() const { return mEntries; }
    void clear();

private:
    std::vector<VkTempRule*> mEntries;
};

// Item name (the options' name of a detail kind) to its creator and type code.
// False for an empty or unknown name; the outputs then stay as they were. The
// creator is null for a kind whose class is not part of this build.
bool FindSubRuleCreatorByItemName(const HrString& itemName, SubRuleCreatorFn& creator,
                                  int32_t& type);

// The options' switching of a detail kind by item name, on the enabled registry.
bool RegisterCompareKind(SubRuleCreatorRegistry& enabled, const HrString& itemName);
bool UnregisterCompareKind(SubRuleCreatorRegistry& enabled, const HrString& itemName);

// Fills the all-classes registry: every detail class's registrar, in start-up order.
void RegisterAllSubRuleCreators(SubRuleCreatorRegistry& all);
