#include "commands/ScoringCommands.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "core/AllocationFaults.h"
#include "core/ArgumentPaths.h"
#include "core/FileUtils.h"
#include "core/FreedMemory.h"
#include "core/Log.h"
#include "core/MarkedCopyPath.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "dialogs/ResultDialogHook.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/host/dned.h"
#include "results/CScoreData.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <chrono>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* kNoMemory = "内存不足，未能评分，请在内存充足时重新评分！";

HrString ExamTerm() {
    ScoreAppContext* context = ScoreAppContext::instance();
    return context ? context->term(TermExam) : HrString();
}

// The paper the exam-paper slot names; empty when the slot is empty.
HrString SlotPaper(ScoreAppContext* context) {
    PathObjectBase* node = *context->examPaperPath();
    if (!node || node->kind() != PathKind_FileName)
        return HrString();
    return static_cast<FileNamePathObject*>(node)->fileName();
}

DbExamHelp* ExamDatabase(ScoreAppContext* context) {
    return *context->examHelp();
}

void ShowManualMode(ScoreAppContext* context) {
    context->setAutoMode(false);
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    if (CVkUiScoreMainDlgLeftBar* panel = set ? set->panel() : nullptr)
        panel->updateModeButton();
}

bool Fail(ScoreAppContext* context, const char* log, ScoringResult code) {
    if (log)
        WriteLog(log, 2);
    context->setScoringResultCode(code);
    return false;
}

// The engine's matching steps in order; the first that fails ends them.
struct EngineStep {
    bool (*run)(VkScoreSampleRule* sample, DbExamHelp* exam);
    const char* log;
    ScoringResult code;
    bool manualOnly; // the automatic run resolves referenced items after its choice
};
const EngineStep kEngineSteps[] = {
    {[](VkScoreSampleRule* s, DbExamHelp*) { return s->fillBuckets(); }, "初始化包围盒数组失败",
     ScoringResultBucketsFailed, false},
    {[](VkScoreSampleRule* s, DbExamHelp* e) { return s->collectExamCandidates(e); },
     "通过包围盒查找实体失败", ScoringResultCandidatesFailed, false},
    {[](VkScoreSampleRule* s, DbExamHelp*) { return s->matchItemTopology(); }, "拓扑匹配失败",
     ScoringResultItemTopologyFailed, false},
    {[](VkScoreSampleRule* s, DbExamHelp*) { return s->matchTopologyBetweenItems(); },
     "拓扑匹配失败", ScoringResultTopologyBetweenItemsFailed, false},
    {[](VkScoreSampleRule* s, DbExamHelp* e) {
         s->matchReferencedItems(e);
         return true;
     },
     nullptr, ScoringResultNone, true},
    {[](VkScoreSampleRule* s, DbExamHelp*) { return !s->scoreRules().empty(); }, "大项数组为空",
     ScoringResultNoScoreItems, false},
};

// The one step each work state calls for; each sets the state it leaves.
void ToIdleClosed(ScoreAppContext* context) {
    ClosePaperAttempt();
    context->setWorkState(WorkStateIdle);
    context->closeExamHelp();
}

// The paper's attempt met a refusal: no fault of the paper, and no score either.
bool NotGradedForMemory() {
    ClosePaperAttempt();
    ShowAndLog(kNoMemory);
    NoteCommandFailed();
    return false;
}

void CheckRulesFromIdle(ScoreAppContext* context) {
    context->setWorkState(WorkStateIdle);
    context->closeExamHelp();
    if (CheckScoreRules())
        context->setWorkState(WorkStateRulesChecked);
}

void RefuseWhileSettingRuleFiles(ScoreAppContext*) {
    ShowInfoMessage("请先退出评分规则设置，再进行评分！");
}

void CheckRulesAfterEditing(ScoreAppContext* context) {
    if (!dnedGetDftnFrame()) {
        WriteLog("dnedGetDftnFrame()返回空", 2);
        return;
    }
    if (!AskYesNo("是否真的需要提交当前正在编辑的评分规则？", "提交")) {
        WriteLog("取消提交评分规则", 2);
        return;
    }
    context->setWorkState(WorkStateIdle);
    OnlyUpdateUI();
    CheckRulesFromIdle(context);
}

void CheckExamStep(ScoreAppContext* context) {
    if (CheckExamPapers())
        context->setWorkState(WorkStateExamChecked);
    else
        ToIdleClosed(context);
}

