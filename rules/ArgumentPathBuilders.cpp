// Builders of argument paths that look up the samples of the running context.
#include "rules/ArgumentPathBuilders.h"

#include "core/ArgumentPaths.h"
#include "core/RuleEnvironment.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreRuleBase.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <new>

namespace {

// Null for an empty name, when no environment is current, or when the lookup finds no sample.
VkScoreSampleRule* FindListedSample(const HrString& fileName) {
    RuleEnvironment* environment = RuleEnvironment::current();
    if (fileName.isEmpty() || !environment)
        return nullptr;
    return environment->rules()->findSample(fileName);
}

// Null when memory runs out. samplePaper tells a sample's file from an exam's.
FileNamePathObject* NewFileNode(const HrString& name, bool samplePaper) {
    auto* node = new (std::nothrow) FileNamePathObject();
    if (node) {
        node->setFileName(name);
        node->setSamplePaper(samplePaper);
    }
    return node;
}

} // namespace

// The sample must be listed even when item and object are both given, though its items are read
// only to fill in a missing item.
PathObjectBase* MakeObjectPath(const HrString& fileName, VkScoreRule* item,
                               VkScoreObjectRule* object) {
    VkScoreSampleRule* sample = FindListedSample(fileName);
    if (!sample)
        return nullptr;
    FileNamePathObject* head = NewFileNode(fileName, true);
    if (!head)
        return nullptr;
    if (!item) {
        // The list may hold null entries, so the default is the first item that is not null.
        for (VkScoreRule* candidate : sample->scoreRules())
            if (candidate) {
                item = candidate;
                break;
            }
    }
    if (item) {
        AppendRuleToPath(head, item);
        // The default object comes from the item. If the sample has no item and no object was
        // passed, the path is just the file and its end.
        if (!object)
            object = item->firstObjectRule();
    }
    if (object)
        AppendObjectRuleToPath(head, object);
    head->appendPlainStep();
    return head;
}

// Each optional level needs the one above it: an object without an item is ignored, and so is a
// detail without an object. With an item, no object and detailIndex 2, the path is file, item,
// score, end. A negative detailIndex means no detail; 0 is a valid one.
PathObjectBase* MakeScorePath(const HrString& fileName, VkScoreRule* item,
                              VkScoreObjectRule* object, int detailIndex, float score) {
    if (!FindListedSample(fileName))
        return nullptr;
    PathObjectBase* head = NewFileNode(fileName, true);
    if (!head)
        return nullptr;
    // Turns false at the first node that cannot be made, and the later steps are then skipped.
    bool ok = true;
    if (item) {
        ok = AppendRuleToPath(head, item);
        if (ok && object) {
            ok = AppendObjectRuleToPath(head, object);
            if (ok && detailIndex >= 0) {
                auto* detail = new (std::nothrow) ScoreCmpSubRulePathObject();
                if ((ok = detail != nullptr)) {
                    detail->setIndex(detailIndex);
                    head->append(detail);
                }
            }
        }
    }
    if (ok) {
        auto* value = new (std::nothrow) ScoreNumPathObject();
        if ((ok = value != nullptr)) {
            value->setScore(score);
            head->append(value);
            auto* end = new (std::nothrow) PathObjectBase();
            if ((ok = end != nullptr))
                head->append(end);
        }
    }
    if (!ok) {
        // Frees the nodes linked so far, so the caller gets a whole path or null.
        FreePathChain(&head);
        return nullptr;
    }
    return head;
}

// Unlike the other two builders, this one does not check that the sample is listed; it takes the
// rule's tag as the name.
PathObjectBase* MakeTwoFilePath(const ScoreRuleBase* rule, const HrString& fileName) {
    if (!rule || fileName.isEmpty())
        return nullptr;
    PathObjectBase* head = NewFileNode(rule->getTag(), true);
    if (!head)
        return nullptr;
    FileNamePathObject* exam = NewFileNode(fileName, false);
    // The second node was never linked, so only the head is there to free.
    if (!exam) {
        FreePathChain(&head);
        return nullptr;
    }
    head->append(exam);
    return head;
}
