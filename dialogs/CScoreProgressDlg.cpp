#include "dialogs/CScoreProgressDlg.h"

#include <QApplication>
#include <QMetaObject>
#include <QProgressBar>
#include <QShowEvent>
#include <new>

#include "core/AllocationFaults.h"
#include "palette/GuiThread.h"
#include "platform/ui/GuiCall.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Progress, "progressBar", "", 7, 22, 303, 23},
};

constexpr DialogTemplate kTemplate{1124, "正在评分中...  (请等待)", 317, 70, kControls};

// Refuses as the allocator does when a test asks: counted, then thrown.
void RefuseOnPurpose(AllocationSite site) {
    if (AllocationFailsOnPurpose(site)) {
        NoteAllocationRefused();
        throw std::bad_alloc();
    }
}

} // namespace

CScoreProgressDlg::CScoreProgressDlg(QWidget* parent) : TemplateDialog(kTemplate, parent) {
    // A caption bar without a close box, and no input at all.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEnabled(false);
}

QProgressBar* CScoreProgressDlg::bar() const {
    return control<QProgressBar>("progressBar");
}

void CScoreProgressDlg::beginIfNew() {
    if (!mRunEnded)
        return;
    mRunEnded = false;
    mPos = 0;
}

void CScoreProgressDlg::showValues() {
    QProgressBar* b = bar();
    b->setRange(mLower, mUpper);
    b->setValue(mPos);
}

void CScoreProgressDlg::setRange(int lower, int upper) {
    RunOnGuiThread([&] {
        beginIfNew();
        mLower = lower;
        mUpper = upper;
        showValues();
    });
}

void CScoreProgressDlg::setStep(int step) {
    RunOnGuiThread([&] {
        beginIfNew();
        mStep = step;
    });
}

void CScoreProgressDlg::stepIt() {
    RunOnGuiThread([&] {
        beginIfNew();
        mPos += mStep;
        showValues();
    });
}

void CScoreProgressDlg::postScoringDone() {
    ++mPosted;
    try {
        RefuseOnPurpose(AllocationSite::Completion);
        PostToObjectThread(this, [this] {
            --mPosted;
            finishRun();
        });
    } catch (...) {
        --mPosted;
        throw;
    }
}

void CScoreProgressDlg::finishRun() {
    mDone = true;
    if (isVisible())
        done(QDialog::Accepted);
}

void CScoreProgressDlg::showEvent(QShowEvent* event) {
    beginIfNew();
    showValues();
    TemplateDialog::showEvent(event);
    // A run that ended before the window opened closes it once the modal loop runs.
    if (mDone)
        QMetaObject::invokeMethod(
            this, [this] { finishRun(); }, Qt::QueuedConnection);
}

void CScoreProgressDlg::done(int result) {
    mDone = false;
    mRunEnded = true;
    try {
        RefuseOnPurpose(AllocationSite::WindowClosing);
        TemplateDialog::done(result);
    } catch (...) {
        // The loop waiting on the window still learns that the run ended.
        endWithoutCompletion();
    }
}

void CScoreProgressDlg::endWithoutCompletion() {
    mDone = false;
    mRunEnded = true;
    setResult(QDialog::Rejected);
    emit finished(QDialog::Rejected);
}

// The context owns one progress dialog; it lives on the GUI thread whoever asks for it.
CScoreProgressDlg* NewProgressDialog() {
    CScoreProgressDlg* dialog = nullptr;
    RunOnGuiThread([&] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            dialog = new CScoreProgressDlg();
    });
    return dialog;
}

void DeleteProgressDialog(CScoreProgressDlg* dialog) {
    RunOnGuiThread([&] { delete dialog; });
}
