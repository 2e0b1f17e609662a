/*
 * Runs modal windows (message boxes, dialogs, file, folder and colour pickers, popup menus) either
 * for a user or from answers a script has queued. answerFromScriptLine parses a script line: steps
 * on controls collect in one unfinished answer until a button, result, popup or path line
 * completes it and pushes it on the queue. A call such as messageBox or exec then moves to the GUI
 * thread and takes the front answer; with none left it opens the real window, or when headless
 * settles for a default or a cancel. Answers are used in queue order, so a script must queue them
 * in the order the windows open. What happened is reported to a transcript in fixed words and to a
 * second sink in the interface's language. The queue, the sinks and the headless flag live in one
 * State behind one mutex.
 */
#include "platform/ui/DqModal.h"

#include "platform/ui/GuiCall.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace DqModal {
namespace {

// The state shared by the functions here. The mutex is recursive because popupMenu calls the
// answer source while holding it, and a source that queues answers from that call locks it again
// on the same thread.
struct State {
    std::recursive_mutex mutex;
    // First in, first out: the front one belongs to the next window that asks.
    std::deque<Answer> answers;
    Answer gathering; // "@set" / "@click" lines wait here for their button
    bool gatheringUsed = false;
    bool headless = false;
    // Written by exec: true when a headless dialog found no answer at all, false once a dialog was
    // run from an answer, even if the answers ran out halfway.
    bool lastUnanswered = false;
    // Gets each line in its fixed English words, whatever the interface's language.
    std::function<void(const QString&)> transcript;
    // Translates an English word or line format; when it is not set, the English text is used.
    std::function<QString(const char*)> words;
    std::function<void(const QString&)> shown;
    QString interfaceLocale;
    // Asked for more answers when the queue is empty. A false result means there are none to come.
    std::function<bool()> pull;
    // The popup-menu path of the "@menu" step being run, for popupMenu.
    QString menuPath;
    // True from just before a "@menu" step sends its context-menu event until popupMenu takes the
    // path; still true after the event means that no popup asked for it.
    bool menuPending = false;
};

// Built on first use, which C++ does once even when several threads arrive together, so the order
// of static initialisation does not matter.
State& state() {
    static State s;
    return s;
}

// Counted by messageBox and exec before they move to the GUI thread, so several threads may raise
// it at once: hence atomic.
std::atomic<int> gModalsShown{0};

// Takes the front answer into *out, asking the source once when the queue is empty. False, with
// *out untouched, when there is still none.
bool takeAnswer(Answer* out) {
    State& s = state();
    std::function<bool()> pull;
    {
        std::lock_guard lock(s.mutex);
        if (!s.answers.empty()) {
            *out = s.answers.front();
            s.answers.pop_front();
            return true;
        }
        // Copied here and called after the lock is released, so a slow source does not block other
        // threads that need the state.
        pull = s.pull;
    }
    if (!pull || !pull())
        return false;
    // The lock was free during the pull, so the queue is looked at afresh: the source may have
    // added nothing, or another thread may have taken what it added.
    std::lock_guard lock(s.mutex);
    if (s.answers.empty())
        return false;
    *out = s.answers.front();
    s.answers.pop_front();
    return true;
}

// A value filled into a transcript line: as it is, or a word that a window shows in the
// interface's language (the name of an answer).
struct Piece {
    QString text;
    bool word = false;
};
Piece value(const QString& text) {
    return {text, false};
}
Piece word(const char* text) {
    return {QString::fromUtf8(text), true};
}

// "%1".."%9" replaced by the values in one pass, so a value's own "%2" stays as it is.
QString fill(const QString& format, const std::vector<QString>& values) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const qsizetype n = i + 1 < format.size() ? format[i + 1].digitValue() : -1;
        // A "%" without a digit after it, "%0" and a number beyond the list are copied as they
        // are. With the values "a %2" and "b", "%1-%2" becomes "a %2-b": the inserted "%2" is not
        // looked at again.
        if (format[i] == '%' && n >= 1 && size_t(n) <= values.size()) {
            out += values[size_t(n - 1)];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The transcript gets the line in its fixed words; a window that shows it gets it in the
// interface's language.
void reportLine(const char* format, std::initializer_list<Piece> pieces = {}) {
    std::function<void(const QString&)> sink, shown;
    std::function<QString(const char*)> words;
    {
        // The sinks are copied under the lock and called without it, so a sink may take its time
        // or call back in here.
        std::lock_guard lock(state().mutex);
        sink = state().transcript;
        shown = state().shown;
        words = state().words;
    }
    // Two lists for the same line: only pieces marked as words are translated for the window, so a
    // caption that happens to read "OK" stays as the dialog wrote it.
    std::vector<QString> fixedValues, shownValues;
    for (const Piece& p : pieces) {
        fixedValues.push_back(p.text);
        shownValues.push_back(p.word && words ? words(p.text.toUtf8().constData()) : p.text);
    }
    if (sink)
        sink(fill(QString::fromUtf8(format), fixedValues));
    // The whole format is looked up as one entry, so a translation may reorder the values but must
    // keep the "%1" marks.
    if (shown)
        shown(fill(words ? words(format) : QString::fromUtf8(format), shownValues));
}

// What an answer from a script did, in the same words everywhere.
void report(const QString& line) {
    // Both sinks get the identical line, without translation: the text is already filled in with
    // control names and script text, so it is no catalogue entry.
    std::function<void(const QString&)> sink, shown;
    {
        std::lock_guard lock(state().mutex);
        sink = state().transcript;
        shown = state().shown;
    }
    if (sink)
        sink(line);
    if (shown)
        shown(line);
}

// The list of Qt's own file dialog with each entry's kind, size and date in the interface's
// language: Qt's catalogue has no words for the kinds, and it writes sizes and dates in the
// system's language.
class InterfaceFileList : public QIdentityProxyModel {
public:
    InterfaceFileList(const QLocale& locale, std::function<QString(const char*)> words,
                      QObject* parent)
        : QIdentityProxyModel(parent), mLocale(locale), mWords(std::move(words)) {}

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Only the displayed text of the size, kind and date columns is replaced. The name column,
        // icons, other roles and a source that is no file system model pass through.
        if (role != Qt::DisplayRole || !files || index.column() < kSize || index.column() > kDate)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy; the file system model understands only its own indexes.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case kSize:
            return info.isDir() ? QString() : mLocale.formattedDataSize(info.size());
        case kKind:
            if (info.isDir())
                return word("Folder");
            // The pattern is translated before the suffix goes in, so one catalogue entry serves
            // all suffixes: "plan.dwg" shows as "dwg File" in English.
            return info.suffix().isEmpty() ? word("File")
                                           : word("%1 File").replace("%1", info.suffix());
        default:
            return mLocale.toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }

private:
    // These are the column positions of QFileSystemModel, where column 0 is the name. data() tests
    // the range kSize to kDate, so the three must stay adjacent and in this order.
    enum Column { kSize = 1, kKind = 2, kDate = 3 };
    QString word(const char* english) const {
        return mWords ? mWords(english) : QString::fromUtf8(english);
    }
    QLocale mLocale;
    std::function<QString(const char*)> mWords;
};

// The least opening size of Qt's own file dialog; a larger size hint wins.
constexpr QSize kFileDialogSize(860, 520);
// The title bar's icon and window buttons, and the widest box made for a caption.
constexpr int kTitleBarAllowance = 160;
constexpr int kWidestBox = 900;

// Under an interface language other than English, Qt's own file dialog (the desktop's would
// speak the system's language); null where the desktop's dialogs serve.
std::unique_ptr<QFileDialog> interfaceFileDialog(QWidget* owner, const QString& caption,
                                                 const QString& start, const QString& filter) {
    QString locale;
    std::function<QString(const char*)> words;
    {
        std::lock_guard lock(state().mutex);
        locale = state().interfaceLocale;
        words = state().words;
    }
    // A tag such as "de-DE" becomes "de_DE", the form in which QLocale names its locales.
    const QLocale language(QString(locale).replace('-', '_'));
    // QLocale falls back to the C locale for a name it does not know, so an unknown language is
    // treated like English. The null result sends the callers to the static QFileDialog functions.
    if (locale.isEmpty() || language.language() == QLocale::English ||
        language.language() == QLocale::C)
        return nullptr;
    auto dialog = std::make_unique<QFileDialog>(owner, caption, start, filter);
    // The proxy model and the tree view below exist only in Qt's own widget dialog, so the
    // desktop's dialog is ruled out first.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the model's parent, so the model is destroyed with it.
    dialog->setProxyModel(new InterfaceFileList(language, words, dialog.get()));
    // Each entry's size, kind and date shown whole from the start: the name takes the width
    // that is left, where it would take it all and cut the others at the dialog's opening size.
    dialog->resize(dialog->sizeHint().expandedTo(kFileDialogSize));
    // The view is found by the object name Qt gives it. If there is no such child, the dialog
    // still works, just without these column widths.
    if (auto* view = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = view->header();
        // Otherwise the date column would take part of the spare width meant for the name.
        header->setStretchLastSection(false);
        // No column gets narrower than about 16 average characters: with 7 pixels a character that
        // is 112 pixels.
        header->setMinimumSectionSize(header->fontMetrics().averageCharWidth() * 16);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch
                                                             : QHeaderView::ResizeToContents);
    }
    return dialog;
}

