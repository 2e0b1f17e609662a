#pragma once
// A score object (对象): one sample entity, table record or system variable that
// a score item grades, with the detail items that compare its properties.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/RuleHeap.h"
#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGe.h"
#include "rules/ScoreRuleBase.h"

class DbHelp;
class DnDbObject;
struct IndexedExtents;
struct MatchRun;
struct MatchScratch;
struct HandedEntities;
struct MatchEntity;
class MatchEntry;
class MatchGroup;
class VkScoreCmpSubRule;
class VkScoreRule;

// Object kinds (the item type of the item that made the object).
enum : int32_t {
    ObjectKind_Entity = 0,
    ObjectKind_Layer = 10,
    ObjectKind_TextStyle = 11,
    ObjectKind_DimStyle = 12,
    ObjectKind_Linetype = 13,
    ObjectKind_SysVar = 16,
    ObjectKind_Included = 100,
    ObjectKind_CentreLine = 101,
    ObjectKind_Subjective = 104,
};

// Display name of a DXF class name ("LINE" gives "直线"); an unknown name is
// returned unchanged, an empty one gives an empty text.
HrString EntityClassDisplayName(const HrString& dxfName);

class VkScoreObjectRule : public ScoreRuleBase {
public:
    VkScoreObjectRule();
    ~VkScoreObjectRule() override;
    // Objects are read on every paper graded: they keep to a heap of their own.
    ORV_ON_RULE_HEAP(RuleHeap::objects())

    // Copies everything but the matched id and the candidates; the details are
    // re-created by their type code through the all-classes registry.
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    void highlight() override;
    void unhighlight() override;
    // Removes and deletes this object; the item then rebuilds its topology, and an
    // item left without objects removes itself. Do not use the object afterwards.
    void removeFromParent() override;
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;

    // Construction and identity.
    void setEntityId(const DnDbObjectId& id);
    void setEntityClassName(const DnDbObjectId& id);
    void createSubRulesFromEntity();
    void createSubRuleByName();
    void setKind(int32_t kind) { mKind = kind; }
    int32_t kind() const { return mKind; }
    // Record name: table record, variable or referencing item name.
    void setName(const HrString& name);
    HrString name() const;
    const DnDbObjectId& objectId() const { return mObjectId; }
    const DnDbHandle& handle() const { return mHandle; }
    void setHandle(const DnDbHandle& handle) { mHandle = handle; }
    const HrString& className() const;
    std::vector<VkScoreCmpSubRule*>& subRules() { return mSubRules; }
    const std::vector<VkScoreCmpSubRule*>& subRules() const { return mSubRules; }
    bool isValid();
    bool hasSameHandle(const VkScoreObjectRule* other) const;
    DnDbExtents entityExtents();
    // The sample entity's box as kept, valid object or not.
    const DnDbExtents& entityBox() const { return mEntityBox; }
    void boundingBox(DnDbExtents& box) { box = entityExtents(); }
    DnDbExtents& detailExtents() { return mDetailBox; }
    int32_t reserved() const { return mReserved; }

    // Drawings.
    bool bindObjectId(DbHelp* drawing);
    // Forgets the object's id (the handle stays), before its drawing goes.
    void unbindObjectId();
    // Looks the entity up again by its box; keeps the handle when nothing matches.
    // Returns true when the handle changed.
    bool rebindHandleByBox(DbHelp* drawing);
    bool isClassOfTag(const HrString& dxfClassName) const;

    // Scoring.
    void computeScore(DbHelp* examDrawing, MatchGroup* group, bool objectived);
    static double compareSum(VkScoreCmpSubRule* subRule, DnDbObject* examObject,
                             DbHelp* examDrawing);
    // The sum of the detail scores the entity would earn; false when it cannot be opened.
    bool entityScore(const DnDbHandle& handle, DbHelp* examDrawing, double& sum);
    double fullScore() const;
    double achievedScore() const;
    DnDbHandle matchedHandle(VkScoreRule* item) const;
    // Null once the exam drawing it was scored in is closed.
    DnDbObjectId matchedId() const { return mMatchedIn.expired() ? DnDbObjectId() : mMatchedId; }
    void resetAchievedScores();
    void clearCandidatesAndMatch();

