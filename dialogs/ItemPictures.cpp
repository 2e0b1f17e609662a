/*
 * Paints two small illustrations on a common background and puts pictures from the shared table
 * into labels. Each draw function returns a new pixmap, while ShowItemPicture only asks
 * SharedBitmap for an id and does not call them itself.
 */
#include "dialogs/ItemPictures.h"

#include <QLabel>
#include <QPainter>

#include "dialogs/SharedBitmaps.h"

namespace {

constexpr int kWidth = 200, kHeight = 140;

// The painter arrives without a device and is started here, so this has to run before any pen is
// set. The fill comes first because a pixmap must not be filled while a painter is active on it.
void Blank(QPainter& painter, QPixmap& picture) {
    picture.fill(QColor(0xFB, 0xFB, 0xF6));
    painter.begin(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
}

} // namespace

// A dashed range with scattered shapes inside it: where they lie inside does not matter.
QPixmap DrawIncludedItemPicture() {
    QPixmap picture(kWidth, kHeight);
    QPainter painter;
    Blank(painter, picture);
    painter.setPen(QPen(QColor(0xBA, 0x4A, 0x4A), 2, Qt::DashLine));
    painter.drawRect(QRect(22, 18, 156, 104));
    painter.setPen(QPen(QColor(0x2F, 0x4F, 0x8F), 2));
    painter.drawEllipse(QPoint(62, 52), 14, 14);
    painter.drawRect(QRect(110, 40, 40, 24));
    painter.drawLine(QPoint(48, 100), QPoint(96, 84));
    painter.drawEllipse(QPoint(140, 98), 9, 9);
    return picture;
}

// Two holes on one axis: the chain line only has to run through their centres.
QPixmap DrawCentreLineItemPicture() {
    QPixmap picture(kWidth, kHeight);
    QPainter painter;
    Blank(painter, picture);
    painter.setPen(QPen(QColor(0x2F, 0x4F, 0x8F), 2));
    painter.drawRect(QRect(24, 30, 152, 80));
    painter.drawEllipse(QPoint(64, 70), 18, 18);
    painter.drawEllipse(QPoint(136, 70), 18, 18);
    QPen chain(QColor(0xBA, 0x4A, 0x4A), 1.5);
    // Dash lengths count in pen widths: at 1.5 the long dash of 12 is 18 pixels.
    chain.setDashPattern({12, 3, 2, 3});
    painter.setPen(chain);
    painter.drawLine(QPoint(12, 70), QPoint(188, 70));
    painter.drawLine(QPoint(64, 42), QPoint(64, 98));
    painter.drawLine(QPoint(136, 42), QPoint(136, 98));
    return picture;
}

void ShowItemPicture(QLabel* label, int id) {
    if (!label)
        return;
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(SharedBitmap(id));
}
