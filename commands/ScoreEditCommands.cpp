// Changing full and achieved scores of the nodes a score path names. Points are
// converted to weights with the item's share ratio, in single precision.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/ItemEditCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreShares.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <cmath>

namespace {

// Does nothing when no sample is current, so a caller that must record its change has to check for
// a current sample first.
void MarkCurrentRuleFileModified(ScoreAppContext* context) {
    if (VkScoreSampleRule* sample = context->rules()->currentSample())
        sample->markCurrentRuleFileModified();
}

// The score path of the command, taken out of its slot; null after logging.
TakenPath TakeScorePath(ScoreAppContext* context, const char* emptyLog) {
    // The highlight is cleared before the path is tested, so a command that stops on an empty path
    // still removes it.
    ClearRuleHighlight();
    TakenPath chain = TakePath(context->scorePath());
    if (!chain)
        WriteLog(emptyLog, 2);
    return chain;
}

// The cast is unchecked: pass only a node that was found with PathKind_ScoreNum.
float ScoreOf(PathObjectBase* node) {
    return static_cast<ScoreNumPathObject*>(node)->score();
}

// Sets the full score of each node of the given kind to the score that follows
// it; false (after logging) when a node has no score after it.
template <typename Node, typename Log>
bool SetScorePairs(PathObjectBase* chain, PathObjectKind kind, const char* missingLog, Log log) {
    // The chain is read as node, score, node, score. For item A, 5, item B, 3 the loop sets A to
    // 5, resumes behind the 5 and sets B to 3. Two nodes ahead of one score do not share it: the
    // first takes it and the second is passed over, because the search goes on behind the score.
    for (PathObjectBase* node = FindPathNode(chain, kind); node;) {
        auto* rule = static_cast<Node*>(node)->rule();
        if (!rule) {
            // A node without a rule is skipped together with its score, since the search for the
            // next node of this kind runs past the score in between.
            node = FindPathNode(node->next(), kind);
            continue;
        }
        log(rule);
        PathObjectBase* score = FindPathNode(node->next(), PathKind_ScoreNum);
        if (!score) {
            WriteLog(missingLog, 2);
            return false;
        }
        rule->setDefaultScore(ScoreOf(score));
        node = FindPathNode(score->next(), kind);
    }
    return true;
}

// Both nodes are searched from the head of the chain, so the first file name and the first score
// count, in whichever order they stand. The sample is looked up by file name and need not be the
// current one.
bool SetSampleScore(ScoreAppContext* context, PathObjectBase* chain) {
    PathObjectBase* file = FindPathNode(chain, PathKind_FileName);
    if (!file) {
        WriteLog("文件名路径为空", 2);
        return false;
    }
    VkScoreSampleRule* sample =
        context->rules()->findSample(static_cast<FileNamePathObject*>(file)->fileName());
    if (!sample) {
        WriteLog("样卷对象为空", 2);
        return false;
    }
    WriteLog(HrString("待修改分数样卷") + sample->getTag(), 1);
    PathObjectBase* score = FindPathNode(chain, PathKind_ScoreNum);
    if (!score) {
        WriteLog("分数路径为空", 2);
        return false;
    }
    sample->setDefaultScore(ScoreOf(score));
    return true;
}

// One object is followed by pairs of detail index and score. Object, index 0, 2.5, index 2, 1 sets
// the first detail item to 2.5 and the third to 1. Only the first object in the chain is used.
bool SetDetailScores(PathObjectBase* chain) {
    PathObjectBase* node = FindPathNode(chain, PathKind_ObjectRule);
    if (!node) {
        WriteLog("对象路径为空", 2);
        return false;
    }
    VkScoreObjectRule* object = static_cast<ScoreObjectRulePathObject*>(node)->rule();
    if (!object) {
        WriteLog("对象路径中对象为空", 2);
        return false;
    }
    auto& details = object->subRules();
    if (details.empty()) {
        WriteLog("对象中细项个数为0", 2);
        return false;
    }
    for (PathObjectBase* index = FindPathNode(chain, PathKind_SubRuleIndex); index;) {
        const int k = static_cast<ScoreCmpSubRulePathObject*>(index)->index();
        // The index is zero-based and comes from the command's path, so it is checked against the
        // list. An index out of range, or one naming an empty entry, is skipped along with its
        // score and does not end the command.
        VkScoreCmpSubRule* detail =
            k >= 0 && k < static_cast<int>(details.size()) ? details[size_t(k)] : nullptr;
        if (!detail) {
            index = FindPathNode(index->next(), PathKind_SubRuleIndex);
            continue;
        }
        WriteLog(HrString("待修改分数细项") + detail->getTag(), 1);
        PathObjectBase* score = FindPathNode(index->next(), PathKind_ScoreNum);
        if (!score) {
            WriteLog("细项修改分数路径为空", 2);
            return false;
        }
        detail->setDefaultScore(ScoreOf(score));
        index = FindPathNode(score->next(), PathKind_SubRuleIndex);
    }
    return true;
}

// One detail item of one object of one item, and the asked points.
struct DetailTarget {
    VkScoreRule* item = nullptr;
    VkScoreObjectRule* object = nullptr;
    VkScoreCmpSubRule* detail = nullptr;
    float points = 0;

