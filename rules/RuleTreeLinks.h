#pragma once
// The rule tree's calls into the drawing access, topology and matching code, in one
// place. Each call degrades to "nothing found" while that code is not built in.
// RuleTreeLinks.cpp turns them on when these headers exist and uses:
//   rules/DbHelp.h          DbHelp::objectIdOfHandle(DnDbHandle), objectIdOfHandleChecked(DnDbHandle),
//                           findEntityHandleByBox(VkScoreObjectRule*, const DnDbExtents&),
//                           recordIdOfObject(VkScoreObjectRule*), DbSampleHelp::attachCurrentDocument(),
//                           DrawBoxOnScreen(const DnDbExtents&, int colour)
//   rules/ScoreTopology.h   ScoreTopoBase::setFromPoints, extentsCentre, ScoreTopologyMap::clear,
//                           copyFrom(const ScoreTopologyMap&), addRelation(uint32_t, uint32_t,
//                           ScoreTopoBase*), write/read(VkScoreRuleFiler*), ScoreKeyTopologyMap::
//                           renameFirst/renameSecond/removeItemAsFirst/removeItemAsSecond
//   rules/MatchCandidates.h MatchGroup::handleForRule(const VkScoreObjectRule*), entryForRule,
//                           MatchCandidateList::firstGroup(), clone(), MatchEntry::handle(),
//                           clone(), box() (an SCalExtents)
#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGe.h"

class DbHelp;
class DbSampleHelp;
class DnDbObject;
class HrString;
class MatchCandidateList;
class MatchGroup;
class ScoreTopologyMap;
class VkScoreObjectRule;
class VkScoreRule;
class VkScoreRuleFiler;
class VkScoreSampleRule;

// Drawing access.
DbSampleHelp* RuleTreeAttachSampleDrawing();
void RuleTreeReleaseSampleDrawing(DbSampleHelp* drawing);
// checked: look the handle up without creating an id.
DnDbObjectId RuleTreeObjectIdOfHandle(DbHelp* drawing, const DnDbHandle& handle, bool checked);
DnDbHandle RuleTreeFindEntityHandleByBox(DbHelp* drawing, VkScoreObjectRule* object, const DnDbExtents& box);
DnDbObjectId RuleTreeRecordIdOfObject(DbHelp* drawing, VkScoreObjectRule* object);

// Candidate groups.
DnDbHandle RuleTreeGroupHandleForRule(MatchGroup* group, const VkScoreObjectRule* object);
DnDbHandle RuleTreeFirstGroupHandleForRule(VkScoreRule* item, const VkScoreObjectRule* object);
MatchCandidateList* RuleTreeCloneCandidates(const MatchCandidateList* list);
void RuleTreeDeleteCandidates(MatchCandidateList* list);

// Object topology of an item.
ScoreTopologyMap* RuleTreeNewTopologyMap();
void RuleTreeDeleteTopologyMap(ScoreTopologyMap* map);
void RuleTreeClearTopologyMap(ScoreTopologyMap* map);
void RuleTreeCopyTopologyMap(ScoreTopologyMap* target, const ScoreTopologyMap* source);
void RuleTreeAddObjectRelation(ScoreTopologyMap* map, VkScoreObjectRule* first, VkScoreObjectRule* second);
bool RuleTreeWriteTopologyMap(ScoreTopologyMap* map, VkScoreRuleFiler* filer);
bool RuleTreeReadTopologyMap(ScoreTopologyMap* map, VkScoreRuleFiler* filer);

// Relations between the items of a sample.
void RuleTreeRenameItemRelations(VkScoreSampleRule* sample, const HrString& oldName, const HrString& newName);
void RuleTreeRemoveItemRelations(VkScoreSampleRule* sample, const HrString& name);
