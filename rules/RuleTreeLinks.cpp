// The rule tree reaches the drawing access, topology and matching code only through
// these functions, so the tree builds and its records stay exact before that code is
// part of the build: without it an item keeps no object relations and finds nothing.
#include "rules/RuleTreeLinks.h"

#include "core/HrString.h"
#include "platform/db/DnDbObject.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreRuleFiler.h"
#include "rules/VkScoreSampleRule.h"

#if __has_include("rules/DbHelp.h")
#include "rules/DbHelp.h"
#define ORV_RULES_HAVE_DBHELP 1
#endif
#if __has_include("rules/ScoreTopology.h")
#include "rules/ScoreTopology.h"
#define ORV_RULES_HAVE_TOPOLOGY 1
#endif
#if __has_include("rules/MatchCandidates.h")
#include "rules/MatchCandidates.h"
#define ORV_RULES_HAVE_MATCH 1
#endif

// ---- drawing access ----

DbSampleHelp* RuleTreeAttachSampleDrawing()
{
#ifdef ORV_RULES_HAVE_DBHELP
    // Attaching can fail. The caller gets either an attached drawing, to be given back through
    // RuleTreeReleaseSampleDrawing, or null; a drawing that did not attach is deleted here.
    auto* drawing = new DbSampleHelp();
    if (drawing->attachCurrentDocument())
        return drawing;
    delete drawing;
#endif
    return nullptr;
}

void RuleTreeReleaseSampleDrawing(DbSampleHelp* drawing)
{
#ifdef ORV_RULES_HAVE_DBHELP
    // Deleting needs the full type from DbHelp.h. Without that header RuleTreeAttachSampleDrawing
    // returns only null, so there is nothing to free.
    delete drawing;
#else
    (void)drawing;
#endif
}

DnDbObjectId RuleTreeObjectIdOfHandle(DbHelp* drawing, const DnDbHandle& handle, bool checked)
{
#ifdef ORV_RULES_HAVE_DBHELP
    // A null drawing falls through to the default id at the end, the same answer as in a build
    // without DbHelp.h.
    if (drawing)
        return checked ? drawing->objectIdOfHandleChecked(handle) : drawing->objectIdOfHandle(handle);
#else
    (void)drawing;
    (void)handle;
    (void)checked;
#endif
    return DnDbObjectId();
}

DnDbHandle RuleTreeFindEntityHandleByBox(DbHelp* drawing, VkScoreObjectRule* object, const DnDbExtents& box)
{
#ifdef ORV_RULES_HAVE_DBHELP
    if (drawing && object)
        return drawing->findEntityHandleByBox(object, box);
#else
    (void)drawing;
    (void)object;
    (void)box;
#endif
    return DnDbHandle();
}

DnDbObjectId RuleTreeRecordIdOfObject(DbHelp* drawing, VkScoreObjectRule* object)
{
#ifdef ORV_RULES_HAVE_DBHELP
    if (drawing && object)
        return drawing->recordIdOfObject(object);
#else
    (void)drawing;
    (void)object;
#endif
    return DnDbObjectId();
}

// ---- candidate groups ----

DnDbHandle RuleTreeGroupHandleForRule(MatchGroup* group, const VkScoreObjectRule* object)
{
#ifdef ORV_RULES_HAVE_MATCH
    if (group && object)
        return group->handleForRule(object);
#else
    (void)group;
    (void)object;
#endif
    return DnDbHandle();
}

DnDbHandle RuleTreeFirstGroupHandleForRule(VkScoreRule* item, const VkScoreObjectRule* object)
{
#ifdef ORV_RULES_HAVE_MATCH
    MatchCandidateList* list = item ? item->candidates() : nullptr;
    // A null item, an item without a list and a list without a first group all reach
    // RuleTreeGroupHandleForRule as a null group, which it answers with a default handle.
    MatchGroup* group = list ? list->firstGroup() : nullptr;
    return RuleTreeGroupHandleForRule(group, object);
#else
    (void)item;
    (void)object;
    return DnDbHandle();
#endif
}

MatchCandidateList* RuleTreeCloneCandidates(const MatchCandidateList* list)
{
#ifdef ORV_RULES_HAVE_MATCH
    return list ? list->clone() : nullptr;
#else
    (void)list;
    return nullptr;
#endif
}

void RuleTreeDeleteCandidates(MatchCandidateList* list)
{
#ifdef ORV_RULES_HAVE_MATCH
    delete list;
#else
    (void)list;
#endif
}

