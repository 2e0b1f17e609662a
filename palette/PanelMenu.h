#pragma once
// Context menus of the panel lists as tables: one row per item, with the popup it sits
// in, its text and whether it is enabled and present. A menu runs through the chooser,
// which returns the chosen item's id (0 when dismissed); by default a QMenu shown through
// the modal service, so scripted "@popup" answers choose and a headless run chooses nothing.
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

struct PanelMenuItem {
    int id = 0;    // 0: a separator
    QString popup; // the popup the item sits in; empty: the menu itself
    QString text;
    bool enabled = true;
    bool present = true;
};
using PanelMenuItems = std::vector<PanelMenuItem>;

PanelMenuItem* FindMenuItem(PanelMenuItems& items, int id);
// Grays the item (no effect for an id the menu lacks).
void GrayMenuItem(PanelMenuItems& items, int id);
void EnableMenuItem(PanelMenuItems& items, int id);
void RemoveMenuItem(PanelMenuItems& items, int id);
bool IsMenuItemEnabled(const PanelMenuItems& items, int id);

// Shows the menu owned by owner at a screen point and returns the chosen id, 0 when none.
using PanelMenuChooser =
    std::function<int(QWidget* owner, const PanelMenuItems& items, const QPoint& screenPoint)>;
int RunPanelMenu(QWidget* owner, const PanelMenuItems& items, const QPoint& screenPoint);
// Tests that look at a menu's rows answer here; an empty chooser restores the QMenu.
void SetPanelMenuChooser(PanelMenuChooser chooser);
