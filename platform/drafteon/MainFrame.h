#pragma once

// The host main frame: the command-line window and its output. The drawing window docks
// into it later; headless, the frame exists but is never shown. A dialog that closes gives
// the keyboard back to the command line.

#include <QMainWindow>
#include <functional>
#include <memory>

class DnEdInteraction;
struct DnEdInput;
struct DnEdPrompt;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

class MainFrame : public QMainWindow {
public:
    explicit MainFrame(bool headless);
    ~MainFrame() override;
    // Prompts inside commands read the command line (null when headless).
    DnEdInteraction* interaction();
    void appendOutput(const QString& text);
    // The drawing window: told when a prompt waits (null when it ended), answers it with
    // picks (false when no prompt waits), and fills the frame above the command line.
    void setPromptListener(std::function<void(const DnEdPrompt*)> listener);
    bool answerPrompt(const DnEdInput& input);
    void setDrawingArea(QWidget* area);
    QLineEdit* commandInput() const { return mInput; }
    // Made at most of the screen it opens on; restorePlace puts it where the user last left
    // it (keepPlace keeps that in the host's settings), or fits it to the screen.
    void fitToScreen();
    void restorePlace();
    void keepPlace();
    // What Enter on the command line does: the line typed so far (perhaps empty) is entered.
    void enterLine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CommandLine;
    std::unique_ptr<CommandLine> mCommandLine;
    QPlainTextEdit* mOutput = nullptr;
    QLineEdit* mInput = nullptr;
    QLabel* mPrompt = nullptr;
    bool mHeadless;
    std::function<void(const DnEdPrompt*)> mPromptListener;
};
