#pragma once
// Details that every entity has: layer, colour, lineweight and linetype.
#include "platform/db/DnCmColor.h"
#include "subrules/SubRuleFamily.h"

class LayerNameSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(LayerNameSubRule, 17)
    const HrString& layerName() const { return mLayerName; }

private:
    HrString mLayerName;
};

class ColorDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(ColorDataSubRule, 18)
    const DnCmColor& color() const { return mColor; }

private:
    DnCmColor mColor;
};

class LineWeightDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(LineWeightDataSubRule, 43)
    int32_t lineWeight() const { return mLineWeight; }

private:
    int32_t mLineWeight = 0;
};

class LtypeDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(LtypeDataSubRule, 44)
    const HrString& linetypeName() const { return mLinetypeName; }

private:
    HrString mLinetypeName;
};
