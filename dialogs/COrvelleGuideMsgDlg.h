#pragma once
// One hint of the guide: a picture, optionally with a text over it, and one picture
// button that accepts it. Closing it with the window's close box switches the guide
// off; Esc only cancels the hint.
#include "core/HrString.h"
#include "dialogs/GuidePictureDialog.h"

class COrvelleGuideMsgDlg : public GuidePictureDialog {
    Q_OBJECT
public:
    // A text hint over the picture file, without a fallback picture.
    COrvelleGuideMsgDlg(const HrString& text, const char* caption, const char* pictureFile,
                        int buttonBitmap, QWidget* parent = nullptr);
    // A picture-only hint with the plug-in's own picture as the fallback.
    COrvelleGuideMsgDlg(int fallbackBitmap, const char* caption, const char* pictureFile,
                        int buttonBitmap, QWidget* parent = nullptr);

protected:
    void closeEvent(class QCloseEvent* event) override;

private:
    void build();

    HrString mText;
    QPushButton* mOkButton = nullptr;
    int mButtonBitmap = 0;
    HrString mPictureFile;
    int mFallbackBitmap = 0;
};
