#pragma once
#include "core/HrString.h"

// One on/off switch of a settings list, named by what it switches.
struct OptionFlagItem {
    HrString name;
    bool on = true;
};
