#pragma once
// What the rule trees read of the plug-in's state, and what they tell it: the settings they
// compare and store with, the detail kinds that may be made, the samples open, and that a
// node is gone or an item kind is in use. The application context provides it; without one the rule
// code takes its defaults.
#include <cstdint>

class RuleTrees;
class SubRuleCreatorRegistry;

class RuleEnvironment {
public:
    // The one in use; null when there is none.
    static RuleEnvironment* current();

    virtual double matchPrecision() = 0;
    virtual int logLevel() const = 0;
    virtual int ruleFileVersion() const = 0;
    virtual uint32_t ruleFileTag() const = 0;
    virtual uint32_t sampleFileTag() const = 0;
    virtual RuleTrees* rules() = 0;
    virtual SubRuleCreatorRegistry* subRuleCreators() = 0;
    virtual SubRuleCreatorRegistry* enabledSubRuleCreators() = 0;
    // A rule node is deleted: no argument path may keep pointing at it.
    virtual void forgetRuleNode(const void* itemOrObject) = 0;
    virtual void setRuleTypeVisible(int type, bool visible) = 0;
    virtual void setScoringResultCode(int code) = 0;

protected:
    ~RuleEnvironment() = default;
};

// The match precision of the environment in use; 1.0, its default, without one.
double CurrentMatchPrecision();
// The log level of the environment in use; 0, nothing logged, without one.
int CurrentLogLevel();
