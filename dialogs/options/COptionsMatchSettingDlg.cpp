/*
 * Edits the highlight colours, the match precision and the marker line width on a working copy of
 * the colour setting. Colours and line width go into the copy as soon as they are picked, while
 * the precision stays as text in its field until transferSetting reads it. showSetting puts the
 * copy's precision and width into the widgets, both on opening and after a reset. The colour
 * buttons need no such step, since they read the copy whenever they paint.
 */
#include "dialogs/options/COptionsMatchSettingDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "dialogs/CScoreInputDlg.h"
#include "platform/db/DnCmColor.h"
#include "platform/host/dned.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "matchColourLabel1", "匹配亮显颜色：", 28, 13, 57, 8},
    {ControlKind::Static, "matchColourLabel2", "手工匹配亮显颜色：", 12, 33, 73, 8},
    {ControlKind::Static, "matchPrecisionLabel", "匹配精度：", 44, 54, 41, 8},
    {ControlKind::Edit, "matchPrecision", "", 86, 52, 50, 14},
    {ControlKind::Button, "matchReset", "重置", 17, 122, 50, 14},
    {ControlKind::GroupBox, "matchMarkerGroup", "可用窗口标记", 153, 13, 124, 59},
    {ControlKind::Static, "matchColourLabel3", "标记颜色：", 160, 35, 43, 8},
    {ControlKind::Static, "matchLineWidthLabel", "标记线宽：", 159, 55, 46, 8},
    {ControlKind::Combo, "matchLineWidth", "", 218, 52, 50, 14},
};

constexpr DialogTemplate kTemplate{1043, "", 294, 144, kControls};

// The colour buttons: button i shows and edits colour i of the setting.
struct ColourButtonRow {
    int index;
    const char* name;
    int x, y;
};
constexpr ColourButtonRow kColourButtons[] = {
    {1, "matchColour1", 86, 10},
    {2, "matchColour2", 86, 31},
    {3, "matchColour3", 218, 31},
};

// The line widths behind the drop-down's entries.
constexpr int kLineWidths[] = {1, 3, 5};
// Runs parallel to kLineWidths: the entry's index in the drop-down picks the width, so both arrays
// must keep the same order and length. The store handler in initPage also has the 3 written out.
constexpr const char* kLineWidthNames[] = {"细", "中", "粗"};

// Red sits in the lowest byte and blue in the third: 0xFF8040 gives red 64, green 128, blue 255.
QColor fromColorRef(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A button that shows a colour square beside "颜色...".
class ColourButton : public QPushButton {
public:
    ColourButton(const OptionsColorSetting& setting, int index, QWidget* parent)
        : QPushButton(parent), mSetting(setting), mIndex(index) {}

protected:
    // Paints the whole button itself, from back to front: background, two nested frames, focus
    // rectangle, text, then the colour square.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        const bool pressed = isDown();
        p.fillRect(r, palette().color(pressed ? QPalette::Highlight : QPalette::Base));
        // Two sunken or raised frames, as a pressed or released button shows them.
        const QColor dark = palette().color(QPalette::Shadow);
        const QColor light = palette().color(QPalette::Light);
        const QColor mid = palette().color(QPalette::Mid);
        frame(p, r, pressed ? dark : light, pressed ? light : dark);
        frame(p, r.adjusted(1, 1, -1, -1), pressed ? mid : light, pressed ? light : mid);
        if (hasFocus()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(r.adjusted(3, 3, -4, -4));
        }
        p.setPen(Qt::black);
        p.drawText(QRect(20, 5, r.width() - 20, r.height() - 5), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromUtf8("颜色..."));
        // Centres the square vertically. A height of 22 gives an inset of 6 and a square 10 high;
        // a height of 23 also gives 6, and the square grows to 11.
        const int inset = (r.height() - 10) / 2;
        const QRect square(r.left() + 6, r.top() + inset, 10, r.height() - 2 * inset);
        p.fillRect(square, fromColorRef(mSetting.color(mIndex)));
        p.setPen(Qt::black);
        p.drawRect(square.adjusted(0, 0, -1, -1));
    }

private:
    static void frame(QPainter& p, const QRect& r, const QColor& topLeft,
                      const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    // A reference and not a copy, so after a change of colour update() is enough to show it.
    const OptionsColorSetting& mSetting;
    int mIndex;
};

} // namespace

