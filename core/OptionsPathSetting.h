#pragma once
// Section "路径": the sub-folder of the sample library loaded as current library.
#include "core/OptionsBase.h"

class OptionsPathSetting : public OptionsBase {
public:
    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsPathSetting& other);

    HrString samplePath() const { return mSamplePath; }
    void setSamplePath(const HrString& name);

private:
    HrString mSamplePath{""};
};
