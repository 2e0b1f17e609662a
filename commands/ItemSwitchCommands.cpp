// Which score item is current, and binding an object to another entity.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/ItemEditCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnDbObject.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/host/dned.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// Graphic items never stand for a dimension.
bool IsAcceptedEntity(const DnDbObjectId& id) {
    DnDbObject* object = nullptr;
    if (dnOpenObject(object, id, DnDb::kForRead) != Dn::eOk || !object)
        return false;
    // The cast result is kept in a flag because the object must not be touched once it is closed.
    // An id that can't be opened counts as not accepted.
    const bool dimension = DnDbDimension::cast(object) != nullptr;
    object->close();
    return !dimension;
}

// Asks for one entity in the current sample's drawing and binds the object to it. Unless exactly
// one accepted entity was picked, the object keeps its old binding.
void RedefineObjectEntity(VkScoreObjectRule* object) {
    CheckTerms(TermUse::SampleOrObject);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetAsCurrent);
    DbSampleHelp drawing;
    if (!sample || !CheckSampleDrawing(sample, drawing))
        return;
    ScoreAppContext* context = ScoreAppContext::instance();
    dnutPrintf("%s\n", (HrString("请选择图元，生成") + context->term(TermObject) + "！").text());
    dn_name set = {0, 0};
    const int result = dnedSSGet(":S", nullptr, nullptr, nullptr, set);
    if (result == kDnRtCancel) {
        ShowInfoMessage("用户取消命令！");
        return;
    }
    if (result != kDnRtNorm) {
        ShowInfoMessage("用户选择出错！");
        return;
    }
    int32_t length = 0;
    dn_name entity = {0, 0};
    DnDbObjectId id;
    if (dnedSSLength(set, &length) != kDnRtNorm)
        ShowInfoMessage("用户选择零个对象！");
    else if (length == 1 && dnedSSName(set, 0, entity) == kDnRtNorm &&
             dnedGetObjectId(id, entity) == kDnRtNorm && IsAcceptedEntity(id)) {
        // Id and class name are set from the same id, so the two always describe one entity.
        object->setEntityId(id);
        object->setEntityClassName(id);
        // The new binding is part of the rules: it must reach the rule file.
        sample->markCurrentRuleFileModified();
        ShowInfoMessage("重定义对象成功！");
    }
    // Reached after any successful selection, whether or not the object was bound; the returns
    // above come before there is a set to free.
    dnedSSFree(set);
}

} // namespace

void SwitchCurScoreRule() {
    CommandFrame frame("切换评分大项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    PathObjectBase* chain = *context->currentSamplePath();
    if (!chain) {
        WriteLog("当前样卷路径为空", 2);
        return;
    }
    PathObjectBase* node = FindPathNode(chain, PathKind_ScoreRule);
    // An item at the very head of the chain has no step before it, so that path is left as it is.
    if (!node || node == chain)
        return;
    // Whatever was selected under the item goes first; otherwise the steps appended below would
    // follow the old ones.
    TruncatePathChain(node);
    if (VkScoreRule* item = static_cast<ScoreRulePathObject*>(node)->rule()) {
        WriteLog(item->name(), 1);
        // The item's first object becomes the selected one. An empty list or a null first entry
        // leaves the item without an object step.
        if (!item->objectRules().empty() && item->objectRules()[0]) {
            auto* object = new ScoreObjectRulePathObject;
            object->setRule(item->objectRules()[0]);
            node->append(object);
        }
    }
    node->appendPlainStep();
}

// The object to rebind is the last node of the remove path, whose kind is checked before the cast.
void RedefineObjRule() {
    CommandFrame frame("重定义对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    PathObjectBase* last = LastPathNode(context->removePath());
    if (!last)
        WriteLog("重定义对象所需的移除对象路径为空", 2);
    else if (last->kind() != PathKind_ObjectRule)
        WriteLog("重定义对象的rule类型错误", 2);
    else if (VkScoreObjectRule* object = static_cast<ScoreObjectRulePathObject*>(last)->rule()) {
        WriteLog(object->getTag(), 1);
        RedefineObjectEntity(object);
    } else
        WriteLog("重定义对象为空", 2);
    // Freed last, since the node read above belongs to this chain, and freed after a logged
    // failure as well as after a success.
    FreePathChain(context->removePath());
}
