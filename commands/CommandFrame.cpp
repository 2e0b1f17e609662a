/*
 * Gives command bodies their shared start, checks and finish. A CommandFrame takes the resources
 * and the context on entry; on exit it refreshes the panel and turns a throw or a refused
 * allocation into a failed command. The checks for a sample, its drawing and the editing state
 * inform the user themselves and return null or false, so a body has only to stop. Path chains
 * hang in slots of the context that own them, so an old chain is freed or taken out before a new
 * one is stored. The remaining functions find, switch and zoom the host's documents.
 */
#include "commands/CommandFrame.h"

#include "commands/PanelCommands.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/ReasonText.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/db/DnResBuf.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <filesystem>
#include <string>

void SetStateAndRefresh(const char* logText, int state) {
    // The refresh happens in this frame's destructor, so it comes after setWorkState.
    CommandFrame frame(logText);
    if (frame.context() && state != kKeepWorkState)
        frame.context()->setWorkState(state);
}

// Both refusal members are already constructed when this body runs, so the guard, the context and
// the first log line are made under their watch.
CommandFrame::CommandFrame(const char* logText, bool withResources) {
    if (withResources)
        mGuard = std::make_unique<ModuleResourceGuard>();
    mContext = ScoreAppContext::instance();
    if (mContext && logText)
        WriteLog(logText, 1);
}

CommandFrame::~CommandFrame() {
    // Nothing leaves a destructor: a refresh that throws (memory refused to the panel or the
    // toolkit under it) fails the command, as any refusal met in it does.
    bool threw = false;
    try {
        // The pointer kept since construction is not enough: get() is asked again, and when it
        // returns null by now no refresh is tried.
        if (mContext && mRefresh && ScoreAppContext::get())
            OnlyUpdateUI();
    } catch (...) {
        threw = true;
    }
    // Asked after the refresh, so a refusal that OnlyUpdateUI swallowed still fails the command.
    if (!threw && !mRefusals.any())
        return;
    // Noted before the log line, so the failure stands even if writing that line throws as well.
    NoteCommandFailed();
    if (threw) {
        try {
            WriteLogAlways("主界面刷新异常，命令未完成");
        } catch (...) {
        }
    }
}

namespace {

// Which terms each use reads, and the line logged when one of them is empty; a
// use of one term names it twice.
const struct {
    TermUse use;
    Term first;
    Term second;
    const char* emptyLog;
} kTermUses[] = {
    {TermUse::Sample, TermSample, TermSample, "样卷术语为空"},
    {TermUse::Exam, TermExam, TermExam, "试卷术语为空"},
    {TermUse::Item, TermItem, TermItem, "大项术语为空"},
    {TermUse::SampleOrExam, TermSample, TermExam, "样卷或试卷术语为空"},
    {TermUse::SampleOrItem, TermSample, TermItem, "样卷或大项术语为空"},
    {TermUse::SampleOrObject, TermSample, TermObject, "样卷或评分对象术语为空"},
    {TermUse::SampleOrEnvironment, TermSample, TermEnvironmentItem, "样卷或绘图环境评分项术语为空"},
    {TermUse::SampleOrGraphic, TermSample, TermGraphicItem, "样卷或可见评分项术语为空"},
    {TermUse::SampleOrSubjective, TermSample, TermSubjectiveItem, "样卷或主观评分项术语为空"},
};

HrString Join(std::initializer_list<HrString> pieces) {
    HrString text;
    for (const HrString& piece : pieces)
        text += piece;
    return text;
}

} // namespace

// Finds the row of this use and writes its line once, even when both terms are empty. Nothing is
// returned, so a caller cannot stop on it. A TermUse value added without a row in kTermUses would
// pass unchecked.
void CheckTerms(TermUse use) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    for (const auto& row : kTermUses) {
        if (row.use != use)
            continue;
        const bool empty =
            context->term(row.first).isEmpty() || context->term(row.second).isEmpty();
        if (empty) {
            WriteLog(row.emptyLog, 2);
            NoteUnexpected();
        }
        return;
    }
}

// Without a context the word is empty, and messages built from it have a gap in its place.
HrString SampleTerm() {
    ScoreAppContext* context = ScoreAppContext::instance();
    return context ? context->term(TermSample) : HrString();
}

// The first four forms insert the configured term; with the term 样卷, SetFirst gives "未设置当前样卷", a
// line break, then "请先设置当前样卷！". The two fixed forms spell the word out and ignore the term.
HrString NoSampleMessage(NoSampleForm form) {
    const HrString s = SampleTerm();
    switch (form) {
    case NoSampleForm::OpenFile:
        return Join({"未设置当前", s, "\n", "请利用\"文件 - 打开", s, "\"设置当前", s, "！"});
    case NoSampleForm::SetAsCurrent:
        return Join({"未设置当前", s, "\n", "请利用\"设置为当前", s, "\"设置当前", s, "！"});
    case NoSampleForm::Short:
        return Join({"请设置当前", s, "\n"});
    case NoSampleForm::SetFirst:
        return Join({"未设置当前", s, "\n", "请先设置当前", s, "！"});
    case NoSampleForm::FixedComma:
        return "未设置当前样卷，\n请通过\"文件 - 打开样卷\"设置当前样卷！";
    case NoSampleForm::Fixed:
        return "未设置当前样卷\n请通过\"文件 - 打开样卷\"设置当前样卷！";
    // Leads to the empty text below, for which ShowInfoMessage opens no box, so
    // RequireCurrentSample then only logs.
    case NoSampleForm::LogOnly:
        break;
    }
    return HrString();
}

