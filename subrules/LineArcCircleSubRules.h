#pragma once
// Geometry details of lines, circles and arcs.
#include "subrules/SubRuleFamily.h"

class LineScoreCmpSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 45;
    LineScoreCmpSubRule();
    ~LineScoreCmpSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    // Stores the end points in the sample's frame and sets the detail box to
    // the box of those points.
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    const DnGePoint3d& startPoint() const { return mStart; }
    const DnGePoint3d& endPoint() const { return mEnd; }

private:
    DnGePoint3d mStart;
    DnGePoint3d mEnd;
};

class CircleRadiusDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 51;
    CircleRadiusDataSubRule();
    ~CircleRadiusDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    double radius() const { return mRadius; }

private:
    double mRadius = 0.0;
};

class ArcRadiusDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 52;
    ArcRadiusDataSubRule();
    ~ArcRadiusDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    double radius() const { return mRadius; }

private:
    double mRadius = 0.0;
};

class ArcAngleDataSubRule : public VkScoreCmpSubRule {
public:
    static constexpr int32_t kType = 53;
    ArcAngleDataSubRule();
    ~ArcAngleDataSubRule() override;
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override { return kType; }
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    void initFromEntity(DnDbObject* object, DnDbExtents& detailBox) override;

    static VkScoreCmpSubRule* create(DnDbObject* object);
    static bool registerCreator(SubRuleCreatorRegistry& all);
    static SubRuleCreatorFn getCreator() { return &create; }
    static double compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp* examDrawing);
    double startAngle() const { return mStartAngle; }
    double endAngle() const { return mEndAngle; }

private:
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
};