// A box with a short text would be narrower than its caption, which its title bar then cuts:
// it is made as wide as the caption with the title bar's icon and buttons beside it.
void widenToCaption(QMessageBox& box, const QString& caption) {
    // QMessageBox arranges itself in a grid layout; with another layout the box keeps its own
    // width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // A quarter is added to the measured caption as a margin. A caption of 200 pixels gives 200 *
    // 5 / 4 + 160 = 410; one of 700 gives 1035, which is cut to 900 below.
    const int width = title.horizontalAdvance(caption) * 5 / 4 + kTitleBarAllowance;
    // An item of no height in a new last row across all columns. QMessageBox works out its size
    // from its layout when it is shown, so the width has to be asked for there rather than by a
    // resize.
    grid->addItem(
        new QSpacerItem(std::min(width, kWidestBox), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

// Modals belong to the GUI thread: calls from elsewhere wait for it to run them.
template <typename F> auto onGuiThread(F f) -> decltype(f()) {
    // The call waits until f has run, so f may capture the caller's locals by reference. The
    // result type must be default-constructible and not void.
    decltype(f()) result{};
    RunOnGuiThreadAndWait([&] { result = f(); });
    return result;
}

// The buttons in a fixed order whose first entry matters: messageBox falls back to it when the
// wanted default is not in the set.
std::vector<int> buttonsOf(Buttons b) {
    switch (b) {
    case kOkOnly:
        return {kOk};
    case kOkCancel:
        return {kOk, kCancel};
    case kAbortRetryIgnore:
        return {kAbort, kRetry, kIgnore};
    case kYesNoCancel:
        return {kYes, kNo, kCancel};
    case kYesNo:
        return {kYes, kNo};
    case kRetryCancel:
        return {kRetry, kCancel};
    }
    // A value outside the enumeration still gives one button, so the callers' front() stays valid.
    return {kOk};
}

Piece buttonName(int b) {
    switch (b) {
    case kOk:
        return word("OK");
    case kCancel:
        return word("Cancel");
    case kAbort:
        return word("Abort");
    case kRetry:
        return word("Retry");
    case kIgnore:
        return word("Ignore");
    case kYes:
        return word("Yes");
    case kNo:
        return word("No");
    default:
        // A code without a name is shown by its number and as a plain value, so the translation
        // leaves it alone.
        return value(QString("result %1").arg(b));
    }
}

// NoButton means that the code has no standard button; standardButton tests for that before it
// asks a button box.
QMessageBox::StandardButton toStandard(int b) {
    switch (b) {
    case kOk:
        return QMessageBox::Ok;
    case kCancel:
        return QMessageBox::Cancel;
    case kAbort:
        return QMessageBox::Abort;
    case kRetry:
        return QMessageBox::Retry;
    case kIgnore:
        return QMessageBox::Ignore;
    case kYes:
        return QMessageBox::Yes;
    case kNo:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// Searches through toStandard instead of keeping a second table, so the two directions cannot
// disagree.
int fromStandard(int sb) {
    for (int b : {kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo})
        if (toStandard(b) == sb)
            return b;
    // Whatever the box returned that is none of the seven counts as a cancel.
    return kCancel;
}

// Puts a value from a script into a control according to the control's type. False means that the
// control has no such value or the text does not fit it, which the callers report.
bool setWidgetValue(QWidget* w, const QString& value) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        int i = c->findText(value);
        // An editable box takes unlisted text as typed text, so a number that is not in its list
        // is entered there and not read as an index.
        if (i < 0 && c->isEditable()) {
            c->setEditText(value);
            return true;
        }
        bool ok = false;
        if (i < 0)
            i = value.toInt(&ok);
        if (i < 0 || i >= c->count())
            return false;
        c->setCurrentIndex(i);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // A tab by its title or its index.
        int i = -1;
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t) == value)
                i = t;
        bool ok = false;
        if (i < 0)
            i = value.toInt(&ok);
        if (i < 0 || i >= tabs->count())
            return false;
        tabs->setCurrentIndex(i);
        return true;
    }
    if (auto* sp = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        int v = value.toInt(&ok);
        // setValue limits a number to the box's range, so a number beyond the range still counts
        // as taken.
        if (ok)
            sp->setValue(v);
        return ok;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        // A tab by its text or index.
        int i = 0;
        // Tab texts are compared without their "&" shortcut marks, so "&Layers" is found as
        // "Layers".
        while (i < tabs->count() && tabs->tabText(i).remove('&') != value)
            ++i;
        // Starts as true because a match by text needs no conversion; only the fallback to an
        // index can clear it. An index counts from 0.
        bool ok = true;
        if (i == tabs->count())
            i = value.toInt(&ok);
        if (!ok || i < 0 || i >= tabs->count())
            return false;
        tabs->setCurrentIndex(i);
        return true;
    }
    if (auto* dt = qobject_cast<QDateTimeEdit*>(w)) {
        // An ISO date ("2014-03-05") or date and time ("2014-03-05T08:30:00").
        QDateTime v = QDateTime::fromString(value, Qt::ISODate);
        if (!v.isValid())
            v = QDateTime(QDate::fromString(value, Qt::ISODate), dt->time());
        if (v.isValid())
            dt->setDateTime(v);
        return v.isValid();
    }
    if (auto* dsp = qobject_cast<QDoubleSpinBox*>(w)) {
        bool ok = false;
        double v = value.toDouble(&ok);
        if (ok)
            dsp->setValue(v);
        return ok;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // A plain push button holds no value; it is worked with a "@click" step instead.
        if (!b->isCheckable())
            return false;
        QString v = value.toLower();
        // Text other than these four words means off.
        bool on = v == "1" || v == "true" || v == "on" || v == "yes";
        // A click toggles, so it is made only when the state differs from the wanted one.
        if (b->isChecked() != on)
            b->click(); // clicking runs the dialog's own reaction
        return true;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setPlainText(value);
        return true;
    }
    if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(value);
        return true;
    }
    return false;
}

