// Automatic scoring: every exam paper of the list, in byte order of file names, on one
// worker thread while the GUI thread holds the progress dialog open. The panel, the
// drawing view and the main frame stay disabled for the run, so the worker alone touches
// the context, the rule tree and the result data until the dialog has ended; every window
// it reaches (modals, the panel, the bar) is driven on the GUI thread for it.
#include "commands/AutoScoring.h"

#include "commands/CommandFrame.h"
#include "commands/ExamPaperCommands.h"
#include "commands/ItemCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "commands/ScoringCommands.h"
#include "core/AllocationFaults.h"
#include "core/CommandEngine.h"
#include "core/FileUtils.h"
#include "core/FreedMemory.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/MarkedCopyPath.h"
#include "core/PathNameArray.h"
#include "core/ReasonText.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "core/TestHooks.h"
#include "dialogs/CScoreProgressDlg.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/SaveFolderChoice.h"
#include "rules/VkScoreSampleRule.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProbeName = "123.xxx";
constexpr const char* kRunShortOfMemory =
    "内存不足，本次自动评分的结果可能不完整，请在内存充足时重新评分。";
void ShowAutoMode(ScoreAppContext* context) {
    context->setAutoMode(true);
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    if (CVkUiScoreMainDlgLeftBar* panel = set ? set->panel() : nullptr)
        panel->updateModeButton();
}

void WarnNotWritable(const HrString& folder) {
    DqModal::messageBox(
        dnedGetDftnDwgView(),
        (HrString("[") + folder + "]\n目录没有写权限！ \n请重新选择输出路径。").toQString(),
        QString::fromUtf8("评分结果匹配文件写权限提示!"), DqModal::kOkOnly, DqModal::kWarning);
}

// The list copied as {path, file name} and sorted by file name, byte by byte.
void SortedExamPapers(ScoreAppContext* context, PathNameArray& sorted) {
    ScoreStringArray& papers = context->examPapers();
    for (int i = 0; i < papers.count(); ++i) {
        const HrString path = papers.getAt(i);
        if (!path.isEmpty())
            sorted.append(new PathNamePair(path, GetFileNameOfPath(path)));
    }
    sorted.sortByName();
}

void StartResultData(ScoreAppContext* context, VkScoreSampleRule* sample) {
    CScoreResultData* data = context->resultData();
    if (!data)
        return;
    data->removeAllPapers();
    data->setName(GetFileNameOfPath(sample->getTag()));
    data->setSampleName(sample->getTag());
    data->setRuleName(sample->currentRuleFileName());
}

void AddPaper(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& path) {
    if (CScoreResultData* data = context->resultData())
        data->addPaperFromRules(sample, path);
}

// A paper that cannot be scored still stands in the results, with nothing achieved and
// nothing matched (the previous paper's matches must not show as this one's).
void AddZeroPaper(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& path) {
    sample->resetCandidates();
    sample->resetAchievedScores();
    AddPaper(context, sample, path);
}

