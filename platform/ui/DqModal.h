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

class QAction;
class QColor;
class QMenu;
class QPoint;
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

// One user action inside a dialog, addressed by the control's object name.
struct Step {
    enum Kind : int {
        kSet,    // type text into an edit (then leave it), or set a box, spin or check box
        kClick,  // click a button
        kSelect, // click the row of a list, table or tree whose text (or path) is row
        kCell,   // type text into a cell of an editable list, committed as a user's edit
        kCheck,  // tick (text "1") or clear (text "0") the check box of a row
        kMenu,   // right-click a row, then choose the popup-menu item at path text
    };
    Kind kind = kSet;
    QString name; // object name of the control
    QString row;  // row text, "a|b" path in a tree, or "#N" for row N (from 0)
    int column = 0;
    QString text; // value, cell text, check state or menu path "sub|item"
};

// One answer to one modal.
struct Answer {
    // For message boxes and dialogs: the button (kOk, kYes ...) or, for a dialog, any result
    // code it ends with; kNone with a path for file dialogs and the folder browser.
    int button = kOk;
    QString path;
    // A quoted answer's paths, each as it stands (";" and line breaks included); path is
    // the first of them.
    QStringList paths;
    // Dialog widgets to set first, by object name (line edits, spin boxes, combo boxes,
    // check boxes, radio buttons); then buttons to click, by object name.
    std::vector<std::pair<QString, QString>> values;
    QStringList clicks;
    // Then these steps, in order (what "@" lines gather, see answerFromScriptLine).
    std::vector<Step> steps;
    // A popup-menu answer ("@popup PATH"): taken only by popupMenu.
    bool isMenu = false;
};

// --- answers -------------------------------------------------------------------------------
void queueAnswer(const Answer& answer);
void clearAnswers();
int pendingAnswers();
// Parses one "@" line. Lines that end an answer: "@yes", "@no", "@ok", "@cancel", "@abort",
// "@retry", "@ignore", "@result N", "@PATH" (a path for a file dialog, or a colour for the
// colour dialog; a file dialog that takes several splits it at ";"), "@"P1" "P2" ..." (the
// paths in double quotes, for any path: \" is a quote, \\ a backslash, \n a line break),
// "@popup PATH" (a popup menu shown outside a dialog answer).
// Lines that gather into the answer the next ending line completes, run in their order:
//   @set NAME VALUE          an edit gets VALUE typed (each change runs the edit's checks)
//                            and then loses the focus (its focus-loss check runs); spin
//                            boxes, combo boxes and tab bars (item text or index), check
//                            boxes and date edits (an ISO date, "2014-03-05") too; a tab
//                            widget switches to the tab of that title or index
//   @click NAME              a button is clicked
//   @select NAME ROW         the row is clicked: a list, table or tree row by the text of
//                            its first column, a tree row also by its path "paper|item",
//                            any row by "#N" (from 0); a combo box item by its text
//   @cell NAME ROW COL TEXT  TEXT is typed into column COL of the row and committed as a
//                            user's edit is (a control may take it through an invokable
//                            typeIntoCell(int row, int column, QString text))
//   @check NAME ROW 0|1      the row's check box is cleared or ticked
//   @menu NAME ROW PATH      the row is right-clicked and the popup-menu item at PATH
//                            ("添加" or "sub|item") is chosen (see popupMenu)
// Words with blanks go in double quotes ("a b"); the last text of a line is taken whole.
// Example, a result tree edited and the dialog closed:
//   @select tree "a.dxf|尺寸"
//   @menu tree "a.dxf|尺寸" 删除
//   @ok
// False with *error for a line it does not know.
bool answerFromScriptLine(const QString& line, QString* error = nullptr);

// Headless: no modal window ever shows; one without an answer takes its default.
void setHeadless(bool headless);
bool isHeadless();
// Receives one line per modal shown (caption, text, and the answer taken); a dialog's text
// is its accessible description, when it has one.
void setTranscript(std::function<void(const QString&)> sink);
// A window that shows those lines beside its own text: shown receives each line after the
// transcript got it, with its words (the line's fixed text, "%1".. standing for the caption,
// text or path, and the names of answers such as "OK") as words gives them in the
// interface's language. The transcript keeps the fixed words that scripts read.
void setShownTranscript(std::function<QString(const char*)> words,
                        std::function<void(const QString&)> shown);
// The interface's language (a locale such as "zh-CN") for the file dialogs: under one other
// than English they are Qt's own dialogs, which speak it through Qt's translations, and their
// lists give each entry's kind (in the words of setShownTranscript), size and date in it.
// Empty, or English: the dialogs the desktop has.
void setInterfaceLocale(const QString& locale);
// Asked when a modal finds no queued answer (the host reads "@" lines ahead in its script);
// returns true when it queued one.
void setAnswerSource(std::function<bool()> pull);

// How many message boxes and dialogs have been shown (or answered) so far: whoever calls code
// of another module learns whether it told the user something itself.
int modalsShown();

// --- modals --------------------------------------------------------------------------------
// defaultButton: the button taken when headless without an answer; 0 for the first.
int messageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon = kNoIcon, int defaultButton = 0);
// Runs the dialog modally (or applies the next answer to it): returns its result code.
// Headless without an answer: rejected (0).
int exec(QDialog* dialog);
// The last dialog run by exec was rejected because, headless, no answer was left for it.
bool lastDialogUnanswered();
// Runs a dialog that closes itself (a progress dialog that its worker ends): its event loop
// runs also when headless, and it takes no answers. Returns its result code.
int execSelfClosing(QDialog* dialog);
// A popup menu at a global position: inside a dialog answer, the item its "@menu" step
// names is chosen; otherwise the next queued "@popup" answer. The chosen action is
// triggered and returned; headless without an answer nothing is chosen (null). Dialogs
// show every popup menu through this.
QAction* popupMenu(QMenu* menu, const QPoint& globalPos);
// File dialogs: true with the chosen files. filter like "Drawings (*.dxf)".
bool getOpenFileNames(QWidget* owner, const QString& caption, const QString& startPath,
                      const QString& filter, bool multiple, QStringList* files);
// selectedFilter, when given, receives the filter selected when the file was chosen (an
// answer gives it by a "@set filter TEXT" line before its path).
bool getSaveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                     const QString& filter, QString* file, QString* selectedFilter = nullptr);
bool browseForFolder(QWidget* owner, const QString& title, const QString& startFolder,
                     QString* folder);
// The colour dialog; answered by a colour given as the answer's path ("#rrggbb", a colour
// name or "r,g,b"). True with the chosen colour.
bool getColor(QWidget* owner, const QString& title, const QColor& initial, QColor* color);

} // namespace DqModal
