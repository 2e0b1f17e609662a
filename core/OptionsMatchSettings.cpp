/*
 * Keeps the match highlighting values and two lists of on/off switches, and moves each between
 * memory and its own section of the settings file. Once the base call has opened the file, a save
 * or load selects the section, passes its keys and ends in closeFile, also when a key fails.
 * Setters raise the modified mark only on a real change, and a load raises it when the section is
 * missing. Both switch lists go through SaveFlags and LoadFlags, and apply hands the graphics
 * switches to the composition.
 */
#include "core/OptionsColorSetting.h"
#include "core/OptionsGrahpicsSetting.h"
#include "core/OptionsSymbolTabSetting.h"

#include "core/Composition.h"
#include "core/ScoreUtils.h"

#include <cmath>
#include <functional>

namespace {

const char* const kColorSection = "匹配设置";
// Red sits in the low byte, so 0xff0000 is blue and 0xff is red. Slot 0 only keeps the indexes 1
// to 3 direct.
const int32_t kDefaultColors[4] = {0, 0xff0000, 0xff, 0xff};

// Switch lists are written as "%d" of 1 or 0, one key per item.
bool SaveFlags(const std::vector<OptionFlagItem>& flags,
               const std::function<bool(const HrString&, int)>& write) {
    // Stops at the first refused write; the callers still close the file afterwards and pass the
    // false on.
    for (const OptionFlagItem& item : flags)
        if (!write(item.name, item.on ? 1 : 0))
            return false;
    return true;
}

} // namespace

// ---- OptionsColorSetting ----

OptionsColorSetting::OptionsColorSetting() {
    for (int i = 0; i < 4; ++i)
        mColors[i] = kDefaultColors[i];
}

int32_t OptionsColorSetting::color(int index) const {
    // An index outside 0..3 gives 0, which is also the value of black.
    return index >= 0 && index < 4 ? mColors[index] : 0;
}

void OptionsColorSetting::setColor(int index, int32_t color) {
    if (index < 0 || index >= 4 || mColors[index] == color)
        return;
    mColors[index] = color;
    markModified();
}

void OptionsColorSetting::setMatchPrecision(double precision) {
    if (precision == mMatchPrecision)
        return;
    mMatchPrecision = precision;
    markModified();
}

void OptionsColorSetting::setActiveLineWidth(int width) {
    if (width == mActiveLineWidth)
        return;
    mActiveLineWidth = width;
    markModified();
}

bool OptionsColorSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection(kColorSection);
    bool ok = writeHex("匹配亮显颜色", mColors[1]) && writeHex("手工匹配亮显颜色", mColors[2]) &&
              writeHex("激活窗口颜色", mColors[3]) && writeDouble("匹配精度", mMatchPrecision) &&
              writeInt("激活窗口线宽", mActiveLineWidth);
    closeFile();
    return ok;
}

bool OptionsColorSetting::load() {
    if (!OptionsBase::load())
        return false;
    // Without the section the values in use stay, and the modified mark is raised. The file is
    // open by now, so this exit has to close it too.
    if (!selectSection(kColorSection)) {
        markModified();
        closeFile();
        return false;
    }
    // The width is read into a copy and taken over only when the whole chain succeeds. The colours
    // go straight into the members, so if only the width key fails, the colours and the precision
    // are still loaded, the old width stays and the result is false.
    int width = mActiveLineWidth;
    HrString precision;
    bool ok = readHex("匹配亮显颜色", mColors[1]) && readHex("手工匹配亮显颜色", mColors[2]) &&
              readHex("激活窗口颜色", mColors[3]) && readString("匹配精度", precision) &&
              readInt("激活窗口线宽", width);
    if (ok)
        mActiveLineWidth = width;
    // A hand-written whole number counts too; a precision of 0 or below (no box
    // would ever match) keeps the one in use.
    double value = 0.0;
    int whole = 0;
    bool read = ParseDouble(precision, value);
    if (!read && precision.toInt(whole)) {
        value = whole;
        read = true;
    }
    // NaN already fails the comparison with 0.0; isfinite is there to keep out infinity.
    if (read && value > 0.0 && std::isfinite(value))
        mMatchPrecision = value;
    closeFile();
    return ok;
}

void OptionsColorSetting::resetDefaults() {
    // Going through the setters raises the modified mark only if some value differs from its
    // default.
    for (int i = 1; i < 4; ++i)
        setColor(i, kDefaultColors[i]);
    setMatchPrecision(1.0);
    setActiveLineWidth(3);
}

