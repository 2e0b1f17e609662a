// A graphic score item from entities the teacher picks in the sample drawing.
#include "commands/CommandFrame.h"
#include "commands/GuideCommands.h"
#include "commands/ItemCommands.h"
#include "commands/ItemCreation.h"
#include "commands/PanelCommands.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "platform/host/dned.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// A host selection set that is freed once, whichever way the command ends.
class SelectionSet {
public:
    ~SelectionSet() { release(); }
    dn_name& name() { return mName; }
    // Called after the host has returned a set. A name that was never held is not passed to
    // dnedSSFree.
    void hold() { mHeld = true; }
    // Clearing mHeld makes a second call harmless, so the destructor can run after an explicit
    // release.
    void release() {
        if (mHeld)
            dnedSSFree(mName);
        mHeld = false;
    }

private:
    dn_name mName = {0, 0};
    bool mHeld = false;
};

// Asks until the selection holds entities; false when it was cancelled or failed.
bool SelectGraphicEntities(SelectionSet& set, const HrString& graphicTerm) {
    for (;;) {
        dnutPrintf("%s\n", (HrString("请选择图元，生成") + graphicTerm + "！").text());
        const int result = dnedSSGet(nullptr, nullptr, nullptr, nullptr, set.name());
        // The set is held before any other test, so each later return frees it through the
        // destructor.
        if (result == kDnRtNorm)
            set.hold();
        // Cancelling is tested first because it also differs from kDnRtNorm and would otherwise be
        // reported as an error.
        if (result == kDnRtCancel) {
            ShowInfoMessage("用户取消命令！");
            return false;
        }
        if (result != kDnRtNorm) {
            ShowInfoMessage("用户选择出错！");
            return false;
        }
        int32_t length = 0;
        if (dnedSSLength(set.name(), &length) == kDnRtNorm)
            return true;
        ShowInfoMessage("用户选择零个对象！");
        set.release();
    }
}

// An exception while the rule is built is turned into a plain failure, so the caller still
// releases the set, reports the result and refreshes the panel.
bool AppendGraphicItem(VkScoreSampleRule* sample, SelectionSet& set, const HrString& name,
                       float score) {
    bool added = false;
    try {
        added = sample->appendEntityRule(set.name(), name, CappedItemScore(score));
    } catch (...) {
        added = false;
    }
    WriteLog(added ? "添加成功" : "添加失败", 2);
    WriteLog(name, 1);
    return added;
}

} // namespace

void CreateVisibleRuleObject() {
    CommandFrame frame("生成图形评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::SampleOrGraphic);
    const HrString graphicTerm = context->term(TermGraphicItem);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return;
    WriteLog(HrString("生成图形评分项：") + sample->getTag(), 1);
    DbSampleHelp drawing;
    if (!CheckSampleDrawing(sample, drawing) || !CheckRuleEditing())
        return;

    const HrString caption = HrString("HalvekTessarion - 添加") + graphicTerm + "评分项";
    SelectionSet set;
    HrString name;
    float score = 0;
    // Each step runs only if the one before it succeeded: entities are picked, AskNewItem fills
    // name and score, and these go into the new rule. Cancelling any step leaves added false and
    // ends in the failure message.
    const bool added = SelectGraphicEntities(set, graphicTerm) &&
                       AskNewItem(sample, kGraphicItemKind, caption, name, score) &&
                       AppendGraphicItem(sample, set, name, score);
    // The set is given back before the panel is refreshed and the hint opens, since nothing after
    // this needs it.
    set.release();
    if (added)
        MakeNewItemCurrent(sample);
    else
        ShowInfoMessage(graphicTerm + "添加失败！");
    // The hint follows the panel that shows the new item.
    frame.skipRefresh();
    // Refreshing here puts the new item on the panel before the hint; the frame's own refresh
    // would come only when the command ends.
    OnlyUpdateUI();
    // The hint counts the items that relations can join, so it has to come after the append for
    // the new one to be included.
    ShowTopologyGuideHint();
}
