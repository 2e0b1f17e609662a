// Showing and correcting the matches pre-processing found for one sample object or score
// item: the match slot names the sample drawing, the exam drawing and the object or item.
#include "commands/MatchCommands.h"

#include "commands/CommandFrame.h"
#include "core/ArgumentPaths.h"
#include "core/Log.h"
#include "core/SCalExtents.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/CMatchChoiceDlg.h"
#include "dialogs/GsHelp.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <vector>

namespace {

// What the match slot named; the slot is freed as it is read.
struct MatchTarget {
    HrString samplePath;
    HrString examPath;
    VkScoreRule* item = nullptr;
    VkScoreObjectRule* object = nullptr;
};

// The drawing whose name a command needs from the slot.
enum class Needs { SampleName, ExamName };

// False (logged) when the slot is empty or lacks the needed name.
bool TakeMatchTarget(ScoreAppContext* context, Needs needs, MatchTarget& target) {
    TakenPath chain = TakePath(context->matchShowPath());
    if (!chain) {
        WriteLog("匹配路径为空", 2);
        return false;
    }
    target.samplePath = GetPathFirstFileName(chain.get());
    target.examPath = GetPathSecondFileName(chain.get());
    target.item = GetPathRule(chain.get());
    target.object = GetPathObjectRule(chain.get());
    if (needs == Needs::SampleName && target.samplePath.isEmpty()) {
        WriteLog("样卷名字为空", 2);
        return false;
    }
    if (needs == Needs::ExamName && target.examPath.isEmpty()) {
        WriteLog("试卷名为空", 2);
        return false;
    }
    return true;
}

// Temporary vectors of earlier displays go with a redraw of the view.
void RedrawView() {
    dnedRedraw(nullptr, 1);
}

int MatchColourIndex(ScoreAppContext* context) {
    return GsHelp::matchColourIndex(context->color(1));
}

// The exam drawing is the current document, or an open document of that name became it.
bool MakeExamDrawingCurrent(const HrString& examPath) {
    DbHelp current;
    if (!current.attachCurrentDocument()) {
        WriteLog("试卷数据库绑定失败", 2);
        return false;
    }
    if (IsSameString(current.fileName(), examPath) || SetCurrentDocumentByName(examPath))
        return true;
    ShowInfoMessage(examPath + "\n未打开，请打开！");
    WriteLog("试卷未打开", 2);
    return false;
}

// The box of the object, or of the item's valid objects; invalid with neither.
SCalExtents SampleBox(const MatchTarget& target) {
    if (target.object)
        return SCalExtents(target.object->entityExtents());
    if (target.item)
        return SCalExtents(target.item->drawingRule().objectsExtents());
    return SCalExtents();
}

} // namespace

void MatchSampleObjectShow() {
    CommandFrame frame("样卷匹配对象亮显");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    RedrawView();
    MatchTarget target;
    if (!TakeMatchTarget(context, Needs::SampleName, target))
        return;
    WriteLog(target.samplePath, 1);
    DbHelp current;
    if (!current.attachCurrentDocument()) {
        WriteLog("样卷数据库绑定失败", 2);
        return;
    }
    if (!IsSameString(current.fileName(), target.samplePath)) {
        VkScoreSampleRule* sample = context->rules()->findSample(target.samplePath);
        if (!sample) {
            WriteLog("样卷对象为空", 2);
            ShowInfoMessage("样卷出错，命令失败！");
            return;
        }
        if (!sample->isDrawingOpen()) {
            ShowInfoMessage(target.samplePath + "\n未打开，请打开！");
            WriteLog("样卷未打开", 2);
            return;
        }
        SetCurrentDocumentByName(target.samplePath);
    }
    if (!target.object && !target.item)
        return;
    DnDbExtents box = SampleBox(target).toExtents();
    DrawBoxOnScreen(box, MatchColourIndex(context));
    GrowExtents(box, 5, 5);
    ZoomExtentsInCurDoc(box);
}

void MatchExamObjectShow() {
    CommandFrame frame("试卷匹配对象亮显");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    RedrawView();
    MatchTarget target;
    if (!TakeMatchTarget(context, Needs::ExamName, target))
        return;
    WriteLog(target.examPath, 1);
    if (!MakeExamDrawingCurrent(target.examPath))
        return;
    DbHelp exam;
    exam.attachCurrentDocument();
    if (target.object)
        target.object->drawCandidateBoxes(&exam, MatchColourIndex(context));
    else if (target.item)
        target.item->drawCandidateBoxes(&exam, MatchColourIndex(context));
}

void MatchExamObjectSelect() {
    CommandFrame frame("给匹配项个数不为1的对象，重新指定匹配对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    MatchTarget target;
    if (!TakeMatchTarget(context, Needs::ExamName, target))
        return;
    std::vector<IndexedExtents> boxes;
    if (target.object)
        target.object->collectCandidateBoxes(boxes);
    else if (target.item)
        target.item->collectCandidateBoxes(boxes);
    else {
        WriteLog("待匹配对象为空", 2);
        return;
    }
    const SCalExtents sampleBox = SampleBox(target);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    if (!sample) {
        WriteLog("未设置当前样卷", 2);
        return;
    }
    // The candidates belong to the paper in the exam database: choosing among them for
    // another paper would score the wrong drawing.
    DbExamHelp* examDb = *context->examHelp();
    if (!examDb || !IsSameString(examDb->fileName(), target.examPath)) {
        NoteUnexpected();
        WriteLog("数据库打开出错", 2);
        return;
    }
    WriteLog(HrString("样卷：") + sample->getTag(), 1);
    WriteLog(HrString("试卷：") + target.examPath, 1);
    DbHelp sampleSide;
    if (!sampleSide.readDrawingLocked(sample->getTag())) {
        WriteLog("打开样卷文档失败", 2);
        return;
    }
    DbHelp examSide;
    if (!examSide.readDrawingLocked(target.examPath)) {
        WriteLog("打开试卷文档失败", 2);
        return;
    }
    GsHelp graphics;
    if (!graphics.attach(&sampleSide, &examSide))
        return;
    std::vector<IndexedExtents*> records;
    for (IndexedExtents& box : boxes)
        records.push_back(&box);
    CMatchChoiceDlg dialog(dnedGetDftnFrame());
    dialog.setGsHelp(&graphics);
    if (!dialog.setObjects(sampleBox, records))
        return;
    if (DqModal::exec(&dialog) != QDialog::Accepted) {
        WriteLog("取消重新指定匹配对象", 2);
        return;
    }
    // No candidate chosen leaves the candidates as they are, for an item as for an object.
    const int chosen = dialog.selectedCandidate();
    if (chosen >= 0) {
        if (target.object)
            target.object->chooseCandidate(chosen);
        else
            target.item->chooseCandidate(chosen);
    }
    sample->matchReferencedItems(examDb);
}

void MatchExamObjectClear() {
    CommandFrame frame("清除试卷对象的所有匹配对象");
    ScoreAppContext* context = frame.context();
    if (!context)
        return;
    MatchTarget target;
    if (!TakeMatchTarget(context, Needs::ExamName, target))
        return;
    WriteLog(HrString("试卷") + target.examPath, 1);
    if (!MakeExamDrawingCurrent(target.examPath))
        return;
    if (target.object)
        target.object->clearCandidates();
    else if (target.item)
        target.item->freeCandidates();
    RedrawView();
}
