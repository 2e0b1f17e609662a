#pragma once
// One sample paper: the root of its rule tree. Holds the score items of the
// current rule file, the topology between them, the coordinate frame, and the
// list of the sample's rule files with their unsaved marks.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "core/ScoreStringArray.h"
#include "platform/host/dned.h"
#include "rules/ItemRelationTable.h"
#include "rules/MatchRun.h"
#include "rules/ScoreRuleBase.h"
#include "rules/ToleranceVector.h"
#include "rules/VkScoreConfigRule.h"

class DbExamHelp;
class DbHelp;
class DnDbObjectId;
class MatchCandidateList;
class MatchGroup;
class ExtentBucketArray;
class ScoreKeyTopologyMap;
class ScoreTopoBase;
class VkScoreRule;

class RuleFileEntry; // rules/RuleFileEntry.h
struct SYSTEMTIME;

class VkScoreSampleRule : public ScoreRuleBase {
public:
    VkScoreSampleRule();
    explicit VkScoreSampleRule(const HrString& drawingPath);
    ~VkScoreSampleRule() override;

    void copyFrom(const ScoreRuleBase* other) override;
    double score() const override;
    int32_t ruleKind() const override;
    // The sample record: the frame and the rule-file list (not the items).
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;

    // Parts and flags.
    VkScoreConfigRule& configRule() { return mConfigRule; }
    std::vector<VkScoreRule*>& scoreRules() { return mItems; }
    const std::vector<VkScoreRule*>& scoreRules() const { return mItems; }
    // Null until relations between items are kept.
    ScoreKeyTopologyMap* keyTopologyMap() { return mKeyTopology; }
    ExtentBucketArray* extentBuckets() { return mBuckets; }
    std::vector<RuleFileEntry*>& ruleFileEntries() { return mEntries; }
    const ScoreStringArray& modifiedRuleFiles() const { return mModified; }

    bool isOpen() const { return mOpen; }
    void setOpen(bool open);
    bool isDrawingOpen() const { return isOpen(); }
    void setDrawingOpen(bool open) { setOpen(open); }
    void incrementOpenCount() { ++mOpenCount; }
    void decrementOpenCount();
    int32_t openCount() const { return mOpenCount; }
    bool isInLibrary() const { return mInLibrary; }
    void setInLibrary(bool flag) { mInLibrary = flag; }
    bool isLoaded() const { return mLoaded; }

    // Items.
    VkScoreRule* findScoreRule(const HrString& name) const;
    bool hasObjectRule(const HrString& recordName, int32_t kind) const;
    // Renames an item; refused for an empty name or one another item has.
    bool renameScoreRule(VkScoreRule* item, const HrString& newName);

    // Item builders: true when the new item was appended (last) and the
    // current rule file marked modified; false leaves the sample unchanged.
    bool appendEntityRule(const dn_name selectionSet, const HrString& name, double score);
    bool appendEntityRuleFromIds(const std::vector<DnDbObjectId>& ids, const HrString& name,
                                 double score);
    bool appendObjectRule(const HrString& recordName, int32_t kind, double score);
    bool appendSubjectiveRule(const HrString& name, double score);
    bool appendSysVarRule(const HrString& itemName, const HrString& varName, double score);
    bool appendIncludedRule(const HrString& name, double score, const dn_name selectionSet,
                            const HrString& referencedName, const SCalExtents& region);
    bool appendMiddleLineRule(const HrString& name, double score, const dn_name selectionSet,
                              const HrString& referencedName);

    void clearScoreRules();
    void clearRuleFile();
    void clearBuckets();

    // Matching an exam paper, in this order (each step only after the previous
    // one succeeded): fill the buckets, collect the exam's candidates, group them
    // inside each item, prune by the relations between items, re-match items that
    // refer to another. The steps show nothing and log nothing but the line of
    // an item whose work budget ran out.
    bool fillBuckets();
    bool collectExamCandidates(DbExamHelp* exam);
    bool matchItemTopology();
    bool matchTopologyBetweenItems();
    void matchReferencedItems(DbExamHelp* exam);
    void matchIncludedItem(VkScoreRule* item, DbExamHelp* exam);
    void matchCentreLineItem(VkScoreRule* item, DbExamHelp* exam);
    // False when a group was pruned away, so that the pair loop starts over.
    bool checkItemPairTopology(VkScoreRule* a, VkScoreRule* b);
    bool groupPairHolds(const MatchGroup* a, const MatchGroup* b, int32_t code,
                        const ToleranceVector& vector) const;
    void keepGroupsAt(MatchCandidateList* list, std::vector<int> indices);
    void resetObjectCandidates();
    void resetCandidates();

