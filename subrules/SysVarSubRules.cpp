#include "subrules/SysVarSubRules.h"

std::span<const MemberCreator> SysVarCreators() {
    return {};
}
