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

bool ScoreRuleBase::write(VkScoreRuleFiler* filer) {
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    if (!filer->writeRuleType(Rule_ScoreBase)) {
        WriteLog("writeRuleType Rule_ScoreBase fail!", 3);
        return false;
    }
    if (!filer->WriteScoreString(mTag)) {
        WriteLog("writeScoreString mTag fail!", 3);
        return false;
    }
    if (!filer->WriteDouble(mDefaultScore)) {
        WriteLog("writeInt mDefaultScore fail!", 3);
        return false;
    }
    if (!filer->WriteBool(mIsObjectived)) {
        WriteLog("writeBool mIsObjectived fail!", 3);
        return false;
    }
    return true;
}

bool ScoreRuleBase::read(VkScoreRuleFiler* filer) {
    if (!filer || !IsKnownRecordVersion(filer->version()))
        return false;
    int32_t kind = 0;
    if (!filer->ReadRuleType(kind)) {
        WriteLog("readRuleType theRt fail!", 3);
        return false;
    }
    if (kind != Rule_ScoreBase) {
        WriteLog("theRt != Rule_ScoreBase", 3);
        return false;
    }
    if (!filer->ReadScoreString(mTag)) {
        WriteLog("readScoreString mTag fail!", 3);
        return false;
    }
    if (!filer->ReadDouble(mDefaultScore)) {
        WriteLog("readInt mDefaultScore fail!", 3);
        return false;
    }
    if (!filer->ReadBool(mIsObjectived)) {
        WriteLog("readBool mIsObjectived fail!", 3);
        return false;
    }
    return true;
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

ScoreRuleBase* ScoreRuleBase::findAncestor(int32_t kind) const {
    if (ruleKind() <= kind)
        return nullptr;
    if (kind == Rule_ScoreConfig) {
        if (!mParent)
            return nullptr;
        ScoreRuleBase* top = mParent;
        while (top->parent())
            top = top->parent();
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
