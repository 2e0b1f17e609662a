/*
 * Loads, adds, opens, switches, closes and removes samples, and leads from a sample into rule
 * editing or the result dialog. The samples and the index of the current one live in
 * context->rules(), while the path chains in the context say which file a panel action is about;
 * both have to name the same current sample. A switch therefore runs in a fixed order: write the
 * old sample, get a rule file for the new one, set the index, rebuild the path. Rule files are
 * picked either quietly or, for editing, with a message for each refusal.
 */
#include "commands/SampleCommands.h"

#include "commands/CommandFrame.h"
#include "commands/PanelCommands.h"
#include "commands/RuleFileCommands.h"
#include "core/ArgumentPaths.h"
#include "core/ContextReactors.h"
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreReactors.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "dialogs/ResultDialogHook.h"
#include "platform/host/dned.h"
#include "rules/DbHelp.h"
#include "rules/RuleFileEntry.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <QWidget>
#include <new>
#include <sys/stat.h>

namespace {

// Every drawing (DXF) of the folder becomes a sample with its sample file; its rule
// file is read only when it becomes the current sample.
void LoadSamplesFromFolder(ScoreAppContext* context, const HrString& folder) {
    ScoreStringArray names;
    ListFolder(folder, "*.dxf", false, names, false);
    for (int i = 0; i < names.count(); ++i) {
        HrString name = names.getAt(i);
        if (name.isEmpty())
            continue;
        // The folder and the name are joined as they are, so the folder has to end in a separator.
        auto* sample = new (std::nothrow) VkScoreSampleRule(folder + name);
        if (!sample)
            break;
        sample->setInLibrary(true);
        LoadSampleFileReporting(sample);
        // A negative index means the list did not take the sample, which is then still ours to
        // delete. After any other result the list owns it.
        if (context->rules()->addSample(sample) < 0)
            delete sample;
    }
}

// A sample that just became current gets its rule file without a question; a file that
// cannot be read is reported as damaged.
void PickRuleFileQuietly(VkScoreSampleRule* sample) {
    // The current name and the entries used below come from the sample file, so it has to be read
    // first. A sample just made by one of the add commands gets here unread.
    if (!sample->isLoaded())
        LoadSampleFileReporting(sample);
    const HrString current = sample->currentRuleFileName();
    // A current rule file that is named but unreadable ends the search; no other entry is put in
    // its place.
    if (!current.isEmpty()) {
        if (!sample->loadRuleFile(current))
            ReportDamagedRuleFile(sample, current);
        return;
    }
    // Only a single named entry is an obvious choice. With none, or with two or more, the sample
    // stays without a current rule file and nothing is said.
    const auto& entries = sample->ruleFileEntries();
    if (entries.size() == 1 && entries[0] && !entries[0]->name.isEmpty() &&
        !sample->setCurrentRuleFile(entries[0]->name))
        ReportDamagedRuleFile(sample, entries[0]->name);
}

// Any failure of stat counts as not there, and a folder counts as there.
bool FileExists(const HrString& path) {
    struct stat info;
    return ::stat(path.text(), &info) == 0;
}

// The host file dialog for a sample drawing; the path comes back absolute and
// clean, the form in which the host names the document it opens.
bool AskSampleDrawing(ScoreAppContext* context, HrString& path) {
    // The work state and the pending action are dropped before the dialog opens, so they are gone
    // even when the user cancels.
    context->setWorkState(WorkStateIdle);
    FreePathChain(context->pendingActionPath());
    const HrString s = SampleTerm();
    const HrString caption = HrString("HalvekTessarion - 添加") + s;
    if (QWidget* view = dnedGetDftnDwgView())
        view->setFocus();
    DnResBuf* result = nullptr;
    const HrString library = GetAppDataFolder() + "样卷库";
    // From here on the result buffer is ours, and each way out has to release it once. Cancel and
    // error may come with or without a buffer, hence the null tests.
    const int code = dnedGetFileNavDialog(caption.text(), library.text(), "dxf", "OpenSampleDialog",
                                          32, &result);
    if (code == kDnRtCancel || code == kDnRtError) {
        if (result)
            dnutRelRb(result);
        ShowAndLog(HrString("获取") + s + "失败！");
        return false;
    }
    if (code != kDnRtNorm || !result) {
        if (result)
            dnutRelRb(result);
        ShowAndLog(s + "名不正确，请重新输入！");
        return false;
    }
    // The text belongs to the buffer, so it is taken out before the release. A buffer of another
    // type leaves chosen empty and is refused below like an empty name.
    HrString chosen;
    if (result->restype == kDnRtText && result->resval.rstring)
        chosen = result->resval.rstring;
    dnutRelRb(result);
    if (chosen.isEmpty()) {
        ShowAndLog(s + "名不正确，请重新输入！");
        return false;
    }
    path = CleanAbsolutePath(chosen);
    if (!FileExists(path)) {
        ShowAndLog(path + "不存在，请重新选择" + s + "！");
        return false;
    }
    return true;
}

// Writes the current sample's files and drops its rules; false (rules kept,
// the user told) when a write failed.
bool SaveAndReleaseCurrent(ScoreAppContext* context) {
    // No current sample counts as success, since there is nothing to write and the caller may go
    // on.
    VkScoreSampleRule* current = context->rules()->currentSample();
    if (!current)
        return true;
    if (!current->saveAll()) {
        ShowAndLog("保存评分规则失败！");
        NoteCommandFailed();
        return false;
    }
    // The rules are cleared only after saveAll has succeeded; the other way round, a failed write
    // would lose the edits held in memory.
    current->clearScoreRules();
    return true;
}

} // namespace

