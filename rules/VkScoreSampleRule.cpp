/*
 * Builds, copies and frees the sample of one drawing: its scoring items, the topology between them
 * and the list of its rule files. The append methods check the name, let newItem make an item,
 * give it the objects it needs and pass it to appendItem, which takes it over and marks the
 * current rule file as modified. Until that call succeeds the builder owns the item and deletes it
 * on failure. Items are found by name, so a name already in use is refused. The buckets point at
 * the items' objects and are emptied before the items are deleted.
 */
#include "rules/VkScoreSampleRule.h"

#include "rules/RuleFileEntry.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDb.h"
#include "platform/db/DnDbOpened.h"
#include "platform/db/entities/DnDbDimension.h"
#include "rules/DbHelp.h"
#include "rules/ExtentBuckets.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <cstring>
#include <new>
#include <string>

namespace {

void log3(const std::string& text) {
    WriteLog(text.c_str(), 3);
}

std::string str(const HrString& s) {
    return s.isEmpty() ? std::string() : std::string(s.text());
}

// Item-name suffix of the table-record kinds.
const char* recordSuffix(int32_t kind) {
    // The suffix becomes part of the item's name, so layer A is the item "A图层", and a layer and a
    // linetype of one name can both be items. Null marks a kind that is not a table record, and
    // both callers refuse it.
    switch (kind) {
    case ItemType_Layer:
        return "图层";
    case ItemType_TextStyle:
        return "文字样式";
    case ItemType_DimStyle:
        return "标注样式";
    case ItemType_Linetype:
        return "线型";
    default:
        return nullptr;
    }
}

// every kind of dimension, whatever its DXF name (ARC_DIMENSION, ...)
bool isDimension(const DnDbObjectId& id) {
    return static_cast<bool>(DnDbOpened<DnDbDimension>(id, DnDb::kForRead));
}

bool opens(const DnDbObjectId& id) {
    return static_cast<bool>(DnDbOpened<>(id, DnDb::kForRead));
}

} // namespace

RuleFileEntry::RuleFileEntry() {
    std::memset(&creationTime, 0, sizeof creationTime);
}

RuleFileEntry::RuleFileEntry(const HrString& n, const HrString& a, const SYSTEMTIME& created)
    : name(n), author(a), creationTime(created) {}

VkScoreSampleRule::VkScoreSampleRule() {
    mConfigRule.setParent(this);
    newKeyTopology();
}

VkScoreSampleRule::VkScoreSampleRule(const HrString& drawingPath) : VkScoreSampleRule() {
    mTag = drawingPath;
}

VkScoreSampleRule::~VkScoreSampleRule() {
    // The items go first: clearScoreRules still uses the buckets and the key topology, which are
    // therefore freed after it.
    clearScoreRules();
    clearBuckets();
    delete mBuckets;
    mBuckets = nullptr;
    mModified.removeAll();
    for (RuleFileEntry* e : mEntries)
        delete e;
    mEntries.clear();
    deleteKeyTopology();
}

void VkScoreSampleRule::copyFrom(const ScoreRuleBase* other) {
    // A null, another kind of rule or this sample itself is ignored. Items and rule file entries
    // are copied below as new objects, so the two samples can be deleted independently of each
    // other.
    const auto* o = dynamic_cast<const VkScoreSampleRule*>(other);
    if (!o || o == this)
        return;
    ScoreRuleBase::copyFrom(other);
    mConfigRule.copyFrom(&o->mConfigRule);
    mConfigRule.setParent(this);
    mOpen = o->mOpen;
    for (const VkScoreRule* item : o->mItems) {
        if (!item)
            continue;
        auto* copy = new (std::nothrow) VkScoreRule();
        if (!copy)
            continue;
        copy->copyFrom(item);
        copy->setParent(this);
        mItems.push_back(copy);
    }
    copyKeyTopology(*o);
    mInLibrary = o->mInLibrary;
    mLoaded = o->mLoaded;
    mModified.removeAll();
    for (int i = 0; i < o->mModified.count(); ++i)
        if (!o->mModified.getAt(i).isEmpty())
            mModified.add(o->mModified.getAt(i));
    clearRuleFileEntries();
    for (const RuleFileEntry* e : o->mEntries)
        if (e)
            mEntries.push_back(new RuleFileEntry(*e));
}

double VkScoreSampleRule::score() const {
    double sum = 0;
    for (const VkScoreRule* item : mItems)
        if (item)
            sum += item->score();
    return sum;
}