// The same file by name or by identity.
bool SameFile(const HrString& a, const HrString& b) {
    if (a == b)
        return true;
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.text(), &sa) == 0 && ::stat(b.text(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The papers a run passed over, each as its reason (which names the file), in Chinese. A
// paper that cannot be read is the paper's fault and scores 0; one the machine could not
// grade (memory, or an error of the run) gets no score, and the run fails.
struct PassedOver {
    std::vector<HrString> unreadable;
    std::vector<HrString> notGraded;
    // Refusals met while marked copies were written: each is said with its copy.
    unsigned long copyRefusals = 0;
};

// One message for the whole run, after the last paper, naming every paper (a class is never
// held on a box per bad file).
void ReportPassedOver(const PassedOver& passed) {
    HrString text;
    const auto list = [&text](const std::vector<HrString>& reasons, const char* head) {
        if (reasons.empty())
            return;
        if (!text.isEmpty())
            text += "\n\n";
        text += HrString("以下 ") + std::to_string(reasons.size()).c_str() + head;
        for (const HrString& reason : reasons)
            text += HrString("\n") + reason;
    };
    list(passed.unreadable, " 份试卷无法读取，未评分，在成绩中记 0 分：");
    list(passed.notGraded, " 份试卷本机未能评分（不是试卷的问题），在成绩中记为“未评分”，"
                           "请在内存充足时重新评分：");
    if (!text.isEmpty())
        ShowInfoMessage(text);
}

// The previous paper's copy is written in this paper's time; a refusal while it is written is
// the copy's, said with it, and is left out of the paper's attempt.
void FinishPreviousCopy(PendingMarkedCopy& pending, PassedOver& passed) {
    const RefusalsApart apart;
    FinishMatchCheckPaper(pending);
    passed.copyRefusals += apart.met();
}

// A step that could not have its memory, on any thread, leaves the paper not graded, whatever
// the step made of it: a sound paper must not score less, nor 0.
void ThrowWhenAttemptMetRefusal() {
    if (PaperAttemptMetRefusal())
        throw std::bad_alloc();
}

// Inside the paper's attempt. `pending` is the previous paper's marked copy, which is written
// while this paper waits.
void ScorePaper(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& path,
                bool writeCopy, PendingMarkedCopy& pending, PassedOver& passed) {
    // A paper that is the waiting copy itself (a copy of an earlier run in the list) is read
    // as this run writes it.
    if (pending.paper && SameFile(pending.copy, path))
        FinishPreviousCopy(pending, passed);
    // Read as the marked copy's drawing too: the copy is made from it, not from a second read.
    auto exam = std::make_unique<DbDiffExamHelp>();
    const bool readable = exam->readDrawing(path);
    if (readable) {
        context->setCurrentExamIndex(context->indexOfExamPaper(path));
        RefillExamPaperSlot(context);
    }
    context->progressDialog()->stepIt();
    if (CVkUiPaletteSetLeft* set = context->leftPaletteSet()) {
        set->focusPanel();
        set->refreshPanel();
    }
    // The wait is the same; the previous paper's copy is written in it.
    const auto waitEnd = std::chrono::steady_clock::now() + PaperPause();
    FinishPreviousCopy(pending, passed);
    std::this_thread::sleep_until(waitEnd);
    if (!readable) {
        ThrowWhenAttemptMetRefusal();
        // The reason names the paper.
        const HrString reason = ReasonText(exam->readError().isEmpty() ? path : exam->readError());
        if (exam->readFailedForMemory()) {
            passed.notGraded.push_back(reason);
            WriteLogAlways(HrString("试卷未能评分：") + reason);
            sample->resetCandidates();
            if (CScoreResultData* data = context->resultData())
                data->addNotGradedPaper(sample, path);
            return;
        }
        passed.unreadable.push_back(reason);
        WriteLogAlways(HrString("试卷无法读取：") + reason);
        AddZeroPaper(context, sample, path);
        ThrowWhenAttemptMetRefusal();
        return;
    }
    if (!PreprocessExamAuto(exam.get())) {
        ThrowWhenAttemptMetRefusal();
        ShowInfoMessage("预处理出错！");
        AddZeroPaper(context, sample, path);
        return;
    }
    sample->keepBestCandidates();
    sample->matchReferencedItems(exam.get());
    sample->resetAchievedScores();
    const bool scored = sample->toCompWork(exam.get());
    ThrowWhenAttemptMetRefusal();
    if (!scored) {
        WriteLog("评分出错", 2);
        ShowInfoMessage("评分出错！");
    }
    AddPaper(context, sample, path);
    ThrowWhenAttemptMetRefusal();
    // The paper is graded; its copy is the copy's own.
    if (writeCopy) {
        const RefusalsApart apart;
        PrepareMatchCheckPaper(path, std::move(exam), pending);
        passed.copyRefusals += apart.met();
    }
}

// A paper whose grading threw: whatever of it entered the results (the rows after the first
// `rows`) goes, the rules forget its matches, and it stands as not graded with the reason. The
// run goes on with the next paper.
void PaperNotGraded(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& path,
                    int rows, const std::string& why, PassedOver& passed) {
    const HrString reason = ReasonText(std::string(path.text()) + ": " + why);
    WriteLogAlways(HrString("自动评分异常，试卷未能评分：") + reason);
    passed.notGraded.push_back(reason);
    sample->resetCandidates();
    sample->resetAchievedScores();
    CScoreResultData* data = context->resultData();
    if (!data)
        return;
    data->deletePapersAfter(rows);
    data->addNotGradedPaper(sample, path);
}

// False when the paper failed and not even that could be recorded.
bool ScoreOnePaper(ScoreAppContext* context, VkScoreSampleRule* sample, const HrString& path,
                   bool writeCopy, PendingMarkedCopy& pending, PassedOver& passed) {
    std::string why;
    const int rows = context->resultData() ? context->resultData()->childCount() : 0;
    // The attempt opens before anything of the paper is made, and closes on every way out.
    OpenPaperAttempt();
    struct Close {
        ~Close() { ClosePaperAttempt(); }
    } close;
    try {
        ScorePaper(context, sample, path, writeCopy, pending, passed);
        return true;
    } catch (const std::bad_alloc&) {
        why = "not enough memory to grade the paper";
    } catch (const std::exception& e) {
        why = std::string("grading stopped on an unexpected error (") + e.what() + ")";
    } catch (...) {
        why = "grading stopped on an unexpected error (unknown)";
    }
    // Its memory is given back first: what failed for want of it needs some now.
    try {
        GiveBackFreedMemory();
        const RefusalWatch recording;
        PaperNotGraded(context, sample, path, rows, why, passed);
        return !recording.any();
    } catch (...) {
        return false;
    }
}

// Steps 4 to 10 of a run, after the rules were accepted; `run` watches it from its start.
void ScoreAllPapers(ScoreAppContext* context, const RefusalWatch& run) {
    PathNameArray sorted;
    PendingMarkedCopy pending;
    PassedOver passed;
    bool failed = false;
    try {
        context->setWorkState(WorkStateAutoScoring);
        SetMainPaletteBusy(true);
        SortedExamPapers(context, sorted);
        // Room for every paper's reason before any memory runs short.
        passed.unreadable.reserve(size_t(sorted.count()));
        passed.notGraded.reserve(size_t(sorted.count()));
        // No paper, no folder to probe and no copy to write.
        HrString folder;
        const bool writeCopies =
            sorted.count() > 0 && EnsureOutputFolderWritable(folder, ExamListFolder());
        if (writeCopies)
            context->setOutputFolder(folder);
        VkScoreSampleRule* sample = context->rules()->currentSample();
        StartResultData(context, sample);
        CScoreProgressDlg* progress = context->progressDialog();
        progress->setRange(0, sorted.count());
        progress->setStep(1);
        // A list or a folder made short of memory may have lost a paper: no paper is graded.
        if (run.any())
            throw std::bad_alloc();
        for (int i = 0; i < sorted.count(); ++i)
            failed =
                !ScoreOnePaper(context, sample, sorted[i]->mPath, writeCopies, pending, passed) ||
                failed;
        FinishPreviousCopy(pending, passed);
        context->setGuidePhase(GuidePhaseDone);
    } catch (...) {
        WriteLog("自动评分异常", 2);
        failed = true;
        // The last paper scored keeps its copy, as every paper before it did.
        try {
            FinishPreviousCopy(pending, passed);
        } catch (...) {
        }
    }
    // A refusal that no paper took as its own (as the run was set up, or between papers on the
    // window thread) leaves the results in doubt all the same.
    const bool refusedApart = passed.notGraded.empty() && run.met() != passed.copyRefusals;
    try {
        ReportPassedOver(passed);
        if (refusedApart)
            ShowInfoMessage(kRunShortOfMemory);
    } catch (...) {
    }
    // A run that left a paper without a score did not do its work.
    if (failed || !passed.notGraded.empty() || refusedApart)
        NoteCommandFailed();
    sorted.clear();
    SetMainPaletteBusy(false);
    context->setWorkState(WorkStateIdle);
}

} // namespace

bool ProbeFolderWritable(const HrString& folder) {
    // Only a known, absolute folder: a bare name would probe the host's own folder.
    if (folder.isEmpty() || folder.text()[0] != '/')
        return false;
    const HrString probe = folder + kProbeName;
    if (probe.isEmpty())
        return false;
    const int fd = open(probe.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return unlink(probe.text()) == 0;
}

bool EnsureOutputFolderWritable(HrString& out, const HrString& candidate) {
    out = candidate;
    if (ProbeFolderWritable(candidate))
        return true;
    // A chosen folder is probed as well; the user chooses again or cancels.
    HrString refused = candidate;
    for (;;) {
        WarnNotWritable(refused);
        HrString chosen;
        if (!ChooseSaveFolder(chosen))
            return false;
        if (ProbeFolderWritable(chosen)) {
            out = chosen;
            return true;
        }
        refused = chosen;
    }
}

bool PreprocessExamAuto(DbExamHelp* exam) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return false;
    WriteLog("自动预处理试卷", 1);
    ClearRuleHighlight();
    if (context->term(TermExam).isEmpty()) {
        WriteLog("试卷术语为空", 2);
        NoteUnexpected();
        context->setScoringResultCode(ScoringResultExamTermEmpty);
        return false;
    }
    const auto fail = [&](const char* log, ScoringResult code) {
        WriteLog(log, 2);
        OnlyUpdateUI();
        context->setScoringResultCode(code);
        return false;
    };
    if (!context->rules()->currentSample())
        return fail("未设置当前样卷", ScoringResultNoSample);
    if (!exam)
        return fail("试卷数据库为空", ScoringResultExamDatabaseEmpty);
    WriteLog(exam->fileName(), 1);
    if (!RunMatchingSteps(context, exam, false)) {
        OnlyUpdateUI();
        return false;
    }
    WriteLog("自动预处理试卷完成", 1);
    return true;
}

void AutoScoreWorker() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    const CountRefusedAllocations counted;
    const RefusalWatch run;
    try {
        WriteLog("自动评分", 1);
        ShowAutoMode(context);
        SaveRulePrompt();
        if (CheckScoreRules()) {
            ScoreAllPapers(context, run);
            return context->progressDialog()->postScoringDone();
        }
        // Nothing was graded: the command did not do its work.
        context->setWorkState(WorkStateIdle);
        WriteLog("评分规则校验失败", 2);
        NoteCommandFailed();
    } catch (...) {
        context->setWorkState(WorkStateIdle);
        NoteCommandFailed();
    }
    if (run.any()) {
        try {
            ShowInfoMessage(kRunShortOfMemory);
        } catch (...) {
        }
    }
    // Every end of the run closes the dialog, once; the completion is kept when it
    // comes before the window. One that cannot be posted is made up for on the window thread.
    try {
        context->progressDialog()->postScoringDone();
    } catch (...) {
    }
}

