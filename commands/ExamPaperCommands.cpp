/*
 * Keeps the list of exam papers, the current paper and the drawings that show them in step. Papers
 * picked in the host's file dialog go into the context's list, while path slots in the context
 * carry names from one command to the next: one for the paper to score, one for drawings to close,
 * one for a matched copy. A slot owns its chain, so the chain is freed or taken before the slot is
 * filled again. Removing a paper rebuilds the exam-paper slot from the context, and a matched copy
 * is test-read before the host opens it.
 */
#include "commands/ExamPaperCommands.h"

#include "commands/CommandFrame.h"
#include "commands/GuideCommands.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/MarkedCopyPath.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "dialogs/COrvelleSelExamCheckPaperDlg.h"
#include "platform/db/DnResBuf.h"
#include "platform/host/DnApDocManager.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// Walks the host's result list without freeing it; that stays with the caller. A refused path does
// not stop the walk, so the papers after it are still added.
void AddChosenPapers(ScoreAppContext* context, const DnResBuf* list) {
    HrString skipped;
    for (const DnResBuf* rb = list; rb; rb = rb->rbnext) {
        // The type is tested before the string member is read, since a node of another type holds
        // no string there.
        if (rb->restype != kDnRtText || !rb->resval.rstring || !*rb->resval.rstring)
            continue;
        const HrString path = CleanAbsolutePath(HrString(rb->resval.rstring));
        // A copy we wrote beside the papers would otherwise be graded as a student. Said
        // once for all of them: a paper of that name that is a student's must be renamed.
        if (IsMarkedCopy(path)) {
            skipped += HrString("\n") + path;
            continue;
        }
        // A negative result is taken to mean that the paper is already listed.
        if (context->addExamPaper(path) < 0)
            ShowAndLog(path + "已经存在！");
    }
    if (!skipped.isEmpty())
        ShowAndLog(HrString("以下文件名以\"匹配查询-\"开头，是匹配结果图纸，不作为试卷添加：") +
                   skipped);
}

// Reads the drawing once as a trial, so that an unreadable file ends in a message with its read
// error and never reaches openDrawing.
void OpenCheckPaperAt(ScoreAppContext* context, const HrString& path) {
    DbHelp drawing;
    if (!drawing.readDrawing(path)) {
        ReportUnreadableDrawing(drawing.readError());
        return;
    }
    // The trial copy is closed before the host opens the same file.
    drawing.close();
    context->openDrawing(path);
}

} // namespace

// Reads the current paper from the context, so call it after the list or the current index has
// changed. The new node belongs to the slot and is released by a later FreePathChain.
void RefillExamPaperSlot(ScoreAppContext* context) {
    PathObjectBase** slot = context->examPaperPath();
    FreePathChain(slot);
    auto* node = new FileNamePathObject;
    node->setSamplePaper(false);
    node->setFileName(context->currentExamPaper());
    node->appendPlainStep();
    *slot = node;
}

// Makes the paper named in the slot the current one; it opens no document itself. A null slot ends
// the command, and a slot of the wrong kind or with an empty name is freed as well, so the bad
// chain is not met again.
void OpenExamPaper() {
    CommandFrame frame("打开试卷", false);
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    FreePathChain(context->pendingActionPath());
    PathObjectBase** slot = context->examPaperPath();
    if (!*slot) {
        WriteLog("试卷路径为空", 2);
        return;
    }
    // The kind has to be checked before the static_cast below, which does no check of its own.
    if ((*slot)->kind() != PathKind_FileName) {
        WriteLog("试卷路径类型错误", 2);
        FreePathChain(slot);
        return;
    }
    const HrString path = static_cast<FileNamePathObject*>(*slot)->fileName();
    if (path.isEmpty()) {
        WriteLog("试卷名称为空", 2);
        FreePathChain(slot);
        return;
    }
    WriteLog(path, 1);
    // The index found is confirmed by comparing the stored path with the one asked for. If they
    // differ, the index becomes -1, the context has no current paper and the slot is freed, so
    // scoring cannot run on a paper outside the list.
    int index = context->indexOfExamPaper(path);
    if (index >= 0 && !IsSameString(context->examPapers().getAt(index), path))
        index = -1;
    context->setCurrentExamIndex(index);
    // Scoring reads the slot and the copy is named by the index: both name one paper.
    if (index < 0)
        FreePathChain(slot);
}

namespace {

// True when papers were chosen (each added or refused with its message).
bool AddExamPapersFromDialog() {
    // The frame lives in this helper, so it is gone before GetAllExamPaper shows its hint.
    CommandFrame frame("获取所有试卷");
    ScoreAppContext* context = frame.context();
    if (!context)
        return false;
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return false;
    // Rule editing is left with its changes saved, and the slot is emptied, before the list can
    // change. Both hold even if the user then cancels the file dialog.
    LeaveRuleEditingSaving(sample);
    FreePathChain(context->examPaperPath());
    const HrString s = SampleTerm();
    const HrString caption = HrString("HalvekTessarion - 添加") + s;
    const HrString folder = GetAppDataFolder() + "考生试卷";
    DnResBuf* list = nullptr;
    const int code = dnedGetFileNavDialog(caption.text(), folder.text(), "dxf", "OpenExamDialog",
                                          kDnFileNavMultiple, &list);
    // A list can come back with a failing code too, so it is released here as well. A normal code
    // without a list gets the last of the three messages, the one about a wrong path.
    if (code != kDnRtNorm || !list) {
        if (list)
            dnutRelRb(list);
        ShowAndLog(code == kDnRtCancel  ? s + "添加取消！"
                   : code == kDnRtError ? s + "添加出错！"
                                        : s + "路径名不正确，请重新输入！");
        return false;
    }
    AddChosenPapers(context, list);
    dnutRelRb(list);
    return true;
}

} // namespace

