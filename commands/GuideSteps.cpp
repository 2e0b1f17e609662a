// The guide's steps. Each step shows its hint, runs the command it names and says
// whether another step follows; NextStepAction runs them in a loop, so a long
// session never holds more than one hint or one step on the stack.
#include "commands/GuideCommands.h"
#include "commands/GuideHint.h"
#include "rules/RuleTrees.h"

#include "core/CommandEngine.h"
#include "core/CommandIds.h"
#include "core/ScoreAppContext.h"
#include "dialogs/COrvelleGuideExamSetDlg.h"
#include "dialogs/COrvelleGuideRuleDlg.h"
#include "dialogs/COrvelleGuideRuleFileSetDlg.h"
#include "dialogs/COrvelleGuideScoreModeDlg.h"
#include "dialogs/GuidePictures.h"
#include "platform/ui/DqModal.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// Again makes the loop start a fresh step that reads the context anew; End stops the chain.
enum class Next { End, Again };

// Runs a scoring command; one that leaves the work state and the guide phase as
// they were has nothing more to offer, and the chain ends.
Next RunScoringCommand(CommandName name) {
    ScoreAppContext* context = ScoreAppContext::get();
    const int state = context->workState();
    const int phase = context->guidePhase();
    // State and phase are saved before the command and compared after it. Going from
    // WorkStateRulesChecked to WorkStateExamChecked gives Again, while a command that was
    // cancelled and moved neither gives End, which keeps the loop from repeating it for ever. The
    // context is fetched anew, and a missing one counts as no progress.
    RunCommandBody(name);
    context = ScoreAppContext::get();
    const bool moved = context && (context->workState() != state || context->guidePhase() != phase);
    return moved ? Next::Again : Next::End;
}

// The caption comes first and the other arguments follow by value. The dialog's result is dropped,
// so the step that follows runs whether it was confirmed or cancelled.
template <class Dialog, class... Args> void RunGuideDialog(Args... args) {
    Dialog dialog(kGuideCaption, args...);
    DqModal::exec(&dialog);
}

void ChooseRuleFile(bool revisionOnly) {
    RunGuideDialog<COrvelleGuideRuleFileSetDlg>(revisionOnly);
}

// Settles the papers, the scoring mode and the current paper in that order, then starts scoring. A
// hint that ends the guide stops the step before its command runs.
Next GuideExamAndModeStep(ScoreAppContext* context) {
    if (!context->hasExamPapers()) {
        if (!ShowGuideTextHint(
                "请设置考生试卷！您可以通过主菜单\"学生试卷-选择学生试卷\"或者试卷列表"
                "的右键菜单\"添加\"来进行该项操作！",
                kBitmapSetNow))
            return Next::End;
        // Again is returned even when no paper was added. The next pass then finds the list still
        // empty and shows the same hint, until papers are there or the guide is switched off.
        RunCommandBody("GetAllExamPaper");
        return Next::Again;
    }
    if (context->askScoreMode()) {
        if (!ShowGuideTextHint("请设置评分模式！", kBitmapSetNow))
            return Next::End;
        RunGuideDialog<COrvelleGuideScoreModeDlg>();
        // The question is put once; the step then goes on in the same pass, so the test below
        // already sees the mode just chosen.
        context->setAskScoreMode(false);
    }
    // Automatic mode is handled before the current paper is looked at, so it does not require one.
    if (context->isAutoMode()) {
        if (!ShowGuideTextHint(
                "进入自动模式，点击\"完成\"开始评分！您可以通过点击\"评分\"按钮进行该操作！",
                kBitmapEndGuide))
            return Next::End;
        return RunScoringCommand("AutoScoreExamToWork");
    }
    if (context->currentExamPaper().isEmpty()) {
        if (!ShowGuideTextHint("请设置当前学生答卷！", kBitmapSetNow))
            return Next::End;
        RunGuideDialog<COrvelleGuideExamSetDlg>();
        // OpenExamPaper takes the paper from the exam-paper slot and makes it current. The next
        // pass sees whether that worked and otherwise asks again.
        RunCommandBody("OpenExamPaper");
        return Next::Again;
    }
    if (!ShowGuideTextHint(
            "进入手动模式，点击\"完成\"开始评分！您可以通过点击\"评分\"按钮进行该操作！",
            kBitmapEndGuide))
        return Next::End;
    return RunScoringCommand("ScoreExamToWork");
}