namespace {

// Qt's own threads (the painting of the progress dialog fills in a pool of them) are made on
// demand; one that cannot be made leaves its caller waiting for it for good, the window thread
// under the dialog and the worker with it. While a run goes on that ends the host at once,
// saying why, instead of a hang.
std::atomic<bool> gRunGoingOn = false;
QtMessageHandler gPreviousHandler = nullptr;

constexpr const char* kNoThreads = "系统不允许再创建线程，自动评分无法进行。请关闭其他程序或提高进"
                                   "程数限制（ulimit -u）后重新评分。";

void WatchThreadCreation(QtMsgType type, const QMessageLogContext& where, const QString& text) {
    if (gPreviousHandler)
        gPreviousHandler(type, where, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (!gRunGoingOn || !text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        return;
    WriteLogAlways(HrString(kNoThreads));
    std::fprintf(stderr, "%s\n", kNoThreads);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The worker, or nothing when no thread can be made (said, and the run fails). `ended` is set
// as it ends.
bool StartWorker(std::thread& worker, std::atomic<bool>& ended) {
    try {
        if (AllocationFailsOnPurpose(AllocationSite::WorkerThread))
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        worker = std::thread([&ended] {
            AutoScoreThreadProc();
            ended = true;
        });
        return true;
    } catch (const std::system_error& e) {
        WriteLogAlways(HrString("自动评分线程无法创建：") + e.what());
        ShowInfoMessage(kNoThreads);
        NoteCommandFailed();
        return false;
    } catch (const std::bad_alloc&) {
        ShowInfoMessage(kRunShortOfMemory);
        NoteCommandFailed();
        return false;
    }
}

// The progress dialog's loop ended by a throw on this thread (memory refused): the worker still
// has its windows shown by this thread, so this thread serves them until it has ended.
// Ends the run's window when the worker has ended and no completion of its is on the way: one it
// could not post, or whose closing of the window ran out of memory, would leave the loop waiting
// for good. Made before the run starts: its ticks ask for no memory.
class LostCompletionWatch {
public:
    LostCompletionWatch(CScoreProgressDlg* progress, const std::atomic<bool>& ended) {
        QObject::connect(progress, &QDialog::finished, &mTimer, [this] { mFinished = true; });
        QObject::connect(&mTimer, &QTimer::timeout, progress, [this, progress, &ended] {
            if (mFinished || !ended || progress->completionOnTheWay())
                return;
            mLost = true;
            progress->endWithoutCompletion();
        });
        mTimer.start(200);
    }
    bool lost() const { return mLost; }

private:
    QTimer mTimer;
    bool mFinished = false;
    bool mLost = false;
};

void ServeUntilEnded(const std::atomic<bool>& ended) {
    // Once more after it has ended: its completion, posted last, ends this run's dialog and is
    // not left for the next run to take as its own.
    for (bool last = false; !last;) {
        last = ended;
        try {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } catch (...) {
            // counted where it was refused; the run has failed already
        }
        if (!last)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

unsigned AutoScoreThreadProc() {
    AutoScoreWorker();
    return 0;
}

void AutoScoreExamToWork() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    // Both exist before the worker starts: its first call may come before the window.
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    CScoreProgressDlg* progress = context->progressDialog();
    if (!set || !progress)
        return;
    std::atomic<bool> ended = false;
    std::optional<LostCompletionWatch> watch;
    try {
        watch.emplace(progress, ended);
    } catch (const std::bad_alloc&) {
        ShowInfoMessage(kRunShortOfMemory);
        NoteCommandFailed();
        return;
    }
    QWidget* view = dnedGetDftnDwgView();
    QWidget* frame = dnedGetDftnFrame();
    set->enablePanel(true);
    if (view)
        view->setEnabled(false);
    if (frame)
        frame->setEnabled(false);
    // Never chained to itself, whatever an earlier run left.
    const QtMessageHandler previous = qInstallMessageHandler(&WatchThreadCreation);
    gPreviousHandler = previous == &WatchThreadCreation ? nullptr : previous;
    gRunGoingOn = true;
    std::thread worker;
    int result = QDialog::Rejected;
    // Refusals on either thread, from the first step of the run to its end, fail it.
    const CountRefusedAllocations counted;
    const RefusalWatch run;
    if (StartWorker(worker, ended)) {
        try {
            result = DqModal::execSelfClosing(progress);
        } catch (...) {
            // The run failed with it: no result dialog opens as after a run that ended well. The
            // unwound loop was the caller's own, so the dialog can still be hidden (below).
            ServeUntilEnded(ended);
            NoteCommandFailed();
            result = QDialog::Rejected;
        }
        // The completion is the worker's last call to this thread: joining cannot wait on us.
        worker.join();
        // A window whose loop was unwound, or whose closing ran out of memory, may still show.
        try {
            if (progress->isVisible())
                progress->hide();
        } catch (...) {
        }
    }
    if (run.any() || watch->lost())
        NoteCommandFailed();
    gRunGoingOn = false;
    qInstallMessageHandler(gPreviousHandler);
    // The worker's heaps went back to the allocator as it ended; they go back to the system
    // before the result dialog reads the drawings again.
    GiveBackFreedMemory();
    if (result == QDialog::Accepted) {
        context->setResultAfterRun(true);
        InvokeCommandById(commandId("EditScoreResult"));
    }
    set->enablePanel(false);
    if (frame)
        frame->setEnabled(true);
    if (view)
        view->setEnabled(true);
}
