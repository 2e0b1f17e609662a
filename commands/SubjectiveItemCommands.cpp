// A subjective score item: scored by hand, with no objects in the drawing.
#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/ItemCreation.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "rules/VkScoreSampleRule.h"

// Runs as a chain of gates: without a context, a current sample, rule editing or a confirmed
// dialog it ends before the sample is changed.
void CreateSubjectiveScoreRule() {
    CommandFrame frame("生成主观评分项");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    ClearRuleHighlight();
    CheckTerms(TermUse::SampleOrSubjective);
    const HrString subjectiveTerm = context->term(TermSubjectiveItem);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    // The item needs no drawing: no open or active test.
    if (!sample || !CheckRuleEditing())
        return;
    HrString name;
    float score = 0;
    const HrString caption = HrString("HalvekTessarion - 创建") + subjectiveTerm;
    // The dialog step fills name and score; false ends the command with nothing appended.
    if (!AskNewItem(sample, kSubjectiveItemKind, caption, name, score))
        return;
    WriteLog(name, 1);
    if (!sample->appendSubjectiveRule(name, CappedItemScore(score))) {
        ShowAndLog(HrString("添加") + subjectiveTerm + "失败！");
        return;
    }
    // Reached after a successful append, so a cancelled or failed creation does not mark the rule
    // file.
    sample->markCurrentRuleFileModified();
    // The slot owns its chain, so the old one is deleted before the path is rebuilt.
    FreePathChain(context->currentSamplePath());
    RebuildCurrentSamplePath(sample, true, false);
}
