#pragma once
// Section "术语设置": the thirteen words with which messages and lists name the
// things of the system.
#include "core/OptionsBase.h"

class OptionsReplaceStringSetting : public OptionsBase {
public:
    static constexpr int kTermCount = 13;

    OptionsReplaceStringSetting();

    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsReplaceStringSetting& other);

    // Empty outside 0..12.
    HrString term(int index) const;
    void setTerm(int index, const HrString& text);

private:
    HrString mTerms[kTermCount];
};
