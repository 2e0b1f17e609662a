#pragma once
// The base of the guide's picture dialogs: the client area is the picture, copied 1:1,
// and the window opens centred; without a picture it keeps its template's look.
#include <QPixmap>

#include "dialogs/DialogTemplate.h"

class QPushButton;

class GuidePictureDialog : public TemplateDialog {
    Q_OBJECT
public:
    bool hasPicture() const { return !mPicture.isNull(); }

protected:
    GuidePictureDialog(const DialogTemplate& layout, const char* caption, QWidget* parent);
    // Takes the picture and fits the window to it (a null picture changes nothing).
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return mPicture; }

    void paintEvent(class QPaintEvent* event) override;
    void showEvent(class QShowEvent* event) override;

private:
    QPixmap mPicture;
};

// A picture button: the bitmap alone, its magenta parts transparent.
void SetPictureButton(QPushButton* button, int bitmapId);
