#pragma once
// Section "图形元素": one switch per detail-item kind, by item name. apply puts
// exactly the switched-on kinds into the context's enabled-creator registry.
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

    // Item name of a sub-rule type code (16..98), empty for another code.
    static HrString itemNameOfCode(int code);

private:
    std::vector<OptionFlagItem> mFlags;
};
