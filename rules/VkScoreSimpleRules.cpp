// The three small nodes: the coordinate frame, the display part and the object list.
#include "core/ScoreUtils.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreDrawingRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRuleFiler.h"
#include "rules/VkScoreVisualRule.h"

// ---- coordinate frame ----

VkScoreConfigRule::VkScoreConfigRule() = default;
VkScoreConfigRule::~VkScoreConfigRule() = default;

// The cast gives null for a null pointer or another kind of rule; then only the base part takes
// part in the copy.
void VkScoreConfigRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    auto* frame = dynamic_cast<const VkScoreConfigRule*>(other);
    if (!frame || frame == this)
        return;
    mBasePoint = frame->mBasePoint;
    mYAxis = frame->mYAxis;
    mXAxis = frame->mXAxis;
    mMatrix = frame->mMatrix;
}

int32_t VkScoreConfigRule::ruleKind() const {
    return Rule_ScoreConfig;
}

bool VkScoreConfigRule::write(VkScoreRuleFiler* filer) {
    return ScoreRuleBase::write(filer) && filer->writeRuleType(Rule_ScoreConfig) &&
           filer->WriteDnGePoint3d(mBasePoint) && filer->WriteDnGeVector3d(mXAxis) &&
           filer->WriteDnGeVector3d(mYAxis) && filer->WriteDnGeMatrix3d(mMatrix);
}

// Fields are read in the order write puts them out: base part, type, base point, X axis, Y axis,
// matrix. A failure midway leaves the fields already read changed.
bool VkScoreConfigRule::read(VkScoreRuleFiler* filer) {
    // The sample names its current rule file itself.
    const HrString keptTag = mTag;
    const bool baseRead = ScoreRuleBase::read(filer);
    // Put back before the result is tested, so the tag survives a failed base read as well.
    mTag = keptTag;
    if (!baseRead)
        return false;
    int32_t kind = 0;
    return filer->ReadRuleType(kind) && kind == Rule_ScoreConfig &&
           filer->ReadDnGePoint3d(mBasePoint) && filer->ReadDnGeVector3d(mXAxis) &&
           filer->ReadDnGeVector3d(mYAxis) && filer->ReadDnGeMatrix3d(mMatrix);
}

// The matrix moves the base point to the origin and ignores the axes. Base point (10, 5, 0) gives
// the translation (-10, -5, 0), so (12, 5, 0) becomes (2, 0, 0).
void VkScoreConfigRule::setBasePoint(const DnGePoint3d& point) {
    mBasePoint = point;
    mMatrix.setToIdentity();
    mMatrix.setToTranslation(DnGeVector3d(-point.x, -point.y, -point.z));
}

// The axis is kept as given, without normalising, and mMatrix does not follow it.
void VkScoreConfigRule::setXAxis(const DnGeVector3d& axis) {
    mXAxis = axis;
}
void VkScoreConfigRule::setYAxis(const DnGeVector3d& axis) {
    mYAxis = axis;
}

// ---- display part ----

VkScoreVisualRule::VkScoreVisualRule() = default;
VkScoreVisualRule::~VkScoreVisualRule() = default;

void VkScoreVisualRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    if (auto* visual = dynamic_cast<const VkScoreVisualRule*>(other))
        mVisualValue = visual->mVisualValue;
}

int32_t VkScoreVisualRule::ruleKind() const {
    return Rule_ScoreVisual;
}

bool VkScoreVisualRule::write(VkScoreRuleFiler* filer) {
    return ScoreRuleBase::write(filer) && filer->writeRuleType(Rule_ScoreVisual) &&
           filer->WriteInt(mVisualValue);
}

bool VkScoreVisualRule::read(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::read(filer))
        return false;
    int32_t kind = 0;
    // A record of another kind stops the chain before mVisualValue is touched.
    return filer->ReadRuleType(kind) && kind == Rule_ScoreVisual && filer->ReadInt(mVisualValue);
}

// ---- object list ----

VkScoreDrawingRule::VkScoreDrawingRule() {
    mObjects.reserve(8);
}

