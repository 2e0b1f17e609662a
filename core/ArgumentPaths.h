#pragma once
// Argument paths: short chains of typed nodes that carry what a host command acts
// on (sample, score item, object, detail item, score, box) from the user
// interface to the command through a path slot of the application context.
// Whoever holds the head owns the chain; deleting the head deletes the chain.
// Item and object pointers are not owned: they point into the rule tree.
#include "core/HrString.h"
#include "platform/ge/DnDbExtents.h"

#include <cstdint>

class VkScoreObjectRule;
class VkScoreRule;

enum PathObjectKind : int32_t {
    PathKind_Step = 0, // end node / plain step
    PathKind_FileName = 1,
    PathKind_ScoreRule = 2,
    PathKind_ObjectRule = 3,
    PathKind_SubRuleIndex = 4,
    PathKind_ScoreNum = 5,
    PathKind_BoundRect = 7,
    PathKind_WholeRulesHighlight = 12,
};

class PathObjectBase {
public:
    PathObjectBase() : PathObjectBase(PathKind_Step) {}
    virtual ~PathObjectBase();
    PathObjectBase(const PathObjectBase&) = delete;
    PathObjectBase& operator=(const PathObjectBase&) = delete;

    PathObjectKind kind() const { return mKind; }
    // This node when it is of the kind, else null.
    PathObjectBase* ifKind(PathObjectKind kind) { return mKind == kind ? this : nullptr; }
    PathObjectBase* next() const { return mNext; }
    // Sets the next node and returns the previous one; deletes nothing.
    PathObjectBase* setNext(PathObjectBase* node);
    // Links node behind the last node of this chain; null is ignored.
    void append(PathObjectBase* node);
    void appendPlainStep();

protected:
    explicit PathObjectBase(PathObjectKind kind) : mKind(kind) {}

private:
    PathObjectKind mKind;
    PathObjectBase* mNext = nullptr;
};

class FileNamePathObject : public PathObjectBase {
public:
    FileNamePathObject() : PathObjectBase(PathKind_FileName) {}
    HrString fileName() const { return mFileName; }
    void setFileName(const HrString& name) { mFileName = name; }
    bool isSamplePaper() const { return mIsSamplePaper; }
    void setSamplePaper(bool sample) { mIsSamplePaper = sample; }

private:
    HrString mFileName;
    bool mIsSamplePaper = true;
};

class ScoreRulePathObject : public PathObjectBase {
public:
    ScoreRulePathObject() : PathObjectBase(PathKind_ScoreRule) {}
    VkScoreRule* rule() const { return mRule; }
    void setRule(VkScoreRule* rule) { mRule = rule; }

private:
    VkScoreRule* mRule = nullptr;
};

class ScoreObjectRulePathObject : public PathObjectBase {
public:
    ScoreObjectRulePathObject() : PathObjectBase(PathKind_ObjectRule) {}
    VkScoreObjectRule* rule() const { return mRule; }
    void setRule(VkScoreObjectRule* rule) { mRule = rule; }

private:
    VkScoreObjectRule* mRule = nullptr;
};

class ScoreCmpSubRulePathObject : public PathObjectBase {
public:
    ScoreCmpSubRulePathObject() : PathObjectBase(PathKind_SubRuleIndex) {}
    int index() const { return mIndex; }
    void setIndex(int index) { mIndex = index; }

private:
    int32_t mIndex = -1;
};

class ScoreNumPathObject : public PathObjectBase {
public:
    ScoreNumPathObject() : PathObjectBase(PathKind_ScoreNum) {}
    float score() const { return mScore; }
    void setScore(float score) { mScore = score; }

private:
    float mScore = 0;
};

class BoundRectPathObject : public PathObjectBase {
public:
    BoundRectPathObject() : PathObjectBase(PathKind_BoundRect) {}
    DnDbExtents extents() const { return mExtents; }
    void setExtents(const DnDbExtents& extents) { mExtents = extents; }

private:
    DnDbExtents mExtents;
};

class WholeRulesHighlightPath : public PathObjectBase {
public:
    WholeRulesHighlightPath() : PathObjectBase(PathKind_WholeRulesHighlight) {}
};

// The builders that look up samples are in rules/ArgumentPathBuilders.h.
bool AppendRuleToPath(PathObjectBase* chain, VkScoreRule* item);
bool AppendObjectRuleToPath(PathObjectBase* chain, VkScoreObjectRule* object);

// Readers.
PathObjectBase* FindPathNode(PathObjectBase* chain, PathObjectKind kind);
// 0 without a file or score node; else 1 + item + object + detail depth.
int ScorePathLevel(PathObjectBase* chain);
VkScoreRule* GetPathRule(PathObjectBase* chain);
VkScoreObjectRule* GetPathObjectRule(PathObjectBase* chain);
HrString GetPathFirstFileName(PathObjectBase* chain);
HrString GetPathSecondFileName(PathObjectBase* chain);
// The last node of the leading run of non-end nodes; null for an empty slot or an
// end node at the head.
PathObjectBase* LastPathNode(PathObjectBase** head);

// Slot operations.
void RemovePathEndStep(PathObjectBase** head);
void FreePathChain(PathObjectBase** head);
void TruncatePathChain(PathObjectBase* node);
