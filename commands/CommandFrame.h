#pragma once
// What the command bodies share: the frame every body runs in, the checks it
// makes before the work, and the shared functions the bodies call.
#include "core/AllocationFaults.h"
#include "core/HostInterface.h"
#include "core/HrString.h"

#include <memory>

class DbHelp;
class PathObjectBase;
class ScoreAppContext;
class VkScoreSampleRule;
class DnDbExtents;

// Sets the work state (unless kKeepWorkState) after logging the text (when
// given), then refreshes the main panel.
constexpr int kKeepWorkState = -1;
void SetStateAndRefresh(const char* logText, int state);

// The frame of one command body: the plug-in's resources for its lifetime, its
// log line, and the main panel refreshed on every exit unless told otherwise. A command
// that met a refused allocation fails, whatever it made of the refusal; no exception leaves
// its end.
class CommandFrame {
public:
    // logText may be null (the command writes no first line).
    explicit CommandFrame(const char* logText = nullptr, bool withResources = true);
    ~CommandFrame();
    CommandFrame(const CommandFrame&) = delete;
    CommandFrame& operator=(const CommandFrame&) = delete;

    // Null when no context exists; the frame then does nothing more.
    ScoreAppContext* context() const { return mContext; }
    void skipRefresh() { mRefresh = false; }

private:
    std::unique_ptr<ModuleResourceGuard> mGuard;
    ScoreAppContext* mContext = nullptr;
    bool mRefresh = true;
    const CountRefusedAllocations mCounted;
    const RefusalWatch mRefusals;
};

// Which terms a command's messages use; an empty one is logged, the command
// goes on with it.
enum class TermUse {
    Sample,
    Exam,
    Item,
    SampleOrExam,
    SampleOrItem,
    SampleOrObject,
    SampleOrEnvironment,
    SampleOrGraphic,
    SampleOrSubjective,
};
void CheckTerms(TermUse use);
// Term 0, the word for a sample paper.
HrString SampleTerm();

// The forms of the message shown when a command needs a current sample.
enum class NoSampleForm { OpenFile, SetAsCurrent, Short, SetFirst, FixedComma, Fixed, LogOnly };
HrString NoSampleMessage(NoSampleForm form);
// The current sample; without one, logs, shows the form's message and returns null.
VkScoreSampleRule* RequireCurrentSample(NoSampleForm form);

// The sample drawing must be open and be the active document; drawing is bound
// to the active document. The two log texts vary between commands (null: the
// usual ones; notActiveLog "" logs the message itself).
struct SampleDrawingLogs {
    const char* notOpen = "当前样卷未打开";
    const char* notActive = "样卷未激活为当前文档";
    bool notOpenWithPath = false;
};
bool CheckSampleDrawing(VkScoreSampleRule* sample, DbHelp& drawing,
                        const SampleDrawingLogs& logs = {});
// Work state 3; otherwise the message to enter it.
bool CheckRuleEditing();

// Takes the chain out of the slot: the slot is empty afterwards and the chain
// is freed with the returned holder.
struct PathChainDeleter {
    void operator()(PathObjectBase* chain) const;
};
using TakenPath = std::unique_ptr<PathObjectBase, PathChainDeleter>;
TakenPath TakePath(PathObjectBase** slot);

// The information box "HalvekTessarion - 信息提示"; nothing for an empty text.
void ShowInfoMessage(const HrString& text);
// A Yes/No question over the host main frame titled "HalvekTessarion - " + purpose.
// Without a main frame logs that and returns false.
bool AskYesNo(const HrString& text, const char* purpose);

// Shows the text and logs it at level 2.
void ShowAndLog(const HrString& text);

// The message, then the reason on a line of its own, in Chinese (nothing when it is empty).
HrString WithReason(const HrString& message, const HrString& reason);
// A sample or marked copy that cannot be read: logs "数据库绑定失败" and shows
// "当前图纸属于无效文件，请重新指定！" with the reader's reason (which names the file).
void ReportUnreadableDrawing(const HrString& reason);

// The first open document whose file name is exactly this one; null when none.
DnApDocument* FindOpenDocument(const HrString& fileName);
// Makes the open document of exactly this name current; true only when it switched.
bool SetCurrentDocumentByName(const HrString& fileName);
// Points the current-sample slot at the sample's first visible item.
void RebuildCurrentSamplePath(VkScoreSampleRule* sample, bool freeHighlightPaths,
                              bool resetExamPapers);
// Zooms the current view to the box with the host's "zoom" "w".
void ZoomExtentsInCurDoc(const DnDbExtents& box);
// Runs the host command "zoom" with the given inputs, FILEDIA and CMDECHO off
// meanwhile and restored afterwards.
void RunQuietZoom(const DnDbExtents* window);

// An absolute path without "." or ".." parts or doubled separators: the form
// in which the host names its documents.
HrString CleanAbsolutePath(const HrString& path);