    // Each part is the first node of its kind, searched from the head, so their order in the chain
    // does not matter. On false some fields may already be filled; use them only after true. That
    // the object belongs to the item is not tested here, yet ForEachDetail on the item reaches the
    // detail item only if it does.
    bool read(PathObjectBase* chain) {
        PathObjectBase* itemNode = FindPathNode(chain, PathKind_ScoreRule);
        PathObjectBase* objectNode = FindPathNode(chain, PathKind_ObjectRule);
        PathObjectBase* indexNode = FindPathNode(chain, PathKind_SubRuleIndex);
        PathObjectBase* scoreNode = FindPathNode(chain, PathKind_ScoreNum);
        if (!itemNode || !objectNode || !indexNode || !scoreNode)
            return false;
        item = static_cast<ScoreRulePathObject*>(itemNode)->rule();
        object = static_cast<ScoreObjectRulePathObject*>(objectNode)->rule();
        if (!item || !object)
            return false;
        const int k = static_cast<ScoreCmpSubRulePathObject*>(indexNode)->index();
        auto& details = object->subRules();
        if (k < 0 || k >= static_cast<int>(details.size()) || !details[size_t(k)])
            return false;
        detail = details[size_t(k)];
        points = ScoreOf(scoreNode);
        return true;
    }
};

// The item must not be null; empty entries in either list are skipped. The visitor may change
// scores but must not add or remove entries, as the lists are being iterated.
template <typename Visit> void ForEachDetail(VkScoreRule* item, Visit visit) {
    for (VkScoreObjectRule* object : item->objectRules())
        if (object)
            for (VkScoreCmpSubRule* detail : object->subRules())
                if (detail)
                    visit(object, detail);
}

// Points outside 0 to the limit, or an item whose weights hold no points,
// cannot be turned into weights.
bool PointsFit(float points, float limit, const VkScoreRule* item) {
    // The small allowance lets the full limit through when single-precision rounding puts the
    // asked points just above it.
    return points >= 0 && points <= limit + 0.00001f && !IsNearlyEqual(ItemShareRatio(item), 0);
}

} // namespace

// The numbers in the path are stored as full scores just as they are, with no conversion by share
// ratio and no adjustment of neighbouring scores. That sets this command apart from the ones
// below, which rebalance.
void ModifiedScore() {
    CommandFrame frame("修改分数");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    TakenPath chain = TakeScorePath(context, "修改分数路径为空");
    if (!chain)
        return;
    bool done = false;
    // The level selects what is changed: 1 a sample, 2 items, 3 objects, 4 detail items of one
    // object.
    switch (ScorePathLevel(chain.get())) {
    case 1:
        done = SetSampleScore(context, chain.get());
        break;
    case 2:
        done = SetScorePairs<ScoreRulePathObject>(
            chain.get(), PathKind_ScoreRule, "大项修改分数路径为空",
            [](VkScoreRule* item) { WriteLog(HrString("待修改分数大项") + item->name(), 1); });
        break;
    case 3:
        done = SetScorePairs<ScoreObjectRulePathObject>(
            chain.get(), PathKind_ObjectRule, "对象修改分数路径为空",
            [](VkScoreObjectRule* o) { WriteLog(HrString("待修改分数对象") + o->getTag(), 1); });
        break;
    case 4:
        done = SetDetailScores(chain.get());
        break;
    default:
        WriteLog("未获得待修改分数对象类型", 2);
        break;
    }
    // A helper that returned false has logged its reason, and the rule file is then not marked.
    if (done)
        MarkCurrentRuleFileModified(context);
}

