/*
 * Builds the rename grid with its columns, selection and editing set up, and leaves it without
 * rows for the calling page to fill.
 */
#include "dialogs/options/RenameList.h"

#include "dialogs/DialogTemplate.h"
#include "palette/VkCanEditReportCtrl.h"

CVkCanEditReportCtrl* MakeRenameList(QWidget* page, const char* objectName) {
    auto* list = new CVkCanEditReportCtrl(page);
    list->setObjectName(objectName);
    list->setGeometry(DialogUnits::toPixels(17, 12, 258, 104));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderClickable(false);
    list->setExtendedStyle(kExGridLines | kExFullRowSelect);
    // Measured after setGeometry, because the client width follows from the size set there; an odd
    // width leaves one pixel over.
    const int half = list->contentsRect().width() / 2; // the client width, halved
    list->insertColumn(0, QString::fromUtf8("默认名称"), kFormatLeft, half);
    list->insertColumn(1, QString::fromUtf8("重命名"), kFormatLeft, half);
    list->setEditable(true);
    list->setColumnEditable(1, true);
    list->setEditTextLimit(30);
    return list;
}
