#include "subrules/DimStyleRecordSubRules.h"

std::span<const MemberCreator> DimStyleRecordCreators() {
    return {};
}