void OptionsColorSetting::assign(const OptionsColorSetting& other) {
    assignBase(other);
    // Copies the fields directly instead of through the setters, so a differing value does not
    // raise the modified mark here.
    for (int i = 0; i < 4; ++i)
        mColors[i] = other.mColors[i];
    mMatchPrecision = other.mMatchPrecision;
    mActiveLineWidth = other.mActiveLineWidth;
}

// ---- OptionsSymbolTabSetting ----

OptionsSymbolTabSetting::OptionsSymbolTabSetting() {
    // These names are both the lookup names for setEnabled and the keys in the file, so changing
    // one loses the link to values already saved.
    for (const char* name : {"图层符号表", "文字样式符号表", "标注样式符号表", "线型类型符号表"})
        mTables.push_back({HrString(name), true});
}

void OptionsSymbolTabSetting::setEnabled(const HrString& name, bool on) {
    for (OptionFlagItem& item : mTables)
        if (item.name == name && item.on != on) {
            item.on = on;
            markModified();
        }
}

bool OptionsSymbolTabSetting::anyEnabled() const {
    for (const OptionFlagItem& item : mTables)
        if (item.on)
            return true;
    return false;
}

namespace {

// Shared by the two switch lists: a key that is absent turns its item off.
template <class Setting> bool LoadFlags(std::vector<OptionFlagItem>& flags, Setting&& readInt) {
    // Any value but 0 means on, so 2 switches an item on just as 1 does. When readInt reports
    // failure the loop ends: earlier items have their new state, this one and those after it keep
    // the old.
    for (OptionFlagItem& item : flags) {
        int value = 0;
        if (!readInt(item.name, value))
            return false;
        item.on = value != 0;
    }
    return true;
}

} // namespace

bool OptionsSymbolTabSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("符号表");
    // The lambda lends the protected writeInt to the free helper, which could not call it itself.
    bool ok = SaveFlags(mTables, [this](const HrString& key, int v) { return writeInt(key, v); });
    closeFile();
    return ok;
}

bool OptionsSymbolTabSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("符号表")) {
        markModified();
        closeFile();
        return false;
    }
    bool ok = LoadFlags(mTables, [this](const HrString& key, int& v) { return readInt(key, v); });
    closeFile();
    return ok;
}

void OptionsSymbolTabSetting::assign(const OptionsSymbolTabSetting& other) {
    assignBase(other);
    mTables = other.mTables;
}

// ---- OptionsGrahpicsSetting ----

OptionsGrahpicsSetting::OptionsGrahpicsSetting() {
    // The list is filled only here, so the composition must have its name source set before this
    // object is built. Without it the list is empty, and save, load and apply have no items to
    // work on.
    if (auto names = TheComposition().graphicsKindNames)
        for (const HrString& name : names())
            mFlags.push_back({name, true});
}

void OptionsGrahpicsSetting::setEnabled(const HrString& name, bool on) {
    for (OptionFlagItem& item : mFlags)
        if (item.name == name) {
            if (item.on != on) {
                item.on = on;
                markModified();
            }
            return;
        }
}

bool OptionsGrahpicsSetting::save() {
    if (!OptionsBase::save())
        return false;
    selectSection("图形元素");
    bool ok = SaveFlags(mFlags, [this](const HrString& key, int v) { return writeInt(key, v); });
    closeFile();
    return ok;
}

bool OptionsGrahpicsSetting::load() {
    if (!OptionsBase::load())
        return false;
    if (!selectSection("图形元素")) {
        markModified();
        closeFile();
        return false;
    }
    bool ok = LoadFlags(mFlags, [this](const HrString& key, int& v) { return readInt(key, v); });
    closeFile();
    return ok;
}

// A kind whose class this build lacks stays switched on in the settings: it is
// only absent from the registry, and is there once its class is built.
void OptionsGrahpicsSetting::apply() {
    // Switched-off kinds are passed on as well, so a kind registered by an earlier apply is taken
    // out again.
    for (OptionFlagItem& item : mFlags) {
        if (!item.on)
            unregisterCompareKind(item.name);
        else
            registerCompareKind(item.name);
    }
}

bool OptionsGrahpicsSetting::registerCompareKind(const HrString& itemName) {
    // False means either that the composition has no switch function or that the function itself
    // returned false.
    auto switchKind = TheComposition().switchDetailKind;
    return switchKind && switchKind(itemName, true);
}

bool OptionsGrahpicsSetting::unregisterCompareKind(const HrString& itemName) {
    auto switchKind = TheComposition().switchDetailKind;
    return switchKind && switchKind(itemName, false);
}

void OptionsGrahpicsSetting::assign(const OptionsGrahpicsSetting& other) {
    assignBase(other);
    mFlags = other.mFlags;
}
