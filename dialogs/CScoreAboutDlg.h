#pragma once
// The about box: the plug-in's picture, name and version, and who and what it rests on.
#include "dialogs/DialogTemplate.h"

#include <QPixmap>

class CScoreAboutDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CScoreAboutDlg(QWidget* parent = nullptr);
};

// The about picture (bitmap 1121) and the caption icon (icon 1123), drawn by the plug-in.
QPixmap AboutPicture();
QPixmap AboutIcon();
