#include "subrules/EntityPropertySubRules.h"

#include "core/ScoreUtils.h"
#include "platform/db/DnDbEntity.h"
#include "rules/VkScoreRuleFiler.h"

namespace {

// Creators of the members that accept any entity.
template <class Member> VkScoreCmpSubRule* CreateForEntity(DnDbObject* object) {
    if (object && !DnDbEntity::cast(object))
        return nullptr;
    return new Member();
}

} // namespace

// ---- layer name ----

LayerNameSubRule::LayerNameSubRule() {
    mTag = "层名";
}
LayerNameSubRule::~LayerNameSubRule() = default;

void LayerNameSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const LayerNameSubRule*>(other))
        mLayerName = detail->mLayerName;
}

bool LayerNameSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteScoreString(mLayerName);
}

bool LayerNameSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadScoreString(mLayerName))
        return false;
    appendCompareFn(&compare);
    return true;
}

void LayerNameSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbEntity* entity = DnDbEntity::cast(object);
    if (!entity)
        return;
    mLayerName = entity->layer().c_str();
    mDxfCode = 8;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* LayerNameSubRule::create(DnDbObject* object) {
    return CreateForEntity<LayerNameSubRule>(object);
}
bool LayerNameSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double LayerNameSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<LayerNameSubRule*>(detail);
    DnDbEntity* exam = DnDbEntity::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return IsSameString(self->mLayerName, HrString(exam->layer().c_str())) ? self->score() : 0.0;
}

// ---- colour ----

ColorDataSubRule::ColorDataSubRule() {
    mTag = "颜色";
}
ColorDataSubRule::~ColorDataSubRule() = default;

void ColorDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const ColorDataSubRule*>(other))
        mColor = detail->mColor;
}

bool ColorDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteInt(static_cast<int32_t>(mColor.color()));
}

bool ColorDataSubRule::read(VkScoreRuleFiler* filer) {
    int32_t packed = 0;
    if (!readMemberHead(filer) || !filer->ReadInt(packed))
        return false;
    mColor.setColor(static_cast<uint32_t>(packed));
    appendCompareFn(&compare);
    return true;
}

void ColorDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbEntity* entity = DnDbEntity::cast(object);
    if (!entity)
        return;
    mColor = entity->color();
    mDxfCode = 62;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* ColorDataSubRule::create(DnDbObject* object) {
    return CreateForEntity<ColorDataSubRule>(object);
}
bool ColorDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double ColorDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<ColorDataSubRule*>(detail);
    DnDbEntity* exam = DnDbEntity::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return self->mColor == exam->color() ? self->score() : 0.0;
}

// ---- lineweight ----

LineWeightDataSubRule::LineWeightDataSubRule() {
    mTag = "对象线宽";
}
LineWeightDataSubRule::~LineWeightDataSubRule() = default;

void LineWeightDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const LineWeightDataSubRule*>(other))
        mLineWeight = detail->mLineWeight;
}

bool LineWeightDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteInt(mLineWeight);
}

bool LineWeightDataSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadInt(mLineWeight))
        return false;
    appendCompareFn(&compare);
    return true;
}

void LineWeightDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbEntity* entity = DnDbEntity::cast(object);
    if (!entity)
        return;
    mLineWeight = entity->lineWeight();
    mDxfCode = 370;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* LineWeightDataSubRule::create(DnDbObject* object) {
    return CreateForEntity<LineWeightDataSubRule>(object);
}
bool LineWeightDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double LineWeightDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<LineWeightDataSubRule*>(detail);
    DnDbEntity* exam = DnDbEntity::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return self->mLineWeight == exam->lineWeight() ? self->score() : 0.0;
}

// ---- linetype ----

LtypeDataSubRule::LtypeDataSubRule() {
    mTag = "对象线型";
}
LtypeDataSubRule::~LtypeDataSubRule() = default;

void LtypeDataSubRule::copyFrom(const ScoreRuleBase* other) {
    VkScoreCmpSubRule::copyFrom(other);
    if (auto* detail = dynamic_cast<const LtypeDataSubRule*>(other))
        mLinetypeName = detail->mLinetypeName;
}

bool LtypeDataSubRule::write(VkScoreRuleFiler* filer) {
    return writeMemberHead(filer) && filer->WriteScoreString(mLinetypeName);
}

bool LtypeDataSubRule::read(VkScoreRuleFiler* filer) {
    if (!readMemberHead(filer) || !filer->ReadScoreString(mLinetypeName))
        return false;
    appendCompareFn(&compare);
    return true;
}

void LtypeDataSubRule::initFromEntity(DnDbObject* object, DnDbExtents&) {
    DnDbEntity* entity = DnDbEntity::cast(object);
    if (!entity)
        return;
    mLinetypeName = entity->linetype().c_str();
    mDxfCode = 6;
    appendCompareFn(&compare);
}

VkScoreCmpSubRule* LtypeDataSubRule::create(DnDbObject* object) {
    return CreateForEntity<LtypeDataSubRule>(object);
}
bool LtypeDataSubRule::registerCreator(SubRuleCreatorRegistry& all) {
    return all.addCreator(&create, kType);
}

double LtypeDataSubRule::compare(VkScoreCmpSubRule* detail, DnDbObject* examObject, DbHelp*) {
    auto* self = dynamic_cast<LtypeDataSubRule*>(detail);
    DnDbEntity* exam = DnDbEntity::cast(examObject);
    if (!self || !exam)
        return 0.0;
    return SubRuleIdenticalText(self->mLinetypeName, HrString(exam->linetype().c_str()))
               ? self->score()
               : 0.0;
}