// The hint follows when papers were chosen, even if every one of them was refused as a duplicate
// or a matched copy.
void GetAllExamPaper() {
    if (AddExamPapersFromDialog())
        ShowScoringGuideHint();
}

void CloseCurExamPaper() {
    CommandFrame frame("关闭试卷图纸", false);
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // The chain is taken out of the context into a local owner, which releases it on every way
    // out.
    TakenPath chain = TakePath(context->closeExamPath());
    if (!chain) {
        WriteLog("关闭试卷路径为空", 2);
        return;
    }
    for (PathObjectBase* node = chain.get(); node; node = node->next()) {
        if (node->kind() != PathKind_FileName)
            continue;
        const HrString name = static_cast<FileNamePathObject*>(node)->fileName();
        if (name.isEmpty())
            continue;
        // A paper that is not open has no document to close and is passed over without a message.
        if (DnApDocument* document = FindOpenDocument(name)) {
            dnDocManagerPtr()->closeDocument(document);
            WriteLog(name, 1);
        }
    }
}

void ExitExamSet() {
    SetStateAndRefresh("退出试卷设置", WorkStateIdle);
}

// The slot is freed along with the list; otherwise it would go on naming a paper that is no longer
// there.
void RemoveAllExamPaper() {
    CommandFrame frame("移除所有试卷");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    FreePathChain(context->examPaperPath());
    context->clearExamPapers();
}

void ExamPaperSetting() {
    CommandFrame frame("设置试卷文件");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    if (!RequireCurrentSample(NoSampleForm::Short))
        return;
    context->setWorkState(WorkStateExamPaperSetting);
}

// Works without a command frame, so it fetches the context itself. The slot is refilled last,
// because the current paper is known only after the removal; removing the current paper therefore
// leaves the slot naming whatever the context then calls current.
void RemoveExamPaper(const HrString& path) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("移除试卷", 1);
    if (path.isEmpty()) {
        WriteLog("试卷名为空", 2);
        return;
    }
    WriteLog(path, 1);
    if (IsSameString(context->currentExamPaper(), path))
        FreePathChain(context->examPaperPath());
    context->removeExamPaper(path);
    RefillExamPaperSlot(context);
}

void OpenExamCheckPaper() {
    CommandFrame frame("打开匹配试卷作为当前文档");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Exam);
    FreePathChain(context->pendingActionPath());
    TakenPath chain = TakePath(context->checkPaperPath());
    if (!chain) {
        WriteLog("当前匹配试卷路径为空", 2);
        NoteUnexpected();
        return;
    }
    // Never relative to the host's folder: the copies live where scoring wrote them.
    const HrString folder = MarkedCopyFolder();
    // Just the file name of the chain's first path is kept. Its directory is dropped and the
    // folder of the marked copies is put in its place.
    const HrString name = GetFileNameOfPath(GetPathFirstFileName(chain.get()));
    chain.reset();
    // If either part is missing the whole path is empty. Joining them regardless would give a bare
    // folder or a name relative to the host's folder.
    const HrString path = folder.isEmpty() || name.isEmpty() ? HrString() : folder + name;
    WriteLog(path, 1);
    OpenCheckPaperAt(context, path);
}

void OpenExamCheckPaperFromMenu() {
    CommandFrame frame("打开匹配试卷作为当前文档");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // Rule editing is ended before the remaining checks, so it stays ended even when there are no
    // papers or the dialog is cancelled.
    if (VkScoreSampleRule* sample = context->rules()->currentSample())
        LeaveRuleEditingSaving(sample);
    FreePathChain(context->pendingActionPath());
    CheckTerms(TermUse::Sample);
    if (!RequireCurrentSample(NoSampleForm::OpenFile))
        return;
    CheckTerms(TermUse::Exam);
    if (!context->hasExamPapers()) {
        const HrString e = context->term(TermExam);
        ShowInfoMessage(HrString("当前没有学生") + e + "\n" + "请利用\"评分 - 选择学生" + e +
                        "\"设置学生" + e + "！");
        return;
    }
    COrvelleSelExamCheckPaperDlg dialog("HalvekTessarion - 查看匹配结果", dnedGetDftnFrame());
    if (DqModal::exec(&dialog) != DqModal::kOk)
        return;
    const HrString path = dialog.checkPaperPath();
    WriteLog(path, 1);
    OpenCheckPaperAt(context, path);
}