// Adds to the samples already in the context and clears nothing. ReloadSampleLib gets a fresh list
// by making a new context before it calls this.
void LoadSampleLibrary() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("加载样卷库中所有样卷", 1);
    LoadSamplesFromFolder(context, GetCurrentLibraryFolder());
}

// Starts over with the chosen drawing as the sample: the context is reset, where AddSamplePaper
// keeps the samples already there. All that can be refused comes before the reset, so a cancel or
// an unreadable file leaves the loaded samples as they were.
void AddSampleFromLibrary() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("添加样卷", 1);
    CheckTerms(TermUse::Sample);
    HrString path;
    if (!AskSampleDrawing(context, path))
        return;
    // The chosen file must be a drawing before anything loaded is thrown away.
    {
        // The inner block ends the helper's life after the check, well before openDrawing is
        // called on the same path.
        DbHelp drawing;
        if (!drawing.readDrawing(path)) {
            ReportUnreadableDrawing(drawing.readError());
            NoteCommandFailed();
            return;
        }
    }
    // The question has to come before reset(), while the current rule file and its edits are still
    // there to be written.
    SaveRulePrompt();
    // The sample is allocated before the reset, so running out of memory does not cost the loaded
    // samples.
    auto* sample = new (std::nothrow) VkScoreSampleRule(path);
    if (sample) {
        context->reset();
        if (context->rules()->addSample(sample) < 0) {
            delete sample;
            sample = nullptr;
        }
    }
    if (sample) {
        if (!context->isUiReady())
            ShowScore();
        PickRuleFileQuietly(sample);
        context->rules()->setCurrentSampleIndex(context->rules()->indexOfSample(path));
        RebuildCurrentSamplePath(sample, true, false);
    }
    // Reached even when no sample could be made or added; the drawing itself was found readable
    // above.
    context->openDrawing(path);
}

void AddandOpenSamplePaper() {
    CommandFrame frame;
    if (frame.context())
        AddSampleFromLibrary();
}

// Adds a sample beside those already loaded and makes it current, without opening its drawing. A
// path that is already in the list is refused, so a drawing has one sample.
void AddSamplePaper() {
    CommandFrame frame("添加样卷");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    HrString path;
    if (!AskSampleDrawing(context, path))
        return;
    if (context->rules()->findSample(path)) {
        ShowAndLog(path + "已经添加，请重新选择" + SampleTerm() + "！");
        return;
    }
    // The current sample is written before a new one replaces it; a failed write
    // keeps it current with its rules.
    if (*context->currentSamplePath() && !SaveAndReleaseCurrent(context))
        return;
    auto* sample = new (std::nothrow) VkScoreSampleRule(path);
    if (!sample)
        return;
    const int index = context->rules()->addSample(sample);
    if (index < 0) {
        delete sample;
        return;
    }
    PickRuleFileQuietly(sample);
    context->rules()->setCurrentSampleIndex(index);
    RebuildCurrentSamplePath(sample, true, false);
    WriteLog(path, 1);
}

