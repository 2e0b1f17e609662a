#pragma once
// Section "图形元素": one switch per detail-item kind, by item name. apply puts
// exactly the switched-on kinds into the context's enabled-creator registry. The kinds
// and their registry are the rule code's, reached through the composition.
#include "core/OptionFlagItem.h"
#include "core/OptionsBase.h"

#include <vector>

class OptionsGrahpicsSetting : public OptionsBase {
public:
    OptionsGrahpicsSetting();

    bool save() override;
    bool load() override;
    void apply() override;
    void assign(const OptionsGrahpicsSetting& other);

    std::vector<OptionFlagItem>& flags() { return mFlags; }
    const std::vector<OptionFlagItem>& flags() const { return mFlags; }
    void setEnabled(const HrString& name, bool on);
    bool registerCompareKind(const HrString& itemName);
    bool unregisterCompareKind(const HrString& itemName);

private:
    std::vector<OptionFlagItem> mFlags;
};
