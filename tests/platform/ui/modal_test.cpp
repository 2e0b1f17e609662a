// The modal service: answers from tests and script lines, defaults when headless, dialogs
// that refuse an answer, file dialogs, and calls from a worker thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "platform/ui/DqModal.h"
#include "tests/platform/ui/modal_fixture.h"

namespace {

class ModalTest : public ModalFixture {
protected:
    // A reference to the fixture's list and not a copy, so lines recorded during a test are
    // visible through it.
    QStringList& mTranscript = transcript;
};

// An answer that just presses a button; path and values keep their defaults until the caller sets
// them. The parameter is an int because dialogs may also end with codes of their own, such as 3.
DqModal::Answer button(int b) {
    DqModal::Answer a;
    a.button = b;
    return a;
}

// A default button of 0 leaves the choice to the box: Yes for Yes/No, OK for a lone OK. The queue
// must be empty after each box, which shows that an answer the box does not offer is used up too
// and does not wait for the next modal.
TEST_F(ModalTest, MessageBoxTakesTheAnswerOrItsDefault) {
    struct Case {
        bool answered;
        int answer;
        DqModal::Buttons buttons;
        int defaultButton;
        int expected;
    } cases[] = {
        {false, 0, DqModal::kYesNo, 0, DqModal::kYes},
        {false, 0, DqModal::kYesNo, DqModal::kNo, DqModal::kNo},
        {false, 0, DqModal::kOkOnly, 0, DqModal::kOk},
        {true, DqModal::kNo, DqModal::kYesNo, 0, DqModal::kNo},
        {true, DqModal::kCancel, DqModal::kYesNoCancel, 0, DqModal::kCancel},
        // An answer the box does not offer takes the default.
        {true, DqModal::kOk, DqModal::kYesNo, DqModal::kNo, DqModal::kNo},
    };
    for (const Case& c : cases) {
        if (c.answered)
            DqModal::queueAnswer(button(c.answer));
        EXPECT_EQ(DqModal::messageBox(nullptr, "Text", "Caption", c.buttons, DqModal::kQuestion,
                                      c.defaultButton),
                  c.expected);
        EXPECT_EQ(DqModal::pendingAnswers(), 0);
    }
    ASSERT_FALSE(mTranscript.isEmpty());
    // The first case had no answer, so the transcript shows the button that was taken by default.
    EXPECT_EQ(mTranscript.first(), "Message \"Caption\": Text -> Yes");
}

// "@set" and "@click" lines gather in one answer until a line with a button or result completes
// it. Three lines, two "@set" and "@ok", therefore leave one pending answer, not three. Commands
// are read without regard to case, as "@NO" shows.
TEST_F(ModalTest, ScriptLinesBecomeAnswers) {
    struct Case {
        QStringList lines;
        bool ok;
        int button;
        QString path;
        int values;
        int clicks;
    } cases[] = {
        {{"@yes"}, true, DqModal::kYes, "", 0, 0},
        {{"@NO"}, true, DqModal::kNo, "", 0, 0},
        {{"@set name Hole plate", "@set score 5", "@ok"}, true, DqModal::kOk, "", 2, 0},
        {{"@click pickRange", "@result 3"}, true, 3, "", 0, 1},
        {{"@/tmp/a b.dxf"}, true, DqModal::kNone, "/tmp/a b.dxf", 0, 0},
        {{"@set"}, false, 0, "", 0, 0},
        {{"@result x"}, false, 0, "", 0, 0},
        {{"yes"}, false, 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        // Drops whatever an earlier case left, so that the count of one below belongs to this
        // case.
        DqModal::clearAnswers();
        // In the loop the call stands before "&& ok", so every line is handed over even after a
        // refused one, while a single refusal keeps the result false.
        bool ok = true;
        for (const QString& l : c.lines)
            ok = DqModal::answerFromScriptLine(l) && ok;
        EXPECT_EQ(ok, c.ok) << c.lines.join(" | ").toStdString();
        if (!c.ok)
            continue;
        ASSERT_EQ(DqModal::pendingAnswers(), 1);
        // Read the answer back through a dialog that records it.
        QDialog d;
        // The object names are what "@set name", "@set score" and "@click pickRange" look for, so
        // they must match the script lines.
        auto* name = new QLineEdit(&d);
        name->setObjectName("name");
        auto* score = new QSpinBox(&d);
        score->setObjectName("score");
        auto* pick = new QPushButton(&d);
        pick->setObjectName("pickRange");
        // The click ends the dialog with 3, the same code that "@result 3" gives.
        QObject::connect(pick, &QPushButton::clicked, &d, [&d] { d.done(3); });
        int r = DqModal::exec(&d);
        if (c.button == DqModal::kOk) {
            EXPECT_EQ(r, QDialog::Accepted);
            EXPECT_EQ(name->text(), "Hole plate");
            EXPECT_EQ(score->value(), 5);
        } else if (c.button == 3) {
            EXPECT_EQ(r, 3);
        }
    }
    // The value of "@set" keeps its inner blanks; the path answers a file dialog.
    DqModal::answerFromScriptLine("@/tmp/x.dxf");
    QStringList files;
    EXPECT_TRUE(DqModal::getOpenFileNames(nullptr, "Open", "", "*.dxf", false, &files));
    EXPECT_EQ(files, QStringList{"/tmp/x.dxf"});
}

// The three answers are taken in order: OK with an empty name is refused, the second OK closes the
// error message, and the third fills in the fields and is accepted. The message box takes from the
// same queue as the dialog around it, so its answer has to stand between the two for the dialog.
TEST_F(ModalTest, DialogThatRefusesAnAnswerTakesTheNext) {
    QDialog d;
    d.setWindowTitle("Create item");
    auto* layout = new QVBoxLayout(&d);
    auto* name = new QLineEdit(&d);
    name->setObjectName("name");
    auto* kind = new QComboBox(&d);
    kind->setObjectName("kind");
    kind->addItems({"line", "circle"});
    auto* flag = new QCheckBox(&d);
    flag->setObjectName("flag");
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    layout->addWidget(name);
    layout->addWidget(kind);
    layout->addWidget(flag);
    layout->addWidget(box);
    int refusals = 0;
    // Returning without accept() keeps the dialog open after the message, and that makes exec go
    // on to the next answer.
    QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
        if (name->text().isEmpty()) {
            ++refusals;
            DqModal::messageBox(&d, "The name is empty.", "Input error", DqModal::kOkOnly);
            return;
        }
        d.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);

    DqModal::Answer empty = button(DqModal::kOk);
    DqModal::Answer good = button(DqModal::kOk);
    // Keys are object names. The combo box takes the text of an entry, the check box "1" for
    // ticked.
    good.values = {{"name", "Hole"}, {"kind", "circle"}, {"flag", "1"}};
    DqModal::queueAnswer(empty);
    DqModal::queueAnswer(button(DqModal::kOk)); // answers the refusal's message box
    DqModal::queueAnswer(good);
    EXPECT_EQ(DqModal::exec(&d), QDialog::Accepted);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(name->text(), "Hole");
    EXPECT_EQ(kind->currentText(), "circle");
    EXPECT_TRUE(flag->isChecked());

    // Without answers, headless: rejected at once; a refused answer with nothing after it too.
    EXPECT_EQ(DqModal::exec(&d), QDialog::Rejected);
    // The name still holds "Hole" from the accepted run; without clearing it the empty answer
    // would be accepted. The message box now finds no answer and takes its default, and the
    // dialog, refused with nothing left in the queue, is rejected.
    name->clear();
    DqModal::queueAnswer(empty);
    EXPECT_EQ(DqModal::exec(&d), QDialog::Rejected);
    EXPECT_TRUE(mTranscript.contains("Dialog \"Create item\""));
}

// An answer with a path needs no button. When several files may be chosen, ";" separates them:
// "/tmp/a.dxf;/tmp/b.dxf" gives two. The same "@" line with a path also answers the folder
// browser.
TEST_F(ModalTest, FileDialogsAndFolderBrowser) {
    DqModal::Answer two;
    two.button = DqModal::kNone;
    two.path = "/tmp/a.dxf;/tmp/b.dxf";
    DqModal::queueAnswer(two);
    QStringList files;
    EXPECT_TRUE(DqModal::getOpenFileNames(nullptr, "Open", "/tmp", "*.dxf", true, &files));
    EXPECT_EQ(files, (QStringList{"/tmp/a.dxf", "/tmp/b.dxf"}));
    // Cancel, and no answer: nothing chosen.
    DqModal::queueAnswer(button(DqModal::kCancel));
    EXPECT_FALSE(DqModal::getOpenFileNames(nullptr, "Open", "/tmp", "*.dxf", false, &files));
    QString file;
    EXPECT_FALSE(DqModal::getSaveFileName(nullptr, "Save", "/tmp", "*.dxf", &file));
    DqModal::answerFromScriptLine("@/tmp/out");
    QString folder;
    EXPECT_TRUE(DqModal::browseForFolder(nullptr, "Choose", "/tmp", &folder));
    EXPECT_EQ(folder, "/tmp/out");
}

// Quoted answers name any path, ";" and line breaks included; a save dialog or a dialog of
// one file takes the first.
TEST_F(ModalTest, QuotedPathsAnswerFileDialogsWithAnyName) {
    struct Case {
        const char* line;
        QStringList files; // empty: the line is refused
    } cases[] = {
        {R"(@"/c/a;b.dxf")", {"/c/a;b.dxf"}},
        {R"(@"/c/one\ntwo.dxf"  "/c/q\"uote\\.dxf")", {"/c/one\ntwo.dxf", "/c/q\"uote\\.dxf"}},
        {R"(@"/c/ lead and trail .dxf")", {"/c/ lead and trail .dxf"}},
        {R"(@"/c/open.dxf)", {}},
        {R"(@"/c/a.dxf" /c/b.dxf)", {}},
        {R"(@"/c/bad\t.dxf")", {}},
        {R"(@"")", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DqModal::clearAnswers();
        EXPECT_EQ(DqModal::answerFromScriptLine(QString::fromUtf8(c.line)), !c.files.isEmpty());
        // A refused line must leave nothing behind, or the next modal would take it.
        if (c.files.isEmpty()) {
            EXPECT_EQ(DqModal::pendingAnswers(), 0);
            continue;
        }
        QStringList files;
        EXPECT_TRUE(DqModal::getOpenFileNames(nullptr, "Open", "/c", "*.dxf", true, &files));
        EXPECT_EQ(files, c.files);
        // The open dialog used up the answer, so the line is queued again for the save dialog,
        // which has room for one file and takes the first.
        DqModal::answerFromScriptLine(QString::fromUtf8(c.line));
        QString file;
        EXPECT_TRUE(DqModal::getSaveFileName(nullptr, "Save", "/c", "*.dxf", &file));
        EXPECT_EQ(file, c.files.first());
    }
}

