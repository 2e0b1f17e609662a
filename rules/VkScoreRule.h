#pragma once
// A score item (评分项, 大项): a named, graded unit of a sample with its objects
// and the topology between them.
#include <cstdint>
#include <vector>

#include "core/SCalExtents.h"
#include "platform/ge/DnGe.h"
#include "rules/MatchWorkBudget.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/PendingGroups.h"
#include "rules/ScoreRuleBase.h"
#include "rules/VkScoreDrawingRule.h"
#include "rules/VkScoreVisualRule.h"

class DbExamHelp;
class DbHelp;
class ExtentBucketArray;
class MatchCandidateList;
class ObjectRelationIndex;
struct ItemGrouping;
struct MatchRun;
class XOrYBucketArray;
class ScoreTopologyMap;
class VkScoreObjectRule;

// What a score item grades.
using ScoreItemType = int32_t;
enum : int32_t {
    ItemType_Entity = 0,
    ItemType_Layer = 10,
    ItemType_TextStyle = 11,
    ItemType_DimStyle = 12,
    ItemType_Linetype = 13,
    ItemType_SysVar = 16,
    ItemType_Included = 100,
    ItemType_CentreLine = 101,
    ItemType_Subjective = 104,
};

class VkScoreRule : public ScoreRuleBase {
public:
    VkScoreRule();
    ~VkScoreRule() override;

    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    void highlight() override;
    void unhighlight() override;
    // Drops the item's relations from the sample, then removes and deletes the
    // item from the sample's list. Do not use the item afterwards.
    void removeFromParent() override;
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;

    // Identity. An empty name is refused (false, nothing changes).
    HrString name() const;
    bool setName(const HrString& name);
    bool hasName(const HrString& name) const;
    // Moves the item's relations in the sample to the new name, then takes it.
    // False for an empty name or an item without a parent. Whether another item
    // already has the name is the caller's check (the sample's).
    bool rename(const HrString& newName);

    VkScoreVisualRule& visualRule() { return mVisualRule; }
    VkScoreDrawingRule& drawingRule() { return mDrawingRule; }
    const VkScoreDrawingRule& drawingRule() const { return mDrawingRule; }
    std::vector<VkScoreObjectRule*>& objectRules() { return mDrawingRule.objectRules(); }
    VkScoreObjectRule* firstObjectRule() const;

    bool isGraphic() const { return mGraphic; }
    void setGraphic(bool graphic) { mGraphic = graphic; }
    int32_t itemType() const { return mItemType; }
    void setItemType(int32_t type) { mItemType = type; }
    bool hasItemType() const { return mItemType != 0; }
    bool isEntityItem() const;

    HrString referencedName() const;
    void setReferencedName(const HrString& name);
    const SCalExtents& referencedExtents() const { return mReferencedExtents; }
    void setReferencedExtents(const SCalExtents& box);
    const SCalExtents& referenceBox() const { return mReferenceBox; }
    void setReferenceBox(const SCalExtents& box);
    const DnGePoint3d& referencePoint() const { return mReferencePoint; }
    void setReferencePoint(const DnGePoint3d& point) { mReferencePoint = point; }

    // Relations between the item's objects.
    ScoreTopologyMap* objectTopology() { return mObjectTopology; }
    void buildTopology();

    bool bindToDatabase(DbHelp* drawing);
    void unbindFromDatabase();
    // Looks every object's entity up again; true when some handle changed.
    bool refreshObjects(DbHelp* sampleDrawing);

    // Matching and scoring state. The groups made; null while they wait for their
    // entries (hasPendingGroups, makeEntries).
    MatchCandidateList* candidates() const { return mCandidates; }
    void setCandidates(MatchCandidateList* list); // takes ownership
    void freeCandidates();
    float achievedScore() const { return mAchievedScore; }
    void setAchievedScore(float score) { mAchievedScore = score; }

