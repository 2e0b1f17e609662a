/*
 * Describes one object of the sample drawing by a set of details and scores what the exam drawing
 * has in its place. The details are made by registry creators: from the opened entity, from a
 * name, or by type code when an object is copied or read. Scoring finds the exam object through
 * the match group, or directly when there is no group, runs the details on it and leaves a result
 * in each, which the score sums then read. The record stores the handle but not the object id, so
 * after reading, bindObjectId must run before anything that opens the sample object.
 */
#include "rules/VkScoreObjectRule.h"

#include "core/RuleEnvironment.h"
#include "core/SCalExtents.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbObject.h"
#include "platform/db/DnDbOpened.h"
#include "platform/db/entities/DnDb2dPolyline.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/host/dned.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreDrawingRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreRuleFiler.h"
#include "rules/VkScoreSampleRule.h"

namespace {

struct ClassDisplayName {
    const char* dxfName;
    const char* displayName;
};

// The display names double as tags: createSubRulesFromEntity writes one into mTag and isClassOfTag
// compares against it. If a text here changes, objects tagged with the old text no longer match
// their class.
const ClassDisplayName kClassDisplayNames[] = {
    {"ACAD_PROXY_ENTITY", "代理实体"},
    {"LINE", "直线"},
    {"LWPOLYLINE", "优化多段线"},
    {"AcDbSubDMesh", "网格"},
    {"MLINE", "多线"},
    {"MTEXT", "多行文字"},
    {"TEXT", "文字"},
    {"ARC", "圆弧"},
    {"CIRCLE", "圆"},
    {"ELLIPSE", "椭圆"},
    {"HATCH", "填充"},
    {"IMAGE", "图像"},
    {"INSERT", "块引用"},
    {"LEADER", "引线"},
    {"3DFACE", "三维面"},
    {"3DSOLID", "三维实体"},
    {"ATTDEF", "属性定义"},
    {"ATTRIB", "属性"},
    {"DIMENSION", "标注"},
    {"AcDbHelix", "螺旋"},
    {"AcDbLight", "光源"},
    {"POINT", "点"},
    {"POLYLINE", "多段线"},
    {"RAY", "射线"},
    {"SPLINE", "样条曲线"},
    {"TABLE", "表"},
    {"TOLERANCE", "公差"},
    {"TRACE", "跟踪"},
    {"VIEWPORT", "视口"},
    {"XLINE", "构造线"},
    {"LAYER", "图层"},
    {"DIMSTYLE", "标注样式"},
    {"LTYPE", "线型样式"},
    {"STYLE", "文字样式"},
};

// The creators switched on at present, used when new details are made. Null without a rule
// environment, and then no details are made.
const SubRuleCreatorRegistry* EnabledCreators() {
    RuleEnvironment* environment = RuleEnvironment::current();
    return environment ? environment->enabledSubRuleCreators() : nullptr;
}

// The full set, for copying and reading: a detail that already exists must be rebuilt even if its
// creator is not enabled now.
const SubRuleCreatorRegistry* AllCreators() {
    RuleEnvironment* environment = RuleEnvironment::current();
    return environment ? environment->subRuleCreators() : nullptr;
}

double Sum(const std::vector<double>& scores) {
    double sum = 0.0;
    for (const double score : scores)
        sum += score;
    return sum;
}

bool IsEntityItemKind(int32_t kind) {
    return kind == ObjectKind_Entity || kind == ObjectKind_Included ||
           kind == ObjectKind_CentreLine;
}

// End points of a two-point segment: a line, a straight two-vertex lightweight
// polyline or a 2D polyline of exactly two plain vertices.
bool SegmentEnds(DnDbObject* object, DnGePoint3d& a, DnGePoint3d& b) {
    if (DnDbLine* line = DnDbLine::cast(object)) {
        a = line->startPoint();
        b = line->endPoint();
        return true;
    }
    if (DnDbPolyline* poly = DnDbPolyline::cast(object)) {
        double bulge = 0.0;
        // The bulge at vertex 0 belongs to the segment from vertex 0 to vertex 1; any value but 0
        // makes it an arc, which has no single direction to measure.
        return poly->numVerts() == 2 && poly->getPointAt(0, a) == Dn::eOk &&
               poly->getPointAt(1, b) == Dn::eOk && poly->getBulgeAt(0, bulge) == Dn::eOk &&
               bulge == 0.0;
    }
    if (DnDb2dPolyline* poly = DnDb2dPolyline::cast(object)) {
        // The array below has room for two ends, so longer polylines must be turned away before
        // the loop.
        if (poly->subentCount() > 2)
            return false;
        DnGePoint3d ends[2];
        for (size_t i = 0; i < poly->subentCount(); ++i) {
            DnDbOpened<> vertex(poly->subentId(i), DnDb::kForRead);
            if (!vertex)
                continue; // a vertex that cannot be read counts as the origin
            DnDb2dVertex* plain = DnDb2dVertex::cast(vertex.get());
            if (!plain)
                return false;
            ends[i] = plain->position();
        }
        a = ends[0];
        b = ends[1];
        return true;
    }
    return false;
}

} // namespace

