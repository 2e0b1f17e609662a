/*
 * Shows a dialog whose whole client area is one picture, and falls back to the template's painting
 * while there is none. The subclass hands over the picture, which fixes the window's size; showing
 * the window then centres it using that size.
 */
#include "dialogs/GuidePictureDialog.h"

#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "dialogs/GuidePictures.h"

GuidePictureDialog::GuidePictureDialog(const DialogTemplate& layout, const char* caption,
                                       QWidget* parent)
    : TemplateDialog(layout, parent) {
    setWindowTitle(QString::fromUtf8(caption ? caption : ""));
}

void GuidePictureDialog::setPicture(const QPixmap& picture) {
    mPicture = picture;
    if (mPicture.isNull())
        return;
    // The size is fixed first, because rect() on the next line must already be the picture's.
    setFixedSize(mPicture.size());
    KeepControlsWithin(this, rect());
}

void GuidePictureDialog::paintEvent(QPaintEvent* event) {
    if (mPicture.isNull())
        return TemplateDialog::paintEvent(event);
    QPainter(this).drawPixmap(0, 0, mPicture);
}

void GuidePictureDialog::showEvent(QShowEvent* event) {
    if (QScreen* s = screen()) {
        // The available area leaves out taskbars and docks, so the window is centred in the usable
        // part of the screen.
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    TemplateDialog::showEvent(event);
}

void SetPictureButton(QPushButton* button, int bitmapId) {
    const QPixmap picture = GuideButtonPicture(bitmapId);
    button->setFlat(true);
    button->setText(QString());
    button->setIcon(QIcon(picture));
    // Without this the icon would be scaled down to the style's default icon size.
    button->setIconSize(picture.size());
    // Only the picture shows: no frame, no background of its own.
    button->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
}
