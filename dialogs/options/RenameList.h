#pragma once
// The two-column list in which the terminology and drawing-unit pages show a default name
// beside the name users see, the second column edited in place.
class CVkCanEditReportCtrl;
class QWidget;

// Made at the template's list rectangle, 17,12 258x104 dialog units.
CVkCanEditReportCtrl* MakeRenameList(QWidget* page, const char* objectName);
