#include "subrules/SubRuleFamily.h"

#include "core/ScoreUtils.h"
#include "subrules/EntityPropertySubRules.h"
#include "subrules/LineArcCircleSubRules.h"

namespace {

// Item names in the order they are tested; the creator getter is null for the
// members whose classes are not part of this build yet.
const SubRuleMemberInfo kMembers[] = {
    {17, "对象图层", "层名", &LayerNameSubRule::getCreator},    // LayerNameSubRule
    {18, "对象颜色", "颜色", &ColorDataSubRule::getCreator},    // ColorDataSubRule
    {16, "系统变量", nullptr, nullptr},                         // SysVarSubRule
    {45, "直线点", "直线点", &LineScoreCmpSubRule::getCreator}, // LineScoreCmpSubRule
    {19, "符号表记录名称", "符号表记录名称", nullptr},          // SymbolTabRecNameSubRule
    {22, "层表线型", "图层线型", nullptr},                      // LayerTabRecLineTypeSubRule
    {23, "层表冻结", "图层冻结", nullptr},                      // LayerTabRecFrozenSubRule
    {21, "层表颜色", "图层颜色", nullptr},                      // LayerTabRecColorSubRule
    {20, "层表关闭", "图层开关", nullptr},                      // LayerTabRecIsoffSubRule
    {25, "层表线宽", "图层线宽", nullptr},                      // LayerTabRecLineWeightSubRule
    {24, "层表锁定", "图层锁定", nullptr},                      // LayerTabRecLockedSubRule
    {43, "对象线宽", "对象线宽", &LineWeightDataSubRule::getCreator}, // LineWeightDataSubRule
    {44, "对象线型", "对象线型", &LtypeDataSubRule::getCreator},      // LtypeDataSubRule
    {26, "文字样式文件名", "文本样式文件名", nullptr}, // TextStyleTabRecFileNameSubRule
    {27, "文本样式大字体文件名", "文本样式大字体文件名",
     nullptr},                                             // TextStyleTabRecBigFontFnameSubRule
    {28, "文本样式宽度因子", "文本样式宽度因子", nullptr}, // TextStyleTabRecXScaleSubRule
    {29, "文本样式字型", "文本样式字型", nullptr},         // TextStyleTabRecIsShapeFileSubRule
    {30, "文本样式语言", "文本样式语言", nullptr},         // TextStyleTabRecFontSubRule
    {31, "标注样式尺寸界线超出尺寸线", "标注样式尺寸界线超出尺寸线",
     nullptr}, // DimStyleTabRecDimExeSubRule
    {32, "标注样式尺寸界线起点偏移量", "标注样式尺寸界线起点偏移量",
     nullptr},                                                 // DimStyleTabRecDimExoSubRule
    {33, "标注样式箭头", "标注样式箭头", nullptr},             // DimStyleTabRecDimBlkSubRule
    {34, "标注样式箭头大小", "标注样式箭头大小", nullptr},     // DimStyleTabRecDimAszSubRule
    {35, "标注样式文字样式名", "标注样式文字样式名", nullptr}, // DimStyleTabRecDimTxtstySubRule
    {36, "标注样式文字高度", "标注样式文字高度", nullptr},     // DimStyleTabRecDimTxtSubRule
    {37, "标注样式文字从尺寸线偏移", "标注样式文字从尺寸线偏移",
     nullptr},                                             // DimStyleTabRecDimGapSubRule
    {38, "标注样式文字对齐", "标注样式文字对齐", nullptr}, // DimStyleTabRecDimTextAjustSubRule
    {39, "标注样式调整选项", "标注样式调整选项", nullptr}, // DimStyleTabRecDimFitSubRule
    {40, "标注样式文字位置", "标注样式文字位置", nullptr}, // DimStyleTabRecDimTmoveSubRule
    {41, "标注样式特征比例", "标注样式特征比例", nullptr}, // DimStyleTabRecDimScaleSubRule
    {42, "标注样式调整文字", "标注样式调整文字", nullptr}, // DimStyleTabRecDimFitTxtSubRule
    {46, "多段线顶点", "多段线顶点", nullptr},             // PolyVertexDataSubRule
    {50, "多段线长度", "多段线长度", nullptr},             // PolyLengthDataSubRule
    {47, "二维多段线标高", "二维多段线标高", nullptr},     // Poly2dElevationDataSubRule
    {48, "二维多段线厚度", "二维多段线厚度", nullptr},     // Poly2dThicknessDataSubRule
    {51, "圆半径", "圆半径", &CircleRadiusDataSubRule::getCreator},  // CircleRadiusDataSubRule
    {52, "圆弧半径", "圆弧半径", &ArcRadiusDataSubRule::getCreator}, // ArcRadiusDataSubRule
    {53, "圆弧角度", "圆弧角度", &ArcAngleDataSubRule::getCreator},  // ArcAngleDataSubRule
    {54, "文字对齐点", "文字对齐点", nullptr},                 // TextAlignmentPointDataSubRule
    {55, "文字高度", "文字高度", nullptr},                     // TextHeightDataSubRule
    {58, "文字倾斜角", "文字倾斜角", nullptr},                 // TextObliqueDataSubRule
    {59, "文字旋转角", "文字旋转角", nullptr},                 // TextRotationDataSubRule
    {56, "文字对正类型", "文字对正类型", nullptr},             // TextAlignmentModeDataSubRule
    {57, "文字镜像方式", "文字镜像方式", nullptr},             // TextMirroredDataSubRule
    {60, "文字所用文字样式", "文字所用文字样式", nullptr},     // TextTextStyleDataSubRule
    {61, "文字内容", "文字内容", nullptr},                     // TextTextStringDataSubRule
    {62, "多行文字高度信息", "多行文字高度信息", nullptr},     // MTextHeightDataSubRule
    {64, "多行文字附着点信息", "多行文字附着点信息", nullptr}, // MTextAttachmentDataSubRule
    {63, "多行文字文字样式", "多行文字文字样式", nullptr},     // MTextStyleDataSubRule
    {65, "多行文字背景信息", "多行文字背景信息", nullptr},     // MTextBkgndDataSubRule
    {66, "多行文字内容", "多行文字内容", nullptr},             // MTextContentsDataSubRule
    {67, "多行文字X轴方向", "多行文字X轴方向", nullptr},       // MTextDirectionDataSubRule
    {68, "多行文字图形方向", "多行文字图形方向", nullptr},     // MTextFlowDirectionDataSubRule
    {69, "多行文字列信息", "多行文字列信息", nullptr},         // MTextColumnDataSubRule
    {70, "多行文字旋转角度", "多行文字旋转角度", nullptr},     // MTextRotationDataSubRule
    {71, "填充是否关联对象", "填充是否关联对象", nullptr},     // HatchAssociativeDataSubRule
    {72, "填充标高", "填充标高", nullptr},                     // HatchElevationDataSubRule
    {73, "填充图案角度", "填充图案角度", nullptr},             // HatchPatternAngleDataSubRule
    {74, "填充图案名称", "填充图案名称", nullptr},             // HatchPatternNameDataSubRule
    {75, "填充图案是否双向", "填充图案是否双向", nullptr},     // HatchIsPatternDoubleDataSubRule
    {76, "填充图案类型", "填充图案类型", nullptr},             // HatchPatternTypeDataSubRule
    {77, "填充图案比例", "填充图案比例", nullptr},             // HatchPatternScaleDataSubRule
    {78, "填充图案间距", "填充图案间距", nullptr},             // HatchPatternSpaceDataSubRule
    {79, "填充风格", "填充风格", nullptr},                     // HatchStyleDataSubRule
    {80, "是否实体图案填充", "是否实体图案填充", nullptr},     // HatchIsSolidFillDataSubRule
    {81, "填充边界数", "填充边界数", nullptr},                 // HatchNumLoopsDataSubRule
    {82, "优化多段线标高", "优化多段线标高", nullptr},         // LwPolyElevationDataSubRule
    {83, "优化多段线顶点数", "优化多段线顶点数", nullptr},     // LwPolyNumVertsDataSubRule
    {84, "优化多段线是否闭合", "优化多段线是否闭合", nullptr}, // LwPolyIsClosedDataSubRule
    {85, "优化多段线是否只包含线段", "优化多段线是否只包含线段",
     nullptr},                                                     // LwPolyIsOnlyLinesDataSubRule
    {86, "优化多段线点数据", "优化多段线点数据", nullptr},         // LwPolyPointsDataSubRule
    {87, "优化多段线法向", "优化多段线法向", nullptr},             // LwPolyNormalDataSubRule
    {88, "椭圆半径", "椭圆半径", nullptr},                         // EllipseRadiusDataSubRule
    {89, "椭圆轴", "椭圆轴", nullptr},                             // EllipseAxisDataSubRule
    {90, "椭圆起终角度", "椭圆起终角度", nullptr},                 // EllipseAngleDataSubRule
    {91, "椭圆法向", "椭圆法向", nullptr},                         // EllipseNormalDataSubRule
    {92, "块引用名称", "块引用名称", nullptr},                     // InsertBlockTabRecDataSubRule
    {93, "块引用法向", "块引用法向", nullptr},                     // InsertNormalDataSubRule
    {94, "块引用旋转角度", "块引用旋转角度", nullptr},             // InsertRotationDataSubRule
    {95, "块引用缩放比例", "块引用缩放比例", nullptr},             // InsertScaleFactorsDataSubRule
    {96, "属性文字多行文字信息", "属性文字多行文字信息", nullptr}, // AttributeMTextDataSubRule
    {97, "属性文字标志", "属性文字标志", nullptr},                 // AttributeFlagDataSubRule
    {98, "属性文字标签", "属性文字标签", nullptr},                 // AttributeTagDataSubRule
};

constexpr int kMemberCount = static_cast<int>(sizeof(kMembers) / sizeof(kMembers[0]));

// Start-up order of the all-classes registry; 49 is not used.
const int32_t kRegistrationOrder[] = {
    17, 18, 43, 44, 16, 19, 34, 33, 31, 32, 37, 38, 35, 36, 39, 40, 41, 42, 21, 23, 20,
    22, 25, 24, 27, 26, 30, 29, 28, 45, 46, 50, 47, 48, 51, 52, 53, 54, 55, 58, 59, 56,
    57, 60, 61, 62, 64, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
};

} // namespace

