/*
 * Holds the dialog loop, the score limits and the closing step for commands that add score items.
 * AskNewItem works from a NamedItemKind row, which supplies the dialog, the item type whose scores
 * are summed and the ScoreLayout method giving the limit. It only settles a name and a score;
 * adding the item is left to the caller. MakeNewItemCurrent comes after that, since it relies on
 * the new item being the sample's last.
 */
#include "commands/ItemCreation.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "core/ScoreUtils.h"
#include "dialogs/CreateItemScoreDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <QString>
#include <algorithm>
#include <memory>

// Bounds the upper side only: 120 becomes 100, while 80 or a negative score passes unchanged.
double CappedItemScore(double score) {
    return std::min(score, kItemScoreCap);
}

bool ScoreOverLimit(double used, float score, double limit) {
    // The entered score keeps its single-precision value: 10.1 is a little
    // above 10.1 and fails where 10.09 passes.
    return used + double(score) - limit > 0.1;
}

// With 35 of 40 used it reports 5 as available. The remainder is not clamped, so it turns negative
// once the used scores exceed the limit.
HrString ScoreOverLimitMessage(const char* category, double used, double limit) {
    // QString's "%g" reads the same in every locale.
    return HrString(QString::asprintf("分数超出，请重新输入！\n[%s分数 %g，可用分数 %g]", category,
                                      limit, limit - used));
}

namespace {

CreateItemScoreDlg* MakeGraphDialog(const HrString& name, float score, const HrString& caption) {
    return new CCreateGraphDlg(name, score, caption, false);
}

CreateItemScoreDlg* MakeSubjectDialog(const HrString& name, float score, const HrString& caption) {
    return new CCreateSubjectDlg(name, score, caption, false);
}

} // namespace

const NamedItemKind kGraphicItemKind{ItemType_Entity, &ScoreLayout::graphicScore, "图元评分项",
                                     &MakeGraphDialog};
const NamedItemKind kSubjectiveItemKind{ItemType_Subjective, &ScoreLayout::subjectiveScore,
                                        "主观评分项", &MakeSubjectDialog};

bool AskNewItem(VkScoreSampleRule* sample, const NamedItemKind& kind, const HrString& caption,
                HrString& name, float& score) {
    ScoreAppContext* context = ScoreAppContext::instance();
    for (;;) {
        std::unique_ptr<CreateItemScoreDlg> dialog(kind.makeDialog(name, score, caption));
        if (DqModal::exec(dialog.get()) != DqModal::kOk)
            return false;
        // Written back before the checks, so the next round's new dialog opens with the refused
        // entry. After a cancel the caller's variables may therefore hold refused values.
        name = dialog->name();
        score = dialog->score();
        if (sample->findScoreRule(name)) {
            ShowInfoMessage("名字已经存在，请重新命名！");
            continue;
        }
        const double used = sample->scoreOfItemType(kind.itemType);
        // Without a context or layout the limit is 0, so even a first item with score 1 is
        // refused, as 0 + 1 - 0 is above 0.1.
        const double limit = context && context->layout() ? (context->layout()->*kind.limit)() : 0;
        if (ScoreOverLimit(used, score, limit)) {
            ShowInfoMessage(ScoreOverLimitMessage(kind.category, used, limit));
            continue;
        }
        return true;
    }
}

void MakeNewItemCurrent(VkScoreSampleRule* sample) {
    DbSampleHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        NoteUnexpected();
    }
    MakeLastItemCurrent(sample, drawing.fileName());
    sample->markCurrentRuleFileModified();
}