    // Candidates of the exam paper being matched (owned entries). Clearing them
    // frees the item's groups first, since those point into the list. Entities a scan
    // handed to the object are in it once made (makeCandidates, which the end of the step
    // between items does); reading the list makes nothing.
    std::vector<MatchEntry*>& candidates() { return mCandidates; }
    // Makes every candidate's entry: those of the handed entities not made yet, after the
    // groups its item took from an earlier item and left pending (VkScoreRule::makeEntries).
    void makeCandidates();
    // Appends an entry after the candidates, made first.
    void addCandidate(MatchEntry* entry);
    // The entities a scan handed to the object's bucket become its candidates after
    // those it holds; their entries are made when first used (HandedEntities).
    void handCandidates(const std::shared_ptr<const HandedEntities>& handed);
    // Grouping reads the candidates by position without making every entry: their
    // number, the record of one (null for an empty slot), its entry, made now when it
    // was not and tagged with `position` (the object's in its item), or the entry
    // only when it is made.
    size_t candidateCount() const;
    const MatchEntity* candidateRecord(size_t index) const;
    MatchEntry* candidateAt(size_t index, int32_t position) {
        // Inline for an entry made already, as splitting asks for most of them often.
        if (index < mCandidates.size() && mCandidates[index])
            return mCandidates[index];
        return makeCandidateAt(index, position);
    }
    // The handed list when it is the whole candidate list and no entry is made yet,
    // or null.
    const std::shared_ptr<const HandedEntities>* untouchedHanded() const {
        return mHanded && mHandedFrom == 0 && mCandidates.empty() ? &mHanded : nullptr;
    }
    // The handed list when the candidates are it from their start (made or not), or null:
    // objects that share it hold its entities at the same positions.
    const HandedEntities* handedFromStart() const {
        return mHandedFrom == 0 ? mHanded.get() : nullptr;
    }
    MatchEntry* madeCandidate(size_t index) const {
        return index < mCandidates.size() ? mCandidates[index] : nullptr;
    }
    void clearCandidates();
    void removeDuplicateCandidates();
    // Keeps one candidate; the item's groups that give this object any other
    // entry are deleted with the other candidates.
    bool chooseCandidate(int index);
    void keepCandidatesOfGroup(MatchGroup* group);
    // The lists it uses are the paper's run's (MatchRun).
    void keepCandidatesOfGroups(const std::vector<MatchGroup*>& groups, MatchRun& run);
    // The same with each group's entry for this object given (null where it has none),
    // in the groups' order.
    void keepCandidatesOfEntries(const std::vector<const MatchEntry*>& wanted, MatchRun& run);
    // Every candidate is made and no two have one handle.
    bool candidatesDistinct(MatchRun& run) const;
    // Entries of the handed entities at these positions, in this order, tagged with
    // `position`, appended to `made` for takeListed; false, with none made, when the
    // list is not the untouched handed one or an entry cannot be stored.
    bool makeListed(const uint32_t* indices, size_t count, int32_t position,
                    std::vector<MatchEntry*>& made);
    // The entry of the handed entity at `index`, tagged with `position`; null when the
    // list is not the untouched handed one, the index lies beyond it or no storage is left.
    MatchEntry* makeListedAt(uint32_t index, int32_t position);
    // They become the candidates; every other one is dropped.
    void takeListed(std::vector<MatchEntry*>& made);
    bool hasCandidate(const MatchEntry* entry);
    // The score item above the object's drawing rule, or null.
    VkScoreRule* owningItem() const;
    void collectEntryOfGroup(std::vector<MatchEntry*>& list, MatchGroup* group);
    void addCandidateCopies(const std::vector<MatchEntry*>& list);
    void collectCandidateBoxes(std::vector<IndexedExtents>& boxes);
    void drawCandidateBoxes(DbHelp* drawing, int colourIndex);

    // Centre lines.
    bool computeCentreLineOffset(const DnGePoint3d& referencePoint);
    double centreLineOffset() const { return mCentreLineOffset; }
    bool isCentreLineHorizontal() const { return mCentreLineHorizontal; }

private:
    // Each detail's score against `exam` (null: nothing matched), in detail order.
    void detailScores(DnDbObject* exam, DbHelp* examDrawing, std::vector<double>& scores);
    // The same against the entity `id`; false when it cannot be opened.
    bool scoreEntity(const DnDbObjectId& id, DbHelp* examDrawing, std::vector<double>& scores);
    // The group's entity stands for its copies of other records drawn over it: the copy
    // with the best sum of detail scores is the match, and the group's entry names it.
    void chooseAmongCopies(MatchGroup& group, MatchEntry& entry, DbHelp* examDrawing,
                           std::vector<double>& best);
    void deleteSubRules();
    void deleteEntries();
    // Makes the entries of the handed entities not made yet; the list is then whole.
    // Pending groups of the item must be made first (makeCandidates).
    void makeHanded();
    // Before the groups are kept: drops the handed entities no group uses.
    void keepHandedOfGroups(const std::vector<const MatchEntry*>& wanted, MatchScratch& scratch);
    // Keeps the candidates the groups want (`wanted`: each group's entry, in order) when
    // no two candidates share a handle: one look-up each instead of a search of the
    // list. False, with nothing changed, when two do.
    bool keepUniqueHandles(const std::vector<const MatchEntry*>& wanted, MatchScratch& scratch);

    HrString mName;
    int32_t mKind = 0;
    int32_t mReserved = 0;
    bool mValid = false;
    DnDbExtents mDetailBox;
    DnDbExtents mEntityBox;
    DnDbObjectId mObjectId;
    DnDbHandle mHandle;
    DnDbObjectId mMatchedId;
    std::weak_ptr<const void> mMatchedIn; // the exam drawing's open token
    std::vector<VkScoreCmpSubRule*> mSubRules;
    // candidateAt for an entry not made yet.
    MatchEntry* makeCandidateAt(size_t index, int32_t position);
    // With handed entities: null where an entry is not made yet.
    std::vector<MatchEntry*> mCandidates;
    std::shared_ptr<const HandedEntities> mHanded;
    size_t mHandedFrom = 0; // the position of the first handed entity
    HrString mClassName;
    double mCentreLineOffset = 0.0;
    bool mCentreLineHorizontal = true;
};