void PreprocessStep(ScoreAppContext* context) {
    if (PreprocessExamManual())
        context->setWorkState(WorkStatePreprocessed);
    else if (context->scoringResultCode() == ScoringResultExamNotActive)
        context->setWorkState(WorkStateExamChecked);
    else
        ToIdleClosed(context);
}

void ScoreStep(ScoreAppContext* context) {
    if (!ComputeExamScore()) {
        ToIdleClosed(context);
        return;
    }
    context->setWorkState(WorkStateScored);
    // The copy belongs to the paper just scored, whatever the list points at now.
    DbExamHelp* exam = ExamDatabase(context);
    WriteMatchCheckPaper(exam ? exam->fileName() : HrString());
}

void ReportStep(ScoreAppContext* context) {
    ShowScoreReport();
    ToIdleClosed(context);
    context->setGuidePhase(GuidePhaseDone);
}

const struct {
    int state;
    void (*step)(ScoreAppContext* context);
} kManualSteps[] = {
    {WorkStateIdle, &CheckRulesFromIdle},
    {WorkStateRuleFileSetting, &RefuseWhileSettingRuleFiles},
    {WorkStateExamPaperSetting, &CheckRulesFromIdle},
    {WorkStateRuleEditing, &CheckRulesAfterEditing},
    {WorkStateRulesChecked, &CheckExamStep},
    {WorkStateExamChecked, &PreprocessStep},
    {WorkStatePreprocessed, &ScoreStep},
    {WorkStateScored, &ReportStep},
};

} // namespace

bool RunMatchingSteps(ScoreAppContext* context, DbExamHelp* exam, bool manual) {
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample)
        return Fail(context, "未设置当前样卷", ScoringResultNoSample);
    for (const EngineStep& step : kEngineSteps) {
        if ((manual || !step.manualOnly) && !step.run(sample, exam))
            return Fail(context, step.log, step.code);
    }
    return true;
}

bool CheckScoreRules() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("校验评分规则", 1);
    const HrString s = context->term(TermSample);
    const HrString item = context->term(TermItem);
    if (s.isEmpty() || item.isEmpty()) {
        WriteLog("样卷或大项术语为空", 2);
        NoteUnexpected();
    }
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetAsCurrent);
    if (!sample)
        return false;
    const HrString name = sample->currentRuleFileName();
    if (name.isEmpty()) {
        WriteLog("未设置当前评分规则", 2);
        ShowInfoMessage("未设置当前评分规则，请利用\"评分规则设置\"设置当前评分规则！");
        return false;
    }
    WriteLog(name, 1);
    if (!sample->scoreRules().empty())
        return true;
    WriteLog("评分规则为空", 2);
    ShowInfoMessage(HrString("当前评分规则中没有") + item + "，请利用\"编辑当前评分规则\"建立" +
                    item + "！");
    return false;
}

bool CheckExamPapers() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("校验试卷", 1);
    const HrString e = ExamTerm();
    if (e.isEmpty()) {
        NoteUnexpected();
        return Fail(context, "试卷术语为空", ScoringResultExamTermEmpty);
    }
    if (!context->hasExamPapers()) {
        ShowInfoMessage(HrString("请利用\"评分 - 选择学生试卷\"添加") + e + "！");
        return Fail(context, "试卷列表为空", ScoringResultExamListEmpty);
    }
    const HrString path = SlotPaper(context);
    if (path.isEmpty()) {
        ShowInfoMessage(HrString("请设置当前") + e + "！");
        return Fail(context, "未设置当前试卷", ScoringResultExamNameInvalid);
    }
    WriteLog(path, 1);
    if (context->openExamHelp(path))
        return true;
    ShowInfoMessage(WithReason(HrString("请打开当前") + e + "！", context->examReadError()));
    return Fail(context, "当前试卷未打开", ScoringResultExamNotOpen);
}

