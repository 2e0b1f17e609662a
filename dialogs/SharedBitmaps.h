#pragma once
// Pictures several dialogs share, drawn by the plug-in itself: a table of bitmap ids,
// each with the routine that draws it. The icons of the score item types are the file
// "RuleType.bmp" in the resource folder beside the plug-in (one 16 x 16 icon per index
// of RuleTypeToIndex, left to right).
#include <QPixmap>

class HrString;

enum : int {
    kBitmapDialogBackground = 1067,
};

// The picture of that id; a null pixmap for an id the table does not hold.
const QPixmap& SharedBitmap(int id);
// The item-type icon strip "RuleType.bmp" from the resource folder, and its icon size.
constexpr int kRuleTypeIconSize = 16;
HrString RuleTypeBitmapPath();
QPixmap RuleTypeIcon(int index);
