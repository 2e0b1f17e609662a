/*
 * Lets a running command stop and ask for input while the window stays alive.
 * CommandLine::nextInput spins a nested event loop, and a typed line, a pick from the drawing
 * window or Escape ends it from outside. The shared mLoop pointer decides where a line goes: to
 * the waiting prompt when it is set, to the host's input queue otherwise. MainFrame builds the
 * widgets around this, keeps the window's place, and hands the keyboard back after dialogs.
 */
#include "platform/drafteon/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "platform/host/DnEdInteraction.h"
#include "platform/host/DnHost.h"
#include "platform/host/HostWords.h"

// While a command waits for input, the command line answers it; otherwise a line typed there
// is command input.
class MainFrame::CommandLine : public DnEdInteraction {
public:
    explicit CommandLine(MainFrame* frame) : mFrame(frame) {}

    // A pick is returned as it came and wins over text; a typed line becomes kTextInput. With
    // neither, after Escape or when the application quits, the result is kCancel.
    DnEdInput nextInput(const DnEdPrompt& prompt) override {
        DnEdInput in;
        mFrame->mPrompt->setText(QString::fromStdString(prompt.text));
        QEventLoop loop;
        // Must be set before the listener runs, because answer() refuses everything while mLoop is
        // null.
        mLoop = &loop;
        mAnswer.reset();
        mPicked.reset();
        // The drawing window may answer at once (the second corner of a window it took).
        if (mFrame->mPromptListener)
            mFrame->mPromptListener(&prompt);
        // Calling quit() on a loop that has not started does nothing, so after an immediate pick
        // exec() would wait for a second answer.
        if (!mPicked)
            loop.exec();
        // The loop is a local of this call; from here on typed lines are posted as commands and
        // late picks are refused.
        mLoop = nullptr;
        if (mFrame->mPromptListener)
            mFrame->mPromptListener(nullptr);
        mFrame->mPrompt->setText(QString::fromStdString(DnHost::word("Command: ")));
        if (mPicked)
            return *mPicked;
        // Null means no line was entered; an empty string is a plain Enter and counts as an
        // answer.
        if (!mAnswer) {
            in.kind = DnEdInput::kCancel;
            return in;
        }
        in.kind = DnEdInput::kTextInput;
        in.text = mAnswer->toStdString();
        return in;
    }
    // The first pick stands: a second one before nextInput returns gets false and changes nothing.
    bool answer(const DnEdInput& in) {
        if (!mLoop || mPicked)
            return false;
        mPicked = in;
        mLoop->quit();
        return true;
    }
    void print(const std::string& utf8) override {
        mFrame->appendOutput(QString::fromStdString(utf8));
    }

    void entered(const QString& text) {
        if (mLoop) {
            mAnswer = std::make_unique<QString>(text);
            mLoop->quit();
        } else {
            // The line end is added only here, so "ZOOM" is posted as "ZOOM\n", while a prompt
            // gets the bare text.
            DnHost::postInput(text.toStdString() + "\n");
        }
    }
    // Stores no answer, which is how nextInput recognises a cancel.
    void cancelled() {
        if (mLoop)
            mLoop->quit();
    }

private:
    MainFrame* mFrame;
    QEventLoop* mLoop = nullptr;
    std::unique_ptr<QString> mAnswer;
    std::optional<DnEdInput> mPicked;
};

namespace {
class InputLine : public QLineEdit {
public:
    std::function<void()> onEscape;
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && onEscape)
            onEscape();
        else
            QLineEdit::keyPressEvent(e);
    }
};
} // namespace

