/*
 * Shows a menu described by a flat table of items and returns the chosen id. RunPanelMenu prefers
 * an installed chooser and otherwise builds a QMenu from the rows. The editing helpers only flip
 * flags in the table, so they must run before the menu is shown.
 */
#include "palette/PanelMenu.h"

#include "platform/ui/DqModal.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace {

// The function-local static is constructed on first use, so it does not depend on the
// initialization order of other files.
PanelMenuChooser& Chooser() {
    static PanelMenuChooser chooser;
    return chooser;
}

int ExecQMenu(QWidget* owner, const PanelMenuItems& items, const QPoint& screenPoint) {
    QMenu menu(owner);
    QMenu* popup = nullptr;
    QString popupName;
    for (const PanelMenuItem& item : items) {
        if (!item.present)
            continue;
        // Neighbouring rows with the same popup name share one submenu. A row without a popup ends
        // the run, separators included, so the same name further down opens a second submenu.
        // Absent rows are skipped earlier and do not break a run.
        if (item.popup.isEmpty()) {
            popup = nullptr;
        } else if (!popup || popupName != item.popup) {
            popup = menu.addMenu(item.popup);
            popupName = item.popup;
        }
        QMenu* target = popup ? popup : &menu;
        if (item.id == 0) {
            target->addSeparator();
            continue;
        }
        QAction* action = target->addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    // the modal service answers "@popup"/"@menu" lines, and shows no menu when headless
    QAction* chosen = DqModal::popupMenu(&menu, screenPoint);
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

// Id 0 never matches because all separators share it. The pointer refers into the vector and is
// invalid once that reallocates.
PanelMenuItem* FindMenuItem(PanelMenuItems& items, int id) {
    auto found = std::find_if(items.begin(), items.end(),
                              [id](const PanelMenuItem& item) { return item.id == id && id != 0; });
    return found == items.end() ? nullptr : &*found;
}

void GrayMenuItem(PanelMenuItems& items, int id) {
    if (PanelMenuItem* item = FindMenuItem(items, id))
        item->enabled = false;
}

void EnableMenuItem(PanelMenuItems& items, int id) {
    if (PanelMenuItem* item = FindMenuItem(items, id))
        item->enabled = true;
}

void RemoveMenuItem(PanelMenuItems& items, int id) {
    if (PanelMenuItem* item = FindMenuItem(items, id))
        item->present = false;
}

bool IsMenuItemEnabled(const PanelMenuItems& items, int id) {
    for (const PanelMenuItem& item : items)
        if (item.id == id && id != 0)
            return item.present && item.enabled;
    return false;
}

int RunPanelMenu(QWidget* owner, const PanelMenuItems& items, const QPoint& screenPoint) {
    if (Chooser())
        return Chooser()(owner, items, screenPoint);
    return ExecQMenu(owner, items, screenPoint);
}

void SetPanelMenuChooser(PanelMenuChooser chooser) {
    Chooser() = std::move(chooser);
}