// A class without a row keeps its DXF name, so tagging and comparing also work for classes the
// table does not list.
HrString EntityClassDisplayName(const HrString& dxfName) {
    if (dxfName.isEmpty())
        return HrString("");
    for (const ClassDisplayName& row : kClassDisplayNames) {
        if (dxfName == row.dxfName)
            return HrString(row.displayName);
    }
    return dxfName;
}

VkScoreObjectRule::VkScoreObjectRule() {
    mDefaultScore = 1.0;
    mSubRules.reserve(8);
}

// With candidates left, clearCandidates climbs to the item through mParent, so the drawing rule
// and the item must still exist while their objects are deleted.
VkScoreObjectRule::~VkScoreObjectRule() {
    // No argument path may keep pointing at an object that is gone.
    if (RuleEnvironment* environment = RuleEnvironment::current())
        environment->forgetRuleNode(this);
    deleteSubRules();
    // Entries still held are not referred to by any group once the object goes.
    clearCandidates();
}

void VkScoreObjectRule::deleteSubRules() {
    for (VkScoreCmpSubRule* detail : mSubRules)
        delete detail;
    mSubRules.clear();
}

void VkScoreObjectRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    auto* object = dynamic_cast<const VkScoreObjectRule*>(other);
    // An object of another class gives just the base fields. Copying from itself stops too, since
    // the loop below would add to the list it walks.
    if (!object || object == this)
        return;
    // The candidates and the matched id are not taken over: they belong to one grading run, not to
    // the description of the object.
    mReserved = object->mReserved;
    mName = object->mName;
    mKind = object->mKind;
    mValid = object->mValid;
    mDetailBox = object->mDetailBox;
    mEntityBox = object->mEntityBox;
    mObjectId = object->mObjectId;
    mHandle = object->mHandle;
    mClassName = object->mClassName;
    mCentreLineOffset = object->mCentreLineOffset;
    mCentreLineHorizontal = object->mCentreLineHorizontal;
    // Details are re-created by type code so that every detail class survives the
    // copy, also those whose tag is not an option item name.
    const SubRuleCreatorRegistry* all = AllCreators();
    for (VkScoreCmpSubRule* detail : object->mSubRules) {
        if (!detail)
            continue;
        VkTempRule* entry = all ? all->findCreator(detail->ruleKind()) : nullptr;
        VkScoreCmpSubRule* copy = entry ? entry->createEmpty() : nullptr;
        if (!copy) {
            // A detail without a creator is left out and the copy goes on, unlike read, which
            // fails. Copies are added behind details already held here.
            NoteUnexpected();
            continue;
        }
        copy->copyFrom(detail);
        // Set after copyFrom, so the parent is this object whatever the copy of the base fields
        // did.
        copy->setParent(this);
        mSubRules.push_back(copy);
    }
}

int32_t VkScoreObjectRule::ruleKind() const {
    return Rule_ScoreObject;
}

namespace {

// A valid id may also name a table record such as a layer, so the object is opened as an entity to
// find out.
bool IsEntity(const DnDbObjectId& id) {
    return id.isValid() && DnDbOpened<DnDbEntity>(id, DnDb::kForRead);
}

} // namespace

void VkScoreObjectRule::highlight() {
    if (IsEntity(mObjectId))
        dnedHighlight(mObjectId, true);
}