int32_t VkScoreSampleRule::ruleKind() const {
    return Rule_ScoreSample;
}

void VkScoreSampleRule::setOpen(bool open) {
    mOpen = open;
    // Closing drops the count of opens at once; opening leaves it as it is.
    if (!open)
        mOpenCount = 0;
}

void VkScoreSampleRule::decrementOpenCount() {
    if (mOpenCount > 0)
        --mOpenCount;
}

// --- items -----------------------------------------------------------------------------

VkScoreRule* VkScoreSampleRule::findScoreRule(const HrString& name) const {
    // An empty name finds nothing, which is why the builders test for it separately before they
    // take a null result as a free name.
    if (name.isEmpty())
        return nullptr;
    for (VkScoreRule* item : mItems)
        if (item && item->hasName(name))
            return item;
    return nullptr;
}

bool VkScoreSampleRule::hasObjectRule(const HrString& recordName, int32_t kind) const {
    if (recordName.isEmpty()) {
        log3("appendObjectRule fail!");
        return false;
    }
    const char* suffix = recordSuffix(kind);
    if (!suffix)
        return false;
    return findScoreRule(HrString((str(recordName) + suffix).c_str())) != nullptr;
}

bool VkScoreSampleRule::renameScoreRule(VkScoreRule* item, const HrString& newName) {
    if (!item || newName.isEmpty())
        return false;
    // Tested before the search below, which would find the item itself and refuse. A rename to the
    // same name succeeds without marking the file as modified.
    if (item->hasName(newName))
        return true;
    // Two items of one name could never be told apart again.
    if (findScoreRule(newName))
        return false;
    if (!item->rename(newName))
        return false;
    markCurrentRuleFileModified();
    return true;
}

void VkScoreSampleRule::clearScoreRules() {
    clearBuckets(); // they point at the objects
    // Pointers got from findScoreRule end here. The topology is cleared as well, since its
    // relations are between the items deleted.
    for (VkScoreRule* item : mItems)
        delete item;
    mItems.clear();
    clearKeyTopology();
}

void VkScoreSampleRule::clearRuleFile() {
    // The entries, the modified marks and the current name stay; read clears the first two itself
    // when a sample file replaces them.
    clearScoreRules();
}

void VkScoreSampleRule::clearBuckets() {
    if (mBuckets)
        mBuckets->clear();
}

bool VkScoreSampleRule::appendItem(VkScoreRule* item) {
    // push_back leaves the list unchanged when it throws. False therefore means the item is still
    // the caller's to delete; true means the sample owns it.
    try {
        mItems.push_back(item);
    } catch (...) {
        return false;
    }
    if (RuleEnvironment* environment = RuleEnvironment::current())
        environment->setRuleTypeVisible(item->itemType(), true);
    markCurrentRuleFileModified();
    return true;
}

namespace {

// A new item as every builder starts it.
VkScoreRule* newItem(VkScoreSampleRule* sample, const HrString& name, double score, int32_t type,
                     bool graphic) {
    // The item has its parent but is not in the sample's list, so the caller must hand it to
    // appendItem or delete it.
    auto* item = new (std::nothrow) VkScoreRule();
    if (!item)
        return nullptr;
    item->setParent(sample);
    item->visualRule().setVisualValue(0);
    if (!item->setName(name)) {
        delete item;
        return nullptr;
    }
    item->setDefaultScore(score);
    item->setItemType(type);
    if (graphic)
        item->setGraphic(true);
    return item;
}

// Offers one entity to an item under construction; false when it was skipped.
bool offerEntity(VkScoreRule* item, const DnDbObjectId& id, bool& sawDimension) {
    // sawDimension is raised and not lowered, so one flag gathers the answer over a whole
    // selection.
    if (!opens(id))
        return false;
    if (isDimension(id)) {
        sawDimension = true;
        return false;
    }
    auto* obj = new (std::nothrow) VkScoreObjectRule();
    if (!obj)
        return false;
    obj->setEntityId(id);
    // The object hangs under the item's drawing rule and not under the item itself, as in the
    // other builders.
    obj->setParent(&item->drawingRule());
    obj->createSubRulesFromEntity();
    obj->setEntityClassName(id);
    item->objectRules().push_back(obj);
    return true;
}

// The object for entry i of a selection, named and attached to the item under
// construction but not yet added to it; null when the entry is not a usable
// entity (dimensions included).
VkScoreObjectRule* newSelectedObject(const dn_name ss, int32_t i, const HrString& name,
                                     int32_t kind, VkScoreRule* item) {
    // The caller owns the result and makes its sub-rules, which lets appendMiddleLineRule drop an
    // object before that step.
    dn_name ent = {0, 0};
    if (dnedSSName(ss, i, ent) != kDnRtNorm)
        return nullptr;
    DnDbObjectId id;
    if (dnedGetObjectId(id, ent) != kDnRtNorm || !id.isValid())
        return nullptr;
    if (!opens(id) || isDimension(id))
        return nullptr;
    auto* obj = new (std::nothrow) VkScoreObjectRule();
    if (!obj)
        return nullptr;
    obj->setName(name);
    obj->setKind(kind);
    obj->setEntityId(id);
    obj->setEntityClassName(id);
    obj->setParent(&item->drawingRule());
    return obj;
}

} // namespace

