#include "core/OptionsColorSetting.h"
#include "core/OptionsGrahpicsSetting.h"
#include "core/OptionsSymbolTabSetting.h"

#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/SubRuleCreatorRegistry.h"

#include <cmath>
#include <functional>

namespace {

const char* const kColorSection = "匹配设置";
const int32_t kDefaultColors[4] = {0, 0xff0000, 0xff, 0xff};

struct ItemName {
    int code;
    const char* name;
};

// The item names of the detail kinds, as the options list and store them.
const ItemName kItemNames[] = {
    {17, "对象图层"},
    {18, "对象颜色"},
    {16, "系统变量"},
    {45, "直线点"},
    {19, "符号表记录名称"},
    {22, "层表线型"},
    {23, "层表冻结"},
    {21, "层表颜色"},
    {20, "层表关闭"},
    {25, "层表线宽"},
    {24, "层表锁定"},
    {43, "对象线宽"},
    {44, "对象线型"},
    {26, "文字样式文件名"},
    {27, "文本样式大字体文件名"},
    {28, "文本样式宽度因子"},
    {29, "文本样式字型"},
    {30, "文本样式语言"},
    {31, "标注样式尺寸界线超出尺寸线"},
    {32, "标注样式尺寸界线起点偏移量"},
    {33, "标注样式箭头"},
    {34, "标注样式箭头大小"},
    {35, "标注样式文字样式名"},
    {36, "标注样式文字高度"},
    {37, "标注样式文字从尺寸线偏移"},
    {38, "标注样式文字对齐"},
    {39, "标注样式调整选项"},
    {40, "标注样式文字位置"},
    {41, "标注样式特征比例"},
    {42, "标注样式调整文字"},
    {46, "多段线顶点"},
    {50, "多段线长度"},
    {47, "二维多段线标高"},
    {48, "二维多段线厚度"},
    {51, "圆半径"},
    {52, "圆弧半径"},
    {53, "圆弧角度"},
    {54, "文字对齐点"},
    {55, "文字高度"},
    {58, "文字倾斜角"},
    {59, "文字旋转角"},
    {56, "文字对正类型"},
    {57, "文字镜像方式"},
    {60, "文字所用文字样式"},
    {61, "文字内容"},
    {62, "多行文字高度信息"},
    {64, "多行文字附着点信息"},
    {63, "多行文字文字样式"},
    {65, "多行文字背景信息"},
    {66, "多行文字内容"},
    {67, "多行文字X轴方向"},
    {68, "多行文字图形方向"},
    {69, "多行文字列信息"},
    {70, "多行文字旋转角度"},
    {71, "填充是否关联对象"},
    {72, "填充标高"},
    {73, "填充图案角度"},
    {74, "填充图案名称"},
    {75, "填充图案是否双向"},
    {76, "填充图案类型"},
    {77, "填充图案比例"},
    {78, "填充图案间距"},
    {79, "填充风格"},
    {80, "是否实体图案填充"},
    {81, "填充边界数"},
    {82, "优化多段线标高"},
    {83, "优化多段线顶点数"},
    {84, "优化多段线是否闭合"},
    {85, "优化多段线是否只包含线段"},
    {86, "优化多段线点数据"},
    {87, "优化多段线法向"},
    {88, "椭圆半径"},
    {89, "椭圆轴"},
    {90, "椭圆起终角度"},
    {91, "椭圆法向"},
    {92, "块引用名称"},
    {93, "块引用法向"},
    {94, "块引用旋转角度"},
    {95, "块引用缩放比例"},
    {96, "属性文字多行文字信息"},
    {97, "属性文字标志"},
    {98, "属性文字标签"},
};

// Order of the switches in the file and on the options page.
std::vector<int> DefaultGraphicsOrder() {
    std::vector<int> order = {17, 18, 43, 44, 19, 16, 45, 46, 50, 47, 48, 51, 52, 53, 54, 55,
                              58, 59, 56, 57, 60, 61, 62, 64, 63, 65, 66, 67, 68, 69, 70};
    for (int code = 71; code <= 98; ++code)
        order.push_back(code);
    for (int code : {22, 23, 21, 20, 25, 24})
        order.push_back(code);
    for (int code = 26; code <= 42; ++code)
        order.push_back(code);
    return order;
}

// Switch lists are written as "%d" of 1 or 0, one key per item.
bool SaveFlags(const std::vector<OptionFlagItem>& flags,
               const std::function<bool(const HrString&, int)>& write) {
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
    if (!selectSection(kColorSection)) {
        markModified();
        closeFile();
        return false;
    }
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
    if (read && value > 0.0 && std::isfinite(value))
        mMatchPrecision = value;
    closeFile();
    return ok;
}

void OptionsColorSetting::resetDefaults() {
    for (int i = 1; i < 4; ++i)
        setColor(i, kDefaultColors[i]);
    setMatchPrecision(1.0);
    setActiveLineWidth(3);
}

void OptionsColorSetting::assign(const OptionsColorSetting& other) {
    assignBase(other);
    for (int i = 0; i < 4; ++i)
        mColors[i] = other.mColors[i];
    mMatchPrecision = other.mMatchPrecision;
    mActiveLineWidth = other.mActiveLineWidth;
}

// ---- OptionsSymbolTabSetting ----

OptionsSymbolTabSetting::OptionsSymbolTabSetting() {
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

HrString OptionsGrahpicsSetting::itemNameOfCode(int code) {
    for (const ItemName& entry : kItemNames)
        if (entry.code == code)
            return HrString(entry.name);
    return HrString("");
}

OptionsGrahpicsSetting::OptionsGrahpicsSetting() {
    for (int code : DefaultGraphicsOrder())
        mFlags.push_back({itemNameOfCode(code), true});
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
    for (OptionFlagItem& item : mFlags) {
        if (!item.on)
            unregisterCompareKind(item.name);
        else
            registerCompareKind(item.name);
    }
}

namespace {

// Steps shared by register and unregister: the enabled registry and the kind's
// creator and code, or null.
SubRuleCreatorRegistry* LookUpKind(const HrString& itemName, SubRuleCreatorFn& creator,
                                   int32_t& code) {
    if (itemName.isEmpty())
        return nullptr;
    creator = nullptr;
    code = 0;
    if (!FindSubRuleCreatorByItemName(itemName, creator, code))
        return nullptr;
    if (code < 16 || code > 98 || !creator) {
        NoteUnexpected();
        return nullptr;
    }
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->enabledSubRuleCreators() : nullptr;
}

} // namespace

bool OptionsGrahpicsSetting::registerCompareKind(const HrString& itemName) {
    SubRuleCreatorFn creator = nullptr;
    int32_t code = 0;
    SubRuleCreatorRegistry* enabled = LookUpKind(itemName, creator, code);
    if (!enabled)
        return false;
    if (enabled->findCreator(code))
        return true;
    return enabled->addCreator(creator, code);
}

bool OptionsGrahpicsSetting::unregisterCompareKind(const HrString& itemName) {
    SubRuleCreatorFn creator = nullptr;
    int32_t code = 0;
    SubRuleCreatorRegistry* enabled = LookUpKind(itemName, creator, code);
    if (!enabled)
        return false;
    if (enabled->findCreator(code))
        enabled->removeCreator(code);
    return true;
}

void OptionsGrahpicsSetting::assign(const OptionsGrahpicsSetting& other) {
    assignBase(other);
    mFlags = other.mFlags;
}