void VkScoreObjectRule::unhighlight() {
    if (IsEntity(mObjectId))
        dnedHighlight(mObjectId, false);
}

// Takes the object out of its list and deletes it, so the caller must not touch it afterwards. If
// it was the last one, its item goes too.
void VkScoreObjectRule::removeFromParent() {
    auto* list = dynamic_cast<VkScoreDrawingRule*>(mParent);
    if (!list)
        return;
    std::vector<VkScoreObjectRule*>& objects = list->objectRules();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (*it == this) {
            objects.erase(it);
            break;
        }
    }
    delete this; // from here on only the drawing rule is used
    auto* item = dynamic_cast<VkScoreRule*>(list->parent());
    if (!item)
        return;
    // Rebuilt first, from the objects that remain, so that the sample is given the new topology
    // and not the one that included the deleted object.
    item->buildTopology();
    if (auto* sample = dynamic_cast<VkScoreSampleRule*>(item->parent()))
        sample->replaceTopology(item);
    // Null slots do not count as objects: a list holding nothing else is empty, and the item is
    // removed.
    bool empty = true;
    for (VkScoreObjectRule* object : objects) {
        if (object)
            empty = false;
    }
    if (empty)
        item->removeFromParent();
}

bool VkScoreObjectRule::write(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::write(filer))
        return false;
    if (!filer->writeRuleType(Rule_ScoreObject) || !filer->WriteInt(mReserved) ||
        !filer->WriteDnDbExtents(mDetailBox) || !filer->WriteDnDbExtents(mEntityBox) ||
        !filer->WriteBool(mValid) || !filer->WriteInt(mKind) || !filer->WriteScoreString(mName) ||
        !filer->WriteScoreString(mClassName) || !filer->WriteDnDbHandle(mHandle))
        return false;
    // Files before version 2 have no centre-line fields; read makes the same test, so the two
    // conditions must stay alike.
    if (filer->version() >= 2 &&
        (!filer->WriteDouble(mCentreLineOffset) || !filer->WriteBool(mCentreLineHorizontal)))
        return false;
    if (!filer->WriteInt(static_cast<int32_t>(mSubRules.size())))
        return false;
    for (VkScoreCmpSubRule* detail : mSubRules) {
        // The count above includes every slot. Skipping a null detail would leave fewer records
        // than the count promises, so the write fails instead.
        if (!detail) {
            NoteUnexpected();
            return false;
        }
        // The type code goes ahead of the detail's own record, because the reader must create the
        // right class before it can read the rest.
        if (!filer->writeRuleType(detail->ruleKind()) || !detail->write(filer))
            return false;
    }
    return true;
}

// Fills the object from its record in the order write used. On failure the fields and details read
// so far stay in the object, so the caller should discard it.
bool VkScoreObjectRule::read(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::read(filer))
        return false;
    int32_t kind = 0;
    if (!filer->ReadRuleType(kind) || kind != Rule_ScoreObject || !filer->ReadInt(mReserved) ||
        !filer->ReadDnDbExtents(mDetailBox) || !filer->ReadDnDbExtents(mEntityBox) ||
        !filer->ReadBool(mValid) || !filer->ReadInt(mKind) || !filer->ReadScoreString(mName) ||
        !filer->ReadScoreString(mClassName) || !filer->readDnDbHandle(mHandle))
        return false;
    // For an older file both members keep the values they had before the read.
    if (filer->version() >= 2 &&
        (!filer->ReadDouble(mCentreLineOffset) || !filer->ReadBool(mCentreLineHorizontal)))
        return false;
    int32_t count = 0;
    if (!filer->ReadInt(count))
        return false;
    const SubRuleCreatorRegistry* all = AllCreators();
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        if (!filer->ReadRuleType(type))
            return false;
        VkTempRule* entry = all ? all->findCreator(type) : nullptr;
        VkScoreCmpSubRule* detail = entry ? entry->createEmpty() : nullptr;
        // The record has no length, so an unknown detail cannot be skipped: everything after it
        // would be read from the wrong place.
        if (!detail) {
            NoteUnexpected();
            return false;
        }
        detail->setParent(this);
        // The detail is not in the list yet, so nobody else would delete it when its read fails.
        if (!detail->read(filer)) {
            delete detail;
            return false;
        }
        detail->setParent(this);
        mSubRules.push_back(detail);
    }
    return true;
}