// The list owns its objects, so nobody else may delete a pointer taken from it.
VkScoreDrawingRule::~VkScoreDrawingRule() {
    for (VkScoreObjectRule* object : mObjects)
        delete object;
    mObjects.clear();
}

// Makes a deep copy: each object is cloned and added behind those already here, and null entries
// are left out.
void VkScoreDrawingRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    auto* list = dynamic_cast<const VkScoreDrawingRule*>(other);
    // Copying the list onto itself would push into the vector being walked and invalidate the
    // loop's iterators.
    if (!list || list == this)
        return;
    for (VkScoreObjectRule* object : list->mObjects) {
        if (!object)
            continue;
        auto* copy = new VkScoreObjectRule();
        copy->copyFrom(object);
        // Set after copyFrom, so the clone belongs to this list whatever the copying did to its
        // parent.
        copy->setParent(this);
        mObjects.push_back(copy);
    }
}

int32_t VkScoreDrawingRule::ruleKind() const {
    return Rule_ScoreDrawing;
}

// The count goes out before the objects and includes null entries. A null has therefore been
// promised to the reader but cannot be written, so the whole write fails.
bool VkScoreDrawingRule::write(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::write(filer) || !filer->writeRuleType(Rule_ScoreDrawing) ||
        !filer->WriteInt(static_cast<int32_t>(mObjects.size())))
        return false;
    for (VkScoreObjectRule* object : mObjects) {
        if (!object) {
            NoteUnexpected();
            return false;
        }
        if (!object->write(filer))
            return false;
    }
    return true;
}

bool VkScoreDrawingRule::read(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::read(filer))
        return false;
    int32_t kind = 0;
    int32_t count = 0;
    // A zero or negative count skips the loop and ends as a successful read of no objects.
    if (!filer->ReadRuleType(kind) || kind != Rule_ScoreDrawing || !filer->ReadInt(count))
        return false;
    // The count comes from the file: each object must read before the next is made,
    // so a damaged count ends at the end of the data.
    for (int32_t i = 0; i < count; ++i) {
        auto* object = new VkScoreObjectRule();
        object->setParent(this);
        if (!object->read(filer)) {
            // This object is not in the list yet, so it is freed here; those read before it stay
            // in mObjects for the destructor.
            delete object;
            return false;
        }
        // Repeated so that the parent link holds even if reading altered it.
        object->setParent(this);
        mObjects.push_back(object);
    }
    return true;
}

// Invalid objects add nothing, and with no valid one the result is a default-constructed
// DnDbExtents. The topology code takes the centre of this box as the item's point.
DnDbExtents VkScoreDrawingRule::objectsExtents() const {
    DnDbExtents extents;
    for (VkScoreObjectRule* object : mObjects) {
        if (object && object->isValid())
            extents.addExt(object->entityExtents());
    }
    return extents;
}

// Objects are scored in list order with the same group, so a later one sees what an earlier one
// changed in it.
void VkScoreDrawingRule::scoreObjects(DbHelp* examDrawing, MatchGroup* group, bool objectived) {
    for (VkScoreObjectRule* object : mObjects) {
        if (object)
            object->computeScore(examDrawing, group, objectived);
    }
}

// Sums without asking isValid, unlike objectsExtents: objects reporting 3.0 and 2.0 give 5.0, and
// an empty list gives 0.0.
double VkScoreDrawingRule::fullScore() const {
    double sum = 0.0;
    for (VkScoreObjectRule* object : mObjects) {
        if (object)
            sum += object->fullScore();
    }
    return sum;
}

double VkScoreDrawingRule::achievedScore() const {
    double sum = 0.0;
    for (VkScoreObjectRule* object : mObjects) {
        if (object)
            sum += object->achievedScore();
    }
    return sum;
}

void VkScoreDrawingRule::clearCandidates() {
    for (VkScoreObjectRule* object : mObjects) {
        if (object)
            object->clearCandidatesAndMatch();
    }
}

void VkScoreDrawingRule::resetAchievedScores() {
    for (VkScoreObjectRule* object : mObjects) {
        if (object)
            object->resetAchievedScores();
    }
}