// The transcript callback notes the thread it runs on, which shows where the box was handled. It
// takes the place of the fixture's own transcript in this test.
TEST_F(ModalTest, WorkerThreadModalRunsOnTheGuiThread) {
    DqModal::queueAnswer(button(DqModal::kNo));
    int result = 0;
    Qt::HANDLE shownOn = nullptr;
    DqModal::setTranscript([&](const QString&) { shownOn = QThread::currentThreadId(); });
    QThread* worker = QThread::create([&] {
        result = DqModal::messageBox(nullptr, "From the worker", "Worker", DqModal::kYesNo);
    });
    // The GUI thread must process events while the worker's call waits for it; calling wait() at
    // once would block both threads. The connection is made before start(), so that a quick finish
    // cannot be missed.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is sent while the thread is still winding up, so wait() has to come before the
    // delete. It also makes reading result here free of a race.
    worker->wait();
    delete worker;
    EXPECT_EQ(result, DqModal::kNo);
    EXPECT_EQ(shownOn, QThread::currentThreadId());
}

// The queued No would end the dialog if execSelfClosing took answers as exec does. It leaves it in
// the queue, the worker's question takes it, and the dialog ends with 5, the worker's own code.
TEST_F(ModalTest, SelfClosingDialogRunsUntilItsWorkerEndsIt) {
    QDialog progress;
    progress.setWindowTitle("Scoring");
    DqModal::queueAnswer(button(DqModal::kNo)); // not the dialog's: the worker's question takes it
    QThread* worker = QThread::create([&] {
        // The worker's own question is answered on the GUI thread, inside the dialog's loop.
        DqModal::messageBox(nullptr, "Go on?", "Worker", DqModal::kYesNo);
        // The dialog belongs to the GUI thread, so done() is posted there and not called from the
        // worker. It cannot come too early: the question before it returns only once the dialog's
        // loop is running and has served it.
        QMetaObject::invokeMethod(
            &progress, [&] { progress.done(5); }, Qt::QueuedConnection);
    });
    worker->start();
    EXPECT_EQ(DqModal::execSelfClosing(&progress), 5);
    // The worker's function refers to progress, so the thread must have ended before the dialog
    // goes out of scope.
    worker->wait();
    delete worker;
    EXPECT_TRUE(mTranscript.contains("Message \"Worker\": Go on? -> No"));
}

} // namespace