// What the rule-file step decides on, read once at its start.
struct RuleFileView {
    // May be null. The first row of the table catches that case.
    VkScoreSampleRule* sample;
    int phase;
};

// One row per case, the first that holds decides: its hint (none: no hint) and
// what runs once the hint is confirmed.
struct RuleFileRow {
    bool (*holds)(const RuleFileView& view);
    const char* hint;
    Next (*then)(ScoreAppContext* context);
};

// The order of the rows is part of the logic. The first row takes a missing sample, so the
// conditions after it can use the pointer, and the two phase rows at the end are reached only once
// a current rule file with items exists.
constexpr RuleFileRow kRuleFileRows[] = {
    {[](const RuleFileView& v) { return !v.sample; },
     "未设置标准答案，请打开标准答案图纸！您可以通过主菜单\"标准答案-打开\"进行该项操作！",
     [](ScoreAppContext*) {
         // Opening a drawing ends the chain; the host goes on with the new document.
         InvokeCommandById(commandId("AddandOpenSamplePaper"));
         return Next::End;
     }},
    {[](const RuleFileView& v) { return v.sample->ruleFileEntries().empty(); },
     "当前标准答案没有评分规则，请先创建评分规则文件！",
     [](ScoreAppContext* context) {
         context->setGuidePhase(GuidePhaseRules);
         RunCommandBody("CreateNewrEmptyRuleFile");
         // Clearing the mark keeps the next row from offering the file just created for revision a
         // second time.
         SetFirstRuleFilePending(false);
         return Next::Again;
     }},
    {[](const RuleFileView& v) {
         // Holds for a single rule file that has not been offered yet. The row clears the mark
         // after its command, so with the same file the next pass moves on to the rows below.
         return v.sample->ruleFileEntries().size() == 1 && FirstRuleFilePending();
     },
     "请设置当前评分规则文件进入修订状态！",
     [](ScoreAppContext* context) {
         context->setGuidePhase(GuidePhaseRules);
         ChooseRuleFile(true);
         RunCommandBody("EditScoreRule");
         SetFirstRuleFilePending(false);
         return Next::Again;
     }},
    {[](const RuleFileView& v) { return v.sample->currentRuleFileName().isEmpty(); },
     "当前标准答案未设置评分规则，请设置当前评分规则！",
     [](ScoreAppContext* context) {
         // The dialog comes first so that the file is chosen before the command that makes it
         // current runs.
         ChooseRuleFile(false);
         context->setGuidePhase(GuidePhaseRules);
         RunCommandBody("SetCurrentRuleFile");
         return Next::Again;
     }},
    {[](const RuleFileView& v) { return v.sample->scoreRules().empty(); },
     "评分规则内容为空，请设置当前评分规则文件进入修订状态，并创建评分项！",
     [](ScoreAppContext* context) {
         ChooseRuleFile(true);
         RunCommandBody("EditScoreRule");
         context->setGuidePhase(GuidePhaseRules);
         return Next::Again;
     }},
    {[](const RuleFileView& v) { return v.phase == GuidePhaseRules; },
     "请设置当前评分规则文件进入修订状态！",
     [](ScoreAppContext*) {
         ChooseRuleFile(true);
         RunCommandBody("EditScoreRule");
         return Next::Again;
     }},
    {[](const RuleFileView& v) { return v.phase == GuidePhaseScoring; }, nullptr,
     &GuideExamAndModeStep},
};

// The view is read once, so a command run by a row cannot change which row was picked. A row
// without a hint goes straight to its action, and if no row holds the chain ends.
Next GuideRuleFileStep(ScoreAppContext* context) {
    const RuleFileView view{context->rules()->currentSample(), context->guidePhase()};
    for (const RuleFileRow& row : kRuleFileRows) {
        if (!row.holds(view))
            continue;
        if (row.hint && !ShowGuideTextHint(row.hint, kBitmapSetNow))
            return Next::End;
        return row.then(context);
    }
    return Next::End;
}

