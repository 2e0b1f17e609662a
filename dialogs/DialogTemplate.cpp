#include "dialogs/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

#include "dialogs/ByteLimitedEdit.h"
#include "dialogs/SharedBitmaps.h"

namespace DialogUnits {

int toPixelsX(int units) {
    return int(std::lround(units * double(kBaseWidth) / 4.0));
}

int toPixelsY(int units) {
    return int(std::lround(units * double(kBaseHeight) / 8.0));
}

QRect toPixels(int x, int y, int width, int height) {
    // Both edges are converted, so neighbouring controls never overlap by rounding.
    const int left = toPixelsX(x), top = toPixelsY(y);
    return QRect(left, top, toPixelsX(x + width) - left, toPixelsY(y + height) - top);
}

} // namespace DialogUnits

namespace {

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
        if (row.byteLimit > 0)
            edit->setByteLimit(row.byteLimit);
        edit->setText(text);
        w = edit;
        break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, owner);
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
    w->setObjectName(QString::fromUtf8(row.name ? row.name : ""));
    w->setGeometry(DialogUnits::toPixels(row.x, row.y, row.width, row.height));
    return w;
}

} // namespace

void BuildControls(QWidget* owner, const DialogTemplate& layout) {
    // Group boxes first, so the controls inside them lie above them.
    for (const ControlRow& row : layout.controls)
        if (row.kind == ControlKind::GroupBox)
            makeControl(owner, row)->lower();
    for (const ControlRow& row : layout.controls)
        if (row.kind != ControlKind::GroupBox)
            makeControl(owner, row);
}

QColor DialogBrushColour(unsigned colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

void ColourControls(QWidget* root, const QColor& brush) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
            continue; // static texts stay transparent over the picture
        if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
              qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)))
            continue;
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
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture, picture.rect());
}
