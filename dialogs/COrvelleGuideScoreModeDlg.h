#pragma once
// The guide's score-mode step: one button switches between automatic and guided scoring.
#include "dialogs/DialogTemplate.h"

class COrvelleGuideScoreModeDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit COrvelleGuideScoreModeDlg(const char* caption, QWidget* parent = nullptr);

private:
    void toggleMode();
    void showMode();
};
