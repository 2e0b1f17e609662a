#pragma once
// The guide's pictures and picture buttons. Each picture has a file in the resource
// folder that a school may replace; the plug-in draws its own copy as the fallback.
// Button pictures keep magenta as their transparent colour.
#include <QPixmap>

class HrString;

enum : int {
    kBitmapShowAtStartOff = 1102, // "下次不再显示", box empty
    kBitmapShowAtStartOn = 1103,  // the same, box ticked
    kBitmapEnterGuide = 1104,
    kBitmapSetNow = 1105,
    kBitmapEndGuide = 1106,
    kBitmapUnderstood = 1109,
    kBitmapGuide1 = 1110, // .. 1115 for guide2 .. guide6
    kBitmapWelcome = 1116,
    kBitmapGuide7 = 1117,
};

// The plug-in's own picture of that id; a null pixmap for an id it does not have.
QPixmap GuideBitmap(int id);
// The picture file of the resource folder, else the fallback (0: none, a null pixmap).
QPixmap LoadGuidePicture(const HrString& fileName, int fallbackId);
// The button picture with its magenta parts made transparent.
QPixmap GuideButtonPicture(int id);
// The file name a picture is shipped under ("welcome.bmp"); null for buttons.
const char* GuidePictureFile(int id);
