#pragma once
// The illustrations of the included-object and centre-line item dialogs (200 x 140 pixels),
// drawn by the plug-in and held in the shared picture table.
#include <QPixmap>

class QLabel;

enum : int {
    kBitmapIncludedItem = 1107,
    kBitmapCentreLineItem = 1108,
};

QPixmap DrawIncludedItemPicture();
QPixmap DrawCentreLineItemPicture();
// Shows the shared picture of that id centred in the label.
void ShowItemPicture(QLabel* label, int id);