// Id and handle are stored even when the id is not an entity's; only mValid tells the difference.
void VkScoreObjectRule::setEntityId(const DnDbObjectId& id) {
    mObjectId = id;
    mHandle = id.handle();
    mValid = false;
    mValid = IsEntity(id);
}

void VkScoreObjectRule::setEntityClassName(const DnDbObjectId& id) {
    mClassName.clear();
    if (!id.isValid())
        return;
    if (DnDbOpened<> object(id, DnDb::kForRead); object)
        mClassName = object->isA()->dxfName();
}

void VkScoreObjectRule::createSubRulesFromEntity() {
    if (!mObjectId.isValid())
        return;
    DnDbOpened<> opened(mObjectId, DnDb::kForRead);
    DnDbObject* object = opened.get();
    if (!object)
        return;
    // The tag takes the class's display name, the form isClassOfTag compares with.
    mTag = EntityClassDisplayName(HrString(object->isA()->dxfName()));
    if (DnDbEntity* entity = DnDbEntity::cast(object))
        entity->getGeomExtents(mEntityBox);
    if (const SubRuleCreatorRegistry* enabled = EnabledCreators()) {
        // Each enabled creator is offered the open object and returns null if it is not of its
        // class. The rest become details in registry order. A second call would add a second set,
        // as the list is not cleared.
        for (VkTempRule* entry : enabled->entries()) {
            VkScoreCmpSubRule* detail = entry ? entry->create(object) : nullptr;
            if (!detail)
                continue;
            detail->setParent(this);
            detail->initFromEntity(object, mDetailBox);
            mSubRules.push_back(detail);
        }
    }
}

// Makes the single detail of an object that is known by name. mKind serves as the type code for
// finding its creator, and the current document must be open to supply the value. If anything is
// lacking, the object simply gets no detail.
void VkScoreObjectRule::createSubRuleByName() {
    if (!mIsObjectived || mName.isEmpty())
        return;
    const SubRuleCreatorRegistry* enabled = EnabledCreators();
    VkTempRule* entry = enabled ? enabled->findCreator(mKind) : nullptr;
    if (!entry)
        return;
    DbSampleHelp sample;
    if (!sample.attachCurrentDocument())
        return;
    if (VkScoreCmpSubRule* detail = entry->createEmpty()) {
        detail->setParent(this);
        detail->initFromName(mKind, mName, &sample);
        mSubRules.push_back(detail);
    }
}

HrString VkScoreObjectRule::name() const {
    return mName;
}
void VkScoreObjectRule::setName(const HrString& name) {
    mName = name;
}
const HrString& VkScoreObjectRule::className() const {
    return mClassName;
}

// Not a plain getter: with neither an object id nor a handle it also clears mValid. If either is
// there, the flag last set or read is returned.
bool VkScoreObjectRule::isValid() {
    if (!mObjectId.isValid() && mHandle.isNull()) {
        mValid = false;
        return false;
    }
    return mValid;
}

// Two objects that both have a null handle count as the same.
bool VkScoreObjectRule::hasSameHandle(const VkScoreObjectRule* other) const {
    return other && other->mHandle == mHandle;
}

DnDbExtents VkScoreObjectRule::entityExtents() {
    return isValid() ? mEntityBox : DnDbExtents();
}

bool VkScoreObjectRule::bindObjectId(DbHelp* drawing) {
    if (!drawing)
        return false;
    // These kinds have no database object behind them, so there is nothing to look up and binding
    // succeeds.
    if (mKind == ObjectKind_SysVar || mKind == ObjectKind_Subjective)
        return true;
    // The old id is overwritten even when the lookup fails, so a failed binding leaves no id of
    // another drawing behind.
    mObjectId = drawing->objectIdOfHandleChecked(mHandle);
    return mObjectId.isValid();
}

void VkScoreObjectRule::unbindObjectId() {
    mObjectId = DnDbObjectId();
}

