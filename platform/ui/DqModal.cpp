#include "platform/ui/DqModal.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <deque>
#include <mutex>

namespace DqModal {
namespace {

struct State {
    std::recursive_mutex mutex;
    std::deque<Answer> answers;
    Answer gathering; // "@set" / "@click" lines wait here for their button
    bool gatheringUsed = false;
    bool headless = false;
    std::function<void(const QString&)> transcript;
    std::function<bool()> pull;
};

State& state() {
    static State s;
    return s;
}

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
        pull = s.pull;
    }
    if (!pull || !pull())
        return false;
    std::lock_guard lock(s.mutex);
    if (s.answers.empty())
        return false;
    *out = s.answers.front();
    s.answers.pop_front();
    return true;
}

void report(const QString& line) {
    std::function<void(const QString&)> sink;
    {
        std::lock_guard lock(state().mutex);
        sink = state().transcript;
    }
    if (sink)
        sink(line);
}

// Modals belong to the GUI thread: calls from elsewhere wait for it to run them.
template <typename F> auto onGuiThread(F f) -> decltype(f()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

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
    return {kOk};
}

QString buttonName(int b) {
    switch (b) {
    case kOk:
        return "OK";
    case kCancel:
        return "Cancel";
    case kAbort:
        return "Abort";
    case kRetry:
        return "Retry";
    case kIgnore:
        return "Ignore";
    case kYes:
        return "Yes";
    case kNo:
        return "No";
    default:
        return QString("result %1").arg(b);
    }
}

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

int fromStandard(int sb) {
    for (int b : {kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo})
        if (toStandard(b) == sb)
            return b;
    return kCancel;
}

bool setWidgetValue(QWidget* w, const QString& value) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        int i = c->findText(value);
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
    if (auto* sp = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        int v = value.toInt(&ok);
        if (ok)
            sp->setValue(v);
        return ok;
    }
    if (auto* dsp = qobject_cast<QDoubleSpinBox*>(w)) {
        bool ok = false;
        double v = value.toDouble(&ok);
        if (ok)
            dsp->setValue(v);
        return ok;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (!b->isCheckable())
            return false;
        QString v = value.toLower();
        bool on = v == "1" || v == "true" || v == "on" || v == "yes";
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

QAbstractButton* standardButton(QDialog* d, int button) {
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

void queueAnswer(const Answer& answer) {
    std::lock_guard lock(state().mutex);
    state().answers.push_back(answer);
}

void clearAnswers() {
    std::lock_guard lock(state().mutex);
    state().answers.clear();
    state().gathering = Answer{};
    state().gatheringUsed = false;
}

int pendingAnswers() {
    std::lock_guard lock(state().mutex);
    return int(state().answers.size());
}

bool answerFromScriptLine(const QString& rawLine, QString* error) {
    QString line = rawLine.trimmed();
    if (!line.startsWith('@')) {
        if (error)
            *error = "not an answer line";
        return false;
    }
    line = line.mid(1);
    QString word = line.section(' ', 0, 0, QString::SectionSkipEmpty);
    QString rest = line.mid(line.indexOf(word) + word.size()).trimmed();
    QString key = word.toLower();
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto finish = [&](int button, const QString& path) {
        Answer a = s.gathering;
        a.button = button;
        a.path = path;
        s.answers.push_back(a);
        s.gathering = Answer{};
        s.gatheringUsed = false;
        return true;
    };
    static const std::pair<const char*, int> buttons[] = {
        {"ok", kOk},         {"cancel", kCancel}, {"abort", kAbort}, {"retry", kRetry},
        {"ignore", kIgnore}, {"yes", kYes},       {"no", kNo}};
    if (rest.isEmpty())
        for (auto& [name, b] : buttons)
            if (key == name)
                return finish(b, {});
    if (key == "set") {
        QString name = rest.section(' ', 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty()) {
            if (error)
                *error = "@set needs a widget name";
            return false;
        }
        QString value = rest.mid(rest.indexOf(name) + name.size());
        if (value.startsWith(' '))
            value = value.mid(1);
        s.gathering.values.emplace_back(name, value);
        s.gatheringUsed = true;
        return true;
    }
    if (key == "click") {
        if (rest.isEmpty()) {
            if (error)
                *error = "@click needs a button name";
            return false;
        }
        s.gathering.clicks << rest;
        s.gatheringUsed = true;
        return true;
    }
    if (key == "result") {
        bool ok = false;
        int code = rest.toInt(&ok);
        if (!ok) {
            if (error)
                *error = "@result needs a number";
            return false;
        }
        return finish(code, {});
    }
    if (line.isEmpty()) {
        if (error)
            *error = "empty answer";
        return false;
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

void setTranscript(std::function<void(const QString&)> sink) {
    std::lock_guard lock(state().mutex);
    state().transcript = std::move(sink);
}

void setAnswerSource(std::function<bool()> pull) {
    std::lock_guard lock(state().mutex);
    state().pull = std::move(pull);
}

int messageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon, int defaultButton) {
    return onGuiThread([&]() -> int {
        std::vector<int> allowed = buttonsOf(buttons);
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
            result = known ? a.button : def;
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMessageBox box(owner);
            box.setWindowTitle(caption);
            box.setText(text);
            QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                         QMessageBox::Question, QMessageBox::Warning,
                                         QMessageBox::Critical};
            box.setIcon(icons[icon >= kNoIcon && icon <= kError ? icon : kNoIcon]);
            QMessageBox::StandardButtons sbs;
            for (int b : allowed)
                sbs |= toStandard(b);
            box.setStandardButtons(sbs);
            box.setDefaultButton(toStandard(def));
            result = fromStandard(box.exec());
        }
        report(QString("Message \"%1\": %2 -> %3").arg(caption, text, buttonName(result)));
        return result;
    });
}

int exec(QDialog* dialog) {
    if (!dialog)
        return 0;
    return onGuiThread([&]() -> int {
        report(QString("Dialog \"%1\"").arg(dialog->windowTitle()));
        Answer a;
        if (!takeAnswer(&a)) {
            if (!isHeadless())
                return dialog->exec();
            report("   -> cancelled (no answer)");
            return QDialog::Rejected;
        }
        bool finished = false;
        int result = 0;
        QMetaObject::Connection c =
            QObject::connect(dialog, &QDialog::finished, dialog, [&](int r) {
                finished = true;
                result = r;
            });
        dialog->setResult(0);
        dialog->show();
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
            if (!finished && a.button != kNone) {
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
                report("   -> cancelled (no answer left)");
                dialog->reject();
                result = QDialog::Rejected;
                break;
            }
        }
        QObject::disconnect(c);
        dialog->hide();
        report(QString("   -> %1")
                   .arg(result == QDialog::Accepted   ? QString("OK")
                        : result == QDialog::Rejected ? QString("Cancel")
                                                      : QString("result %1").arg(result)));
        return result;
    });
}