QAbstractButton* findButton(QDialog* d, const QString& name) {
    return d->findChild<QAbstractButton*>(name);
}

// Finds the dialog's button for a result code: first by object name, then in a QDialogButtonBox.
// Null lets exec end the dialog directly.
QAbstractButton* standardButton(QDialog* d, int button) {
    // Indexed by the button code, so the codes must run from kOk to kNo in this order, with slot 0
    // left empty.
    const char* names[] = {nullptr,   "IDOK",     "IDCANCEL", "IDABORT",
                           "IDRETRY", "IDIGNORE", "IDYES",    "IDNO"};
    if (button >= kOk && button <= kNo)
        if (QAbstractButton* b = findButton(d, names[button]))
            return b;
    if (auto* box = d->findChild<QDialogButtonBox*>()) {
        QMessageBox::StandardButton sb = toStandard(button);
        if (sb != QMessageBox::NoButton)
            if (QAbstractButton* b = box->button(QDialogButtonBox::StandardButton(int(sb))))
                return b;
    }
    return nullptr;
}

} // namespace

namespace {

// Types text as a user does: the old text selected and replaced (the edit's own checks run
// on the change), then the field is left, so checks on focus loss run too.
void typeAndLeave(QWidget* w, const QString& text) {
    // Only a line edit is typed into here. For other controls, whose value setWidgetValue has
    // already set, just the leaving below takes effect.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        // del() removes the selected text, so an empty text clears the field.
        if (text.isEmpty())
            e->del();
        else
            e->insert(text);
    }
    // A window that is not active (offscreen) gives no real focus: the focus loss is sent.
    if (w->hasFocus()) {
        // A real loss of focus sends the FocusOut event itself, so the hand-made event is left to
        // the other branch and the checks run once.
        w->clearFocus();
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }
}

// Compares the shown text of the first column exactly, one level deep. With equal texts the first
// row wins; an invalid index means not found.
QModelIndex findInLevel(QAbstractItemModel* model, const QModelIndex& parent, const QString& text) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        QModelIndex i = model->index(r, 0, parent);
        if (i.data().toString() == text)
            return i;
    }
    return {};
}

// Goes depth first: a row is tested before its children and the children before its next sibling,
// so of several equal texts the topmost in a fully opened tree is found.
QModelIndex findAnywhere(QAbstractItemModel* model, const QModelIndex& parent,
                         const QString& text) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        QModelIndex i = model->index(r, 0, parent);
        if (i.data().toString() == text)
            return i;
        QModelIndex below = findAnywhere(model, i, text);
        if (below.isValid())
            return below;
    }
    return {};
}