bool VkScoreSampleRule::appendEntityRule(const dn_name ss, const HrString& name, double score) {
    static const char* fail = "EV_AppendEntityFail";
    log3("appendEntityRule");
    log3(str(name));
    if (name.isEmpty() || findScoreRule(name)) {
        log3(fail);
        return false;
    }
    int32_t length = 0;
    if (dnedSSLength(ss, &length) != kDnRtNorm) {
        log3(fail);
        return false;
    }
    std::vector<DnDbObjectId> ids;
    for (int32_t i = 0; i < length; ++i) {
        dn_name ent = {0, 0};
        DnDbObjectId id;
        // The first entry without an id ends the collection, and the ids before it are still used:
        // of five entries with the third unreadable, two go on.
        if (dnedSSName(ss, i, ent) != kDnRtNorm || dnedGetObjectId(id, ent) != kDnRtNorm)
            break;
        ids.push_back(id);
    }
    return appendEntityRuleFromIds(ids, name, score);
}

bool VkScoreSampleRule::appendEntityRuleFromIds(const std::vector<DnDbObjectId>& ids,
                                                const HrString& name, double score) {
    log3("appendEntityRule");
    log3(str(name));
    if (name.isEmpty() || findScoreRule(name)) {
        log3("EV_AppendEntityFail");
        return false;
    }
    VkScoreRule* item = newItem(this, name, score, ItemType_Entity, true);
    if (!item) {
        log3("EV_AppendEntityFail");
        return false;
    }
    bool sawDimension = false;
    // A skipped entity does not fail the item. Two dimensions and a line give an item with one
    // object; dimensions alone give none, and the flag then picks the message that names them as
    // the cause.
    for (const DnDbObjectId& id : ids)
        offerEntity(item, id, sawDimension);
    if (item->objectRules().empty()) {
        delete item;
        log3(sawDimension ? "EV_DimensionNoSupport" : "EV_AppendEntityFail");
        return false;
    }
    item->buildTopology();
    addItemTopology(item);
    if (!appendItem(item)) {
        delete item;
        log3("EV_AppendEntityFail");
        return false;
    }
    log3("EV_Success");
    return true;
}

namespace {

// The record of a table-record item in the current document's drawing, its name found as
// CAD programs find names (letter case ignored) and replaced by the record's own spelling;
// the null id when there is none.
DnDbObjectId recordInCurrentDrawing(HrString& name, int32_t kind) {
    DbHelp drawing;
    if (!drawing.attachCurrentDocument())
        return DnDbObjectId();
    const DnDbObjectId id = drawing.recordIdByName(kind, name);
    DnDbSymbolTableRecord* record = nullptr;
    if (!id.isValid() || dnOpenObject(record, id, DnDb::kForRead) != Dn::eOk)
        return DnDbObjectId();
    std::string own;
    if (record->getName(own) == Dn::eOk)
        name = HrString(own.c_str());
    // dnOpenObject gives a bare pointer, so the record must be closed by hand or it would stay
    // open in the drawing; the id remains usable.
    record->close();
    return id;
}

} // namespace