void OpenSamplePaper() {
    CommandFrame frame("打开样卷作为当前文档");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    FreePathChain(context->pendingActionPath());
    TakenPath chain = TakePath(context->checkPaperPath());
    if (!chain) {
        WriteLog("当前样卷路径为空", 2);
        NoteUnexpected();
        return;
    }
    // The path is taken out of the chain before the chain is freed in the next step.
    const HrString path = CleanAbsolutePath(GetPathFirstFileName(chain.get()));
    chain.reset();
    WriteLog(path, 1);
    // The file is read once as a test, so that a damaged drawing is reported here and not handed
    // to the host. The helper is closed before the host opens the same file.
    DbHelp drawing;
    if (!drawing.readDrawing(path)) {
        ReportUnreadableDrawing(drawing.readError());
        NoteCommandFailed();
        return;
    }
    drawing.close();
    context->openDrawing(path);
    frame.skipRefresh();
}

namespace {

// How a sample that just became current gets its rule file for editing.
enum class RulePick { Ready, Stop };

// The counterpart of PickRuleFileQuietly for a user who wants to edit. On Stop the user has been
// told and the work state is set, so the caller only has to return.
RulePick ChooseRuleFileForEditing(ScoreAppContext* context, VkScoreSampleRule* sample) {
    const HrString current = sample->currentRuleFileName();
    if (!current.isEmpty()) {
        if (sample->loadRuleFile(current))
            return RulePick::Ready;
        const HrString text = HrString("文件 ") + current + " 损坏！";
        ShowInfoMessage(text);
        WriteLog(text + "打开失败。", 2);
        NoteCommandFailed();
        context->setWorkState(WorkStateIdle);
        RebuildCurrentSamplePath(sample, true, false);
        return RulePick::Stop;
    }
    const auto& entries = sample->ruleFileEntries();
    const struct {
        const char* message;
        const char* log;
        int state;
    } kRefusals[] = {
        {"请先创建评分规则文件！", "样卷的评分规则文件个数为零", WorkStateRuleFileSetting},
        {"请设置当前评分规则！", "样卷的评分规则为多个，但没有设置当前评分规则",
         WorkStateRuleFileSetting},
        {"评分规则主文件错误！", "样卷的评分规则包含空文件", WorkStateIdle},
        {"请设置当前评分规则！", "设置当前评分规则失败", WorkStateRuleFileSetting},
    };
    // The value is an index into kRefusals, and -1 means a rule file was set. The order of the
    // tests matters: entries[0] is looked at only once the list is known not to be empty. Three
    // entries give 1 and lead to the rule file setting; a single entry without a name gives 2 and
    // leads to idle.
    int refusal = -1;
    if (entries.empty())
        refusal = 0;
    else if (entries.size() > 1 || !entries[0])
        refusal = 1;
    else if (entries[0]->name.isEmpty())
        refusal = 2;
    else if (!sample->setCurrentRuleFile(entries[0]->name))
        refusal = 3;
    if (refusal >= 0) {
        ShowInfoMessage(kRefusals[refusal].message);
        WriteLog(kRefusals[refusal].log, 2);
        context->setWorkState(kRefusals[refusal].state);
        return RulePick::Stop;
    }
    WriteLog(HrString("设置当前评分规则") + entries[0]->name, 1);
    return RulePick::Ready;
}

} // namespace

