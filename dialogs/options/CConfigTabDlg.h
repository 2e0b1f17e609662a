#pragma once
// One page of the option sheet: edits a working copy of one settings class and moves it
// to and from the live setting of the context's settings set. The page is built from its
// template when the sheet creates its window; until then only its working copy exists.
#include <QColor>
#include <QWidget>

#include "core/HrString.h"
#include "dialogs/DialogTemplate.h"

#include "core/OptionsSettingSet.h"

class CConfigTabDlg : public QWidget {
    Q_OBJECT
public:
    explicit CConfigTabDlg(const DialogTemplate& layout);

    // true: the working copy becomes the live setting; false: the working copy is
    // refreshed from the live setting. False when the context or the setting is missing.
    virtual bool transferSetting(bool toLive);
    HrString title() const { return mTitle; }

    // Builds the page's controls as a child of parent and initialises them; false when
    // the window cannot be made.
    bool createWindow(QWidget* parent);
    bool hasWindow() const { return mHasWindow; }

    template <class T> T* control(const char* name) const { return findChild<T*>(name); }

protected:
    // Fills the controls from the working copy, once the window exists.
    virtual void initPage() {}
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    HrString mTitle;
    QColor mBrush;

private:
    const DialogTemplate& mTemplate;
    bool mHasWindow = false;
};

// The context's settings set; null while there is no context.
OptionsSettingSet* LiveOptions();

// How a page refreshes its working copy from the live setting.
enum class LiveRefresh { Copy, Reload, ReloadApply };

// The common transfer: toLive copies the working copy into the live setting; otherwise the
// live setting is refreshed as asked and copied into the working copy. False without it.
template <class S>
bool TransferWorkingCopy(S& copy, S* (OptionsSettingSet::*live)(), bool toLive,
                         LiveRefresh refresh = LiveRefresh::Reload) {
    OptionsSettingSet* options = LiveOptions();
    S* setting = options ? (options->*live)() : nullptr;
    if (!setting)
        return false;
    if (toLive) {
        setting->assign(copy);
        return true;
    }
    if (refresh != LiveRefresh::Copy)
        setting->load();
    if (refresh == LiveRefresh::ReloadApply)
        setting->apply();
    copy.assign(*setting);
    return true;
}

// A message box of a page or option dialog, owned by it, with the OK button.
void ShowOptionMessage(QWidget* owner, const char* text);