VkScoreSampleRule* RequireCurrentSample(NoSampleForm form) {
    ScoreAppContext* context = ScoreAppContext::instance();
    VkScoreSampleRule* sample = context ? context->rules()->currentSample() : nullptr;
    if (sample)
        return sample;
    WriteLog("未设置当前样卷", 2);
    ShowInfoMessage(NoSampleMessage(form));
    return nullptr;
}

// The order matters: the sample must be open before its name can match the active document. On
// true, drawing stays bound to that document for the caller's work. The sample itself must not be
// null.
bool CheckSampleDrawing(VkScoreSampleRule* sample, DbHelp& drawing, const SampleDrawingLogs& logs) {
    const HrString s = SampleTerm();
    const HrString path = sample->getTag();
    if (!sample->isDrawingOpen()) {
        WriteLog(logs.notOpenWithPath ? HrString(logs.notOpen) + path : HrString(logs.notOpen), 2);
        ShowInfoMessage(Join({"当前", s, "\n", path, "\n", "未打开！请打开当前", s, "！"}));
        return false;
    }
    // A failed bind does not return here; it is logged and noted, and the name comparison below
    // decides.
    if (!drawing.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        NoteUnexpected();
    }
    // The sample can be open but behind another document. Its tag holds the drawing's path, which
    // must equal the name of the document just bound.
    if (!IsSameString(drawing.fileName(), path)) {
        const HrString message = s + "不是当前激活文档，请将其切换到激活状态！";
        WriteLog(*logs.notActive ? HrString(logs.notActive) : message, 2);
        ShowInfoMessage(message);
        return false;
    }
    return true;
}

// A missing context is answered like a wrong state: the message and false.
bool CheckRuleEditing() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (context && context->workState() == WorkStateRuleEditing)
        return true;
    ShowInfoMessage("当前不是评分规则编辑状态，请通过\"评分规则 - 编辑\"进入编辑状态！");
    return false;
}

// The delete needs the complete PathObjectBase, which the header only forward-declares.
void PathChainDeleter::operator()(PathObjectBase* chain) const {
    delete chain;
}

// The slot is cleared before the holder is built, so the chain never has two owners. A null slot
// and an empty slot both give an empty holder.
TakenPath TakePath(PathObjectBase** slot) {
    if (!slot)
        return TakenPath();
    PathObjectBase* chain = *slot;
    *slot = nullptr;
    return TakenPath(chain);
}

void ShowInfoMessage(const HrString& text) {
    if (text.isEmpty())
        return;
    // Takes its own guard, so the box has the resources even when the caller's frame was built
    // without them or there is no frame.
    ModuleResourceGuard guard;
    DqModal::messageBox(dnedGetDftnFrame(), text.toQString(),
                        QString::fromUtf8("HalvekTessarion - 信息提示"), DqModal::kOkOnly,
                        DqModal::kInformation);
}

// False means No, a box closed without Yes, or no main frame to ask over; a caller cannot tell
// these apart.
bool AskYesNo(const HrString& text, const char* purpose) {
    QWidget* frame = dnedGetDftnFrame();
    if (!frame) {
        WriteLog("dnedGetDftnFrame()返回空", 2);
        return false;
    }
    const QString caption = QString::fromUtf8("HalvekTessarion - ") + QString::fromUtf8(purpose);
    return DqModal::messageBox(frame, text.toQString(), caption, DqModal::kYesNo,
                               DqModal::kQuestion) == DqModal::kYes;
}

void ShowAndLog(const HrString& text) {
    ShowInfoMessage(text);
    WriteLog(text, 2);
}

HrString WithReason(const HrString& message, const HrString& reason) {
    return reason.isEmpty() ? message : message + "\n" + ReasonText(reason);
}

void ReportUnreadableDrawing(const HrString& reason) {
    WriteLog("数据库绑定失败", 2);
    ShowInfoMessage(WithReason("当前图纸属于无效文件，请重新指定！", reason));
}

DnApDocument* FindOpenDocument(const HrString& fileName) {
    DnApDocManager* documents = dnDocManagerPtr();
    if (!documents)
        return nullptr;
    // The iterator belongs to this function and is deleted below; the document found is not, and
    // must not be deleted by the caller.
    DnApDocumentIterator* it = documents->newDocumentIterator();
    DnApDocument* found = nullptr;
    for (; it && !it->done() && !found; it->step())
        if (it->document() && IsSameString(HrString(it->document()->fileName()), fileName))
            found = it->document();
    delete it;
    return found;
}