// The row named by its first column's text, a tree path "a|b" or "#N".
QModelIndex findRow(QAbstractItemView* view, const QString& row) {
    QAbstractItemModel* model = view->model();
    if (!model)
        return {};
    // The view may show just a branch of its model, so the search starts at the view's root and
    // not at the model's.
    QModelIndex root = view->rootIndex();
    // "#N" counts from 0 in the top level: "#2" is the third row. A number out of range falls
    // through and is looked up as ordinary text.
    if (row.startsWith('#')) {
        bool ok = false;
        int n = row.mid(1).toInt(&ok);
        if (ok && n >= 0 && n < model->rowCount(root))
            return model->index(n, 0, root);
    }
    // The whole text is tried before it is split, so a top-level row whose own text contains "|"
    // can still be found.
    QModelIndex direct = findInLevel(model, root, row);
    if (direct.isValid())
        return direct;
    // Views other than trees show one level, which has just been searched.
    auto* tree = qobject_cast<QTreeView*>(view);
    if (!tree)
        return {};
    if (row.contains('|')) {
        QModelIndex at = root;
        for (const QString& part : row.split('|')) {
            // Opened on the way down, as a user opens it: a tree may add an item's
            // children only then.
            if (at.isValid())
                tree->expand(at);
            at = findInLevel(model, at, part);
            if (!at.isValid())
                return {};
        }
        return at;
    }
    // A name without a path may lie at any depth. This search opens nothing; clickRow expands the
    // parents afterwards.
    return findAnywhere(model, root, row);
}

// Shows the row and presses a mouse button on it, as a user's click does; true when it
// could be clicked (false: the row is not on screen and was only made current).
bool clickRow(QAbstractItemView* view, const QModelIndex& index, Qt::MouseButton button) {
    // A row under a closed parent has no rectangle on screen, so the parents are opened before the
    // row is measured.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            tree->expand(p);
    // Scrolling comes before visualRect, whose coordinates are those of the viewport at its
    // present scroll position.
    view->scrollTo(index);
    QRect r = view->visualRect(index);
    if (!r.isValid() || !view->viewport()->rect().intersects(r)) {
        view->setCurrentIndex(index);
        return false;
    }
    // Item views receive the mouse on their viewport, so the events go there, with positions
    // relative to it.
    QPointF at = r.center();
    QPointF global = view->viewport()->mapToGlobal(at.toPoint());
    // A press lists its own button among those held down; the release after it lists none.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    return true;
}

bool typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text) {
    // The line edits present before the edit starts are noted, so that the cell's new editor can
    // be told from them.
    QList<QLineEdit*> before = view->viewport()->findChildren<QLineEdit*>();
    view->scrollTo(cell);
    view->setCurrentIndex(cell);
    view->edit(cell);
    QLineEdit* editor = nullptr;
    // A view may reuse an editor it already had, so an old one that is visible counts as well as a
    // new one.
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
        if (!before.contains(e) || e->isVisible())
            editor = e;
    // The cell opened no line edit, for instance because it is read-only or uses another kind of
    // editor.
    if (!editor)
        return false;
    editor->selectAll();
    if (text.isEmpty())
        editor->del();
    else
        editor->insert(text);
    // Enter commits the edit the way the view's delegate does for a user.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &enter);
    // The delegate commits through a queued call: run it now, as the next event would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

// Follows a path such as "Edit|Copy": the first part finds the item whose submenu is searched for
// the second. Null when a part is missing or an item before the last has no submenu.
QAction* findMenuAction(QMenu* menu, const QString& path) {
    QStringList parts = path.split('|');
    for (int level = 0; menu && level < parts.size(); ++level) {
        QAction* hit = nullptr;
        for (QAction* a : menu->actions()) {
            // "&Copy" matches "Copy": shortcut marks and outer blanks do not count. Separators are
            // passed over even if they carry text.
            QString t = a->text();
            t.remove('&');
            if (!a->isSeparator() && t.trimmed() == parts[level].trimmed()) {
                hit = a;
                break;
            }
        }
        if (!hit)
            return nullptr;
        if (level == parts.size() - 1)
            return hit;
        menu = hit->menu();
    }
    return nullptr;
}

// Carries out one step on the control named in it. A step that cannot be done is reported and
// dropped, and the answer's remaining steps still run.
void runStep(QDialog* dialog, const Step& step) {
    QWidget* w = dialog->findChild<QWidget*>(step.name);
    if (!w) {
        report(QString("   no control \"%1\"").arg(step.name));
        return;
    }
    auto* view = qobject_cast<QAbstractItemView*>(w);
    switch (step.kind) {
    case Step::kSet:
        // A line edit skips setWidgetValue because typeAndLeave types into it as a user would.
        // Other controls get their value here and after that just the loss of focus.
        if (!qobject_cast<QLineEdit*>(w) && !setWidgetValue(w, step.text)) {
            report(QString("   no widget \"%1\" takes \"%2\"").arg(step.name, step.text));
            return;
        }
        typeAndLeave(w, step.text);
        return;
    case Step::kClick:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->click();
        else
            report(QString("   no button \"%1\"").arg(step.name));
        return;
    default:
        break;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && step.kind == Step::kSelect) {
        int i = combo->findText(step.row);
        if (i < 0) {
            report(QString("   no item \"%1\" in \"%2\"").arg(step.row, step.name));
            return;
        }
        combo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which a user's choice does, so the signal is
        // raised by hand for dialogs that listen to it.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, i));
        return;
    }
    // The method is looked up by its exact signature in the meta-object, so a control offers it
    // only if it is a slot or marked invokable with these parameter types.
    if (step.kind == Step::kCell &&
        w->metaObject()->indexOfMethod("typeIntoCell(int,int,QString)") >= 0) {
        // A control with its own in-place editor finds the row by its text itself.
        int row = -1;
        if (view) {
            QModelIndex i = findRow(view, step.row);
            row = i.isValid() ? i.row() : -1;
        }
        // For a control that is no item view, or a row the view did not find, "#N" still gives the
        // number directly.
        if (row < 0 && step.row.startsWith('#'))
            row = step.row.mid(1).toInt();
        bool done = false;
        QMetaObject::invokeMethod(w, "typeIntoCell", Q_RETURN_ARG(bool, done), Q_ARG(int, row),
                                  Q_ARG(int, step.column), Q_ARG(QString, step.text));
        if (!done)
            report(QString("   cell %1,%2 of \"%3\" takes no text")
                       .arg(step.row)
                       .arg(step.column)
                       .arg(step.name));
        return;
    }
    // What follows works on rows and needs an item view.
    if (!view) {
        report(QString("   \"%1\" has no rows").arg(step.name));
        return;
    }
    QModelIndex index = findRow(view, step.row);
    if (!index.isValid()) {
        report(QString("   no row \"%1\" in \"%2\"").arg(step.row, step.name));
        return;
    }
    switch (step.kind) {
    case Step::kSelect:
        clickRow(view, index, Qt::LeftButton);
        return;
    case Step::kCell: {
        // sibling() keeps the row's parent, so this also reaches the columns of a nested tree row.
        QModelIndex cell = index.sibling(index.row(), step.column);
        if (!cell.isValid() || !typeIntoCell(view, cell, step.text))
            report(QString("   cell %1,%2 of \"%3\" takes no text")
                       .arg(step.row)
                       .arg(step.column)
                       .arg(step.name));
        return;
    }
    case Step::kCheck: {
        // A row shows a check box when it is checkable and has a check state.
        if (!(index.flags() & Qt::ItemIsUserCheckable) ||
            !index.data(Qt::CheckStateRole).isValid()) {
            report(QString("   row \"%1\" of \"%2\" has no check box").arg(step.row, step.name));
            return;
        }
        Qt::CheckState want = step.text == "1" ? Qt::Checked : Qt::Unchecked;
        // Written only when it differs, so a row already in the wanted state causes no change in
        // the model.
        if (index.data(Qt::CheckStateRole).toInt() != want)
            view->model()->setData(index, want, Qt::CheckStateRole);
        return;
    }
    case Step::kMenu: {
        // Selects the row as a right click does. A mouse event sent by hand makes Qt produce no
        // context-menu event, so that one is sent separately below.
        clickRow(view, index, Qt::RightButton);
        {
            // The path must be in place before the event is sent: the dialog's handler runs inside
            // sendEvent and calls popupMenu from there.
            std::lock_guard lock(state().mutex);
            state().menuPath = step.text;
            state().menuPending = true;
        }
        QRect r = view->visualRect(index);
        QPoint at = r.isValid() ? r.center() : QPoint(0, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        bool unused = false;
        {
            // Cleared whether it was used or not, so a path left over cannot answer a later popup.
            std::lock_guard lock(state().mutex);
            unused = state().menuPending;
            state().menuPending = false;
            state().menuPath.clear();
        }
        if (unused)
            report(QString("   no popup menu on \"%1\"").arg(step.name));
        return;
    }
    default:
        return;
    }
}

} // namespace

// Chooses from a popup menu. A pending "@menu" path comes first, then a queued "@popup" answer,
// then the real menu for a user. Null when nothing was chosen.
QAction* popupMenu(QMenu* menu, const QPoint& globalPos) {
    if (!menu)
        return nullptr;
    QString path;
    bool answered = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.menuPending) {
            path = s.menuPath;
            answered = true;
            s.menuPending = false;
        } else {
            if (s.answers.empty() && s.pull) {
                std::function<bool()> pull = s.pull;
                pull();
            }
            // Only an answer made for a menu is taken. One meant for a dialog stays at the front
            // for the window it belongs to.
            if (!s.answers.empty() && s.answers.front().isMenu) {
                path = s.answers.front().path;
                s.answers.pop_front();
                answered = true;
            }
        }
    }
    QAction* chosen = nullptr;
    if (answered) {
        chosen = findMenuAction(menu, path);
        // A user cannot choose a disabled item, so it is treated like one that does not exist.
        if (chosen && !chosen->isEnabled())
            chosen = nullptr;
        // menu->exec triggers the chosen action itself; here no menu is shown, so it is done by
        // hand.
        if (chosen)
            chosen->trigger();
    } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Showing a menu needs a widget application. Headless or without one, chosen stays null
        // and "nothing" is reported.
        chosen = menu->exec(globalPos);
    }
    if (answered && !chosen)
        report(QString("Popup menu -> no item \"%1\"").arg(path));
    else
        reportLine("Popup menu -> %1",
                   {chosen ? value(chosen->text().remove('&')) : word("nothing")});
    return chosen;
}