bool VkScoreObjectRule::rebindHandleByBox(DbHelp* drawing) {
    // Only entity objects have a box to look for; table-record and system-variable
    // objects keep their handle. No exact match keeps the handle too, so a repair
    // never turns a good object into one that can no longer be bound.
    if (!drawing || mHandle.isNull() || !IsEntityItemKind(mKind))
        return false;
    const DnDbHandle found = drawing->findEntityHandleByBox(this, mEntityBox);
    // True is returned just when the handle changes. The object id is left as it was, so the
    // object must be bound again afterwards.
    if (found.isNull() || found == mHandle)
        return false;
    mHandle = found;
    return true;
}

bool VkScoreObjectRule::isClassOfTag(const HrString& dxfClassName) const {
    return IsSameString(EntityClassDisplayName(dxfClassName), mTag);
}

// Finds the exam object and stores one score per detail. With a group it is the group's entry;
// without one, objectived scoring handles system variables alone, and the remaining case looks up
// the record for this object. An early return leaves the achieved scores untouched, so they must
// be reset beforehand if old ones are not to count.
void VkScoreObjectRule::computeScore(DbHelp* examDrawing, MatchGroup* group, bool objectived) {
    if (!examDrawing)
        return;
    DnDbObjectId examId;
    MatchEntry* entry = nullptr;
    if (group) {
        entry = group->entryForRule(this);
        examId = examDrawing->objectIdOfHandle(entry ? entry->handle() : DnDbHandle());
        if (!examId.isValid())
            return;
    } else if (objectived) {
        if (mKind != ObjectKind_SysVar)
            return;
    } else {
        if (mHandle.isNull())
            return;
        examId = examDrawing->recordIdOfObject(this);
    }
    mMatchedId = examId;
    // Kept with the id, which has meaning only within this opening of the drawing.
    mMatchedIn = examDrawing->openToken();
    std::vector<double> best;
    // Reached without a group: a system variable has no object, and a table record may not be
    // found. The compare functions then get null and work from the drawing.
    if (!mMatchedId.isValid()) {
        detailScores(nullptr, examDrawing, best);
    } else if (!scoreEntity(mMatchedId, examDrawing, best)) {
        mMatchedId = DnDbObjectId();
        return;
    }
    if (entry && group)
        chooseAmongCopies(*group, *entry, examDrawing, best);
    // best has a slot for every place in mSubRules, null ones included, so the same index fits
    // both.
    for (size_t i = 0; i < mSubRules.size(); ++i) {
        if (mSubRules[i])
            mSubRules[i]->setAchievedScore(best[i]);
    }
}

// A detail earns its full score or nothing, whatever its functions add up to. With a score of 2
// and two functions returning 2 each, the sum 4 still gives 2; a sum of 0 gives 0.
void VkScoreObjectRule::detailScores(DnDbObject* exam, DbHelp* examDrawing,
                                     std::vector<double>& scores) {
    scores.assign(mSubRules.size(), 0.0);
    for (size_t i = 0; i < mSubRules.size(); ++i) {
        if (VkScoreCmpSubRule* detail = mSubRules[i])
            scores[i] = compareSum(detail, exam, examDrawing) > 0.0 ? detail->score() : 0.0;
    }
}

bool VkScoreObjectRule::scoreEntity(const DnDbObjectId& id, DbHelp* examDrawing,
                                    std::vector<double>& scores) {
    DnDbObject* exam = nullptr;
    // If the object cannot be opened, scores is not touched, so the caller's values stay as they
    // were.
    if (dnOpenObject(exam, id, DnDb::kForRead) != Dn::eOk)
        return false;
    detailScores(exam, examDrawing, scores);
    exam->close();
    return true;
}

