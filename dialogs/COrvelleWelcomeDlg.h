#pragma once
// The welcome screen: a full picture with two picture buttons, one entering the guide,
// one switching the welcome screen off for later starts (the guide setting, which the
// guide command saves after the run).
#include "core/HrString.h"
#include "dialogs/GuidePictureDialog.h"

class COrvelleWelcomeDlg : public GuidePictureDialog {
    Q_OBJECT
public:
    COrvelleWelcomeDlg(const char* caption, const char* pictureFile, QWidget* parent = nullptr);

    bool showAtStart() const { return mShowAtStart; }

private:
    void toggleShowAtStart();
    void startGuide();

    QPushButton* mShowAtStartButton = nullptr;
    QPushButton* mStartButton = nullptr;
    HrString mPictureFile;
    bool mShowAtStart = true;
};