// The kinds of item the rule dialog offers, with the command that creates each.
struct RuleKindRow {
    // Has to agree with the values that the rule dialog's chosenKind returns, since the two are
    // compared directly.
    int kind;
    CommandName command;
};

constexpr RuleKindRow kRuleKinds[] = {
    {0, "CreateVisibleRuleObject"},     {10, "InvisibleScoreRule"},
    {16, "CreateSysVarScoreRule"},      {17, "AppendCommonMulLayerRule"},
    {100, "AppendIncludedObjectRule"},  {101, "AppendMiddleLineRule"},
    {104, "CreateSubjectiveScoreRule"},
};

Next GuideRuleCreationStep() {
    // Starts as nothing chosen, a value meant to match no row: no command runs then, and the text
    // hint still follows.
    int kind = COrvelleGuideRuleDlg::kNothingChosen;
    {
        // The block closes the dialog before the chosen command starts, so the two are not open
        // together.
        COrvelleGuideRuleDlg dialog(kGuideCaption);
        DqModal::exec(&dialog);
        kind = dialog.chosenKind();
    }
    if (kind == COrvelleGuideRuleDlg::kExitEditing) {
        // Leaving rule editing also returns Again, so that the next pass can pick its step from
        // the new work state.
        RunCommandBody("ExitScoreRuleFileSet");
        return Next::Again;
    }
    for (const RuleKindRow& row : kRuleKinds)
        if (row.kind == kind)
            RunCommandBody(row.command);
    // The result is not needed: if this hint ends the guide, the next GuideStep finds no context
    // and stops the loop.
    ShowGuideTextHint("点击\"下一步\"继续建立评分规则", kBitmapSetNow);
    return Next::Again;
}

// In the rules phase an idle state means that a rule file has to be prepared and the editing state
// that items can be created. Any other state belongs to no step here and ends the chain.
Next GuideRulePhaseStep(ScoreAppContext* context) {
    switch (context->workState()) {
    case WorkStateIdle:
        return GuideRuleFileStep(context);
    case WorkStateRuleEditing:
        return GuideRuleCreationStep();
    default:
        return Next::End;
    }
}

struct ScoringHintRow {
    int state;
    const char* text;
};

// Keyed by the state already reached, while the text announces the step that comes next.
constexpr ScoringHintRow kScoringHints[] = {
    {WorkStateRulesChecked, "校验试卷...，您可以通过点击\"试卷校验\"按钮进行试卷校验！"},
    {WorkStateExamChecked,
     "预处理试卷...，您可以通过点击\"预处理试卷\"按钮对试卷进行预处理，您可以通过拓扑匹配列表的右键"
     "菜单对预处理结果进行操作！"},
    {WorkStatePreprocessed, "计算分数...，您可以通过点击\"计算分数\"按钮计算试卷的得分！"},
    {WorkStateScored, "生成得分报告...，您可以通过点击\"得分报告\"按钮查看该试卷的得分报告！"},
};

Next GuideScoringPhaseStep(ScoreAppContext* context) {
    const int state = context->workState();
    // Idle means that scoring has not begun, so the rule-file table checks the preconditions
    // first; its last row leads on to the papers and the mode.
    if (state == WorkStateIdle)
        return GuideRuleFileStep(context);
    const char* text = "";
    for (const ScoringHintRow& row : kScoringHints)
        if (row.state == state)
            text = row.text;
    if (!ShowGuideTextHint(text, kBitmapSetNow))
        return Next::End;
    // The same command serves each of these states. The chain goes on as long as it changes the
    // work state or the phase.
    return RunScoringCommand("ScoreExamToWork");
}

// The guide is tested at the start of every pass, so switching it off anywhere stops the chain
// before another step begins.
Next GuideStep() {
    ScoreAppContext* context = GuideOnContext();
    if (!context)
        return Next::End;
    switch (context->guidePhase()) {
    case GuidePhaseRules:
        return GuideRulePhaseStep(context);
    case GuidePhaseScoring:
        return GuideScoringPhaseStep(context);
    default:
        return Next::End;
    }
}

} // namespace

void NextStepAction() {
    // The body is empty because all the work happens in the condition; each step has returned,
    // with its dialogs closed, before the next one starts.
    while (GuideStep() == Next::Again) {
    }
}
