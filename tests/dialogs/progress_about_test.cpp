// The progress dialog driven by a worker thread, and the about box.
#include "tests/dialogs/dialog_fixture.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "dialogs/CScoreAboutDlg.h"
#include "dialogs/CScoreProgressDlg.h"

using namespace dialogtest;

namespace {

class ProgressDialog : public DialogTest {};

// The worker's side of a run: range, step, one step per paper, then the completion.
void scorePapers(CScoreProgressDlg* dlg, int papers) {
    dlg->setRange(0, papers);
    dlg->setStep(1);
    for (int i = 0; i < papers; ++i)
        dlg->stepIt();
    dlg->postScoringDone();
}

// Runs the dialog modally with a guard that ends a run that never closes (result 99).
int runGuarded(CScoreProgressDlg* dlg) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, dlg, [dlg] { dlg->QDialog::done(99); });
    guard.start(30000);
    return DqModal::execSelfClosing(dlg);
}

TEST_F(ProgressDialog, WorkerRunsEndWithTheBarFull) {
    struct Case {
        const char* what;
        int papers;
        bool finishedBeforeWindow; // the worker ends before the modal loop starts
    } cases[] = {
        {"no papers, completion before the window", 0, true},
        {"no papers, completion in the loop", 0, false},
        {"three papers before the window", 3, true},
        {"forty papers during the loop", 40, false},
    };
    CScoreProgressDlg dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> finished = false;
        std::thread worker([&] {
            scorePapers(&dlg, c.papers);
            finished = true;
        });
        if (c.finishedBeforeWindow) {
            // The GUI thread serves the worker's calls before any window exists.
            while (!finished)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const int result = runGuarded(&dlg);
        worker.join();
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.position(), c.papers);
        EXPECT_EQ(dlg.bar()->minimum(), 0);
        EXPECT_EQ(dlg.bar()->maximum(), c.papers);
        EXPECT_EQ(dlg.bar()->value(), c.papers);
    }
}

TEST_F(ProgressDialog, ASecondRunStartsAtZeroAndKeepsNoStaleCompletion) {
    CScoreProgressDlg dlg;
    scorePapers(&dlg, 5);
    ASSERT_EQ(runGuarded(&dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.position(), 5);

    // The next run sets only a step before its window: it counts from 0, not from 5.
    dlg.stepIt();
    EXPECT_EQ(dlg.position(), 1);
    EXPECT_EQ(dlg.step(), 1); // the last run's step stays

    // The first run's completion was consumed: this run stays open until its own.
    QTimer::singleShot(200, &dlg, [&] {
        EXPECT_TRUE(dlg.isVisible());
        dlg.stepIt();
        dlg.postScoringDone();
    });
    EXPECT_EQ(runGuarded(&dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.bar()->value(), 2);

    // A window opened with no call at all starts at 0 as well.
    QTimer::singleShot(0, &dlg, [&] { dlg.postScoringDone(); });
    EXPECT_EQ(runGuarded(&dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.position(), 0);
}

TEST_F(ProgressDialog, TheUserCannotCloseIt) {
    CScoreProgressDlg dlg;
    EXPECT_FALSE(dlg.isEnabled());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    QTimer::singleShot(0, &dlg, [&] {
        dlg.reject();
        dlg.close();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        dlg.postScoringDone();
    });
    EXPECT_EQ(runGuarded(&dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("正在评分中...  (请等待)"));
}

class AboutDialog : public DialogTest {};

TEST_F(AboutDialog, ShowsOurOwnNamePictureAndIconAndClosesOnOk) {
    CScoreAboutDlg dlg;
    EXPECT_TRUE(dlg.windowTitle().startsWith(QString::fromUtf8("关于")));
    EXPECT_TRUE(dlg.windowTitle().contains("VkOrvelle"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    auto* picture = dlg.control<QLabel>("aboutPicture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), AboutPicture().size());
    EXPECT_TRUE(dlg.control<QLabel>("productName")->text().startsWith("VkOrvelle"));
    // Every library linked is credited, none that no program links, and the file with their
    // notices is named.
    const QString about = dlg.control<QLabel>("aboutText")->text();
    for (const char* credit :
         {"Qt 6", "libglvnd", "zlib", "GNU C++", "GCC", "GNU C 库", "第三方许可声明.txt"})
        EXPECT_TRUE(about.contains(QString::fromUtf8(credit))) << credit;
    for (const char* unlinked : {"OpenSSL", "Network", "libcrypto"})
        EXPECT_FALSE(about.contains(QString::fromUtf8(unlinked))) << unlinked;
    // Everything fits inside the dialog.
    for (QWidget* w : dlg.findChildren<QWidget*>())
        EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString();

    script({"@ok"});
    EXPECT_EQ(DqModal::exec(&dlg), QDialog::Accepted);
}

} // namespace