// Gives one detail item new full points and lets the item's other detail items, across all its
// objects, absorb the difference in weight.
void ModifiedDefSubCmpScore() {
    CommandFrame frame("修改细项默认分数");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    TakenPath chain = TakeScorePath(context, "修改得分路径为空");
    DetailTarget t;
    // The chain is tested before it is read. A current sample is required up front because without
    // one the change could not be marked in the rule file.
    if (!chain || !t.read(chain.get()) || !context->rules()->currentSample())
        return;
    if (!PointsFit(t.points, static_cast<float>(t.item->score()), t.item))
        return;
    // The old points must be read before any weight is written. From them come the change in
    // weight, negative when points are lowered, and the final weight of the detail item.
    const float old = WeightToScoreOfRule(t.detail, t.item);
    const float dW = ScoreToWeight(t.points - old, t.item);
    const float nW = ScoreToWeight(t.points, t.item);
    float total = 0;
    int count = 0;
    ForEachDetail(t.item, [&](VkScoreObjectRule*, VkScoreCmpSubRule* e) {
        total += static_cast<float>(e->defaultScore());
        ++count;
    });
    const float others = total - static_cast<float>(t.detail->defaultScore());
    // With no weight among the others there is nothing to scale, so the change is divided evenly
    // by their number; count includes the edited item, hence the minus one. Lowering the edited
    // item by 0.2 beside two zero weights gives a share of -0.1, and each of the two becomes 0.1.
    // The comparison is approximate because the subtraction above can leave a rounding remainder.
    if (IsNearlyEqual(others, 0)) {
        const float share = dW / (static_cast<float>(count - 1) + others);
        ForEachDetail(t.item, [&](VkScoreObjectRule*, VkScoreCmpSubRule* e) {
            e->setDefaultScore(
                e == t.detail ? nW : std::fabs(static_cast<float>(e->defaultScore()) - share));
        });
    } else {
        // Scaling by one common factor keeps the others' proportions and the item's total. With
        // weights 0.4, 0.3 and 0.3, raising the first to 0.5 gives a change of 0.1 over 0.6, so
        // each 0.3 is multiplied by 5/6 and becomes 0.25.
        const float f = dW / others;
        ForEachDetail(t.item, [&](VkScoreObjectRule*, VkScoreCmpSubRule* e) {
            if (e != t.detail)
                e->setDefaultScore(static_cast<float>(e->defaultScore()) * (1 - f));
        });
        t.detail->setDefaultScore(nW);
    }
    MarkCurrentRuleFileModified(context);
}