    // Scoring the matched paper: manual order keepBestCandidates,
    // distributeCandidates, resetAchievedScores, toCompWork; automatic order
    // steps 1-4, keepBestCandidates, step 5, resetAchievedScores, toCompWork.
    void keepBestCandidates();
    void distributeCandidates();
    void resetAchievedScores();
    bool toCompWork(DbExamHelp* exam);

    // Topology between items.
    void addItemTopology(VkScoreRule* item);
    void replaceTopology(VkScoreRule* item);

    // Drawings.
    bool bindToDatabase(DbHelp* drawing);
    void unbindFromDatabase();
    // Looks the objects up again in the sample drawing read from its file; the
    // objects are bound afterwards to the host document when that is the sample
    // drawing, else left unbound (never to the side drawing, which goes).
    void refreshScoreRule(const HrString& itemName);

    // Sums.
    float achievedTotal() const;
    double scoreOfItemType(int32_t itemType) const;

    // Places. Paths use '/'.
    HrString sampleFolder() const;
    HrString sampleFileName() const;
    HrString sampleFilePath() const;
    // Empty when the name cannot be a plain file name in the sample folder.
    HrString ruleFilePath(const HrString& name) const;
    static bool isValidRuleFileName(const HrString& name);

    // Files.
    bool saveRuleFile(const HrString& name, bool fullPath);
    bool loadRuleFile(const HrString& name);
    bool saveSampleFile();
    bool loadSampleFile();

    // Rule files of the sample.
    HrString currentRuleFileName() const;
    HrString ruleFileName() const { return currentRuleFileName(); }
    bool hasRuleFile(const HrString& name) const;
    bool addRuleFileEntry(RuleFileEntry* entry);
    void renameRuleFileEntry(const HrString& oldName, const HrString& newName);
    void clearRuleFileEntries();
    void clearModifiedAndEntries();
    HrString makeUniqueRuleFileName() const;
    bool isRuleFileModified(const HrString& name) const;
    void markCurrentRuleFileModified();
    void unmarkRuleFileModified(const HrString& name);
    bool createRuleFile(const HrString& name, const HrString& author, const SYSTEMTIME& created);
    bool copyRuleFile(const HrString& source, const HrString& name, const HrString& author,
                      const SYSTEMTIME& created);
    bool setCurrentRuleFile(const HrString& name);
    bool renameRuleFile(const HrString& oldName, const HrString& newName);
    // False when the name is not listed or its file could not be deleted.
    bool removeRuleFile(const HrString& name);
    void closeRuleFile();
    bool saveAll();

private:
    bool stageRuleSet(VkScoreRuleFiler* filer);
    bool readRuleSet(VkScoreRuleFiler* filer, bool& cleared);
    void newKeyTopology();
    void deleteKeyTopology();
    void clearKeyTopology();
    void copyKeyTopology(const VkScoreSampleRule& other);
    bool writeKeyTopology(VkScoreRuleFiler* filer);
    bool readKeyTopology(VkScoreRuleFiler* filer);
    bool saveCurrentIfModified();
    // After a failed create or copy: the previous current file's rules (saved on
    // disk) come back, or none when it cannot be read.
    void restoreCurrentRuleFile(const HrString& previous);
    void setCurrentName(const HrString& name);
    // Rules that no longer belong to the current file are dropped with its name,
    // so that no later save writes them over that file.
    void dropRulesAndCurrentName();
    int indexOfEntry(const HrString& name) const;
    bool appendItem(VkScoreRule* item);
    // The pair test with the relation already looked up; both lists exist. With
    // `deferDistribution` the items' candidates are brought in line by the caller.
    bool checkItemPair(VkScoreRule* a, VkScoreRule* b, const ScoreTopoBase* relation,
                       bool deferDistribution = false);
    // Logs, once per paper, an item whose matching work ran out.
    void reportBudget(VkScoreRule* item);

    VkScoreConfigRule mConfigRule;
    std::vector<VkScoreRule*> mItems;
    bool mOpen = false;
    ScoreKeyTopologyMap* mKeyTopology = nullptr;
    ExtentBucketArray* mBuckets = nullptr;
    bool mInLibrary = false;
    std::vector<RuleFileEntry*> mEntries;
    ScoreStringArray mModified;
    bool mLoaded = false;
    int32_t mOpenCount = 0;
    bool mReadClearedRules = false; // set by a sample-file read once it emptied the rules
    HrString mPaperName;            // the exam paper being matched, for the log
    // The exam the candidates came from, while it stays open: scoring weighs the
    // groups against it when it keeps each item's best.
    DbExamHelp* mPaper = nullptr;
    std::weak_ptr<const void> mPaperOpen;
    ItemRelationTable mItemRelations; // by item index, for pruning between items
    // The paper's matching run: its items of one shape and the steps' lists, begun by the
    // first step that needs it and dropped at the paper's end (scoring, a new paper, a
    // reset).
    std::optional<MatchRun> mRun;
    MatchRun& run();
    void endRun() { mRun.reset(); }
};