void queueAnswer(const Answer& answer) {
    std::lock_guard lock(state().mutex);
    state().answers.push_back(answer);
}

// Drops the half-gathered steps too; otherwise they would become part of the next answer that is
// completed.
void clearAnswers() {
    std::lock_guard lock(state().mutex);
    state().answers.clear();
    state().gathering = Answer{};
    state().gatheringUsed = false;
}

// Counts finished answers; steps still waiting for their button are not included.
int pendingAnswers() {
    std::lock_guard lock(state().mutex);
    return int(state().answers.size());
}

namespace {

// Takes the next word of rest: a double-quoted text (quotes removed) or up to a blank.
QString takeWord(QString& rest) {
    rest = rest.trimmed();
    QString word;
    // With the rest "my edit" in quotes followed by a blank and abc, the word is my edit and the
    // rest keeps the blank before abc, which lastText removes. A quote that is not closed takes
    // everything up to the end.
    if (rest.startsWith('"')) {
        int end = rest.indexOf('"', 1);
        if (end < 0)
            end = rest.size();
        word = rest.mid(1, end - 1);
        rest = rest.mid(end + 1);
    } else {
        int end = rest.indexOf(' ');
        if (end < 0)
            end = rest.size();
        word = rest.left(end);
        rest = rest.mid(end);
    }
    return word;
}

// The last text of a line, taken whole; double quotes round all of it are removed.
QString lastText(const QString& rest) {
    // Just the one separating blank goes, so further leading blanks belong to the text. The quotes
    // are removed only if there are exactly two: "a" and "b" on one line stays whole.
    QString t = rest.startsWith(' ') ? rest.mid(1) : rest;
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"') && t.count('"') == 2)
        return t.mid(1, t.size() - 2);
    return t;
}

// Paths in double quotes, separated by blanks; inside, \" \\ and \n stand for a quote, a
// backslash and a line break. False for anything else.
bool quotedPaths(const QString& text, QStringList* paths) {
    int i = 0;
    const int n = int(text.size());
    for (;;) {
        while (i < n && text[i] == ' ')
            ++i;
        // The end of the text is accepted only here, between paths, and only if at least one path
        // was read.
        if (i == n)
            return !paths->isEmpty();
        if (text[i] != '"')
            return false;
        QString path;
        for (++i;; ++i) {
            if (i == n)
                return false;
            if (text[i] == '"')
                break;
            if (text[i] != '\\') {
                path += text[i];
                continue;
            }
            // Steps onto the character after the backslash: a\"b inside the quotes gives a"b. A
            // backslash at the very end has nothing to stand for and fails.
            if (++i == n)
                return false;
            if (text[i] == 'n')
                path += '\n';
            else if (text[i] == '"' || text[i] == '\\')
                path += text[i];
            else
                return false;
        }
        ++i;
        // An empty pair of quotes names no file and makes the whole line invalid.
        if (path.isEmpty())
            return false;
        paths->append(path);
    }
}

} // namespace

