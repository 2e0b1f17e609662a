#pragma once
// Tabs 2 and 3: check lists of the symbol-table kinds and of the detail-item kinds. A tick
// registers the kind at once (the graphics page's kinds take effect in the context's
// registry at the click); the flags reach the setting only through the sheet's OK.
// Object names: "tableKindList" / "graphicKindList" (one row per kind, ticked when on).
#include <vector>

#include "core/OptionsGrahpicsSetting.h"
#include "core/OptionsSymbolTabSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class QTableWidget;
class QTableWidgetItem;

// What tells the two pages apart.
struct FlagPageKind {
    const char* title;
    const char* listName;
    const char* columnTitle;
    const char* groupText;
};

class COptionsFlagListDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsFlagListDlg(const FlagPageKind& kind);

protected:
    void initPage() override;
    // Writes the ticks into the working copy (the sheet's OK).
    void storeTicks();

    virtual std::vector<OptionFlagItem>* flagItems() = 0;
    virtual bool changeRegistration(const HrString& name, bool on) = 0;
    virtual void setFlag(const HrString& name, bool on) = 0;

    QTableWidget* mList = nullptr;

private:
    void rowChanged(QTableWidgetItem* item);

    const FlagPageKind& mKind;
    std::vector<bool> mTicks; // each row's box as last accepted
};

class COptionsSymbolTableSettingDlg : public COptionsFlagListDlg {
    Q_OBJECT
public:
    COptionsSymbolTableSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    std::vector<OptionFlagItem>* flagItems() override { return &mSetting.tables(); }
    bool changeRegistration(const HrString& name, bool on) override;
    void setFlag(const HrString& name, bool on) override { mSetting.setEnabled(name, on); }

private:
    OptionsSymbolTabSetting mSetting;
};

class COptionsGraphicsSettingDlg : public COptionsFlagListDlg {
    Q_OBJECT
public:
    COptionsGraphicsSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    std::vector<OptionFlagItem>* flagItems() override { return &mSetting.flags(); }
    bool changeRegistration(const HrString& name, bool on) override;
    void setFlag(const HrString& name, bool on) override { mSetting.setEnabled(name, on); }

private:
    OptionsGrahpicsSetting mSetting;
};
