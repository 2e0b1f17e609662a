#include "subrules/TextStyleRecordSubRules.h"

std::span<const MemberCreator> TextStyleRecordCreators() {
    return {};
}