// ---- object topology ----

ScoreTopologyMap* RuleTreeNewTopologyMap()
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    return new ScoreTopologyMap();
#else
    return nullptr;
#endif
}

void RuleTreeDeleteTopologyMap(ScoreTopologyMap* map)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    delete map;
#else
    (void)map;
#endif
}

void RuleTreeClearTopologyMap(ScoreTopologyMap* map)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    if (map)
        map->clear();
#else
    (void)map;
#endif
}

void RuleTreeCopyTopologyMap(ScoreTopologyMap* target, const ScoreTopologyMap* source)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    if (target && source)
        target->copyFrom(*source);
#else
    (void)target;
    (void)source;
#endif
}

void RuleTreeAddObjectRelation(ScoreTopologyMap* map, VkScoreObjectRule* first, VkScoreObjectRule* second)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    if (!map || !first || !second)
        return;
    auto* relation = new ScoreTopoBase();
    // The centres go in as first, then second, and the keys below keep that order, so the
    // relation's direction agrees with the key pair it is filed under.
    relation->setFromPoints(extentsCentre(first->entityExtents()), extentsCentre(second->entityExtents()));
    // A key is the low 32 bits of the handle: 0x1A2B gives 0x1A2B, and so does 0x100001A2B. The
    // map therefore tells apart only objects whose handles differ in those bits.
    const auto firstKey = static_cast<uint32_t>(first->objectId().handle().value() & 0xFFFFFFFFu);
    const auto secondKey = static_cast<uint32_t>(second->objectId().handle().value() & 0xFFFFFFFFu);
    // The relation passes to the map only when addRelation returns true; on false it is still held
    // here and must be deleted.
    if (!map->addRelation(firstKey, secondKey, relation))
        delete relation;
#else
    (void)map;
    (void)first;
    (void)second;
#endif
}

namespace {
// Leads the record written without a map; the fallback reader refuses a record that starts with
// another number.
constexpr int32_t kObjectTopologyRecord = 5;
}

// A null map still writes a full record: the kind, false, then a count of 0. The fallback in
// RuleTreeReadTopologyMap expects these three in this order. The chain stops at the first failure,
// so a null filer or an unknown version writes nothing.
bool RuleTreeWriteTopologyMap(ScoreTopologyMap* map, VkScoreRuleFiler* filer)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    if (map)
        return map->write(filer);
#else
    (void)map;
#endif
    // A map that holds no relation.
    return filer && IsKnownRecordVersion(filer->version()) && filer->WriteInt(kObjectTopologyRecord)
        && filer->WriteBool(false) && filer->WriteInt(0);
}

bool RuleTreeReadTopologyMap(ScoreTopologyMap* map, VkScoreRuleFiler* filer)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    if (map)
        return map->read(filer);
#else
    (void)map;
#endif
    // Without the topology code only a map without relations can be taken.
    int32_t kind = 0;
    // The start values are ones the test below refuses, so a field left unset cannot pass for an
    // empty map. A record of 5, false, 3 fails at the count, after all three fields have been
    // read.
    bool more = true;
    int32_t count = -1;
    return filer && IsKnownRecordVersion(filer->version()) && filer->ReadInt(kind) && kind == kObjectTopologyRecord
        && filer->ReadBool(more) && !more && filer->ReadInt(count) && count == 0;
}

// ---- relations between items ----

void RuleTreeRenameItemRelations(VkScoreSampleRule* sample, const HrString& oldName, const HrString& newName)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    // An item can stand first in one relation and second in another, so both sides are renamed;
    // renaming one would leave relations under the old name.
    if (ScoreKeyTopologyMap* map = sample ? sample->keyTopologyMap() : nullptr) {
        map->renameFirst(oldName, newName);
        map->renameSecond(oldName, newName);
    }
#else
    (void)sample;
    (void)oldName;
    (void)newName;
#endif
}

void RuleTreeRemoveItemRelations(VkScoreSampleRule* sample, const HrString& name)
{
#ifdef ORV_RULES_HAVE_TOPOLOGY
    // As with renaming, both sides are cleared, or relations naming the removed item would stay
    // behind.
    if (ScoreKeyTopologyMap* map = sample ? sample->keyTopologyMap() : nullptr) {
        map->removeItemAsFirst(name);
        map->removeItemAsSecond(name);
    }
#else
    (void)sample;
    (void)name;
#endif
}
