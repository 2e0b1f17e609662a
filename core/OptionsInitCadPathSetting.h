#pragma once
// Section "CAD启动版本": the installed host version the launcher starts.
#include "core/OptionsBase.h"

class OptionsInitCadPathSetting : public OptionsBase {
public:
    bool save() override;
    bool load() override;
    void assign(const OptionsInitCadPathSetting& other);

    HrString cadVersion() const { return mCadVersion; }
    void setCadVersion(const HrString& version) { mCadVersion = version; }

private:
    HrString mCadVersion{""};
};