namespace {

// Pre-processing inside the paper's attempt; every way out is judged by it.
bool PreprocessOpenPaper(ScoreAppContext* context) {
    ClearRuleHighlight();
    const HrString e = ExamTerm();
    if (e.isEmpty()) {
        NoteUnexpected();
        return Fail(context, "试卷术语为空", ScoringResultExamTermEmpty);
    }
    DbExamHelp* exam = ExamDatabase(context);
    if (!exam) {
        NoteUnexpected();
        return Fail(context, "数据库打开出错", ScoringResultExamNotOpen);
    }
    const HrString path = SlotPaper(context);
    if (path.isEmpty()) {
        ShowInfoMessage(HrString("请设置当前") + e + "！");
        return Fail(context, "未设置当前试卷", ScoringResultExamNotActive);
    }
    WriteLog(path, 1);
    const HrString opened = exam->fileName();
    if (!IsSameString(path, opened)) {
        ShowInfoMessage(HrString("请将所选") + e + "切换到激活状态！");
        return IsDrawingFileName(opened)
                   ? Fail(context, "当前试卷未在激活状态", ScoringResultExamNotActive)
                   : Fail(context, "试卷名无效", ScoringResultExamNameInvalid);
    }
    context->setWorkState(WorkStatePreprocessing);
    OnlyUpdateUI();
    SetMainPaletteBusy(true);
    // The panel shows the new state before the engine holds the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    bool done = false;
    try {
        done = RunMatchingSteps(context, exam, true);
    } catch (...) {
        SetMainPaletteBusy(false);
        context->setScoringResultCode(ScoringResultEngineException);
        return false;
    }
    SetMainPaletteBusy(false);
    if (!done) {
        OnlyUpdateUI();
        return false;
    }
    WriteLog("手动预处理试卷完成", 2);
    return true;
}

// What scoring the paper came to, inside its attempt.
enum class Scoring { Scored, Failed, Stopped };
Scoring ScoreOpenPaper(ScoreAppContext* context) {
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetFirst);
    if (!sample)
        return Scoring::Stopped;
    sample->keepBestCandidates();
    sample->distributeCandidates();
    sample->resetAchievedScores();
    DbExamHelp* exam = ExamDatabase(context);
    if (!exam) {
        NoteUnexpected();
        WriteLog("数据库绑定出错", 2);
        return Scoring::Stopped;
    }
    WriteLog(exam->fileName(), 1);
    return sample->toCompWork(exam) ? Scoring::Scored : Scoring::Failed;
}

} // namespace

bool PreprocessExamManual() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("手动预处理试卷", 1);
    // The paper's attempt: from here to its score every step is inside it.
    OpenPaperAttempt();
    const bool done = PreprocessOpenPaper(context);
    // A step short of memory is no fault of the paper, whatever the step made of it.
    if (!PaperAttemptMetRefusal())
        return done;
    if (done)
        context->setScoringResultCode(ScoringResultEngineException);
    NotGradedForMemory();
    OnlyUpdateUI();
    return false;
}

bool ComputeExamScore() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("计算分数", 1);
    // Scoring a paper that pre-processing did not open an attempt for begins its own.
    if (!PaperAttemptOpen())
        OpenPaperAttempt();
    const Scoring scoring = ScoreOpenPaper(context);
    if (PaperAttemptMetRefusal())
        return NotGradedForMemory();
    // The score stands; what follows (its marked copy, its report) is not the paper's attempt.
    ClosePaperAttempt();
    if (scoring == Scoring::Failed)
        ShowAndLog("评分出错！");
    return scoring == Scoring::Scored;
}

bool ShowScoreReport() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("评卷结果报告", 1);
    CheckTerms(TermUse::SampleOrExam);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::SetFirst);
    if (!sample)
        return false;
    const HrString path = SlotPaper(context);
    if (path.isEmpty()) {
        WriteLog("未设置当前试卷", 2);
        ShowInfoMessage(HrString("请设置当前") + ExamTerm() + "！");
        return false;
    }
    WriteLog(path, 1);
    CScoreResultData* data = context->resultData();
    if (!data)
        return false;
    // Emptied only now: a report that stops earlier keeps what an automatic run left.
    data->removeAllPapers();
    data->setName(GetFileNameOfPath(sample->getTag()));
    data->setSampleName(sample->getTag());
    data->setRuleName(sample->currentRuleFileName());
    try {
        const RefusalWatch refusals;
        data->addPaperFromRules(sample, path);
        if (refusals.any())
            throw std::bad_alloc();
    } catch (...) {
        // Rows left half made would show a score the paper does not have: the report is not
        // made, and the command fails as the machine's shortage. The paper was scored and its
        // copy marked; the next report shows it.
        data->deletePapersAfter(0);
        throw;
    }
    return RunScoreResultDialog(data);
}

PendingMarkedCopy::PendingMarkedCopy() = default;
PendingMarkedCopy::~PendingMarkedCopy() = default;