// Changes the achieved score of one detail item and balances it within the same object only. Full
// scores stay as they are, and the rule file is not marked as modified.
void ModifiedCmpSubCmpScore() {
    CommandFrame frame("修改细项得分");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    TakenPath chain = TakeScorePath(context, "修改得分路径为空");
    DetailTarget t;
    if (!chain || !t.read(chain.get()))
        return;
    // Here the limit is the detail item's own full points, not those of the whole item.
    if (!PointsFit(t.points, WeightToScoreOfRule(t.detail, t.item), t.item))
        return;
    const float old = WeightToScoreOfObject(t.detail, t.item);
    const float dW = ScoreToWeight(t.points - old, t.item);
    const float nW = ScoreToWeight(t.points, t.item);
    // Only siblings that have scored take part, and they are counted by full weight, not by
    // achieved weight.
    float others = 0;
    for (VkScoreCmpSubRule* e : t.object->subRules())
        if (e && e != t.detail && e->achievedScore() > 0)
            others += static_cast<float>(e->defaultScore());
    // Without a scored sibling there is nothing to balance against and the division below would
    // have a zero divisor, so the command ends with the edited item unchanged too.
    if (IsNearlyEqual(others, 0))
        return;
    const float f = dW / others;
    // The filter must match the one used for the sum, or the shares would not add up to the
    // change. With sibling weights 0.2 and 0.3 and a change of 0.1, f is 0.2 and they lose 0.04
    // and 0.06.
    for (VkScoreCmpSubRule* e : t.object->subRules())
        if (e && e != t.detail && e->achievedScore() > 0)
            e->setAchievedScore(std::fabs(static_cast<float>(e->achievedScore()) -
                                          static_cast<float>(e->defaultScore()) * f));
    t.detail->setAchievedScore(nW);
}

// The object reaches the asked points; the item's other detail items that
// scored give up the difference in proportion to their weights.
void ModifiedObjCmpScore() {
    CommandFrame frame("修改对象得分");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    TakenPath chain = TakeScorePath(context, "修改得分路径为空");
    if (!chain)
        return;
    PathObjectBase* itemNode = FindPathNode(chain.get(), PathKind_ScoreRule);
    PathObjectBase* objectNode = FindPathNode(chain.get(), PathKind_ObjectRule);
    PathObjectBase* scoreNode = FindPathNode(chain.get(), PathKind_ScoreNum);
    VkScoreRule* item = itemNode ? static_cast<ScoreRulePathObject*>(itemNode)->rule() : nullptr;
    VkScoreObjectRule* object =
        objectNode ? static_cast<ScoreObjectRulePathObject*>(objectNode)->rule() : nullptr;
    if (!item || !object || !scoreNode || object->subRules().empty())
        return;
    const float old = WeightToScore(object, item);
    const float dW = ScoreToWeight(ScoreOf(scoreNode) - old, item);
    if (IsNearlyEqual(ItemShareRatio(item), 0))
        return;
    float sumO = 0, sumRest = 0;
    ForEachDetail(item, [&](VkScoreObjectRule* o, VkScoreCmpSubRule* e) {
        if (e->achievedScore() > 0)
            (o == object ? sumO : sumRest) += static_cast<float>(e->defaultScore());
    });
    // Both sums are divisors below. If either side has no scored detail item, nothing is changed.
    if (IsNearlyEqual(sumO, 0) || IsNearlyEqual(sumRest, 0))
        return;
    ForEachDetail(item, [&](VkScoreObjectRule* o, VkScoreCmpSubRule* e) {
        if (e->achievedScore() <= 0)
            return;
        const float w = static_cast<float>(e->defaultScore());
        // Inside the object the change is added, elsewhere in the item it is taken away, each by
        // full weight. For a change of 0.1 with sums 0.4 and 0.5, a weight of 0.2 in the object
        // gains 0.05 and a weight of 0.25 outside it loses 0.05.
        const float change = o == object ? w * dW / sumO : -w * dW / sumRest;
        e->setAchievedScore(std::fabs(static_cast<float>(e->achievedScore()) + change));
    });
}

// Stores the asked number directly as the item's achieved score, without converting it to a weight
// or touching the detail items below it.
void ModifiedRuleCmpScore() {
    CommandFrame frame("修改对象得分");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    TakenPath chain = TakeScorePath(context, "修改得分路径为空");
    // Each lookup depends on the one before, so a missing chain, item or score ends in a null
    // scoreNode and the command changes nothing.
    PathObjectBase* itemNode = chain ? FindPathNode(chain.get(), PathKind_ScoreRule) : nullptr;
    VkScoreRule* item = itemNode ? static_cast<ScoreRulePathObject*>(itemNode)->rule() : nullptr;
    PathObjectBase* scoreNode = item ? FindPathNode(chain.get(), PathKind_ScoreNum) : nullptr;
    if (scoreNode)
        item->setAchievedScore(ScoreOf(scoreNode));
}