// Makes no new sample: the open document has to be in the list already, and is found there by its
// file name. Editing starts only when its configuration, its sample file and a rule file are
// ready.
void CreateCurDocSample() {
    CommandFrame frame("将当前文档作为样卷，并生成样卷对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    CheckTerms(TermUse::Sample);
    DbSampleHelp drawing;
    if (!drawing.attachCurrentDocument()) {
        WriteLog("数据库绑定失败", 2);
        ShowInfoMessage(HrString("生成新的评分") + SampleTerm() + "出错！");
        return;
    }
    const HrString name = drawing.fileName();
    WriteLog(name, 1);
    const int index = context->rules()->indexOfSample(name);
    // The index is tested before the cast, because -1 as size_t would be a huge subscript.
    VkScoreSampleRule* sample = index >= 0 ? context->rules()->samples()[size_t(index)] : nullptr;
    if (!sample || !drawing.initConfigRule(&sample->configRule())) {
        ShowInfoMessage(HrString("错误的评分") + SampleTerm());
        WriteLog("样卷配置对象有误", 2);
        return;
    }
    context->rules()->setCurrentSampleIndex(index);
    if (!sample->isLoaded())
        LoadSampleFileReporting(sample);
    if (ChooseRuleFileForEditing(context, sample) == RulePick::Stop)
        return;
    sample->bindToDatabase(&drawing);
    RebuildCurrentSamplePath(sample, true, false);
    // Set last, when the rule file is chosen, the drawing is bound and the path is rebuilt; the
    // refusals above return before it.
    context->setWorkState(WorkStateRuleEditing);
}

void CloseSamplePaper() {
    CommandFrame frame("关闭已打开的样卷图纸");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    FreePathChain(context->pendingActionPath());
    TakenPath chain = TakePath(context->closeSamplePath());
    if (!chain) {
        WriteLog("样卷关闭路径为空", 2);
        return;
    }
    PathObjectBase* head = *context->currentSamplePath();
    // When the chain does not start with a file name, this stays empty and matches no node below,
    // since nodes with empty names are skipped.
    const HrString currentName = head && head->kind() == PathKind_FileName
                                     ? static_cast<FileNamePathObject*>(head)->fileName()
                                     : HrString();
    WriteLog(HrString("关闭样卷") + currentName, 1);
    DnApDocManager* documents = dnDocManagerPtr();
    // The chain may name several drawings. Names with no open document are passed over, and the
    // loop goes on with the next node.
    for (PathObjectBase* node = chain.get(); node && documents; node = node->next()) {
        if (node->kind() != PathKind_FileName)
            continue;
        const HrString name = static_cast<FileNamePathObject*>(node)->fileName();
        if (name.isEmpty())
            continue;
        DnApDocument* found = FindOpenDocument(name);
        if (!found)
            continue;
        // The highlight and the rectangle are dropped before the document closes, and only when it
        // is the current sample's; closing another drawing leaves them alone.
        if (IsSameString(name, currentName)) {
            FreePathChain(context->highlightPath());
            FreePathChain(context->boundRectPath());
        }
        // The open flag is left to the document reactor: it clears it when the
        // document really closes.
        documents->closeDocument(found);
    }
}

void SetCurSample() {
    CommandFrame frame("设置当前样卷");
    ScoreAppContext* context = frame.context();
    if (!context || !*context->currentSamplePath())
        return;
    // The path already names the sample to switch to, while rules() still holds the old one as
    // current, so the old one is written here. Choosing the same sample again writes it, clears
    // its rules and reads them back below.
    if (!SaveAndReleaseCurrent(context))
        return;
    const HrString name = GetPathFirstFileName(*context->currentSamplePath());
    WriteLog(name, 1);
    const int index = context->rules()->indexOfSample(name);
    // The path names a sample that is not in the list. Path and index are cleared together, so
    // that both say there is no current sample.
    if (index < 0) {
        FreePathChain(context->currentSamplePath());
        context->rules()->setCurrentSampleIndex(-1);
        return;
    }
    VkScoreSampleRule* sample = context->rules()->samples()[size_t(index)];
    PickRuleFileQuietly(sample);
    context->rules()->setCurrentSampleIndex(index);
    RebuildCurrentSamplePath(sample, true, false);
}

void RemoveSamplePaper(const HrString& name) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("移除样卷", 1);
    if (name.isEmpty()) {
        WriteLog("样卷名为空", 2);
        return;
    }
    WriteLog(name, 2);
    VkScoreSampleRule* sample = context->rules()->findSample(name);
    if (!sample) {
        WriteLog("未设置当前样卷对象", 2);
        return;
    }
    // Unsaved edits of the current rule file are not dropped unasked.
    if (sample == context->rules()->currentSample())
        SaveRulePrompt();
    // Three cases follow. Without a path, or with a path to another sample, only the list entry
    // goes. When the path names this sample, its drawing is closed and the path and the index are
    // cleared as well.
    PathObjectBase* head = *context->currentSamplePath();
    if (!head) {
        context->rules()->removeSample(sample->getTag());
        return;
    }
    PathObjectBase* file = FindPathNode(head, PathKind_FileName);
    if (!file) {
        WriteLog("当前样卷路径对象为空", 2);
        return;
    }
    if (!IsSameString(static_cast<FileNamePathObject*>(file)->fileName(), sample->getTag())) {
        context->rules()->removeSample(sample->getTag());
        return;
    }
    // CloseSamplePaper works from closeSamplePath and not from this sample, so that slot has to
    // name the drawing by now. The sample is asked while it is still in the list.
    if (sample->isDrawingOpen())
        CloseSamplePaper();
    context->rules()->removeSample(sample->getTag());
    FreePathChain(context->currentSamplePath());
    context->rules()->setCurrentSampleIndex(-1);
}

