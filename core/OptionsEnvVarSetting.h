#pragma once
// Section "系统变量": the host system variables that can be scored, with the
// labels users see.
#include "core/OptionsBase.h"

#include <vector>

struct SysVarLabelPair {
    HrString name;
    HrString label;
};

class OptionsEnvVarSetting : public OptionsBase {
public:
    OptionsEnvVarSetting();

    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsEnvVarSetting& other);

    const std::vector<SysVarLabelPair>& variables() const { return mVariables; }
    std::vector<SysVarLabelPair>& variables() { return mVariables; }
    void addVariable(const HrString& name, const HrString& label);
    void setLabel(const HrString& name, const HrString& label);
    HrString findLabelByName(const HrString& name) const;
    HrString findNameByLabel(const HrString& label) const;
    // name=label, split at the first "="; outputs untouched for a line without one
    // or starting with it.
    static void parseLine(const HrString& line, HrString& name, HrString& label);

private:
    std::vector<SysVarLabelPair> mVariables;
};