int execSelfClosing(QDialog* dialog) {
    if (!dialog)
        return 0;
    return onGuiThread([&]() -> int {
        report(QString("Dialog \"%1\"").arg(dialog->windowTitle()));
        int result = dialog->exec();
        report(QString("   -> result %1").arg(result));
        return result;
    });
}

bool getOpenFileNames(QWidget* owner, const QString& caption, const QString& startPath,
                      const QString& filter, bool multiple, QStringList* files) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QStringList chosen;
        if (takeAnswer(&a)) {
            if (!a.path.isEmpty())
                chosen = a.path.split(';', Qt::SkipEmptyParts);
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (multiple)
                chosen = QFileDialog::getOpenFileNames(owner, caption, startPath, filter);
            else {
                QString f = QFileDialog::getOpenFileName(owner, caption, startPath, filter);
                if (!f.isEmpty())
                    chosen << f;
            }
        }
        if (!multiple && chosen.size() > 1)
            chosen = chosen.mid(0, 1);
        for (QString& f : chosen)
            f = QDir::cleanPath(QDir::current().absoluteFilePath(f));
        report(QString("File dialog \"%1\" in \"%2\" -> %3")
                   .arg(caption, startPath, chosen.isEmpty() ? "Cancel" : chosen.join(";")));
        if (files)
            *files = chosen;
        return !chosen.isEmpty();
    });
}

bool getSaveFileName(QWidget* owner, const QString& caption, const QString& startPath,
                     const QString& filter, QString* file) {
    return onGuiThread([&]() -> bool {
        Answer a;
        QString chosen;
        if (takeAnswer(&a))
            chosen = a.path;
        else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            chosen = QFileDialog::getSaveFileName(owner, caption, startPath, filter);
        if (!chosen.isEmpty())
            chosen = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
        report(
            QString("Save dialog \"%1\" -> %2").arg(caption, chosen.isEmpty() ? "Cancel" : chosen));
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
        if (takeAnswer(&a))
            chosen = a.path;
        else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            chosen = QFileDialog::getExistingDirectory(owner, title, startFolder);
        if (!chosen.isEmpty())
            chosen = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
        report(QString("Folder browser \"%1\" -> %2")
                   .arg(title, chosen.isEmpty() ? "Cancel" : chosen));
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
                chosen = QColor::fromString(a.path.trimmed());
            }
        } else if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            chosen = QColorDialog::getColor(initial, owner, title);
        }
        report(QString("Colour dialog \"%1\" -> %2")
                   .arg(title, chosen.isValid() ? chosen.name() : "Cancel"));
        if (color && chosen.isValid())
            *color = chosen;
        return chosen.isValid();
    });
}

} // namespace DqModal
