/*
 * Keeps a graded item of a sample together: its name, its objects, the relations between them and
 * the groups matching has made. The name lives in the visual rule as its tag and the objects live
 * in the drawing rule, so identity and object access go through those two embedded rules.
 * Relations are keyed by the handles of bound objects, so bindToDatabase has to run before
 * buildTopology. The sample's own relations refer to items by name, which is why renaming and
 * removal update them before the item itself changes. The topology map and the group list are
 * owned here; the entries the groups point to belong to the objects.
 */
#include "rules/VkScoreRule.h"

#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRuleFiler.h"
#include "rules/VkScoreSampleRule.h"

VkScoreRule::VkScoreRule() {
    mVisualRule.setParent(this);
    mDrawingRule.setParent(this);
    mObjectTopology = new ScoreTopologyMap();
}

VkScoreRule::~VkScoreRule() {
    // No argument path may keep pointing at an item that is gone.
    if (RuleEnvironment* environment = RuleEnvironment::current())
        environment->forgetRuleNode(this);
    // The groups first, then the entries they point to.
    freeCandidates();
    // The embedded drawing rule is destroyed after this body ends, so its objects still exist here
    // to release their entries.
    clearObjectCandidates();
    delete mObjectTopology;
    mObjectTopology = nullptr;
}

void VkScoreRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    auto* item = dynamic_cast<const VkScoreRule*>(other);
    // Copying an item onto itself must stop here: freeCandidates below would delete the list that
    // is then cloned.
    if (!item || item == this)
        return;
    mVisualRule.copyFrom(&item->mVisualRule);
    // The embedded rule must name this item as its parent whatever its own copy did with the link.
    mVisualRule.setParent(this);
    mDrawingRule.copyFrom(&item->mDrawingRule);
    mDrawingRule.setParent(this);
    mGraphic = item->mGraphic;
    mObjectTopology->copyFrom(*item->mObjectTopology);
    mAchievedScore = item->mAchievedScore;
    freeCandidates();
    // A clone, since each item deletes its own list. Pending groups are not carried over;
    // freeCandidates has just emptied this item's.
    mCandidates = item->mCandidates ? item->mCandidates->clone() : nullptr;
    mItemType = item->mItemType;
    mReferencedName = item->mReferencedName;
    mReferencedExtents = item->mReferencedExtents;
    mReferenceBox = item->mReferenceBox;
    mReferencePoint = item->mReferencePoint;
}

int32_t VkScoreRule::ruleKind() const {
    return Rule_Score;
}

void VkScoreRule::highlight() {
    for (VkScoreObjectRule* object : mDrawingRule.objectRules()) {
        if (object)
            object->highlight();
    }
}

void VkScoreRule::unhighlight() {
    for (VkScoreObjectRule* object : mDrawingRule.objectRules()) {
        if (object)
            object->unhighlight();
    }
}

void VkScoreRule::removeFromParent() {
    auto* sample = dynamic_cast<VkScoreSampleRule*>(mParent);
    if (!sample)
        return;
    // Done while the item still exists, because name() reads the tag inside it.
    if (ScoreKeyTopologyMap* relations = sample->keyTopologyMap()) {
        relations->removeItemAsFirst(name());
        relations->removeItemAsSecond(name());
    }
    std::vector<VkScoreRule*>& items = sample->scoreRules();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (*it == this) {
            items.erase(it);
            // Nothing may touch a member or the iterator after this, hence the immediate return.
            delete this;
            return;
        }
    }
}

bool VkScoreRule::write(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::write(filer))
        return false;
    // The item type goes before the optional fields because read needs it to know which of them
    // follow. Any change of order here must be made in read as well.
    if (!filer->writeRuleType(Rule_Score) || !filer->WriteBool(mGraphic) ||
        !mVisualRule.write(filer) || !mDrawingRule.write(filer) || !filer->WriteInt(mItemType))
        return false;
    if (mItemType == ItemType_Included) {
        if (!filer->WriteScoreString(mReferencedName) ||
            !filer->writeSCalExtents(mReferencedExtents))
            return false;
    } else if (mItemType == ItemType_CentreLine && filer->version() >= 2) {
        if (!filer->WriteScoreString(mReferencedName) || !filer->WriteDnGePoint3d(mReferencePoint))
            return false;
    }
    return mObjectTopology->write(filer);
}

bool VkScoreRule::read(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::read(filer))
        return false;
    int32_t kind = 0;
    if (!filer->ReadRuleType(kind) || kind != Rule_Score || !filer->ReadBool(mGraphic))
        return false;
    const bool visualRead = mVisualRule.read(filer);
    // Set before the result is checked, so that a failed read also leaves the parent link right.
    mVisualRule.setParent(this);
    if (!visualRead)
        return false;
    const bool drawingRead = mDrawingRule.read(filer);
    mDrawingRule.setParent(this);
    if (!drawingRead || !filer->ReadInt(mItemType))
        return false;
    if (mItemType == ItemType_Included) {
        if (!filer->ReadScoreString(mReferencedName) || !filer->readSCalExtents(mReferencedExtents))
            return false;
    } else if (mItemType == ItemType_CentreLine && filer->version() >= 2) {
        // For a centre line item in a version below 2 this is skipped, and both fields keep the
        // values they had.
        if (!filer->ReadScoreString(mReferencedName) || !filer->ReadDnGePoint3d(mReferencePoint))
            return false;
    }
    return mObjectTopology->read(filer);
}