    // Matching one exam paper (the sample runs the steps; see VkScoreSampleRule).
    bool fillBuckets(ExtentBucketArray& buckets);
    bool fillIncludedBuckets(ExtentBucketArray& buckets);
    bool fillAxisBuckets(XOrYBucketArray& buckets);
    // Within the paper's run, an item may take the groups of an earlier item of its shape
    // instead of grouping again (MatchRun). An item matched on its own makes a run of its own.
    bool matchTopology(MatchRun& run);
    // The index holds the relations of this item's objects for the run.
    bool combineObjectCandidates(VkScoreObjectRule* object, int index,
                                 ObjectRelationIndex& relations, ItemGrouping& grouping);
    // Drops the groups another equals or contains, then places those left.
    void removeSubsumedGroups(const ObjectRelationIndex& relations, MatchRun& run);
    bool combineCentreLineCandidates(VkScoreObjectRule* object, int index);
    // The steps below take the lists they use from the paper's run (MatchRun).
    void resolveIncludedItem(VkScoreRule* reference, DbExamHelp* exam, MatchRun& run);
    void resolveCentreLineItem(VkScoreRule* reference, DbExamHelp* exam, MatchRun& run);
    bool resolveIncludedCandidates(MatchRun& run);
    bool resolveCentreLineCandidates(MatchRun& run);
    // Makes the entries of groups taken from an earlier item first.
    void distributeCandidates(MatchRun& run);
    // Groups taken from an earlier item of the shape are made over entries of this
    // item's objects: the entries of the groups listed now, or of every group the
    // earlier item kept (`everyKept`), so that the objects hold what taking the groups
    // with their entries would have left them. The objects keep candidates of groups
    // dropped since until distributeCandidates. False, with no group left, when no
    // storage is left.
    bool makePendingEntries(bool everyKept);
    bool hasPendingGroups() const { return mPending.active(); }
    // Makes every entry the item's groups and its objects' candidate lists stand for:
    // the pending groups' with every candidate the earlier item kept, then the handed
    // entities' (VkScoreObjectRule::makeCandidates). The end of the step between items
    // leaves nothing to make; a caller that reads the lists before then makes them first.
    void makeEntries();
    // The step between items reads and prunes the groups, made or pending, by their number,
    // centres and sizes. A centre is null for no group.
    bool hasGroups() const { return mCandidates || mPending.active(); }
    int groupCount() const;
    const DnGePoint3d* groupCentre(int index) const;
    // What VkScoreSampleRule::keepGroupsAt does to a list, to the pending groups: keeps
    // those at these positions, the last listed first (a position listed again counts once).
    void keepPendingGroupsAt(const std::vector<int>& indices);
    // Drops every group smaller than the largest. With `deferDistribution` the objects
    // keep their candidates until the next distributeCandidates when that keeps the
    // same ones: the step between items prunes an item many times per paper and reads
    // no candidate meanwhile.
    bool pruneSmallerGroups(MatchRun& run, bool deferDistribution = false);
    // The box of the first group: the one that is scored.
    SCalExtents matchedBox() const;
    void clearObjectCandidates();
    void resetMatching();
    bool chooseCandidate(int index);
    void collectCandidateBoxes(std::vector<IndexedExtents>& boxes) const;
    void drawCandidateBoxes(DbHelp* drawing, int colourIndex) const;
    MatchWorkBudget& matchBudget() { return mBudget; }
    // The relations between its objects as grouping last looked them up.
    ObjectRelationTable& objectRelationTable() { return mObjectRelations; }

    // Scoring.
    void keepFirstCandidate();
    // Keeps the largest group whose objects score best against the exam (GroupChoice.h),
    // the first of equals; the first group without an exam. `buckets` are the sample's
    // for an entity item, by which its objects' candidates are told.
    void keepBestCandidate(DbHelp* exam, const ExtentBucketArray* buckets);
    void resetAchievedScore();
    void computeScore(DbExamHelp* exam);

private:
    // The groups an earlier item of the same shape kept, over this item's entries;
    // false (nothing kept) when storage runs out.
    bool takeGroups(const std::shared_ptr<const ItemShapeGroups>& earlier,
                    const ObjectRelationIndex& relations, MatchRun& run);
    // The same, every group pending; false (nothing taken) when the earlier item's
    // description does not fit this item's objects.
    bool takePendingGroups(const std::shared_ptr<const ItemShapeGroups>& earlier);

    bool mGraphic = false;
    VkScoreVisualRule mVisualRule;
    VkScoreDrawingRule mDrawingRule;
    ScoreTopologyMap* mObjectTopology = nullptr;
    MatchCandidateList* mCandidates = nullptr;
    bool mDistributionDeferred = false;
    PendingGroups mPending;
    float mAchievedScore = 0.0f;
    int32_t mItemType = 0;
    HrString mReferencedName;
    SCalExtents mReferencedExtents;
    SCalExtents mReferenceBox;
    DnGePoint3d mReferencePoint;
    MatchWorkBudget mBudget;
    ObjectRelationTable mObjectRelations;
};