bool SetCurrentDocumentByName(const HrString& fileName) {
    WriteLog("设置当前文档", 1);
    DnApDocManager* documents = dnDocManagerPtr();
    DnApDocument* found = FindOpenDocument(fileName);
    // False also covers a document that is already current, so a caller must not read it as "not
    // open".
    if (!documents || !found || found == documents->curDocument())
        return false;
    documents->setCurDocument(found, kDnNotLocked, true);
    WriteLog(fileName, 1);
    return true;
}

// The old chain is freed before the slot is overwritten, since the slot holds the only pointer
// used to free it.
void RebuildCurrentSamplePath(VkScoreSampleRule* sample, bool freeHighlightPaths,
                              bool resetExamPapers) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !sample)
        return;
    WriteLog("重建当前样卷路径", 1);
    if (freeHighlightPaths) {
        FreePathChain(context->highlightPath());
        FreePathChain(context->boundRectPath());
    }
    if (resetExamPapers) {
        context->clearExamPapers();
        FreePathChain(context->examPaperPath());
    }
    FreePathChain(context->currentSamplePath());
    for (VkScoreRule* item : sample->scoreRules()) {
        // The first visible item wins: with items hidden, visible, visible, the path leads to the
        // second and the third is not looked at.
        if (item && context->rules()->isRuleTypeVisible(item->itemType())) {
            *context->currentSamplePath() =
                MakeObjectPath(sample->getTag(), item, item->firstObjectRule());
            return;
        }
    }
    // With no visible item the path names just the sample's file, so the slot still holds a chain.
    // The slot owns it from here on.
    auto* file = new FileNamePathObject;
    file->setFileName(sample->getTag());
    file->appendPlainStep();
    *context->currentSamplePath() = file;
}

namespace {

// Remembers a variable, sets it to 0, and puts it back only when the set took.
class QuietVariable {
public:
    // If the variable cannot be read, mSet stays false and neither the set nor the restore is
    // tried. A value of 1 is kept in mOld, replaced by 0, and written back as 1 by the destructor.
    explicit QuietVariable(const char* name) : mName(name) {
        DnResBuf value;
        if (dnedGetVar(name, &value) != kDnRtNorm)
            return;
        mOld = value.resval.rint;
        DnResBuf zero;
        zero.restype = kDnRtShort;
        zero.resval.rint = 0;
        mSet = dnedSetVar(name, &zero) == kDnRtNorm;
    }
    ~QuietVariable() {
        if (!mSet)
            return;
        DnResBuf old;
        old.restype = kDnRtShort;
        old.resval.rint = mOld;
        // Nothing leaves a destructor: a value the host threw on fails the command.
        try {
            dnedSetVar(mName, &old);
        } catch (...) {
            NoteCommandFailed();
        }
    }
    QuietVariable(const QuietVariable&) = delete;
    QuietVariable& operator=(const QuietVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; both uses pass literals.
    const char* mName;
    int16_t mOld = 0;
    bool mSet = false;
};

} // namespace

void RunQuietZoom(const DnDbExtents* window) {
    // These two must be named locals: they have to live until dnedCommand has returned, and their
    // destructors then restore the values.
    QuietVariable fileDialogs("FILEDIA");
    QuietVariable echo("CMDECHO");
    if (window) {
        const DnGePoint3d low = window->minPoint();
        const DnGePoint3d high = window->maxPoint();
        const double a[3] = {low.x, low.y, low.z};
        const double b[3] = {high.x, high.y, high.z};
        // Each value follows its type code, a point goes in as three doubles, and the final 0 ends
        // the argument list.
        dnedCommand(kDnRtText, "zoom", kDnRtText, "w", kDnRtPoint, a, kDnRtPoint, b, 0);
    } else {
        dnedCommand(kDnRtText, "zoom", kDnRtText, "E", 0);
    }
}

void ZoomExtentsInCurDoc(const DnDbExtents& box) {
    WriteLog("ZoomExtentsInCurDoc", 1);
    const DnGePoint3d low = box.minPoint();
    const DnGePoint3d high = box.maxPoint();
    // An inverted box has no area to zoom to; it is logged, while a box shrunk to a single point
    // is passed over silently below.
    if (high.x < low.x) {
        WriteLog("包围盒无效", 2);
        return;
    }
    if (low == high)
        return;
    RunQuietZoom(&box);
}

HrString CleanAbsolutePath(const HrString& path) {
    if (path.isEmpty())
        return path;
    // With an error code absolute() does not throw; on failure it gives an empty path, and the
    // result is then empty.
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path.text(), ignored);
    // Works on the text alone: the file need not exist and symbolic links are not resolved. From
    // the directory /a, "b/../c/" becomes "/a/b/../c/" and then "/a/c/".
    std::string text = absolute.lexically_normal().string();
    // Normalising keeps a trailing separator, so "/a/c/" is cut to "/a/c" here; the size test
    // leaves the root "/" whole.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return HrString(text.c_str());
}
