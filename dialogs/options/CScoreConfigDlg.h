#pragma once
// The option sheet: nine pages in one tab widget, each editing a working copy of one
// settings class. OK moves every working copy into the live settings and saves them all;
// Cancel drops them. Run it with DqModal::exec.
//
// Object names: "sheetTabs" (the tab widget; "@set sheetTabs N" or a tab title switches
// tabs), "IDOK", "IDCANCEL"; the pages' controls are listed in docs/dialogs.md.
#include <array>

#include "dialogs/DialogTemplate.h"

class CConfigTabDlg;
class QTabWidget;

class CScoreConfigDlg : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 9;

    explicit CScoreConfigDlg(int initialTab, QWidget* parent = nullptr);

    CConfigTabDlg* page(int tab) const;
    // False when the initialisation stopped early: OK then saves nothing.
    bool isReady() const { return mReady; }
    // Tests: the window of that page cannot be made (-1: every page can).
    static void refusePageWindow(int tab);

    void accept() override;

private:
    bool initialise();

    QTabWidget* mTabCtrl = nullptr;
    std::array<CConfigTabDlg*, kPageCount> mPages{};
    int mInitialTab = 0;
    bool mReady = false;
};
