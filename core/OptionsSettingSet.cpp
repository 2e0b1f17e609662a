/*
 * Runs loading, applying and saving over the nine settings objects through one list of base
 * pointers, in the order of mDrive.
 */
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

// The whole set in one write of the settings file (none when nothing changed).
bool OptionsSettingSet::saveAll() {
    std::vector<ProfileEdit> edits;
    for (OptionsBase* setting : mDrive) {
        // While this list is set, save() puts its edits into it; it is unset again because edits
        // is local to this call.
        setting->setSharedEdits(&edits);
        setting->save();
        setting->setSharedEdits(nullptr);
    }
    return OptionsBase::writeEdits(edits);
}

void OptionsSettingSet::loadApplySave() {
    loadAll();
    applyAll();
    saveAll();
}