// Turns one "@" line into a step of the answer being gathered or into a finished answer on the
// queue. On false nothing is gathered or queued, and *error, if given, holds the reason.
bool answerFromScriptLine(const QString& rawLine, QString* error) {
    QString line = rawLine.trimmed();
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!line.startsWith('@'))
        return fail("not an answer line");
    line = line.mid(1);
    QString rest = line;
    QString key = takeWord(rest).toLower();
    State& s = state();
    // Held for the whole line, so reading the gathered steps, pushing the answer and clearing them
    // is one operation for other threads.
    std::lock_guard lock(s.mutex);
    // Completes an answer: the steps gathered so far go with it, and the next line starts from an
    // empty one.
    auto finish = [&](int button, const QString& path, bool menu = false) {
        Answer a = s.gathering;
        a.button = button;
        a.path = path;
        a.isMenu = menu;
        s.answers.push_back(a);
        s.gathering = Answer{};
        s.gatheringUsed = false;
        return true;
    };
    auto gather = [&](const Step& step) {
        s.gathering.steps.push_back(step);
        s.gatheringUsed = true;
        return true;
    };
    static const std::pair<const char*, int> buttons[] = {
        {"ok", kOk},         {"cancel", kCancel}, {"abort", kAbort}, {"retry", kRetry},
        {"ignore", kIgnore}, {"yes", kYes},       {"no", kNo}};
    // A button word counts only when it stands alone: "@no" is the button, while "@no plan.dwg"
    // goes on and ends up as a path.
    if (rest.trimmed().isEmpty())
        for (auto& [name, b] : buttons)
            if (key == name)
                return finish(b, {});
    Step step;
    if (key == "set") {
        step.kind = Step::kSet;
        step.name = takeWord(rest);
        if (step.name.isEmpty())
            return fail("@set needs a widget name");
        // An empty text is allowed here and clears the field.
        step.text = lastText(rest);
        return gather(step);
    }
    if (key == "click") {
        step.kind = Step::kClick;
        step.name = lastText(rest.trimmed());
        if (step.name.isEmpty())
            return fail("@click needs a button name");
        return gather(step);
    }
    if (key == "select" || key == "cell" || key == "check" || key == "menu") {
        step.kind = key == "select"  ? Step::kSelect
                    : key == "cell"  ? Step::kCell
                    : key == "check" ? Step::kCheck
                                     : Step::kMenu;
        // "@cell grid #2 1 new text" gives the control grid, the row #2, the column 1 and the text
        // "new text". A name or row with blanks must be quoted.
        step.name = takeWord(rest);
        if (step.kind == Step::kSelect) {
            step.row = lastText(rest.trimmed());
            if (step.name.isEmpty() || step.row.isEmpty())
                return fail("@select needs a control name and a row");
            return gather(step);
        }
        step.row = takeWord(rest);
        if (step.kind == Step::kCell) {
            bool ok = false;
            // The column counts from 0, as in the view's model.
            step.column = takeWord(rest).toInt(&ok);
            if (!ok || step.column < 0)
                return fail("@cell needs a control name, a row, a column number and a text");
        }
        step.text = lastText(rest);
        // In a cell, blanks round the text may be meant; a check state or a menu path has no use
        // for them.
        if (step.kind != Step::kCell)
            step.text = step.text.trimmed();
        if (step.name.isEmpty() || step.row.isEmpty())
            return fail("the line needs a control name and a row");
        if (step.kind == Step::kCheck && step.text != "0" && step.text != "1")
            return fail("@check needs 0 or 1");
        if (step.kind == Step::kMenu && step.text.isEmpty())
            return fail("@menu needs a menu path");
        return gather(step);
    }
    if (key == "popup") {
        QString path = lastText(rest.trimmed());
        if (path.isEmpty())
            return fail("@popup needs a menu path");
        // Marked as a menu answer so that popupMenu accepts it; it carries no button.
        return finish(kNone, path, true);
    }
    if (key == "result") {
        bool ok = false;
        // The number goes into the same field as a button code, so exec looks for a matching
        // button before it ends the dialog with the number itself.
        int code = rest.trimmed().toInt(&ok);
        if (!ok)
            return fail("@result needs a number");
        return finish(code, {});
    }
    if (line.isEmpty())
        return fail("empty answer");
    // The quoted form can name several files, and paths that contain ";" or a line break.
    if (line.startsWith('"')) {
        QStringList paths;
        if (!quotedPaths(line, &paths))
            return fail("a quoted path is not closed, or holds an unknown escape");
        // The first path also goes into the single path, which the save dialog and the folder
        // browser read. back() is this very answer, since the lock is still held.
        finish(kNone, paths.first());
        s.answers.back().paths = paths;
        return true;
    }
    // Anything else is a path for a file dialog or the folder browser.
    return finish(kNone, line);
}

void setHeadless(bool headless) {
    std::lock_guard lock(state().mutex);
    state().headless = headless;
}

bool isHeadless() {
    std::lock_guard lock(state().mutex);
    return state().headless;
}

bool lastDialogUnanswered() {
    return state().lastUnanswered;
}

void setTranscript(std::function<void(const QString&)> sink) {
    std::lock_guard lock(state().mutex);
    state().transcript = std::move(sink);
}

