/*
 * Both constructors only collect their values and leave the widgets to build(), which reads them
 * from the members. Accepting goes through the one button, while the close box also records in the
 * context that the guide is off.
 */
#include "dialogs/COrvelleGuideMsgDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "core/ScoreAppContext.h"
#include "dialogs/GuidePictures.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "hintText", "", 7, 49, 375, 73},
    {ControlKind::Button, "okButton", "", 288, 184, 54, 14},
};

constexpr DialogTemplate kTemplate{1094, "", 389, 235, kControls};

} // namespace

// No fallback is given, so mFallbackBitmap stays 0; a null file name becomes an empty string.
COrvelleGuideMsgDlg::COrvelleGuideMsgDlg(const HrString& text, const char* caption,
                                         const char* pictureFile, int buttonBitmap, QWidget* parent)
    : GuidePictureDialog(kTemplate, caption, parent), mText(text), mButtonBitmap(buttonBitmap),
      mPictureFile(pictureFile ? pictureFile : "") {
    build();
}

// mText stays empty here, so the label over the picture shows nothing.
COrvelleGuideMsgDlg::COrvelleGuideMsgDlg(int fallbackBitmap, const char* caption,
                                         const char* pictureFile, int buttonBitmap, QWidget* parent)
    : GuidePictureDialog(kTemplate, caption, parent), mButtonBitmap(buttonBitmap),
      mPictureFile(pictureFile ? pictureFile : ""), mFallbackBitmap(fallbackBitmap) {
    build();
}

void COrvelleGuideMsgDlg::build() {
    auto* text = control<QLabel>("hintText");
    text->setAlignment(Qt::AlignCenter);
    text->setText(mText.toQString());
    mOkButton = control<QPushButton>("okButton");
    connect(mOkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come before the placing of the button, which depends on hasPicture() and the
    // picture's size.
    setPicture(LoadGuidePicture(mPictureFile, mFallbackBitmap));
    if (hasPicture()) {
        // Above the lower right corner of the picture, whatever its size.
        const QSize button = GuideBitmap(mButtonBitmap).size();
        // A 54 x 20 button on a 400 x 300 picture goes to x = 400 - 108 = 292 and y = 300 - 80 =
        // 220, one button width from the right edge and three heights from the lower one. Without
        // a picture the template position stays.
        mOkButton->setGeometry(picture().width() - 2 * button.width(),
                               picture().height() - 4 * button.height(), button.width(),
                               button.height());
    }
    SetPictureButton(mOkButton, mButtonBitmap);
}

void COrvelleGuideMsgDlg::closeEvent(QCloseEvent* event) {
    // The close box ends the guide; Esc and the button do not come here.
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->setGuideOff(true);
    GuidePictureDialog::closeEvent(event);
}
