#include "subrules/LineArcCircleSubRules.h"

#include <cmath>

#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreRuleFiler.h"

namespace {

template <class Member, class Kind> VkScoreCmpSubRule* CreateFor(DnDbObject* object) {
    if (object && !Kind::cast(object))
        return nullptr;
    return new Member();
}

} // namespace

// ---- line ----

LineScoreCmpSubRule::LineScoreCmpSubRule() {
    mTag = "直线点";
}
LineScoreCmpSubRule::~LineScoreCmpSubRule() = default;

void LineScoreCmpSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const LineScoreCmpSubRule*>(other)) {
        mStart = detail->mStart;
        mEnd = detail->mEnd;
    }
}

bool LineScoreCmpSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteDnGePoint3d(mStart) &&
           filer->WriteDnGePoint3d(mEnd);
}

bool LineScoreCmpSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadDnGePoint3d(mStart) || !filer->ReadDnGePoint3d(mEnd))
        return false;
    appendCompareFn(&compare);
    return true;
}

void LineScoreCmpSubRule::initFromEntity(DnDbObject* object, DnDbExtents& detailBox) {
    DnDbLine* line = DnDbLine::cast(object);
    if (!line)
        return;
    mStart = line->startPoint();
    mEnd = line->endPoint();
    mDxfCode = 10;
    appendCompareFn(&compare);
    auto* frame = static_cast<VkScoreConfigRule*>(findAncestor(Rule_ScoreConfig));
    if (!frame)
        return;
    // Stored relative to the sample's base point.
    mStart.transformBy(frame->matrix());
    mEnd.transformBy(frame->matrix());
    for (int i = 0; i < 3; ++i) {
        const bool endBelow = mEnd[i] < mStart[i];
        mMinPoint[i] = endBelow ? mEnd[i] : mStart[i];
        mMaxPoint[i] = endBelow ? mStart[i] : mEnd[i];
    }
    detailBox.set(mMinPoint, mMaxPoint);
}

VkScoreCmpSubRule* LineScoreCmpSubRule::create(DnDbObject* object) {
    return CreateFor<LineScoreCmpSubRule, DnDbLine>(object);
}
bool LineScoreCmpSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double LineScoreCmpSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject,
                                    DbHelp* examDrawing) {
    auto* self = dynamic_cast<LineScoreCmpSubRule*>(detail);
    DnDbLine* exam = DnDbLine::cast(examObject);
    if (!self || !exam || !examDrawing)
        return 0.0;
    // The exam's end points are taken in its own frame; only the length counts, so
    // where the exam line lies and which way it runs play no part.
    DnGePoint3d examStart = exam->startPoint();
    DnGePoint3d examEnd = exam->endPoint();
    if (auto* examFrame = dynamic_cast<DbExamHelp*>(examDrawing)) {
        examStart.transformBy(examFrame->toOriginMatrix());
        examEnd.transformBy(examFrame->toOriginMatrix());
    }
    const double examLength = examEnd.distanceTo(examStart);
    const double storedLength = self->mStart.distanceTo(self->mEnd);
    return std::fabs(examLength - storedLength) < 0.00001 ? self->score() : 0.0;
}

// ---- circle radius ----

CircleRadiusDataSubRule::CircleRadiusDataSubRule() {
    mTag = "圆半径";
}
CircleRadiusDataSubRule::~CircleRadiusDataSubRule() = default;

void CircleRadiusDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const CircleRadiusDataSubRule*>(other))
        mRadius = detail->mRadius;
}

bool CircleRadiusDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteDouble(mRadius);
}

bool CircleRadiusDataSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadDouble(mRadius))
        return false;
    appendCompareFn(&compare);
    return true;
}

void CircleRadiusDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbCircle* circle = DnDbCircle::cast(object);
    if (!circle)
        return;
    mRadius = circle->radius();
    mDxfCode = 40;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* CircleRadiusDataSubRule::create(DnDbObject* object) {
    return CreateFor<CircleRadiusDataSubRule, DnDbCircle>(object);
}
bool CircleRadiusDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double CircleRadiusDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject,
                                        DbHelp*) {
    auto* self = dynamic_cast<CircleRadiusDataSubRule*>(detail);
    DnDbCircle* exam = DnDbCircle::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return SubRuleNearlyEqual(exam->radius(), self->mRadius) ? self->score() : 0.0;
}

// ---- arc radius ----

ArcRadiusDataSubRule::ArcRadiusDataSubRule() {
    mTag = "圆弧半径";
}
ArcRadiusDataSubRule::~ArcRadiusDataSubRule() = default;

void ArcRadiusDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const ArcRadiusDataSubRule*>(other))
        mRadius = detail->mRadius;
}

bool ArcRadiusDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteDouble(mRadius);
}

bool ArcRadiusDataSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadDouble(mRadius))
        return false;
    appendCompareFn(&compare);
    return true;
}

void ArcRadiusDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbArc* arc = DnDbArc::cast(object);
    if (!arc)
        return;
    mRadius = arc->radius();
    mDxfCode = 40;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* ArcRadiusDataSubRule::create(DnDbObject* object) {
    return CreateFor<ArcRadiusDataSubRule, DnDbArc>(object);
}
bool ArcRadiusDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double ArcRadiusDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<ArcRadiusDataSubRule*>(detail);
    DnDbArc* exam = DnDbArc::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return SubRuleNearlyEqual(exam->radius(), self->mRadius) ? self->score() : 0.0;
}

// ---- arc angles ----

ArcAngleDataSubRule::ArcAngleDataSubRule() {
    mTag = "圆弧角度";
}
ArcAngleDataSubRule::~ArcAngleDataSubRule() = default;

void ArcAngleDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const ArcAngleDataSubRule*>(other)) {
        mStartAngle = detail->mStartAngle;
        mEndAngle = detail->mEndAngle;
    }
}

bool ArcAngleDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteDouble(mStartAngle) &&
           filer->WriteDouble(mEndAngle);
}

bool ArcAngleDataSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadDouble(mStartAngle) || !filer->ReadDouble(mEndAngle))
        return false;
    appendCompareFn(&compare);
    return true;
}

void ArcAngleDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbArc* arc = DnDbArc::cast(object);
    if (!arc)
        return;
    mStartAngle = arc->startAngle();
    mEndAngle = arc->endAngle();
    mDxfCode = 50;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* ArcAngleDataSubRule::create(DnDbObject* object) {
    return CreateFor<ArcAngleDataSubRule, DnDbArc>(object);
}
bool ArcAngleDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double ArcAngleDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<ArcAngleDataSubRule*>(detail);
    DnDbArc* exam = DnDbArc::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return SubRuleNearlyEqual(exam->startAngle(), self->mStartAngle) &&
                   SubRuleNearlyEqual(exam->endAngle(), self->mEndAngle)
               ? self->score()
               : 0.0;
}