COptionsMatchSettingDlg::COptionsMatchSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("匹配参数设置");
}

bool COptionsMatchSettingDlg::readPrecision(const QString& text, double& precision) {
    // Whole numbers such as 2 count; 0, signs, exponents and words do not.
    if (!IsValidScoreText(text))
        return false;
    const double value = text.trimmed().toDouble();
    // Written as !(value > 0) so that a NaN fails too; isfinite turns away a row of digits too
    // long for a double. On failure precision keeps the caller's value.
    if (!(value > 0) || !std::isfinite(value))
        return false;
    precision = value;
    return true;
}

void COptionsMatchSettingDlg::initPage() {
    // These buttons are not in kControls because they need their own class for painting. Each
    // handler captures its index by value, as row changes with every pass.
    for (const ColourButtonRow& row : kColourButtons) {
        auto* button = new ColourButton(mSetting, row.index, this);
        button->setObjectName(row.name);
        button->setGeometry(DialogUnits::toPixels(row.x, row.y, 50, 14));
        connect(button, &QPushButton::clicked, this,
                [this, index = row.index] { chooseColour(index); });
    }
    mPrecision = control<QLineEdit>("matchPrecision");
    mLineWidth = control<QComboBox>("matchLineWidth");
    for (const char* name : kLineWidthNames)
        mLineWidth->addItem(QString::fromUtf8(name));
    showSetting();
    // A pick stores its width even when it is the entry shown (a stored 2 shows as "中").
    auto store = [this](int entry) {
        mSetting.setActiveLineWidth(entry >= 0 && entry < 3 ? kLineWidths[entry] : 3);
    };
    // Connected only after the entries are in: adding the first item to an empty drop-down selects
    // it, and the handler would then store width 1 over the user's setting.
    connect(mLineWidth, &QComboBox::currentIndexChanged, this, store);
    connect(mLineWidth, &QComboBox::activated, this, store);
    connect(control<QPushButton>("matchReset"), &QPushButton::clicked, this, [this] {
        mSetting.resetDefaults();
        showSetting();
        // Repaints the page with its colour buttons, which showSetting does not touch.
        update();
    });
}

// Remembers the exact text it puts in the precision field, which transferSetting compares with to
// tell whether the user changed it.
void COptionsMatchSettingDlg::showSetting() {
    mShownPrecision = QString::asprintf("%.7f", mSetting.matchPrecision());
    mPrecision->setText(mShownPrecision);
    // A stored width other than 1 and 5 shows as "中" and stays until an entry is picked.
    const int width = mSetting.activeLineWidth();
    // On a reset the store handler is already connected. Without the blocker, showing a width of 2
    // as entry 1 would overwrite it with 3.
    const QSignalBlocker quiet(mLineWidth);
    mLineWidth->setCurrentIndex(width == 1 ? 0 : width == 5 ? 2 : 1);
}

void COptionsMatchSettingDlg::chooseColour(int index) {
    const int32_t value = mSetting.color(index);
    DnCmColor colour;
    colour.setRGB(uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF),
                  uint8_t((value >> 16) & 0xFF));
    DnCmColor layerColour;
    layerColour.setColorIndex(7);
    // Any result but 1 leaves the stored colour as it was.
    if (dnedSetColorDialogTrueColor(colour, false, layerColour, 7) != 1)
        return;
    // Packs the bytes in the order fromColorRef reads them: red 64, green 128 and blue 255 become
    // 0xFF8040.
    mSetting.setColor(index, int32_t(colour.red() | colour.green() << 8 | colour.blue() << 16));
    for (const ColourButtonRow& row : kColourButtons)
        if (row.index == index)
            control<QPushButton>(row.name)->update();
}

bool COptionsMatchSettingDlg::transferSetting(bool toLive) {
    // The text is read only when it was changed: reading back its own "%.7f" text would
    // turn a precision below 0.0000001 into 0. A text that is no precision keeps the old one.
    double precision = 0;
    // The null test covers a page whose initPage has not run. readPrecision comes last and fills
    // precision only when it succeeds, so the initial 0 is never stored.
    if (toLive && mPrecision && mPrecision->text() != mShownPrecision &&
        readPrecision(mPrecision->text(), precision))
        mSetting.setMatchPrecision(precision);
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::colorSetting, toLive);
}