bool VkScoreSampleRule::appendObjectRule(const HrString& recordName, int32_t kind, double score) {
    static const char* fail = "appendObjectRule fail!";
    log3("appendObjectRule");
    log3(str(recordName));
    const char* suffix = recordSuffix(kind);
    if (recordName.isEmpty() || !suffix) {
        log3(fail);
        return false;
    }
    // If the drawing's layer is DIM and the caller passes dim, ownName becomes DIM and the item
    // "DIM图层". The search for a duplicate then uses that one name whichever case was typed.
    HrString ownName = recordName;
    const DnDbObjectId id = recordInCurrentDrawing(ownName, kind);
    const HrString itemName((str(ownName) + suffix).c_str());
    if (!id.isValid() || findScoreRule(itemName)) {
        log3(fail);
        return false;
    }
    VkScoreRule* item = newItem(this, itemName, score, kind, false);
    auto* obj = item ? new (std::nothrow) VkScoreObjectRule() : nullptr;
    if (!obj) {
        delete item;
        log3(fail);
        return false;
    }
    obj->setName(ownName);
    obj->setKind(kind);
    obj->setEntityId(id);
    obj->setParent(&item->drawingRule());
    obj->createSubRulesFromEntity();
    item->objectRules().push_back(obj);
    if (!appendItem(item)) {
        delete item;
        log3(fail);
        return false;
    }
    log3("appendObjectRule succ!");
    return true;
}

bool VkScoreSampleRule::appendSubjectiveRule(const HrString& name, double score) {
    log3("appendSubjectiveRule");
    log3(str(name));
    // A refused name and a failed allocation both end as a null item, so one branch handles both.
    // The item gets no objects, as its score is given by hand.
    VkScoreRule* item = (name.isEmpty() || findScoreRule(name))
                            ? nullptr
                            : newItem(this, name, score, ItemType_Subjective, false);
    if (!item) {
        log3("appendSubjectiveRule fail!");
        return false;
    }
    // Counts as fully earned until it is scored by hand.
    item->setAchievedScore(float(score));
    if (!appendItem(item)) {
        delete item;
        log3("appendSubjectiveRule fail!");
        return false;
    }
    log3("appendSubjectiveRule succ!");
    return true;
}

bool VkScoreSampleRule::appendSysVarRule(const HrString& itemName, const HrString& varName,
                                         double score) {
    log3("appendSysVarRule");
    log3(str(varName));
    log3(str(itemName));
    VkScoreRule* item = (itemName.isEmpty() || varName.isEmpty() || findScoreRule(itemName))
                            ? nullptr
                            : newItem(this, itemName, score, ItemType_SysVar, false);
    auto* obj = item ? new (std::nothrow) VkScoreObjectRule() : nullptr;
    if (!obj) {
        delete item;
        log3("appendSysVarRule fail!");
        return false;
    }
    item->setObjectived(true);
    // The tag carries the item's name and the name carries the variable's, which must be set
    // before createSubRuleByName works from it.
    obj->setTag(itemName);
    obj->setObjectived(true);
    obj->setName(varName);
    obj->setKind(ItemType_SysVar);
    obj->setParent(&item->drawingRule());
    obj->createSubRuleByName();
    item->objectRules().push_back(obj);
    if (!appendItem(item)) {
        delete item;
        log3("appendSysVarRule fail!");
        return false;
    }
    log3("appendSysVarRule succ!");
    return true;
}

bool VkScoreSampleRule::appendIncludedRule(const HrString& name, double score, const dn_name ss,
                                           const HrString& referencedName,
                                           const SCalExtents& region) {
    log3("appendIncludedRule");
    log3(str(name));
    int32_t length = 0;
    if (name.isEmpty()) {
        log3("appendIncludedRule fail!");
        return false;
    }
    if (dnedSSLength(ss, &length) != kDnRtNorm || length <= 0)
        return false;
    if (findScoreRule(name)) {
        log3("appendIncludedRule fail!");
        return false;
    }
    VkScoreRule* ref = findScoreRule(referencedName);
    // The reference must already be an item. Its name is what the new item stores, and
    // matchIncludedItem looks it up again when a paper is matched.
    if (!ref)
        return false;
    const SCalExtents refBox(ref->drawingRule().objectsExtents());
    // The region is copied, then made relative to the centre of the reference's objects, so it
    // does not depend on where the reference lies in the drawing. The caller's region stays as
    // passed.
    SCalExtents stored;
    stored.copyFrom(region);
    stored.makeRelativeTo(refBox.mCentre);
    VkScoreRule* item = newItem(this, name, score, ItemType_Included, true);
    if (!item) {
        log3("appendIncludedRule fail!");
        return false;
    }
    item->setReferencedName(referencedName);
    item->setReferencedExtents(stored);
    for (int32_t i = 0; i < length; ++i) {
        VkScoreObjectRule* obj = newSelectedObject(ss, i, name, ItemType_Included, item);
        if (!obj)
            continue;
        obj->createSubRulesFromEntity();
        item->objectRules().push_back(obj);
    }
    if (!item->objectRules().empty())
        item->buildTopology();
    // With no objects the test stops before appendItem, so in both cases the item is still owned
    // here.
    if (item->objectRules().empty() || !appendItem(item)) {
        delete item;
        log3("appendIncludedRule fail!");
        return false;
    }
    log3("appendIncludedRule succ!");
    return true;
}

