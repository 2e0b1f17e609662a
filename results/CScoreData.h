#pragma once
// The score result tree: one root per grading run, under it one node per exam paper,
// score item (大项), object (对象) and detail item (细项). Every node carries its name,
// the score reached and the full score as 32-bit floats. A node owns its children and
// deletes them with itself.
//
// A class of a thousand papers makes millions of nodes, so a node is small: its name is a
// reference to a text kept once for all papers, its type name a row of the kinds' table,
// its children one block of pointers; nodes and blocks lie on a heap of their own. A copy
// of a result may share its papers' items with the source (shareTree) until it changes a
// paper (ownChildren).
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/HrString.h"
#include "core/RuleHeap.h"
#include "platform/db/DnDbCore.h"
#include "results/ScoreChildList.h"
#include "results/ScoreName.h"

class VkBinaryResultFiler;
class VkScoreSampleRule;

// The kinds of result node; each row of the kinds' table names its type name.
enum class ScoreNodeKind : uint8_t { Bare, Result, Paper, Bigitem, Object, Detail };

class CScoreData {
public:
    ORV_ON_RULE_HEAP(RuleHeap::results())

    CScoreData() = default;
    CScoreData(const CScoreData&) = delete;
    CScoreData& operator=(const CScoreData&) = delete;
    virtual ~CScoreData() = default;

    // Name, type name and both scores of the source (never the parent or children).
    virtual void copyValues(const CScoreData* source);
    virtual void copyTree(const CScoreData* source);

    const HrString& name() const { return mName.text(); }
    void setName(const HrString& name) { mName = ScoreName(name); }
    void setName(const ScoreName& name) { mName = name; }
    const HrString& typeName() const;
    CScoreData* parent() const { return mParent; }
    void setParent(CScoreData* parent) { mParent = parent; }
    float score() const { return mScore; }
    void setScore(float score) { mScore = score; }
    float fullScore() const { return mFullScore; }
    void setFullScore(float score) { mFullScore = score; }

    // The score plus 0.005 cut to hundredths, "%.2f"; the full score "%.2f". A score that is
    // not a number stands for a paper that was not graded, and shows kNotGradedText.
    HrString scoreText() const;
    HrString fullScoreText() const;
    static HrString scoreTextOf(float score);
    static HrString fullScoreTextOf(float score);
    static constexpr const char* kNotGradedText = "未评分";

    virtual bool writeRecord(VkBinaryResultFiler* filer) const { return false; }

protected:
    explicit CScoreData(ScoreNodeKind kind) : mKind(kind) {}
    bool writeNodePart(VkBinaryResultFiler* filer) const;

    CScoreData* mParent = nullptr;
    ScoreName mName;
    float mScore = 0;
    float mFullScore = 0;
    ScoreNodeKind mKind = ScoreNodeKind::Bare;
};

// A node with an owned, ordered list of children of one class. A list shared with another
// node (shareChildren) is read-only: ownChildren gives the node copies of its own first,
// and every change of the list below does so.
template <class Child> class ScoreDataBase : public CScoreData {
public:
    ~ScoreDataBase() override { deleteChildren(); }

    int childCount() const { return mChildren.count(); }
    Child* childAt(int index) const { return mChildren.at(index); }
    std::span<Child* const> children() const { return mChildren.view(); }
    void addChild(Child* child) {
        ownChildren();
        if (child)
            child->setParent(this);
        mChildren.push(child);
    }
    // Room for n children, so that a list built to a known size is allocated once.
    void reserveChildren(int n) {
        ownChildren();
        mChildren.reserve(n);
    }
    // Empties the list without deleting the children.
    void clearChildren() {
        if (mChildren.isShared())
            mChildren.drop();
        else
            while (mChildren.count() > 0)
                mChildren.erase(mChildren.count() - 1);
    }
    // Hands the children to the caller, who owns them from then on; the list is left empty.
    std::vector<Child*> releaseChildren() {
        ownChildren();
        std::span<Child* const> all = mChildren.view();
        std::vector<Child*> taken(all.begin(), all.end());
        clearChildren();
        return taken;
    }
    Child* findChildByName(const HrString& name) const;
    // Removes the first occurrence; the child is not deleted.
    void removeChild(Child* child);
    void deleteChildren();
    // The source's children become this node's as well, without a copy; a node below them
    // keeps its parent. Whatever this node held is deleted first.
    void shareChildren(const ScoreDataBase<Child>* source);
    bool sharesChildren() const { return mChildren.isShared(); }
    // Copies of its own in place of a shared list; nothing for a list of its own.
    void ownChildren();

protected:
    using CScoreData::CScoreData;
    // Deep copy of the source's children below this node.
    void copyChildren(const ScoreDataBase<Child>* source);
    bool writeChildren(VkBinaryResultFiler* filer) const;

    ScoreChildList<Child> mChildren;
};

class CScoreDetailData : public CScoreData {
public:
    explicit CScoreDetailData(CScoreData* parent = nullptr);
    using CScoreData::copyTree;
    using CScoreData::copyValues;
    void copyValues(const CScoreData* source) override;
    void copyTree(const CScoreData* source) override { copyValues(source); }

    float achievedScore() const { return mAchievedScore; }
    void setAchievedScore(float v) { mAchievedScore = v; }
    // Before this detail is changed: the other details absorb the change of its achieved
    // score in proportion, and their scores follow the object's ratio.
    void rebalanceSiblings(int ownIndex, float newScore, float newAchieved);
    // The most this detail can score: its full score scaled to its item as the tree is.
    float scoreCap() const;
    bool writeRecord(VkBinaryResultFiler* filer) const override;

private:
    float mAchievedScore = 0;
};

