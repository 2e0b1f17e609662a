#pragma once
// Tab 8: the layer categories of the three disciplines, each with its layer names.
// Object names: "layerDiscipline", "layerCategory" (drop-downs), "layerAddCategory",
// "layerList" (context menu "添加", "删除"), "layerReset".
#include "core/OptionsRuleFromLayerSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class QComboBox;
class QTableWidget;

class COptionsRuleFromLayerSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsRuleFromLayerSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    void initPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDisciplines();
    void fillCategories();
    void fillLayers();
    void addCategory();
    void addLayer();
    void deleteLayer();
    void reset();
    bool selection(HrString& discipline, HrString& category) const;

    OptionsRuleFromLayerSetting mSetting;
    QComboBox* mDisciplines = nullptr;
    QComboBox* mCategories = nullptr;
    QTableWidget* mLayers = nullptr;
    int mClickedRow = -1;
};
