// The two drawing previews of the result dialog: the sample and one exam paper, zoomed to
// what the selected tree node scores. Exam drawings are read when first needed and kept,
// up to a bound.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "dialogs/CScoreResultDlg.h"
#include "dialogs/GsHelp.h"
#include "platform/host/drafteon.h"
#include "results/CScoreData.h"
#include "rules/DbHelp.h"

namespace {

bool IsFile(const HrString& path) {
    std::error_code error;
    return !path.isEmpty() &&
           std::filesystem::is_regular_file(std::filesystem::path(path.text()), error);
}

// The red frame stands off the box it goes round (the whole drawing, an item's or an
// object's entities) by this share of the box's larger side: drawn on the outline it would
// hide an edge the paper lacks. The view fits the wider box.
constexpr double kFrameMargin = 0.04;

SCalExtents* WithFrameMargin(SCalExtents& box) {
    const double margin = kFrameMargin * std::max(box.mMax.x - box.mMin.x, box.mMax.y - box.mMin.y);
    box.setFromExtents(box.mMin - DnGeVector3d(margin, margin, 0),
                       box.mMax + DnGeVector3d(margin, margin, 0));
    return &box;
}

void CollectPaperHandles(const CScorePaperData* paper, std::vector<DnDbHandle>& exam,
                         std::vector<DnDbHandle>& sample) {
    for (const CScoreBigitemData* item : paper->children())
        if (item)
            item->collectHandles(exam, sample);
}

} // namespace

DbHelp* CScoreResultDlg::readSideDrawing(const HrString& path) {
    if (!IsFile(path))
        return nullptr;
    auto* drawing = new DbHelp;
    // Read under the document lock when the host has a document; without one there is
    // nothing to lock, and the preview is still wanted.
    DnApDocManager* manager = dnDocManagerPtr();
    const bool locked = manager && manager->curDocument();
    if (!(locked ? drawing->readDrawingLocked(path) : drawing->readDrawing(path))) {
        delete drawing;
        return nullptr;
    }
    return drawing;
}

bool CScoreResultDlg::openPreviews() {
    mGraphics = new GsHelp;
    if (!mSamplePreview.bindToStatic(this, "samplePreview") || !mSamplePreview.loadCursors())
        return false;
    mSampleDrawing = readSideDrawing(mResult->sampleName());
    if (!mSampleDrawing)
        return false;
    if (mSampleDrawing->modelSpaceBox(mSampleBox))
        WithFrameMargin(mSampleBox);
    if (!mExamPreview.bindToStatic(this, "examPreview") || !mExamPreview.loadCursors())
        return false;
    const int first = std::min(kExamDrawingsAtStart, mResult->childCount());
    for (int i = 0; i < first; ++i) {
        const CScorePaperData* paper = mResult->childAt(i);
        if (DbHelp* drawing = paper ? readSideDrawing(paper->path()) : nullptr) {
            ++mExamReads;
            mExamDrawings.push_back(drawing);
        }
    }
    if (mExamDrawings.empty())
        return false;
    if (mExamDrawings.front()->modelSpaceBox(mExamBox))
        WithFrameMargin(mExamBox);
    if (!mGraphics->attach(mSampleDrawing, mExamDrawings.front()))
        return false;
    if (!mGraphics->createView(&mSamplePreview, &mSampleBox, false, false, true))
        return false;
    return mGraphics->createViews({&mExamPreview}, {&mExamBox}, false, false, true);
}

void CScoreResultDlg::showSample(DbHelp* drawing, const SCalExtents* box) {
    if (drawing && box)
        mGraphics->showObject(&mSamplePreview, drawing, box);
}

void CScoreResultDlg::showExam(DbHelp* drawing, const SCalExtents* box) {
    if (drawing && box)
        mGraphics->showObjectInFirstView(&mExamPreview, drawing, box);
}

void CScoreResultDlg::showSelectionInPreviews(int level, CScoreData* node,
                                              const CScorePaperData* paper) {
    if (!mGraphics || !node)
        return;
    SCalExtents sampleBox, examBox;
    const SCalExtents blankBox;
    auto modelBox = [](DbHelp* drawing, SCalExtents& box) {
        return drawing && drawing->modelSpaceBox(box) ? WithFrameMargin(box) : nullptr;
    };
    std::vector<DnDbHandle> exam, sample;
    switch (level) {
    case 0: {
        DbHelp* examDrawing = mGraphics->examDrawing();
        showSample(mGraphics->sampleDrawing(), modelBox(mGraphics->sampleDrawing(), sampleBox));
        showExam(examDrawing, modelBox(examDrawing, examBox));
        return;
    }
    case 1: {
        CollectPaperHandles(paper, exam, sample);
        if (sample.empty())
            return;
        showSample(mSampleDrawing, modelBox(mSampleDrawing, sampleBox));
        DbHelp* examDrawing = findExamDrawing(paper->path());
        showExam(examDrawing, modelBox(examDrawing, examBox));
        return;
    }
    case 2: {
        auto* item = static_cast<CScoreBigitemData*>(node);
        item->collectHandles(exam, sample);
        if (sample.empty()) {
            showSample(mBlankDrawing, &blankBox);
            showExam(mBlankDrawing, &blankBox);
            return;
        }
        if (mSampleDrawing && mSampleDrawing->boxOfObjects(sampleBox, sample))
            showSample(mSampleDrawing, WithFrameMargin(sampleBox));
        if (exam.empty()) {
            showExam(mBlankDrawing, &blankBox);
            return;
        }
        DbHelp* examDrawing = paper ? findExamDrawing(paper->path()) : mGraphics->examDrawing();
        if (examDrawing && examDrawing->boxOfObjects(examBox, exam))
            showExam(examDrawing, WithFrameMargin(examBox));
        return;
    }
    default: {
        auto* object = static_cast<CScoreObjectData*>(node);
        if (object->sampleHandle().isNull()) {
            showSample(mBlankDrawing, &blankBox);
            showExam(mBlankDrawing, &blankBox);
            return;
        }
        if (mSampleDrawing && mSampleDrawing->boxOfObject(sampleBox, object->sampleHandle()))
            showSample(mSampleDrawing, WithFrameMargin(sampleBox));
        if (object->examHandle().isNull()) {
            showExam(mBlankDrawing, &blankBox);
            return;
        }
        DbHelp* examDrawing = paper ? findExamDrawing(paper->path()) : mGraphics->examDrawing();
        if (examDrawing && examDrawing->boxOfObject(examBox, object->examHandle()))
            showExam(examDrawing, WithFrameMargin(examBox));
        return;
    }
    }
}

DbHelp* CScoreResultDlg::findExamDrawing(const HrString& paperPath) {
    // File names are compared exactly: two students' files may differ only in letter case.
    for (DbHelp* drawing : mExamDrawings)
        if (drawing->fileName() == paperPath)
            return drawing;
    if (int(mExamDrawings.size()) >= kExamDrawingCacheLimit) {
        // The drawing the exam preview shows stays; no view shows any other exam drawing.
        DbHelp* shown = mGraphics ? mGraphics->examDrawing() : nullptr;
        std::vector<DbHelp*> kept;
        for (DbHelp* drawing : mExamDrawings) {
            if (drawing == shown)
                kept.push_back(drawing);
            else
                delete drawing;
        }
        mExamDrawings = kept;
    }
    DbHelp* drawing = readSideDrawing(paperPath);
    if (drawing) {
        ++mExamReads;
        mExamDrawings.push_back(drawing);
    }
    return drawing;
}
