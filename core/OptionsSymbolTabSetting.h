/*
 * Declares a settings class that holds its flags in one vector of OptionFlagItem and joins the
 * common drive by overriding save and load.
 */
#pragma once
// Section "符号表": which kinds of symbol-table records may become score items.
#include "core/OptionFlagItem.h"
#include "core/OptionsBase.h"

#include <vector>

class OptionsSymbolTabSetting : public OptionsBase {
public:
    OptionsSymbolTabSetting();

    bool save() override;
    bool load() override;
    void assign(const OptionsSymbolTabSetting& other);

    // Gives the list itself, not a copy, so changes made through it reach this object directly.
    std::vector<OptionFlagItem>& tables() { return mTables; }
    const std::vector<OptionFlagItem>& tables() const { return mTables; }
    void setEnabled(const HrString& name, bool on);
    bool registerTable(const HrString&) { return true; }
    bool unregisterTable(const HrString&) { return true; }
    bool anyEnabled() const;

private:
    std::vector<OptionFlagItem> mTables;
};
