#pragma once
// The window automatic scoring holds open while its worker scores the papers: one bar,
// no close box, no input; only the completion ends it.
//
// The worker may call every operation from its own thread: the setters run on the GUI
// thread and wait for it, so the worker never touches the dialog's fields or the bar
// itself. A value set before the window exists is kept and shown when it opens; no step
// is lost. The completion is sticky: a run that ends before the window shows still
// closes it as soon as it opens.
#include "dialogs/DialogTemplate.h"

#include <atomic>

class QProgressBar;

class CScoreProgressDlg : public TemplateDialog {
    Q_OBJECT
public:
    // The completion message the worker posts (kept for the log and the host's names).
    static constexpr int kScoringDone = 0x466;

    explicit CScoreProgressDlg(QWidget* parent = nullptr);

    void setRange(int lower, int upper);
    void setStep(int step);
    void stepIt();
    // Posts the completion of the run; returns at once. Throws when the post cannot have its
    // memory.
    void postScoringDone();
    // Whether a completion was posted and not yet taken, or taken before the window showed.
    bool completionOnTheWay() const { return mPosted > 0 || mDone; }
    // Ends the run's window loop without a completion (Rejected), asking for no memory: the
    // completion was lost, or closing the window ran out of memory.
    void endWithoutCompletion();

    // Read on the GUI thread (tests, the command after the run).
    int lower() const { return mLower; }
    int upper() const { return mUpper; }
    int position() const { return mPos; }
    int step() const { return mStep; }
    QProgressBar* bar() const;

    void done(int result) override;
    // The user cannot end the run: Esc and the window's close do nothing.
    void reject() override {}

protected:
    void showEvent(class QShowEvent* event) override;

private:
    // A run's first call after the previous run ended starts again at 0.
    void beginIfNew();
    void showValues();
    void finishRun();

    int mLower = 0;
    int mUpper = 100;
    int mPos = 0;
    int mStep = 10;
    bool mDone = false;          // the completion came and was not consumed yet
    bool mRunEnded = true;       // the last run ended: the next value starts a new one
    std::atomic<int> mPosted{0}; // completions posted and not yet taken
};

// The context's one progress dialog, on the GUI thread; null without a widget application.
CScoreProgressDlg* NewProgressDialog();
void DeleteProgressDialog(CScoreProgressDlg* dialog);