MainFrame::MainFrame(bool headless)
    : mCommandLine(std::make_unique<CommandLine>(this)), mHeadless(headless) {
    setWindowTitle("DRAFTEON");
    setObjectName("DftnMainFrame");
    // The command line spans the frame's width below everything, so a set docked at a side
    // is as high as the drawing area.
    auto* commandLine = new QWidget(this);
    auto* layout = new QVBoxLayout(commandLine);
    mOutput = new QPlainTextEdit(commandLine);
    mOutput->setReadOnly(true);
    // Beyond 5000 lines the oldest ones are dropped, so a long session does not grow without
    // bound.
    mOutput->setMaximumBlockCount(5000);
    mOutput->setFixedHeight(110);
    auto* row = new QHBoxLayout();
    mPrompt = new QLabel(QString::fromStdString(DnHost::word("Command: ")), commandLine);
    // Has no parent yet; adding the row to the panel's layout gives it one.
    auto* input = new InputLine();
    input->setObjectName("CmdLineWindow");
    input->setWindowTitle("CmdLineWindow");
    input->onEscape = [this] {
        mInput->clear();
        mCommandLine->cancelled();
    };
    mInput = input;
    row->addWidget(mPrompt);
    row->addWidget(mInput, 1);
    layout->addWidget(mOutput, 1);
    layout->addLayout(row);
    auto* dock = new QDockWidget(this);
    dock->setObjectName("CommandLineBar");
    // An empty widget in place of the title bar hides it.
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea);
    dock->setWidget(commandLine);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    setCentralWidget(new QWidget(this)); // until the drawing area comes
    fitToScreen();
    connect(mInput, &QLineEdit::returnPressed, this, &MainFrame::enterLine);
    if (!headless)
        qApp->installEventFilter(this);
}

void MainFrame::fitToScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(900, 600);
        return;
    }
    // Room is left for the window's own title and borders, which the size does not count.
    const QRect free = screen->availableGeometry();
    // On a free area of 1920 x 1080 this gives 1728 x 972, placed 96 from the left and 27 from the
    // top, which leaves 81 below.
    resize(free.width() * 9 / 10, free.height() * 9 / 10);
    move(free.topLeft() + QPoint(free.width() / 20, free.height() / 40));
}

void MainFrame::restorePlace() {
    const QByteArray saved =
        QByteArray::fromBase64(QByteArray::fromStdString(DnHost::savedFrameGeometry()));
    // Covers both a place never saved and saved data that Qt rejects.
    if (saved.isEmpty() || !restoreGeometry(saved))
        fitToScreen();
}

void MainFrame::keepPlace() {
    DnHost::saveFrameGeometry(saveGeometry().toBase64().toStdString());
}

void MainFrame::enterLine() {
    QString text = mInput->text();
    mInput->clear();
    mCommandLine->entered(text);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A dialog that closes gives the keyboard back to the command line, wherever it was
    // before, so Enter and Esc reach the prompt that waits. Not while another dialog is up.
    if (event->type() == QEvent::Hide) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // The zero timer waits until the dialog has finished closing, so the active window is
        // known; with this as context, the call is dropped if the frame is gone.
        if (dialog && dialog->isWindow())
            QTimer::singleShot(0, this, [this] {
                QWidget* active = QApplication::activeWindow();
                if (QApplication::activeModalWidget() || (active && active != this))
                    return;
                if (!active)
                    activateWindow();
                mInput->setFocus(Qt::OtherFocusReason);
            });
    }
    return QMainWindow::eventFilter(watched, event);
}

// Defined here because unique_ptr needs the complete CommandLine to delete it.
MainFrame::~MainFrame() = default;

DnEdInteraction* MainFrame::interaction() {
    return mHeadless ? nullptr : mCommandLine.get();
}

void MainFrame::setPromptListener(std::function<void(const DnEdPrompt*)> listener) {
    mPromptListener = std::move(listener);
}

bool MainFrame::answerPrompt(const DnEdInput& input) {
    return mCommandLine->answer(input);
}

// QMainWindow takes ownership of the area and disposes of the previous central widget.
void MainFrame::setDrawingArea(QWidget* area) {
    setCentralWidget(area);
}

void MainFrame::appendOutput(const QString& text) {
    // Text goes in at the caret, which a click may have moved. Inserting, unlike appending, lets
    // output continue an unfinished line.
    mOutput->moveCursor(QTextCursor::End);
    mOutput->insertPlainText(text);
    mOutput->moveCursor(QTextCursor::End);
}