// Tries the other exam entities recorded as copies of the matched one and moves to the best. With
// a full score of 5, a first result of 3 and copies scoring 3, 4 and 5, the first is passed over,
// the second taken, then the third.
void VkScoreObjectRule::chooseAmongCopies(MatchGroup& group, MatchEntry& entry, DbHelp* examDrawing,
                                          std::vector<double>& best) {
    const CopyHandles& copies = entry.record().copies;
    if (copies.empty())
        return;
    const double full = fullScore();
    double bestSum = Sum(best);
    DnDbHandle chosen;
    std::vector<double> scores;
    // Drawing order, and a copy must do better: a tie keeps the earlier.
    for (const DnDbHandle& copy : copies) {
        // Nothing can beat the full score, so the remaining copies need not be opened.
        if (bestSum >= full)
            break;
        // In an item that takes every copy, another object may hold it.
        if (group.containsHandle(copy))
            continue;
        const DnDbObjectId id = examDrawing->objectIdOfHandle(copy);
        if (!id.isValid() || !scoreEntity(id, examDrawing, scores))
            continue;
        if (const double sum = Sum(scores); sum > bestSum) {
            bestSum = sum;
            // The old best lands in scores, where the next scoreEntity overwrites it.
            best.swap(scores);
            chosen = copy;
            mMatchedId = id;
        }
    }
    // The group names what was scored: the result, its table and the marked copy read it.
    if (!chosen.isNull())
        entry.setHandle(chosen);
}

// Scores an exam entity on trial: neither the details' achieved scores nor the match change. False
// with a sum of 0 means it could not be scored, true with 0 that nothing matched.
bool VkScoreObjectRule::entityScore(const DnDbHandle& handle, DbHelp* examDrawing, double& sum) {
    sum = 0.0;
    const DnDbObjectId id = examDrawing ? examDrawing->objectIdOfHandle(handle) : DnDbObjectId();
    std::vector<double> scores;
    if (!id.isValid() || !scoreEntity(id, examDrawing, scores))
        return false;
    sum = Sum(scores);
    return true;
}

double VkScoreObjectRule::compareSum(VkScoreCmpSubRule* subRule, DnDbObject* examObject,
                                     DbHelp* examDrawing) {
    return subRule ? subRule->compareSum(examObject, examDrawing) : 0.0;
}

double VkScoreObjectRule::fullScore() const {
    double sum = 0.0;
    for (VkScoreCmpSubRule* detail : mSubRules) {
        if (detail)
            sum += detail->score();
    }
    return sum;
}

double VkScoreObjectRule::achievedScore() const {
    double sum = 0.0;
    for (VkScoreCmpSubRule* detail : mSubRules) {
        if (detail)
            sum += detail->achievedScore();
    }
    return sum;
}

// The item's first group counts as its match. Without an item, a list or a group the handle is
// null.
DnDbHandle VkScoreObjectRule::matchedHandle(VkScoreRule* item) const {
    MatchCandidateList* list = item ? item->candidates() : nullptr;
    MatchGroup* group = list ? list->firstGroup() : nullptr;
    return group ? group->handleForRule(this) : DnDbHandle();
}

void VkScoreObjectRule::resetAchievedScores() {
    for (VkScoreCmpSubRule* detail : mSubRules) {
        if (detail)
            detail->setAchievedScore(0.0);
    }
}

// The matched id is dropped with the candidates, as it belongs to the drawing graded last and
// would be wrong for the next.
void VkScoreObjectRule::clearCandidatesAndMatch() {
    clearCandidates();
    mMatchedId = DnDbObjectId();
    mMatchedIn.reset();
}

// Measures how far a vertical or horizontal centre line lies from the reference point, with its
// sign. A sloped line returns false and leaves both members as they were.
bool VkScoreObjectRule::computeCentreLineOffset(const DnGePoint3d& referencePoint) {
    if (!mObjectId.isValid() || mKind != ObjectKind_CentreLine)
        return false;
    DnDbOpened<> object(mObjectId, DnDb::kForRead);
    DnGePoint3d a;
    DnGePoint3d b;
    const bool twoPoints = object && SegmentEnds(object.get(), a, b);
    object.close();
    // A segment without length has no direction; its equal x values would pass it off as vertical
    // below.
    if (!twoPoints || a.distanceTo(b) == 0.0)
        return false;
    if (IsNearlyEqual(a.x, b.x)) {
        mCentreLineHorizontal = false;
        // A vertical line at x 120 with the reference at x 100 gives 20.
        mCentreLineOffset = a.x - referencePoint.x;
        return true;
    }
    if (IsNearlyEqual(a.y, b.y)) {
        mCentreLineHorizontal = true;
        // A horizontal line is measured in y: at y 30 with the reference at y 45 the offset is
        // -15.
        mCentreLineOffset = a.y - referencePoint.y;
        return true;
    }
    return false;
}
