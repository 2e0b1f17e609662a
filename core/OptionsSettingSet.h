/*
 * Owns one object of each settings class, so that callers can drive them as a group through the
 * base pointers in mDrive or reach a single one by its getter.
 */
#pragma once
// The nine settings classes, driven as one set.
#include "core/OptionsColorSetting.h"
#include "core/OptionsEnvVarSetting.h"
#include "core/OptionsGrahpicsSetting.h"
#include "core/OptionsGuideSetting.h"
#include "core/OptionsInitCadPathSetting.h"
#include "core/OptionsPathSetting.h"
#include "core/OptionsReplaceStringSetting.h"
#include "core/OptionsRuleFromLayerSetting.h"
#include "core/OptionsSymbolTabSetting.h"

class OptionsSettingSet {
public:
    OptionsSettingSet();
    // A copied mDrive would still point at the members of the source object, so copying is ruled
    // out.
    OptionsSettingSet(const OptionsSettingSet&) = delete;
    OptionsSettingSet& operator=(const OptionsSettingSet&) = delete;

    bool loadAll();
    void applyAll();
    bool saveAll();
    void loadApplySave();

    // The getters return pointers into this object, valid only as long as it lives.
    OptionsReplaceStringSetting* replaceStringSetting() { return &mReplaceString; }
    OptionsColorSetting* colorSetting() { return &mColor; }
    OptionsSymbolTabSetting* symbolTabSetting() { return &mSymbolTab; }
    OptionsGrahpicsSetting* graphicsSetting() { return &mGraphics; }
    OptionsEnvVarSetting* envVarSetting() { return &mEnvVar; }
    OptionsGuideSetting* guideSetting() { return &mGuide; }
    OptionsPathSetting* pathSetting() { return &mPath; }
    OptionsInitCadPathSetting* initCadPathSetting() { return &mInitCadPath; }
    OptionsRuleFromLayerSetting* ruleFromLayerSetting() { return &mRuleFromLayer; }

private:
    // Must equal the number of pointers the constructor lists: with 10 here and nine listed, the
    // last slot would be null and the loops would call through it.
    static constexpr int kCount = 9;
    OptionsBase* mDrive[kCount];
    OptionsSymbolTabSetting mSymbolTab;
    OptionsGrahpicsSetting mGraphics;
    OptionsColorSetting mColor;
    OptionsReplaceStringSetting mReplaceString;
    OptionsEnvVarSetting mEnvVar;
    OptionsPathSetting mPath;
    OptionsInitCadPathSetting mInitCadPath;
    OptionsRuleFromLayerSetting mRuleFromLayer;
    OptionsGuideSetting mGuide;
};
