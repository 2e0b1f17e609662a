#include "subrules/LayerRecordSubRules.h"

std::span<const MemberCreator> LayerRecordCreators() {
    return {};
}
