#pragma once
// Section "向导设置": whether the welcome dialog and guide show at start.
#include "core/OptionsBase.h"

class OptionsGuideSetting : public OptionsBase {
public:
    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsGuideSetting& other);

    bool showAtStart() const { return mShowAtStart; }
    void setShowAtStart(bool show);

private:
    bool mShowAtStart = true;
};
