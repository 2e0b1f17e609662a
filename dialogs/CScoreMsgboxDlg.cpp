#include "dialogs/CScoreMsgboxDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "questionText", "修改该项值会引起其关联项值的变化 , 是否继续 ?", 17, 10,
     178, 34},
    {ControlKind::CheckBox, "dontAskAgain", "是否作为下次默认操作并不再提示！", 6, 55, 140, 10},
    {ControlKind::DefaultButton, kIdOk, "确定", 150, 53, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 202, 53, 50, 14},
};

constexpr DialogTemplate kTemplate{35020, "HalvekTessarion-提示", 259, 73, kControls};

// Room kept free around the box on its screen, for the window's frame.
constexpr int kScreenInset = 40;
// A question wider than this many dialog units is hard to read: its paths wrap first.
constexpr int kReadableWidth = 400;

QRect templateBox(int row) {
    const ControlRow& c = kControls[row];
    return DialogUnits::toPixels(c.x, c.y, c.width, c.height);
}

// A line too wide for `width` broken after its path separators (but the one a path starts
// with) and spaces; a piece wider than a whole line is broken between characters.
QStringList wrapAtSeparators(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList pieces;
    int from = 0;
    for (int i = 0; i < line.size(); ++i) {
        const bool startsPath = i == 0 || line[i - 1].isSpace() || line[i - 1].isPunct();
        if ((line[i] == u'/' && !startsPath) || line[i] == u' ') {
            pieces << line.mid(from, i + 1 - from);
            from = i + 1;
        }
    }
    if (from < line.size())
        pieces << line.mid(from);
    QStringList lines;
    QString current;
    for (const QString& piece : pieces) {
        if (metrics.horizontalAdvance(current + piece) <= width) {
            current += piece;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current.clear();
        for (int i = 0; i < piece.size();) {
            const int n = piece[i].isHighSurrogate() && i + 1 < piece.size() ? 2 : 1;
            const QString character = piece.mid(i, n);
            if (!current.isEmpty() && metrics.horizontalAdvance(current + character) > width) {
                lines << current;
                current.clear();
            }
            current += character;
            i += n;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// The question with each line holding a path wrapped to `width`; other lines are left to
// the label's own wrapping.
QString wrapPaths(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (line.contains(u'/') && metrics.horizontalAdvance(line) > width)
            lines << wrapAtSeparators(line, metrics, width);
        else
            lines << line;
    }
    return lines.join(u'\n');
}

} // namespace

CScoreMsgboxDlg::CScoreMsgboxDlg(const char* text, const char* caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent), mCaption(caption ? caption : ""), mText(text ? text : "") {
    // The caption and text are set here already, so a dialog answered headless is
    // reported with them.
    if (!mCaption.isEmpty())
        setWindowTitle(mCaption.toQString());
    if (!mText.isEmpty())
        control<QLabel>("questionText")->setText(mText.toQString());
    // The question, for whoever reads the screen or the headless transcript.
    setAccessibleDescription(control<QLabel>("questionText")->text());
}

void CScoreMsgboxDlg::fitToScreen(const QSize& screen) {
    auto* label = control<QLabel>("questionText");
    const QString question = accessibleDescription();
    const QRect text = templateBox(0);
    const QSize client(DialogUnits::toPixelsX(kTemplate.width),
                       DialogUnits::toPixelsY(kTemplate.height));
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : question.split(u'\n'))
        if (line.contains(u'/'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    // What the screen leaves for the text beside the box's own margins.
    const int room = screen.width() - 2 * kScreenInset - (client.width() - text.width());
    const int readable = std::min(room, DialogUnits::toPixelsX(kReadableWidth));
    QRect box;
    // The readable width first; the whole room when the question is then too tall for the
    // screen.
    for (const int limit : {readable, room}) {
        const int width = std::max(text.width(), std::min(widest, limit));
        // A pixel spare, so that the label's own wrapping never breaks a line again.
        label->setText(wrapPaths(question, metrics, width - 1));
        PlaceStaticText(label, QRect(text.topLeft(), QSize(width, text.height())));
        box = label->geometry();
        if (client.height() + box.bottom() - text.bottom() <= screen.height() - 2 * kScreenInset)
            break;
    }
    // The check box and the buttons keep their places below the text and at the right.
    const int down = std::max(0, box.bottom() - text.bottom());
    const int right = std::max(0, box.right() - text.right());
    control<QCheckBox>("dontAskAgain")->setGeometry(templateBox(1).translated(0, down));
    control<QPushButton>(kIdOk)->setGeometry(templateBox(2).translated(right, down));
    control<QPushButton>(kIdCancel)->setGeometry(templateBox(3).translated(right, down));
    setFixedSize(client + QSize(right, down));
}

void CScoreMsgboxDlg::showEvent(QShowEvent* event) {
    control<QCheckBox>("dontAskAgain")->setChecked(mDontAskAgain != 0);
    if (QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen())
        fitToScreen(shownOn->availableGeometry().size());
    TemplateDialog::showEvent(event);
}

void CScoreMsgboxDlg::accept() {
    mDontAskAgain = control<QCheckBox>("dontAskAgain")->isChecked() ? 1 : 0;
    TemplateDialog::accept();
}