HrString VkScoreRule::name() const {
    return mVisualRule.getTag();
}

bool VkScoreRule::setName(const HrString& name) {
    // An item with an empty name could never be found again.
    if (name.isEmpty())
        return false;
    mVisualRule.setTag(name);
    return true;
}

bool VkScoreRule::hasName(const HrString& name) const {
    return IsSameString(mVisualRule.getTag(), name);
}

bool VkScoreRule::rename(const HrString& newName) {
    auto* sample = dynamic_cast<VkScoreSampleRule*>(mParent);
    // The empty name is refused here already; otherwise the relations would have moved to it
    // before setName turned it down.
    if (!sample || newName.isEmpty())
        return false;
    if (ScoreKeyTopologyMap* relations = sample->keyTopologyMap()) {
        // The relations move first, while name() still gives the old name they are found by.
        relations->renameFirst(name(), newName);
        relations->renameSecond(name(), newName);
    }
    return setName(newName);
}

VkScoreObjectRule* VkScoreRule::firstObjectRule() const {
    for (VkScoreObjectRule* object : mDrawingRule.objectRules()) {
        if (object)
            return object;
    }
    return nullptr;
}

bool VkScoreRule::isEntityItem() const {
    return mItemType == ItemType_Entity || mItemType == ItemType_Included ||
           mItemType == ItemType_CentreLine;
}

HrString VkScoreRule::referencedName() const {
    return mReferencedName;
}
void VkScoreRule::setReferencedName(const HrString& name) {
    mReferencedName = name;
}
void VkScoreRule::setReferencedExtents(const SCalExtents& box) {
    mReferencedExtents = box;
}
void VkScoreRule::setReferenceBox(const SCalExtents& box) {
    mReferenceBox.copyFrom(box);
}

void VkScoreRule::buildTopology() {
    mObjectTopology->clear();
    // A copy: building must not be disturbed by changes to the list.
    const std::vector<VkScoreObjectRule*> objects = mDrawingRule.objectRules();
    for (size_t i = 0; i < objects.size(); ++i) {
        VkScoreObjectRule* first = objects[i];
        // An object without a valid id has no handle to form a key from, so it takes part in no
        // relation.
        if (!first || !first->isValid() || !first->objectId().isValid())
            continue;
        // Starting at i + 1 gives each pair one relation, directed from the earlier object to the
        // later: four usable objects give 3 + 2 + 1 = 6.
        for (size_t j = i + 1; j < objects.size(); ++j) {
            VkScoreObjectRule* second = objects[j];
            if (!second || !second->isValid() || !second->objectId().isValid())
                continue;
            auto* relation = new ScoreTopoBase();
            relation->setFromPoints(extentsCentre(first->entityExtents()),
                                    extentsCentre(second->entityExtents()));
            // The map takes over the relation when it accepts it; a refused one is still ours to
            // delete.
            if (!mObjectTopology->addRelation(TopologyKeyOfHandle(first->objectId().handle()),
                                              TopologyKeyOfHandle(second->objectId().handle()),
                                              relation))
                delete relation;
        }
    }
}

bool VkScoreRule::bindToDatabase(DbHelp* drawing) {
    if (!drawing)
        return false;
    // The result of a single object's binding is not passed on: true means that there was a
    // drawing to bind to.
    for (VkScoreObjectRule* object : mDrawingRule.objectRules()) {
        if (object)
            object->bindObjectId(drawing);
    }
    return true;
}

void VkScoreRule::unbindFromDatabase() {
    for (VkScoreObjectRule* object : mDrawingRule.objectRules())
        if (object)
            object->unbindObjectId();
}

bool VkScoreRule::refreshObjects(DbHelp* sampleDrawing) {
    if (!sampleDrawing)
        return false;
    bool changed = false;
    for (VkScoreObjectRule* object : mDrawingRule.objectRules()) {
        // No early exit on the first change, as the remaining objects need their look-up too.
        if (object && object->rebindHandleByBox(sampleDrawing))
            changed = true;
    }
    return changed;
}

void VkScoreRule::setCandidates(MatchCandidateList* list) {
    // Handing back the list already held must not free it. Null while no list is held also ends
    // here, which leaves pending groups in place.
    if (list == mCandidates)
        return;
    freeCandidates();
    mCandidates = list;
}

void VkScoreRule::freeCandidates() {
    delete mCandidates;
    mCandidates = nullptr;
    // A postponed distribution and pending groups both refer to the groups being dropped, so they
    // go too and hasGroups turns false.
    mDistributionDeferred = false;
    mPending.clear();
}
