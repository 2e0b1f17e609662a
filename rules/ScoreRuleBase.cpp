/*
 * Keeps the state common to all nodes of a rule tree and files it as one record. write() and
 * read() go through the same values in the same order, and their && chains stop at the first step
 * that fails. The parent link is a plain pointer that is neither filed nor deleted here;
 * findAncestor() climbs it.
 */
#include "rules/ScoreRuleBase.h"

#include "core/Log.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreRuleFiler.h"
#include "rules/VkScoreSampleRule.h"

ScoreRuleBase::ScoreRuleBase() = default;
ScoreRuleBase::~ScoreRuleBase() = default;

void ScoreRuleBase::copyFrom(const ScoreRuleBase* other) {
    if (!other || other == this)
        return;
    mDefaultScore = other->mDefaultScore;
    mParent = other->mParent;
    mTag = other->mTag;
    mIsObjectived = other->mIsObjectived;
}

double ScoreRuleBase::score() const {
    return mDefaultScore;
}
int32_t ScoreRuleBase::ruleKind() const {
    return Rule_ScoreBase;
}
void ScoreRuleBase::highlight() {}
void ScoreRuleBase::unhighlight() {}
void ScoreRuleBase::removeFromParent() {}

bool ScoreRuleBase::Step(bool done, const char* failure) {
    if (!done)
        WriteLog(failure, 3);
    return done;
}

bool ScoreRuleBase::write(VkScoreRuleFiler* filer) {
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    // The constant goes out, not the virtual ruleKind(), so the base part of a derived node still
    // reads back as kind 1.
    return Step(filer->writeRuleType(Rule_ScoreBase), "writeRuleType Rule_ScoreBase fail!") &&
           Step(filer->WriteScoreString(mTag), "writeScoreString mTag fail!") &&
           Step(filer->WriteDouble(mDefaultScore), "writeInt mDefaultScore fail!") &&
           Step(filer->WriteBool(mIsObjectived), "writeBool mIsObjectived fail!");
}

// Values go straight into the members: when the score fails to read, the tag has already been
// replaced.
bool ScoreRuleBase::read(VkScoreRuleFiler* filer) {
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    int32_t kind = 0;
    return Step(filer->ReadRuleType(kind), "readRuleType theRt fail!") &&
           Step(kind == Rule_ScoreBase, "theRt != Rule_ScoreBase") &&
           Step(filer->ReadScoreString(mTag), "readScoreString mTag fail!") &&
           Step(filer->ReadDouble(mDefaultScore), "readInt mDefaultScore fail!") &&
           Step(filer->ReadBool(mIsObjectived), "readBool mIsObjectived fail!");
}

HrString ScoreRuleBase::getTag() const {
    return mTag;
}
void ScoreRuleBase::setTag(const HrString& tag) {
    mTag = tag;
}
void ScoreRuleBase::setDefaultScore(double value) {
    mDefaultScore = value;
}
void ScoreRuleBase::setParent(ScoreRuleBase* node) {
    mParent = node;
}
void ScoreRuleBase::setObjectived(bool flag) {
    mIsObjectived = flag;
}

// A node of kind 4 asking for kind 5 gets null at once, without a climb.
ScoreRuleBase* ScoreRuleBase::findAncestor(int32_t kind) const {
    if (ruleKind() <= kind)
        return nullptr;
    if (kind == Rule_ScoreConfig) {
        if (!mParent)
            return nullptr;
        ScoreRuleBase* top = mParent;
        while (top->parent())
            top = top->parent();
        // The cast below is valid only for a sample, so a tree with another kind at its top gives
        // null.
        if (top->ruleKind() != Rule_ScoreSample)
            return nullptr;
        return &static_cast<VkScoreSampleRule*>(top)->configRule();
    }
    for (ScoreRuleBase* node = mParent; node; node = node->parent()) {
        if (node->ruleKind() == kind)
            return node;
    }
    return nullptr;
}