namespace {

VkScoreSampleRule* CurrentSample() {
    ScoreAppContext* context = ScoreAppContext::instance();
    return context ? context->rules()->currentSample() : nullptr;
}

constexpr const char* kCopyShortOfMemory = "内存不足，匹配结果图纸未写入！";

bool CopyNotWritten(const HrString& copy, const char* what = "写文件失败！") {
    ShowAndLog(WithReason(what, copy));
    NoteCommandFailed();
    return false;
}

} // namespace

bool PrepareMatchCheckPaper(const HrString& paperPath, std::unique_ptr<DbDiffExamHelp> graded,
                            PendingMarkedCopy& pending) {
    if (!CurrentSample() || paperPath.isEmpty())
        return false;
    const RefusalWatch refusals;
    // Never a bare name: that would land in (and overwrite files of) the host's folder.
    const HrString copy = MarkedCopyPath(paperPath);
    // A name made while memory was refused may be cut short: the copy is named by its paper.
    if (refusals.any())
        return CopyNotWritten(paperPath, kCopyShortOfMemory);
    if (copy.isEmpty())
        return false;
    struct stat info {};
    if (::lstat(copy.text(), &info) == 0 && !DbDiffExamHelp::isStampedCopy(copy)) {
        ShowAndLog(WithReason("匹配结果图纸未写入：同名文件不是匹配结果图纸，不能覆盖！", copy));
        NoteCommandFailed();
        return false;
    }
    if (!graded || !graded->unchangedSinceRead()) {
        // The graded drawing and the memory it held go before the paper is read again.
        graded.reset();
        GiveBackFreedMemory();
        graded = std::make_unique<DbDiffExamHelp>();
        if (!graded->readDrawing(paperPath))
            return CopyNotWritten(copy, refusals.any() ? kCopyShortOfMemory : "写文件失败！");
    }
    pending.paper = std::move(graded);
    pending.copy = copy;
    if (!refusals.any())
        return true;
    pending.paper.reset();
    pending.copy.clear();
    return CopyNotWritten(copy, kCopyShortOfMemory);
}

bool FinishMatchCheckPaper(PendingMarkedCopy& pending) {
    std::unique_ptr<DbDiffExamHelp> paper = std::move(pending.paper);
    const HrString copy = std::move(pending.copy);
    pending.copy = HrString();
    if (!paper)
        return false;
    VkScoreSampleRule* sample = CurrentSample();
    if (!sample)
        return false;
    // Written while the next paper waits: a copy that runs out of memory is its own paper's
    // loss, said as such, and never the next paper's.
    const RefusalWatch refusals;
    try {
        if (AllocationFailsOnPurpose(AllocationSite::MarkedCopy, copy))
            throw std::bad_alloc();
        const bool written = paper->writeMatchMarks(sample, copy);
        if (refusals.any())
            throw std::bad_alloc();
        if (written)
            return true;
    } catch (const std::bad_alloc&) {
        paper.reset();
        GiveBackFreedMemory();
        return CopyNotWritten(copy, kCopyShortOfMemory);
    } catch (const std::exception&) {
        paper.reset();
        return CopyNotWritten(copy, "匹配结果图纸未写入！");
    }
    return CopyNotWritten(copy);
}

bool WriteMatchCheckPaper(const HrString& paperPath) {
    PendingMarkedCopy pending;
    return PrepareMatchCheckPaper(paperPath, nullptr, pending) && FinishMatchCheckPaper(pending);
}

void ScoreExamToWork() {
    CommandFrame frame("执行手动评分");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    if (!RequireCurrentSample(NoSampleForm::OpenFile))
        return;
    ShowManualMode(context);
    SaveRulePrompt();
    const CountRefusedAllocations counted;
    const RefusalWatch refusals;
    try {
        for (const auto& row : kManualSteps) {
            if (row.state == context->workState()) {
                row.step(context);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        WriteLog("手动评分异常", 2);
        NotGradedForMemory();
        ToIdleClosed(context);
    } catch (...) {
        WriteLog("手动评分异常", 2);
        // A step that met a refusal stopped for want of memory, whatever was thrown.
        if (PaperAttemptMetRefusal() || refusals.any())
            NotGradedForMemory();
        ToIdleClosed(context);
    }
}

void QuitScoreWork() {
    CommandFrame frame(nullptr);
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    const int state = context->workState();
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (sample && state >= WorkStateRulesChecked && state <= WorkStateScored) {
        ClosePaperAttempt();
        sample->resetCandidates();
        context->setWorkState(WorkStateIdle);
    }
}
