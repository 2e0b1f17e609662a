#pragma once
// New name and default score of an existing score item.
// Object names: "nameEdit" (25 units), "scoreEdit" (6 units), "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"

class CInitNameAndScoreDlg : public ItemDialog {
    Q_OBJECT
public:
    CInitNameAndScoreDlg(const HrString& name, float score, const HrString& caption,
                         bool allowZeroScore, QWidget* parent = nullptr);

    // The entries after OK.
    HrString name() const { return mName; }
    float score() const { return mScore; }

    void accept() override;

protected:
    void initDialog() override;

private:
    float mScore;
    HrString mName;
    HrString mCaption;
    bool mAllowZeroScore;
};