class CScoreObjectData : public ScoreDataBase<CScoreDetailData> {
public:
    explicit CScoreObjectData(CScoreData* parent = nullptr);
    void copyValues(const CScoreData* source) override;
    void copyTree(const CScoreData* source) override;

    float achievedScore() const { return mAchievedScore; }
    void setAchievedScore(float v) { mAchievedScore = v; }
    DnDbHandle examHandle() const { return mExamHandle; }
    void setExamHandle(DnDbHandle h) { mExamHandle = h; }
    DnDbHandle sampleHandle() const { return mSampleHandle; }
    void setSampleHandle(DnDbHandle h) { mSampleHandle = h; }

    // The most this object can score: its full score scaled to its item as the tree is.
    float scoreCap() const;
    // Details' scores shared out to sum to this object's score, none above its cap;
    // returns what they could not hold.
    float rescaleDetails();
    // A detail's score set: the others keep the object's score within their caps; what
    // they cannot make up changes the object, its item and its paper.
    void setDetailScore(int index, float score);
    void rebalanceSiblings(int ownIndex, float newScore, float newAchieved);
    // Details' achieved scores scaled to sum to the object's, their scores to its ratio.
    void spreadToDetails();
    void deleteDetails() { deleteChildren(); }
    bool writeRecord(VkBinaryResultFiler* filer) const override;

private:
    float mAchievedScore = 0;
    DnDbHandle mExamHandle;
    DnDbHandle mSampleHandle;
};

class CScoreBigitemData : public ScoreDataBase<CScoreObjectData> {
public:
    explicit CScoreBigitemData(CScoreData* parent = nullptr);
    void copyValues(const CScoreData* source) override;
    void copyTree(const CScoreData* source) override;

    int kind() const { return mItemKind; }
    void setKind(int kind) { mItemKind = kind; }
    // An item the teacher added to a paper has no full score of its own; a graded item,
    // even one whose objects were all deleted, keeps its full score as its cap. Not
    // stored in the binary file, which has no room for it.
    bool addedByHand() const { return mAddedByHand; }
    void setAddedByHand(bool added) { mAddedByHand = added; }
    // Its full score over its objects' (rule units to this item's scores); 0 without weights.
    float itemFactor() const;
    // Objects' (and their details') scores shared out to sum to this item's score, none
    // above its cap; what they cannot hold stays with the item.
    void rescaleObjects();
    // An object's score set: the others keep the item's score within their caps; what they
    // cannot make up changes the item and its paper.
    void setObjectScore(int index, float score);
    // After the item's score was set: the paper's sum, then the objects follow.
    void setScoreAndRescale();
    void deleteObjects() { deleteChildren(); }
    // The non-null handles of the objects; false for an item without objects.
    bool collectHandles(std::vector<DnDbHandle>& exam, std::vector<DnDbHandle>& sample) const;
    bool writeRecord(VkBinaryResultFiler* filer) const override;

private:
    int mItemKind = 0;
    bool mAddedByHand = false;
};

class CScorePaperData : public ScoreDataBase<CScoreBigitemData> {
public:
    explicit CScorePaperData(CScoreData* parent = nullptr);
    void copyValues(const CScoreData* source) override;
    void copyTree(const CScoreData* source) override;

    const HrString& path() const { return mPath.text(); }
    void setPath(const HrString& path) { mPath = ScoreName(path); }
    // False for a paper the run could not grade, until a score is given to it.
    bool isGraded() const { return !std::isnan(mScore); }
    void recomputeScore();
    // The paper's score set: shared out over its items (each up to its full score) and on
    // down to objects and details, so that the paper stays the sum of its items.
    void setScoreAndRescale(float score);
    // Objects and details get their achieved score times the item factor.
    void scaleToItemScores();
    CScoreBigitemData* findBigitemByName(const HrString& name) const;
    void deleteBigitems() { deleteChildren(); }
    bool writeRecord(VkBinaryResultFiler* filer) const override;

private:
    ScoreName mPath;
};

class CScoreResultData : public ScoreDataBase<CScorePaperData> {
public:
    CScoreResultData();
    void copyValues(const CScoreData* source) override;
    void copyTree(const CScoreData* source) override;

    const HrString& sampleName() const { return mSampleName; }
    void setSampleName(const HrString& name) { mSampleName = name; }
    const HrString& ruleName() const { return mRuleName; }
    void setRuleName(const HrString& name) { mRuleName = name; }

    // Appends one paper built from the scored rule tree of the sample.
    bool addPaperFromRules(VkScoreSampleRule* sample, const HrString& examPath);
    // Appends a paper the run could not grade (the machine, not the paper, failed): it has
    // no items, the sample's full score and no score at all, which every table shows as
    // not graded rather than as a 0.
    bool addNotGradedPaper(VkScoreSampleRule* sample, const HrString& examPath);
    void removeAllPapers() { deleteChildren(); }
    // Deletes the papers after the first `kept` (a paper whose rows were left half made).
    void deletePapersAfter(int kept);
    void reset();
    CScorePaperData* findPaperByPath(const HrString& path) const;
    CScorePaperData* findPaperByName(const HrString& name) const;
    void sortPapersByName();
    // A copy that holds papers of its own but shares their items with the source's until
    // a paper is changed (its ownChildren). Shared items outlive the source's papers.
    void shareTree(const CScoreResultData* source);
    bool sharesPaperWith(const CScoreResultData* other) const;
    // Copies (values only) of the other's papers; an existing paper of the same path is
    // kept (replace false) or replaced (replace true).
    bool mergePapers(const CScoreResultData* other, bool replace);
    bool saveBinary(const HrString& path) const;
    bool writeRecord(VkBinaryResultFiler* filer) const override;

private:
    HrString mSampleName;
    HrString mRuleName;
};
