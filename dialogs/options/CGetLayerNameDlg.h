#pragma once
// One-line entry of a layer or category name for the layer-category page.
// Object names: "nameEdit", "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/DialogTemplate.h"

class CGetLayerNameDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CGetLayerNameDlg(const HrString& caption, QWidget* parent = nullptr);

    HrString name() const { return mName; }
    void accept() override;

private:
    HrString mCaption;
    HrString mName;
};
