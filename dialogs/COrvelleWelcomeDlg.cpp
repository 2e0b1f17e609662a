/*
 * Shows a picture with two picture buttons and turns their clicks into changes of application
 * state. The constructor finds both buttons, connects them, loads the picture and then places the
 * buttons by the sizes of their bitmaps. One click handler flips a flag and passes it to the guide
 * setting, the other clears the guide-off state and ends the dialog with accept. Both reach that
 * state through the application context and cope with its absence.
 */
#include "dialogs/COrvelleWelcomeDlg.h"

#include <QPushButton>

#include "core/OptionsGuideSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "dialogs/GuidePictures.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Button, "startButton", "", 119, 177, 54, 14},
    {ControlKind::Button, "showAtStartButton", "", 100, 215, 50, 14},
};

constexpr DialogTemplate kTemplate{1097, "", 388, 249, kControls};

// Null when there is no context, no options or no guide setting, so callers must test the result.
OptionsGuideSetting* guideSetting() {
    ScoreAppContext* context = ScoreAppContext::get();
    OptionsSettingSet* options = context ? context->options() : nullptr;
    return options ? options->guideSetting() : nullptr;
}

} // namespace

COrvelleWelcomeDlg::COrvelleWelcomeDlg(const char* caption, const char* pictureFile,
                                       QWidget* parent)
    : GuidePictureDialog(kTemplate, caption, parent), mPictureFile(pictureFile ? pictureFile : "") {
    mStartButton = control<QPushButton>("startButton");
    mShowAtStartButton = control<QPushButton>("showAtStartButton");
    connect(mStartButton, &QPushButton::clicked, this, &COrvelleWelcomeDlg::startGuide);
    connect(mShowAtStartButton, &QPushButton::clicked, this,
            &COrvelleWelcomeDlg::toggleShowAtStart);
    setPicture(LoadGuidePicture(mPictureFile, kBitmapWelcome));
    // Read after setPicture, so the buttons are placed from the height the dialog has once its
    // picture is set.
    const int h = height();
    mShowAtStart = true;
    SetPictureButton(mShowAtStartButton, kBitmapShowAtStartOff);
    SetPictureButton(mStartButton, kBitmapEnterGuide);
    const QSize start = GuideBitmap(kBitmapEnterGuide).size();
    // Placed in multiples of the bitmap's own size: a 100 by 30 bitmap in a dialog 400 high goes
    // to x 210, y 250.
    mStartButton->setGeometry(2 * start.width() + 10, h - 5 * start.height(), start.width(),
                              start.height());
    const QSize box = GuideBitmap(kBitmapShowAtStartOff).size();
    mShowAtStartButton->setGeometry(box.width() + 25, h - 3 * box.height() + 20, box.width(),
                                    box.height());
}

void COrvelleWelcomeDlg::toggleShowAtStart() {
    OptionsGuideSetting* setting = guideSetting();
    if (!setting)
        return;
    // Flipped only once a setting is known to exist, so the flag, the setting and the button
    // picture change together or not at all.
    mShowAtStart = !mShowAtStart;
    setting->setShowAtStart(mShowAtStart);
    // The box is ticked when the screen will no longer show.
    SetPictureButton(mShowAtStartButton,
                     mShowAtStart ? kBitmapShowAtStartOff : kBitmapShowAtStartOn);
}

void COrvelleWelcomeDlg::startGuide() {
    if (ScoreAppContext* context = ScoreAppContext::get())
        context->setGuideOff(false);
    accept();
}
