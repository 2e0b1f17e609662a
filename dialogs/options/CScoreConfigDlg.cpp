#include "dialogs/options/CScoreConfigDlg.h"

#include <QPushButton>
#include <QTabWidget>

#include "dialogs/options/CConfigTabDlg.h"
#include "dialogs/options/COptionsFlagListDlg.h"
#include "dialogs/options/COptionsGuideSettingDlg.h"
#include "dialogs/options/COptionsInitCadPathSettingDlg.h"
#include "dialogs/options/COptionsMatchSettingDlg.h"
#include "dialogs/options/COptionsPathSettingDlg.h"
#include "dialogs/options/COptionsRuleFromLayerSettingDlg.h"
#include "dialogs/options/COptionsSystemValueSettingDlg.h"
#include "dialogs/options/COptionsTerminologyRedefineSettingDlg.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::DefaultButton, kIdOk, "确定", 198, 167, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 252, 167, 50, 14},
};

constexpr DialogTemplate kTemplate{2300,
                                   "HalvekTessarion--评分项配置",
                                   309,
                                   186,
                                   kControls,
                                   /*paintsBitmap=*/true,
                                   /*coloursControls=*/true};

// The pages in the order they are made; each row names its tab and its class.
struct PageRow {
    int tab;
    CConfigTabDlg* (*make)();
};

template <class Page> CConfigTabDlg* makePage() {
    return new Page;
}

constexpr PageRow kPageRows[] = {
    {2, &makePage<COptionsSymbolTableSettingDlg>},
    {3, &makePage<COptionsGraphicsSettingDlg>},
    {1, &makePage<COptionsMatchSettingDlg>},
    {0, &makePage<COptionsTerminologyRedefineSettingDlg>},
    {4, &makePage<COptionsSystemValueSettingDlg>},
    {5, &makePage<COptionsGuideSettingDlg>},
    {6, &makePage<COptionsPathSettingDlg>},
    {7, &makePage<COptionsInitCadPathSettingDlg>},
    {8, &makePage<COptionsRuleFromLayerSettingDlg>},
};

int gRefusedPage = -1;

} // namespace

CScoreConfigDlg::CScoreConfigDlg(int initialTab, QWidget* parent)
    : TemplateDialog(kTemplate, parent),
      mInitialTab(initialTab >= 0 && initialTab < kPageCount ? initialTab : 0) {
    mTabCtrl = new QTabWidget(this);
    mTabCtrl->setObjectName("sheetTabs");
    // Taller than the pages by the height of the tab row, so no page is cut at its foot.
    mTabCtrl->setGeometry(DialogUnits::toPixels(7, 7, 295, 157));
    mReady = initialise();
    // A sheet without its pages has nothing to save.
    if (!mReady)
        control<QPushButton>(kIdOk)->setEnabled(false);
}

void CScoreConfigDlg::refusePageWindow(int tab) {
    gRefusedPage = tab;
}

CConfigTabDlg* CScoreConfigDlg::page(int tab) const {
    return tab >= 0 && tab < kPageCount ? mPages[tab] : nullptr;
}

bool CScoreConfigDlg::initialise() {
    for (const PageRow& row : kPageRows) {
        mPages[row.tab] = row.make();
        mPages[row.tab]->setParent(this); // owned by the sheet from the start
        mPages[row.tab]->hide();
    }
    // Every working copy holds the live setting before any page window exists.
    for (CConfigTabDlg* page : mPages)
        page->transferSetting(false);
    for (const PageRow& row : kPageRows)
        if (row.tab == gRefusedPage || !mPages[row.tab]->createWindow(this))
            return false;
    for (int tab = 0; tab < kPageCount; ++tab)
        mTabCtrl->insertTab(tab, mPages[tab], mPages[tab]->title().toQString());
    mTabCtrl->setCurrentIndex(mInitialTab);
    return true;
}

void CScoreConfigDlg::accept() {
    if (!mReady)
        return reject();
    for (CConfigTabDlg* page : mPages)
        page->transferSetting(true);
    OptionsSettingSet* options = LiveOptions();
    if (options && !options->saveAll())
        ShowOptionMessage(this, "设置保存失败，配置文件未改变！");
    TemplateDialog::accept();
}
