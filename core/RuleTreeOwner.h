#pragma once
// What the application context needs of the rule trees it owns (the samples and their
// items and objects, the detail-kind registries, the item-type table): to empty them, to
// keep its argument-path slots from naming a node that is gone, and what it passes on to
// the rule code as its RuleEnvironment. The rule code provides it (rules/RuleTrees.h).
class HrString;
class PathObjectBase;
class RuleTrees;
class SubRuleCreatorRegistry;

class RuleTreeOwner {
public:
    virtual ~RuleTreeOwner() = default;

    virtual RuleTrees* trees() = 0;
    // Deletes every sample; the context is told of the nodes first.
    virtual void clearSamples() = 0;
    // True when the chain holds an item or object whose rule is target or lies below it
    // (null target: any rule at all).
    virtual bool chainReaches(const PathObjectBase* chain, const void* target) const = 0;
    // Frees every chain that names an item or object no longer in the rule tree of a listed
    // sample (the stale pointer is compared, never followed).
    virtual void freeStaleChains(PathObjectBase** const* slots, int count) const = 0;

    virtual SubRuleCreatorRegistry* subRuleCreators() = 0;
    virtual SubRuleCreatorRegistry* enabledSubRuleCreators() = 0;
    virtual void setRuleTypeVisible(int type, bool visible) = 0;
    // Names every item type; the graphic items get the name given.
    virtual void buildRuleTypeTable(const HrString& graphicItemName) = 0;
};