const SubRuleMemberInfo* SubRuleMembers(int& count) {
    count = kMemberCount;
    return kMembers;
}

const SubRuleMemberInfo* FindSubRuleMember(int32_t type) {
    for (const SubRuleMemberInfo& member : kMembers) {
        if (member.type == type)
            return &member;
    }
    return nullptr;
}

bool FindSubRuleCreatorByItemName(const HrString& itemName, SubRuleCreatorFn& creator,
                                  int32_t& type) {
    if (itemName.isEmpty())
        return false;
    for (const SubRuleMemberInfo& member : kMembers) {
        if (IsSameString(itemName, HrString(member.itemName))) {
            creator = member.getCreator ? member.getCreator() : nullptr;
            type = member.type;
            return true;
        }
    }
    return false;
}

void RegisterAllSubRuleCreators(SubRuleCreatorRegistry& all) {
    for (int32_t type : kRegistrationOrder) {
        const SubRuleMemberInfo* member = FindSubRuleMember(type);
        if (member && member->getCreator)
            all.addCreator(member->getCreator(), type);
    }
}

bool SubRuleNearlyEqual(double exam, double stored) {
    return IsNearlyEqual(exam, stored);
}

bool SubRuleIdenticalText(const HrString& a, const HrString& b) {
    if (a.length() != b.length())
        return false;
    for (int i = 0; i < a.length(); ++i) {
        if (a.text()[i] != b.text()[i])
            return false;
    }
    return true;
}
