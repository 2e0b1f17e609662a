#pragma once
// Details that every entity has: layer, colour, lineweight and linetype.
#include "platform/db/DnCmColor.h"
#include "subrules/SubRuleFamily.h"

class LayerNameSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 17;
    LayerNameSubRule();
    ~LayerNameSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    const HrString& layerName() const { return mLayerName; }

private:
    HrString mLayerName;
};

class ColorDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 18;
    ColorDataSubRule();
    ~ColorDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    const DnCmColor& color() const { return mColor; }

private:
    DnCmColor mColor;
};

class LineWeightDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 43;
    LineWeightDataSubRule();
    ~LineWeightDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    int32_t lineWeight() const { return mLineWeight; }

private:
    int32_t mLineWeight = 0;
};

class LtypeDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 44;
    LtypeDataSubRule();
    ~LtypeDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    const HrString& linetypeName() const { return mLinetypeName; }

private:
    HrString mLinetypeName;
};
