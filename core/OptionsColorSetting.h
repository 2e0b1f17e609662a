#pragma once
// Section "匹配设置": highlight colours, match precision, active-list frame width.
#include "core/OptionsBase.h"

#include <cstdint>

class OptionsColorSetting : public OptionsBase {
public:
    OptionsColorSetting();

    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsColorSetting& other);

    // Windows colour values (red in the low byte). 1 matched objects, 2 manually
    // matched objects, 3 the frame of the active list; 0 is never stored.
    int32_t color(int index) const;
    void setColor(int index, int32_t color);
    double matchPrecision() const { return mMatchPrecision; }
    void setMatchPrecision(double precision);
    int activeLineWidth() const { return mActiveLineWidth; }
    void setActiveLineWidth(int width);

private:
    int32_t mColors[4];
    double mMatchPrecision = 1.0;
    int32_t mActiveLineWidth = 3;
};
