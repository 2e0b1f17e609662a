#pragma once

// The one way to run modal user interface: message boxes, dialogs, file dialogs and the
// folder browser. Tests queue answers; headless script mode answers with "@" lines; a modal
// without an answer takes its default button or is cancelled when headless, so nothing ever
// waits for a person. Every modal shown is reported (caption and text) to the transcript.
// Callable from any thread: calls from other threads run on the GUI thread and wait for it.

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QColor;
class QDialog;
class QWidget;

namespace DqModal {

// Button results; the values are those of dialog results (QDialog::exec returns 1 for OK).
enum Button : int {
    kNone = 0,
    kOk = 1,
    kCancel = 2,
    kAbort = 3,
    kRetry = 4,
    kIgnore = 5,
    kYes = 6,
    kNo = 7,
};

enum Buttons : int { kOkOnly, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel };
enum Icon : int { kNoIcon, kInformation, kQuestion, kWarning, kError };

// One answer to one modal.
struct Answer {
    // For message boxes and dialogs: the button (kOk, kYes ...) or, for a dialog, any result
    // code it ends with; kNone with a path for file dialogs and the folder browser.
    int button = kOk;
    QString path;
    // Dialog widgets to set first, by object name (line edits, spin boxes, combo boxes,
    // check boxes, radio buttons); then buttons to click, by object name.
    std::vector<std::pair<QString, QString>> values;
    QStringList clicks;
};

// --- answers -------------------------------------------------------------------------------
void queueAnswer(const Answer& answer);
void clearAnswers();
int pendingAnswers();
// Parses one "@" line: "@yes", "@no", "@ok", "@cancel", "@abort", "@retry", "@ignore",
// "@set NAME VALUE", "@click NAME", "@result N", "@PATH" (a path for a file dialog, or a
// colour for the colour dialog).
// "@set" and "@click" lines gather into the answer that the next button or path line
// completes. False with *error for a line it does not know.
bool answerFromScriptLine(const QString& line, QString* error = nullptr);

// Headless: no modal window ever shows; one without an answer takes its default.
void setHeadless(bool headless);
bool isHeadless();
// Receives one line per modal shown (caption, text, and the answer taken).
void setTranscript(std::function<void(const QString&)> sink);
// Asked when a modal finds no queued answer (the host reads "@" lines ahead in its script);
// returns true when it queued one.
void setAnswerSource(std::function<bool()> pull);

// --- modals --------------------------------------------------------------------------------
// defaultButton: the button taken when headless without an answer; 0 for the first.
int messageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon = kNoIcon, int defaultButton = 0);
// Runs the dialog modally (or applies the next answer to it): returns its result code.
// Headless without an answer: rejected (0).
int exec(QDialog* dialog);
// Runs a dialog that closes itself (a progress dialog that its worker ends): its event loop
// runs also when headless, and it takes no answers. Returns its result code.
int execSelfClosing(QDialog* dialog);
// File dialogs: true with the chosen files. filter like "Drawings (*.dxf)".
bool getOpenFileNames(QWidget* owner, const QString& caption, const QString& startPath,
                      const QString& filter, bool multiple, QStringList* files);
bool getSaveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                     const QString& filter, QString* file);
bool browseForFolder(QWidget* owner, const QString& title, const QString& startFolder,
                     QString* folder);
// The colour dialog; answered by a colour given as the answer's path ("#rrggbb", a colour
// name or "r,g,b"). True with the chosen colour.
bool getColor(QWidget* owner, const QString& title, const QColor& initial, QColor* color);

} // namespace DqModal