bool VkScoreSampleRule::appendMiddleLineRule(const HrString& name, double score, const dn_name ss,
                                             const HrString& referencedName) {
    log3("appendMiddleLineRule");
    log3(str(name));
    int32_t length = 0;
    if (name.isEmpty()) {
        log3("appendMiddleLineRule fail!");
        return false;
    }
    if (dnedSSLength(ss, &length) != kDnRtNorm || length <= 0)
        return false;
    if (findScoreRule(name)) {
        log3("appendMiddleLineRule fail!");
        return false;
    }
    VkScoreRule* ref = findScoreRule(referencedName);
    if (!ref)
        return false;
    // The offsets of all the lines are measured from this one point, which is also stored in the
    // item as its reference point.
    const DnGePoint3d centre = SCalExtents(ref->drawingRule().objectsExtents()).mCentre;
    VkScoreRule* item = newItem(this, name, score, ItemType_CentreLine, true);
    if (!item) {
        log3("appendMiddleLineRule fail!");
        return false;
    }
    item->setReferencedName(referencedName);
    item->setReferencePoint(centre);
    for (int32_t i = 0; i < length; ++i) {
        VkScoreObjectRule* obj = newSelectedObject(ss, i, name, ItemType_CentreLine, item);
        if (!obj)
            continue;
        // An object without an offset from the centre is dropped. It is not yet in the item's
        // list, so it must be deleted here.
        if (!obj->computeCentreLineOffset(centre)) {
            delete obj;
            continue;
        }
        obj->createSubRulesFromEntity();
        item->objectRules().push_back(obj);
    }
    if (item->objectRules().empty() || !appendItem(item)) {
        delete item;
        log3("appendMiddleLineRule fail!");
        return false;
    }
    log3("appendMiddleLineRule succ!");
    return true;
}

// --- drawings and sums -----------------------------------------------------------------------

bool VkScoreSampleRule::bindToDatabase(DbHelp* drawing) {
    // False means a null drawing and nothing else; how single items fare is not reported.
    if (!drawing)
        return false;
    for (VkScoreRule* item : mItems)
        if (item)
            item->bindToDatabase(drawing);
    return true;
}

void VkScoreSampleRule::unbindFromDatabase() {
    for (VkScoreRule* item : mItems)
        if (item)
            item->unbindFromDatabase();
}

void VkScoreSampleRule::refreshScoreRule(const HrString& itemName) {
    if (currentRuleFileName().isEmpty())
        return;
    DbSampleHelp drawing;
    if (!drawing.readDrawing(mTag))
        return;
    bool changed = false;
    // An item of that name is looked for first, and "*" stands for all items when no item bears
    // it. Another unknown name changes nothing, yet the rebinding below still runs.
    if (VkScoreRule* item = findScoreRule(itemName)) {
        changed = item->refreshObjects(&drawing);
    } else if (IsSameString(itemName, HrString("*"))) {
        // refreshObjects stands inside the condition but is not cut off by changed, so the
        // remaining items are refreshed even after the first change.
        for (VkScoreRule* each : mItems)
            if (each && each->refreshObjects(&drawing))
                changed = true;
    }
    // Nothing may stay bound to drawing, a local that ends with this method. The items are bound
    // again only if the current document is the sample's own drawing, compared by canonical path;
    // otherwise they stay unbound.
    unbindFromDatabase();
    DbSampleHelp document;
    if (document.attachCurrentDocument() &&
        IsSameString(CanonicalFileName(document.fileName()), CanonicalFileName(mTag)))
        bindToDatabase(&document);
    // A repair that found nothing to change leaves the file unmarked.
    if (changed)
        markCurrentRuleFileModified();
}

float VkScoreSampleRule::achievedTotal() const {
    float sum = 0;
    for (const VkScoreRule* item : mItems)
        if (item)
            sum += item->achievedScore();
    return sum;
}

double VkScoreSampleRule::scoreOfItemType(int32_t itemType) const {
    double sum = 0;
    // An item has one type, so the sums over all types present add up to score().
    for (const VkScoreRule* item : mItems)
        if (item && item->itemType() == itemType)
            sum += item->score();
    return sum;
}