void EditScoreResult() {
    CommandFrame frame("-->编辑评分结果");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    // Taken before the sample check, which can return early, so that the mark does not wait for a
    // later call.
    const bool afterRun = context->takeResultAfterRun();
    CheckTerms(TermUse::Sample);
    VkScoreSampleRule* sample = RequireCurrentSample(NoSampleForm::OpenFile);
    if (!sample)
        return;
    // Rule editing ends here; its rules are written first, and a failed write is told.
    if (context->workState() == WorkStateRuleEditing) {
        const HrString name = sample->currentRuleFileName();
        if (!name.isEmpty())
            SaveNamedRuleFile(sample, name);
        context->setWorkState(WorkStateIdle);
        OnlyUpdateUI();
    }
    RunScoreResultDialog(context->resultData());
    // The dialog that ends an automatic run leaves the panel laid out for the work state
    // again; shown on its own, nothing follows it.
    if (!afterRun)
        frame.skipRefresh();
}

void ReloadSampleLib() {
    CommandFrame frame("-->重新加载样卷库");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    if (!AskYesNo("是否真的需要重新加载样卷库？", "重新加载样卷库"))
        return;
    SaveRulePrompt();
    // The reactors are removed while the context they were added for still exists, and are added
    // again for the new one below.
    RemoveContextReactors(context);
    const int style = context->uiStyle();
    ScoreAppContext::destroy();
    if (!ScoreAppContext::create())
        return;
    // The old pointer is no longer valid after destroy(), so the context is fetched again. Only
    // the panel style is carried over; the samples are read anew from the library folder.
    context = ScoreAppContext::get();
    context->setUiStyle(style);
    context->setUiReady(true);
    AddContextReactors(context);
    LoadSampleLibrary();
    // The new context has seen no drawing open: the samples already open count now.
    NoteOpenSampleDrawings();
}

void XrefSamplePaper() {
    CommandFrame frame("在当前文档中将样卷作为外部参照");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    DnResBuf value;
    if (dnedGetVar("FILEDIA", &value) != kDnRtNorm) {
        WriteLog("获取FILEDIA失败", 2);
        return;
    }
    FreePathChain(context->pendingActionPath());
    // The user's setting is kept so that it can be put back after the command.
    const int16_t old = value.resval.rint;
    DnResBuf off;
    off.restype = kDnRtShort;
    off.resval.rint = 0;
    // With FILEDIA at 0 the command takes the file name from its arguments and does not open a
    // file dialog.
    dnedSetVar("FILEDIA", &off);
    // The sample shipped beside the plug-in.
    const HrString drawing = context->moduleFolder() + "/样卷库/示例样卷.dxf";
    const double origin[3] = {0, 0, 0};
    // Attaches the drawing at the origin with scale 1 in both directions and no rotation; the
    // final 0 ends the argument list.
    dnedCommand(kDnRtText, "-xref", kDnRtText, "a", kDnRtText, drawing.text(), kDnRtPoint, origin,
                kDnRtReal, 1.0, kDnRtReal, 1.0, kDnRtAngle, 0.0, 0);
    // The command's result is not looked at, so the old setting is put back whether or not the
    // attach worked.
    DnResBuf back;
    back.restype = kDnRtShort;
    back.resval.rint = old;
    dnedSetVar("FILEDIA", &back);
}
