/*
 * Turns template rows measured in dialog units into Qt widgets sized for the application's font.
 * TemplateDialog sets its fixed size, lets BuildControls create the widgets, then finds the OK and
 * Cancel buttons by object name and connects them. Static texts get extra care: PlaceStaticText
 * keeps the template's box on the label, and a StaticTextFitter on the owner fits the label to
 * that box again when the owner is shown, a layout is requested or the font changes.
 */
#include "dialogs/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <mutex>

#include "dialogs/ByteLimitedEdit.h"
#include "dialogs/SharedBitmaps.h"

namespace DialogUnits {

Base baseOf(const QFont& font) {
    // As dialog managers measure a dialog font: the letters' average width, rounded.
    const QFontMetrics metrics(font);
    // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A width of 390 gives 15, then 8 for an average of 7.5.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return Base{(letters / 26 + 1) / 2, metrics.height()};
}

Base base() {
    // Fonts can be measured only with a QGuiApplication; without one the default Base stands in.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Base{};
    // Measured again only when the application's font changes.
    static std::mutex lock;
    static QString key;
    static Base cached;
    const QFont font = QGuiApplication::font();
    // One lock covers both the key and the measurement, so no thread sees a new key with an old
    // size. The result is copied out while the lock is held.
    std::lock_guard<std::mutex> hold(lock);
    if (font.key() != key) {
        key = font.key();
        cached = baseOf(font);
    }
    return cached;
}

namespace {
// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// Halves round away from zero: 50 units at width 7 are 87.5, so 88 pixels.
int scale(int units, int base, int per) {
    return int(std::lround(units * double(base) / per));
}
} // namespace

int toPixelsX(int units) {
    return scale(units, base().width, 4);
}

int toPixelsY(int units) {
    return scale(units, base().height, 8);
}

QRect toPixels(const Base& b, int x, int y, int width, int height) {
    // Both edges are converted, so neighbouring controls never overlap by rounding.
    const int left = scale(x, b.width, 4), top = scale(y, b.height, 8);
    // At base width 6, x 1 and width 1 give edges 2 and 3, so one pixel. Converting the width
    // alone would give 2 and run past a neighbour at x 2, which starts at pixel 3.
    return QRect(left, top, scale(x + width, b.width, 4) - left,
                 scale(y + height, b.height, 8) - top);
}

QRect toPixels(int x, int y, int width, int height) {
    return toPixels(base(), x, y, width, height);
}

} // namespace DialogUnits

namespace {

// The box of a static text in the template, kept on the label for its fitting.
constexpr const char* kStaticBox = "staticBox";

// Fits the owner's static texts whenever it shows or one of them changes its text (a label
// asks its parent for a layout then).
class StaticTextFitter : public QObject {
public:
    // The owner is also the parent, so the filter is deleted together with the widget it watches.
    explicit StaticTextFitter(QWidget* owner) : QObject(owner) { owner->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::LayoutRequest || type == QEvent::FontChange) {
            for (QLabel* label :
                 watched->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                // Only labels placed by PlaceStaticText carry this property; picture labels and
                // others keep their geometry.
                const QVariant box = label->property(kStaticBox);
                if (box.isValid())
                    FitStaticText(label, box.toRect());
            }
        }
        // False passes the event on, so the owner still handles its own show and layout events.
        return false;
    }
};

QWidget* makeControl(QWidget* owner, const ControlRow& row) {
    const QString text = QString::fromUtf8(row.text ? row.text : "");
    QWidget* w = nullptr;
    switch (row.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, owner);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new ByteLimitedEdit(owner);
        // A limit of 0 in the row means none was given, and the edit keeps its own setting.
        if (row.byteLimit > 0)
            edit->setByteLimit(row.byteLimit);
        edit->setText(text);
        w = edit;
        break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, owner);
        // Buttons in a QDialog are auto-default at first, so Enter would press whichever has the
        // focus. With that off, Enter goes to the row marked DefaultButton.
        button->setAutoDefault(false);
        button->setDefault(row.kind == ControlKind::DefaultButton);
        w = button;
        break;
    }
    case ControlKind::CheckBox:
        w = new QCheckBox(text, owner);
        break;
    case ControlKind::Radio:
        w = new QRadioButton(text, owner);
        break;
    case ControlKind::GroupBox:
        w = new QGroupBox(text, owner);
        break;
    case ControlKind::List:
        w = new QListWidget(owner);
        break;
    case ControlKind::Tree: {
        auto* tree = new QTreeWidget(owner);
        tree->setHeaderHidden(true);
        w = tree;
        break;
    }
    case ControlKind::Report: {
        auto* table = new QTableWidget(owner);
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        w = table;
        break;
    }
    case ControlKind::Combo:
        w = new QComboBox(owner);
        break;
    case ControlKind::Picture:
        w = new QLabel(owner);
        break;
    case ControlKind::Progress: {
        auto* bar = new QProgressBar(owner);
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    }
    // The object name is the only link from a row to its widget: the dialogs find their controls,
    // including OK and Cancel, through it.
    w->setObjectName(QString::fromUtf8(row.name ? row.name : ""));
    const QRect box = DialogUnits::toPixels(row.x, row.y, row.width, row.height);
    w->setGeometry(box);
    if (row.kind == ControlKind::Static)
        PlaceStaticText(static_cast<QLabel*>(w), box);
    return w;
}

} // namespace

