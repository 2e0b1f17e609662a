#pragma once
// Every node of a sample's score rule tree derives from ScoreRuleBase.
#include <cstdint>

#include "core/HrString.h"

class VkScoreRuleFiler;

// The rule kind every node reports and every record carries. A concrete detail
// reports its sub-rule type code (16 to 98) instead.
using ScoreRuleKind = int32_t;
enum : int32_t {
    Rule_ScoreBase = 1,
    Rule_ScoreConfig = 2,
    Rule_ScoreVisual = 3,
    Rule_ScoreCmpSub = 4,
    Rule_ScoreObject = 5,
    Rule_ScoreDrawing = 6,
    Rule_Score = 7,
    Rule_ScoreSample = 8,
};

class ScoreRuleBase {
public:
    ScoreRuleBase();
    virtual ~ScoreRuleBase();
    ScoreRuleBase(const ScoreRuleBase&) = delete;
    ScoreRuleBase& operator=(const ScoreRuleBase&) = delete;

    // Copies the full score, the parent link, the tag and the objective flag.
    // The owner of the copy sets the copy's parent right afterwards.
    virtual void copyFrom(const ScoreRuleBase* other);
    virtual double score() const;
    virtual int32_t ruleKind() const;
    virtual void highlight();
    virtual void unhighlight();
    virtual void removeFromParent();
    // Records of record versions 1 to 3; false on any other version, a null
    // filer, a wrong rule kind or the first failing value.
    virtual bool write(VkScoreRuleFiler* filer);
    virtual bool read(VkScoreRuleFiler* filer);
    // A step of a record: false, with the failure logged, when it failed.
    static bool Step(bool done, const char* failure);

    double getScore() const { return score(); }
    int32_t getRuleKind() const { return ruleKind(); }

    HrString getTag() const;
    void setTag(const HrString& tag);
    double defaultScore() const { return mDefaultScore; }
    void setDefaultScore(double value);
    ScoreRuleBase* parent() const { return mParent; }
    void setParent(ScoreRuleBase* node);
    void setObjectived(bool flag);

    // Nearest node of the given kind above this one; kind 2 gives the config
    // rule of the sample at the top of the tree. Null when not found or when
    // kind is not below this node's own kind.
    ScoreRuleBase* findAncestor(int32_t kind) const;

protected:
    HrString mTag;
    bool mIsObjectived = false;
    double mDefaultScore = 0.0;
    ScoreRuleBase* mParent = nullptr;
};

// True for the record versions every record body knows.
inline bool IsKnownRecordVersion(int32_t version) {
    return version >= 1 && version <= 3;
}
