#pragma once

// The host main frame: the command-line window and its output. The drawing window docks
// into it later; headless, the frame exists but is never shown.

#include <QMainWindow>
#include <memory>

class DnEdInteraction;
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

private:
    class CommandLine;
    std::unique_ptr<CommandLine> mCommandLine;
    QPlainTextEdit* mOutput = nullptr;
    QLineEdit* mInput = nullptr;
    QLabel* mPrompt = nullptr;
    bool mHeadless;
};