// Takes "de-DE" as well as "de_DE". An empty or English locale leaves file dialogs to the desktop.
void setInterfaceLocale(const QString& locale) {
    std::lock_guard lock(state().mutex);
    state().interfaceLocale = locale;
}

void setShownTranscript(std::function<QString(const char*)> words,
                        std::function<void(const QString&)> shown) {
    std::lock_guard lock(state().mutex);
    state().words = std::move(words);
    state().shown = std::move(shown);
}

// The source should queue its answers before it returns true: takeAnswer calls it once and then
// looks at the queue.
void setAnswerSource(std::function<bool()> pull) {
    std::lock_guard lock(state().mutex);
    state().pull = std::move(pull);
}

int modalsShown() {
    return gModalsShown.load();
}

int messageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon, int defaultButton) {
    ++gModalsShown;
    return onGuiThread([&]() -> int {
        std::vector<int> allowed = buttonsOf(buttons);
        // The wanted default counts only if the box has that button; otherwise the first one
        // serves.
        int def = allowed.front();
        for (int b : allowed)
            if (b == defaultButton)
                def = b;
        Answer a;
        int result = def;
        if (takeAnswer(&a)) {
            bool known = false;
            for (int b : allowed)
                known = known || b == a.button;
            // An answer that names a button this box does not have, such as "@yes" for an OK and
            // Cancel box, gives the default. So does a headless run without an answer.
            result = known ? a.button : def;
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMessageBox box(owner);
            box.setWindowTitle(caption);
            box.setText(text);
            // Indexed by the Icon value, so the table must keep the order from kNoIcon to kError.
            // A value outside that range shows no icon.
            QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                         QMessageBox::Question, QMessageBox::Warning,
                                         QMessageBox::Critical};
            box.setIcon(icons[icon >= kNoIcon && icon <= kError ? icon : kNoIcon]);
            QMessageBox::StandardButtons sbs;
            for (int b : allowed)
                sbs |= toStandard(b);
            box.setStandardButtons(sbs);
            box.setDefaultButton(toStandard(def));
            widenToCaption(box, caption);
            result = fromStandard(box.exec());
        }
        reportLine("Message \"%1\": %2 -> %3", {value(caption), value(text), buttonName(result)});
        return result;
    });
}

// Runs a dialog and returns its result code. With an answer the dialog is shown without an event
// loop of its own, and the answer's steps are carried out on it directly.
int exec(QDialog* dialog) {
    if (!dialog)
        return 0;
    ++gModalsShown;
    return onGuiThread([&]() -> int {
        // A dialog that asks a question describes it (its accessible description): the
        // transcript shows it beside the caption.
        const QString text = dialog->accessibleDescription();
        if (text.isEmpty())
            reportLine("Dialog \"%1\"", {value(dialog->windowTitle())});
        else
            reportLine("Dialog \"%1\": %2", {value(dialog->windowTitle()), value(text)});
        Answer a;
        if (!takeAnswer(&a)) {
            // Headless, an unanswered dialog is not shown at all: it is noted for
            // lastDialogUnanswered and counted as cancelled.
            state().lastUnanswered = isHeadless();
            if (!isHeadless())
                return dialog->exec();
            reportLine("   -> cancelled (no answer)");
            return QDialog::Rejected;
        }
        bool finished = false;
        int result = 0;
        // Without dialog->exec() the end of the dialog is learnt from this signal. It may come in
        // the middle of a step, so the loops below test finished before they go on.
        QMetaObject::Connection c =
            QObject::connect(dialog, &QDialog::finished, dialog, [&](int r) {
                finished = true;
                result = r;
            });
        dialog->setResult(0);
        dialog->show();
        // One round for each answer: values first, then clicks, steps and last the button. The
        // rounds end when the dialog closes or no answer is left.
        for (;;) {
            for (auto& [name, value] : a.values) {
                QWidget* w = dialog->findChild<QWidget*>(name);
                if (!w || !setWidgetValue(w, value))
                    report(QString("   no widget \"%1\" takes \"%2\"").arg(name, value));
            }
            for (const QString& name : a.clicks) {
                if (finished)
                    break;
                if (QAbstractButton* b = findButton(dialog, name))
                    b->click();
                else
                    report(QString("   no button \"%1\"").arg(name));
            }
            for (const Step& step : a.steps) {
                if (finished)
                    break;
                runStep(dialog, step);
            }
            // An answer without a button only fills in the controls; the dialog stays open and the
            // next answer goes on with it.
            if (!finished && a.button != kNone) {
                // Clicking the real button runs the dialog's own checks, which may keep it open.
                // Only a dialog without such a button is ended directly.
                if (QAbstractButton* b = standardButton(dialog, a.button))
                    b->click();
                else if (a.button == kOk)
                    dialog->accept();
                else if (a.button == kCancel)
                    dialog->reject();
                else
                    dialog->done(a.button);
            }
            if (finished)
                break;
            // The dialog refused the answer (its own check failed): take the next one.
            if (!takeAnswer(&a)) {
                reportLine("   -> cancelled (no answer left)");
                dialog->reject();
                // Set by hand, since a dialog's own reject() need not emit finished.
                result = QDialog::Rejected;
                break;
            }
        }
        // The connected function refers to locals of this call, so it must be gone before the call
        // returns; the dialog may be run again later.
        QObject::disconnect(c);
        dialog->hide();
        state().lastUnanswered = false;
        if (result == QDialog::Accepted || result == QDialog::Rejected)
            reportLine("   -> %1", {word(result == QDialog::Accepted ? "OK" : "Cancel")});
        else
            reportLine("   -> result %1", {value(QString::number(result))});
        return result;
    });
}