// Treats the box as a minimum: the top left corner stays, and the label grows to the right or
// downwards when its text needs more room. An empty text keeps the box as it is.
void FitStaticText(QLabel* label, const QRect& box) {
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    const QMargins margins = label->contentsMargins();
    const int spareWidth = margins.left() + margins.right() + 2 * label->margin();
    const int spareHeight = margins.top() + margins.bottom() + 2 * label->margin();
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    QSize size = box.size();
    if (!text.isEmpty()) {
        QRect needed;
        // A box with room for fewer than two lines is a one-line caption and grows in width; a
        // taller one wraps at its width and grows in height. With a line spacing of 16 and no
        // margins, a 16 pixel box stays on one line and an 88 pixel box wraps.
        if (box.height() - spareHeight < 2 * metrics.lineSpacing()) {
            label->setWordWrap(false);
            needed = metrics.boundingRect(QRect(0, 0, 0, 0), flags, text);
        } else {
            label->setWordWrap(true);
            // The huge height leaves the text unbounded downwards, so the result is the height the
            // wrapped text really needs.
            needed = metrics.boundingRect(QRect(0, 0, box.width() - spareWidth, 1 << 20),
                                          flags | Qt::TextWordWrap, text);
        }
        size = size.expandedTo(needed.size() + QSize(spareWidth, spareHeight));
    }
    label->setGeometry(QRect(box.topLeft(), size));
}

void PlaceStaticText(QLabel* label, const QRect& box) {
    // Later fits start from this box and not from the grown geometry, so a shorter text brings the
    // label back towards its template size.
    label->setProperty(kStaticBox, box);
    FitStaticText(label, box);
}

// Clips direct children to the area. For a static text the stored box is clipped, so later fits
// keep to it, although a long text may still grow past the edge. Another control that lies wholly
// outside ends up with an empty geometry.
void KeepControlsWithin(QWidget* owner, const QRect& area) {
    for (QWidget* w : owner->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant box = w->property(kStaticBox);
        auto* label = qobject_cast<QLabel*>(w);
        if (label && box.isValid())
            PlaceStaticText(label, box.toRect() & area);
        else if (!area.contains(w->geometry()))
            w->setGeometry(w->geometry() & area);
    }
}

void BuildControls(QWidget* owner, const DialogTemplate& layout) {
    new StaticTextFitter(owner);
    // Group boxes first, so the controls inside them lie above them.
    for (const ControlRow& row : layout.controls)
        if (row.kind == ControlKind::GroupBox)
            makeControl(owner, row)->lower();
    // Creation order is also Qt's default tab order, so the order of the rows decides how the Tab
    // key moves through the dialog.
    for (const ControlRow& row : layout.controls)
        if (row.kind != ControlKind::GroupBox)
            makeControl(owner, row);
}

QColor DialogBrushColour(unsigned colorRef) {
    // Red is in the lowest byte, the reverse of the usual RGB notation: 0xF0C8A0 gives red 160,
    // green 200 and blue 240.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

void ColourControls(QWidget* root, const QColor& brush) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
            continue; // static texts stay transparent over the picture
        if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
              qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)))
            continue;
        // Starting from the widget's own palette leaves its text and highlight colours alone.
        // Three roles are set because edits and lists paint their background from Base, buttons
        // from Button and other surfaces from Window.
        QPalette p = w->palette();
        p.setColor(QPalette::Base, brush);
        p.setColor(QPalette::Button, brush);
        p.setColor(QPalette::Window, brush);
        w->setPalette(p);
    }
}

TemplateDialog::TemplateDialog(const DialogTemplate& layout, QWidget* parent)
    : QDialog(parent), mTemplate(layout) {
    setWindowTitle(QString::fromUtf8(layout.caption));
    setFixedSize(DialogUnits::toPixelsX(layout.width), DialogUnits::toPixelsY(layout.height));
    BuildControls(this, layout);
    // Both lookups need the controls built above, and a template without such a button just gets
    // no connection. As accept and reject are virtual, a click runs the override of a derived
    // dialog.
    if (auto* ok = findChild<QPushButton*>(kIdOk))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = findChild<QPushButton*>(kIdCancel))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (layout.coloursControls)
        ColourControls(this, DialogBrushColour());
}

void TemplateDialog::paintEvent(QPaintEvent* event) {
    if (!mTemplate.paintsBitmap)
        return QDialog::paintEvent(event);
    QPainter painter(this);
    const QPixmap& picture = SharedBitmap(kBitmapDialogBackground);
    // The picture is stretched to the dialog's size whatever its own. If it could not be loaded,
    // nothing is drawn and the plain window background remains.
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture, picture.rect());
}
