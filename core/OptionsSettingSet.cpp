#include "core/OptionsSettingSet.h"

OptionsSettingSet::OptionsSettingSet()
    : mDrive{&mReplaceString, &mColor, &mSymbolTab,   &mGraphics,     &mEnvVar,
             &mGuide,         &mPath,  &mInitCadPath, &mRuleFromLayer} {}

bool OptionsSettingSet::loadAll() {
    for (OptionsBase* setting : mDrive)
        setting->load();
    return true;
}

void OptionsSettingSet::applyAll() {
    for (OptionsBase* setting : mDrive)
        setting->apply();
}

bool OptionsSettingSet::saveAll() {
    for (OptionsBase* setting : mDrive)
        setting->save();
    return true;
}

void OptionsSettingSet::loadApplySave() {
    loadAll();
    applyAll();
    saveAll();
}