// For a dialog that ends by itself: it takes no answer from the queue, and it is shown and waited
// for even when headless.
int execSelfClosing(QDialog* dialog) {
    if (!dialog)
        return 0;
    return onGuiThread([&]() -> int {
        reportLine("Dialog \"%1\"", {value(dialog->windowTitle())});
        // The loop is ours, not the dialog's: a throw that unwinds it leaves the dialog holding
        // nothing of it, so it can still be hidden, ended and run again.
        const Qt::WindowModality modality = dialog->windowModality();
        // show() alone would leave other windows usable. The dialog's own modality is put back
        // after the loop.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setResult(0);
        QEventLoop loop;
        // Connected before show(), because the dialog may finish while it is being shown. With the
        // loop as receiver, the connection ends when the loop is destroyed.
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog->show();
        // A dialog already closed during show() would leave the loop waiting for good, since a
        // quit() before exec() has no effect.
        if (dialog->isVisible())
            loop.exec(QEventLoop::DialogExec);
        dialog->setWindowModality(modality);
        const int result = dialog->result();
        reportLine("   -> result %1", {value(QString::number(result))});
        return result;
    });
}

bool getOpenFileNames(QWidget* owner, const QString& caption, const QString& startPath,
                      const QString& filter, bool multiple, QStringList* files) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QStringList chosen;
        if (takeAnswer(&a)) {
            // The quoted list goes first because its paths may contain ";". A plain "a.dwg;b.dwg"
            // is split into two files.
            if (!a.paths.isEmpty())
                chosen = a.paths;
            else if (!a.path.isEmpty())
                chosen = a.path.split(';', Qt::SkipEmptyParts);
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (auto dialog = interfaceFileDialog(owner, caption, startPath, filter)) {
                dialog->setFileMode(multiple ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
                if (dialog->exec() == QDialog::Accepted)
                    chosen = dialog->selectedFiles();
            } else if (multiple) {
                chosen = QFileDialog::getOpenFileNames(owner, caption, startPath, filter);
            } else {
                QString f = QFileDialog::getOpenFileName(owner, caption, startPath, filter);
                if (!f.isEmpty())
                    chosen << f;
            }
        }
        // A caller that asked for one file gets the first, however many the answer names.
        if (!multiple && chosen.size() > 1)
            chosen = chosen.mid(0, 1);
        // Relative paths count from the current directory: "../x.dwg" in /work/a becomes
        // /work/x.dwg.
        for (QString& f : chosen)
            f = QDir::cleanPath(QDir::current().absoluteFilePath(f));
        reportLine("File dialog \"%1\" in \"%2\" -> %3",
                   {value(caption), value(startPath),
                    chosen.isEmpty() ? word("Cancel") : value(chosen.join(";"))});
        // Written on a cancel too, and is then empty.
        if (files)
            *files = chosen;
        return !chosen.isEmpty();
    });
}

bool getSaveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                     const QString& filter, QString* file, QString* selectedFilter) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QString chosen;
        QString chosenFilter;
        if (takeAnswer(&a)) {
            chosen = a.path;
            // "@set filter TEXT" before the path: the filter the user had selected.
            for (const Step& step : a.steps)
                if (step.kind == Step::kSet && step.name == "filter")
                    chosenFilter = step.text;
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (auto dialog = interfaceFileDialog(owner, caption, startPath, filter)) {
                dialog->setAcceptMode(QFileDialog::AcceptSave);
                dialog->setFileMode(QFileDialog::AnyFile);
                if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
                    chosen = dialog->selectedFiles().front();
                    chosenFilter = dialog->selectedNameFilter();
                }
            } else {
                chosen =
                    QFileDialog::getSaveFileName(owner, caption, startPath, filter, &chosenFilter);
            }
        }
        // Empty when a script's answer names no filter, so a caller must be ready to go by the
        // file name.
        if (selectedFilter)
            *selectedFilter = chosenFilter;
        // An empty path has to stay empty: made absolute it would become the current directory,
        // and a cancel would look like a choice.
        if (!chosen.isEmpty())
            chosen = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
        reportLine(
            "Save dialog \"%1\" in \"%2\" -> %3",
            {value(caption), value(startPath), chosen.isEmpty() ? word("Cancel") : value(chosen)});
        if (file)
            *file = chosen;
        return !chosen.isEmpty();
    });
}

bool browseForFolder(QWidget* owner, const QString& title, const QString& startFolder,
                     QString* folder) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QString chosen;
        if (takeAnswer(&a)) {
            chosen = a.path;
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (auto dialog = interfaceFileDialog(owner, title, startFolder, QString())) {
                dialog->setFileMode(QFileDialog::Directory);
                // Files are left out of the list, as a folder is to be picked.
                dialog->setOption(QFileDialog::ShowDirsOnly);
                if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                    chosen = dialog->selectedFiles().front();
            } else {
                chosen = QFileDialog::getExistingDirectory(owner, title, startFolder);
            }
        }
        // The empty path of a cancel is left alone here as well, or it would turn into the current
        // directory.
        if (!chosen.isEmpty())
            chosen = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
        reportLine("Folder browser \"%1\" -> %2",
                   {value(title), chosen.isEmpty() ? word("Cancel") : value(chosen)});
        if (folder)
            *folder = chosen;
        return !chosen.isEmpty();
    });
}

bool getColor(QWidget* owner, const QString& title, const QColor& initial, QColor* color) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QColor chosen;
        if (takeAnswer(&a)) {
            // "255,128,0" is read as red, green and blue. A part that is no number or lies outside
            // 0 to 255, as in "300,0,0", leaves the colour invalid, which counts as a cancel.
            QStringList rgb = a.path.split(',');
            if (rgb.size() == 3) {
                bool ok[3];
                int v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = rgb[i].trimmed().toInt(&ok[i]);
                if (ok[0] && ok[1] && ok[2] && v[0] >= 0 && v[0] < 256 && v[1] >= 0 && v[1] < 256 &&
                    v[2] >= 0 && v[2] < 256)
                    chosen = QColor(v[0], v[1], v[2]);
            } else if (!a.path.isEmpty()) {
                // Other text is read as Qt reads colour names, for example "red" or "#ff8000".
                chosen = QColor::fromString(a.path.trimmed());
            }
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            chosen = QColorDialog::getColor(initial, owner, title);
        }
        reportLine("Colour dialog \"%1\" -> %2",
                   {value(title), chosen.isValid() ? value(chosen.name()) : word("Cancel")});
        // On a cancel the caller's colour is left as it was, unlike the file functions, which
        // empty their result.
        if (color && chosen.isValid())
            *color = chosen;
        return chosen.isValid();
    });
}

} // namespace DqModal
