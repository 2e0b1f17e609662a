#include "subrules/SubRuleFamily.h"

#include "core/ScoreUtils.h"
#include "subrules/AttributeSubRules.h"
#include "subrules/BlockReferenceSubRules.h"
#include "subrules/DimStyleRecordSubRules.h"
#include "subrules/EllipseSubRules.h"
#include "subrules/EntityPropertySubRules.h"
#include "subrules/HatchSubRules.h"
#include "subrules/LayerRecordSubRules.h"
#include "subrules/LineArcCircleSubRules.h"
#include "subrules/LwPolylineSubRules.h"
#include "subrules/MTextSubRules.h"
#include "subrules/PolylineSubRules.h"
#include "subrules/SysVarSubRules.h"
#include "subrules/TextStyleRecordSubRules.h"
#include "subrules/TextSubRules.h"

namespace {

// Item names in the order they are tested.
const SubRuleMemberInfo kMembers[] = {
    {17, "对象图层", "层名"},                             // LayerNameSubRule
    {18, "对象颜色", "颜色"},                             // ColorDataSubRule
    {16, "系统变量", nullptr},                            // SysVarSubRule
    {45, "直线点", "直线点"},                             // LineScoreCmpSubRule
    {19, "符号表记录名称", "符号表记录名称"},             // SymbolTabRecNameSubRule
    {22, "层表线型", "图层线型"},                         // LayerTabRecLineTypeSubRule
    {23, "层表冻结", "图层冻结"},                         // LayerTabRecFrozenSubRule
    {21, "层表颜色", "图层颜色"},                         // LayerTabRecColorSubRule
    {20, "层表关闭", "图层开关"},                         // LayerTabRecIsoffSubRule
    {25, "层表线宽", "图层线宽"},                         // LayerTabRecLineWeightSubRule
    {24, "层表锁定", "图层锁定"},                         // LayerTabRecLockedSubRule
    {43, "对象线宽", "对象线宽"},                         // LineWeightDataSubRule
    {44, "对象线型", "对象线型"},                         // LtypeDataSubRule
    {26, "文字样式文件名", "文本样式文件名"},             // TextStyleTabRecFileNameSubRule
    {27, "文本样式大字体文件名", "文本样式大字体文件名"}, // TextStyleTabRecBigFontFnameSubRule
    {28, "文本样式宽度因子", "文本样式宽度因子"},         // TextStyleTabRecXScaleSubRule
    {29, "文本样式字型", "文本样式字型"},                 // TextStyleTabRecIsShapeFileSubRule
    {30, "文本样式语言", "文本样式语言"},                 // TextStyleTabRecFontSubRule
    {31, "标注样式尺寸界线超出尺寸线", "标注样式尺寸界线超出尺寸线"}, // DimStyleTabRecDimExeSubRule
    {32, "标注样式尺寸界线起点偏移量", "标注样式尺寸界线起点偏移量"}, // DimStyleTabRecDimExoSubRule
    {33, "标注样式箭头", "标注样式箭头"},                             // DimStyleTabRecDimBlkSubRule
    {34, "标注样式箭头大小", "标注样式箭头大小"},                     // DimStyleTabRecDimAszSubRule
    {35, "标注样式文字样式名", "标注样式文字样式名"},             // DimStyleTabRecDimTxtstySubRule
    {36, "标注样式文字高度", "标注样式文字高度"},                 // DimStyleTabRecDimTxtSubRule
    {37, "标注样式文字从尺寸线偏移", "标注样式文字从尺寸线偏移"}, // DimStyleTabRecDimGapSubRule
    {38, "标注样式文字对齐", "标注样式文字对齐"},     // DimStyleTabRecDimTextAjustSubRule
    {39, "标注样式调整选项", "标注样式调整选项"},     // DimStyleTabRecDimFitSubRule
    {40, "标注样式文字位置", "标注样式文字位置"},     // DimStyleTabRecDimTmoveSubRule
    {41, "标注样式特征比例", "标注样式特征比例"},     // DimStyleTabRecDimScaleSubRule
    {42, "标注样式调整文字", "标注样式调整文字"},     // DimStyleTabRecDimFitTxtSubRule
    {46, "多段线顶点", "多段线顶点"},                 // PolyVertexDataSubRule
    {50, "多段线长度", "多段线长度"},                 // PolyLengthDataSubRule
    {47, "二维多段线标高", "二维多段线标高"},         // Poly2dElevationDataSubRule
    {48, "二维多段线厚度", "二维多段线厚度"},         // Poly2dThicknessDataSubRule
    {51, "圆半径", "圆半径"},                         // CircleRadiusDataSubRule
    {52, "圆弧半径", "圆弧半径"},                     // ArcRadiusDataSubRule
    {53, "圆弧角度", "圆弧角度"},                     // ArcAngleDataSubRule
    {54, "文字对齐点", "文字对齐点"},                 // TextAlignmentPointDataSubRule
    {55, "文字高度", "文字高度"},                     // TextHeightDataSubRule
    {58, "文字倾斜角", "文字倾斜角"},                 // TextObliqueDataSubRule
    {59, "文字旋转角", "文字旋转角"},                 // TextRotationDataSubRule
    {56, "文字对正类型", "文字对正类型"},             // TextAlignmentModeDataSubRule
    {57, "文字镜像方式", "文字镜像方式"},             // TextMirroredDataSubRule
    {60, "文字所用文字样式", "文字所用文字样式"},     // TextTextStyleDataSubRule
    {61, "文字内容", "文字内容"},                     // TextTextStringDataSubRule
    {62, "多行文字高度信息", "多行文字高度信息"},     // MTextHeightDataSubRule
    {64, "多行文字附着点信息", "多行文字附着点信息"}, // MTextAttachmentDataSubRule
    {63, "多行文字文字样式", "多行文字文字样式"},     // MTextStyleDataSubRule
    {65, "多行文字背景信息", "多行文字背景信息"},     // MTextBkgndDataSubRule
    {66, "多行文字内容", "多行文字内容"},             // MTextContentsDataSubRule
    {67, "多行文字X轴方向", "多行文字X轴方向"},       // MTextDirectionDataSubRule
    {68, "多行文字图形方向", "多行文字图形方向"},     // MTextFlowDirectionDataSubRule
    {69, "多行文字列信息", "多行文字列信息"},         // MTextColumnDataSubRule
    {70, "多行文字旋转角度", "多行文字旋转角度"},     // MTextRotationDataSubRule
    {71, "填充是否关联对象", "填充是否关联对象"},     // HatchAssociativeDataSubRule
    {72, "填充标高", "填充标高"},                     // HatchElevationDataSubRule
    {73, "填充图案角度", "填充图案角度"},             // HatchPatternAngleDataSubRule
    {74, "填充图案名称", "填充图案名称"},             // HatchPatternNameDataSubRule
    {75, "填充图案是否双向", "填充图案是否双向"},     // HatchIsPatternDoubleDataSubRule
    {76, "填充图案类型", "填充图案类型"},             // HatchPatternTypeDataSubRule
    {77, "填充图案比例", "填充图案比例"},             // HatchPatternScaleDataSubRule
    {78, "填充图案间距", "填充图案间距"},             // HatchPatternSpaceDataSubRule
    {79, "填充风格", "填充风格"},                     // HatchStyleDataSubRule
    {80, "是否实体图案填充", "是否实体图案填充"},     // HatchIsSolidFillDataSubRule
    {81, "填充边界数", "填充边界数"},                 // HatchNumLoopsDataSubRule
    {82, "优化多段线标高", "优化多段线标高"},         // LwPolyElevationDataSubRule
    {83, "优化多段线顶点数", "优化多段线顶点数"},     // LwPolyNumVertsDataSubRule
    {84, "优化多段线是否闭合", "优化多段线是否闭合"}, // LwPolyIsClosedDataSubRule
    {85, "优化多段线是否只包含线段", "优化多段线是否只包含线段"}, // LwPolyIsOnlyLinesDataSubRule
    {86, "优化多段线点数据", "优化多段线点数据"},                 // LwPolyPointsDataSubRule
    {87, "优化多段线法向", "优化多段线法向"},                     // LwPolyNormalDataSubRule
    {88, "椭圆半径", "椭圆半径"},                                 // EllipseRadiusDataSubRule
    {89, "椭圆轴", "椭圆轴"},                                     // EllipseAxisDataSubRule
    {90, "椭圆起终角度", "椭圆起终角度"},                         // EllipseAngleDataSubRule
    {91, "椭圆法向", "椭圆法向"},                                 // EllipseNormalDataSubRule
    {92, "块引用名称", "块引用名称"},                             // InsertBlockTabRecDataSubRule
    {93, "块引用法向", "块引用法向"},                             // InsertNormalDataSubRule
    {94, "块引用旋转角度", "块引用旋转角度"},                     // InsertRotationDataSubRule
    {95, "块引用缩放比例", "块引用缩放比例"},                     // InsertScaleFactorsDataSubRule
    {96, "属性文字多行文字信息", "属性文字多行文字信息"},         // AttributeMTextDataSubRule
    {97, "属性文字标志", "属性文字标志"},                         // AttributeFlagDataSubRule
    {98, "属性文字标签", "属性文字标签"},                         // AttributeTagDataSubRule
};

constexpr int kMemberCount = static_cast<int>(sizeof(kMembers) / sizeof(kMembers[0]));

// Start-up order of the all-classes registry; 49 is not used.
const int32_t kRegistrationOrder[] = {
    17, 18, 43, 44, 16, 19, 34, 33, 31, 32, 37, 38, 35, 36, 39, 40, 41, 42, 21, 23, 20,
    22, 25, 24, 27, 26, 30, 29, 28, 45, 46, 50, 47, 48, 51, 52, 53, 54, 55, 58, 59, 56,
    57, 60, 61, 62, 64, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
};

// Each file of members lists its creators; a member missing from every list is not
// part of this build yet.
std::span<const MemberCreator> (*const kCreatorLists[])() = {
    &EntityPropertyCreators,  &LineArcCircleCreators,  &SysVarCreators,     &LayerRecordCreators,
    &TextStyleRecordCreators, &DimStyleRecordCreators, &PolylineCreators,   &TextCreators,
    &MTextCreators,           &HatchCreators,          &LwPolylineCreators, &EllipseCreators,
    &BlockReferenceCreators,  &AttributeCreators,
};

} // namespace

SubRuleCreatorFn SubRuleMemberCreator(int32_t type) {
    for (auto list : kCreatorLists) {
        for (const MemberCreator& member : list()) {
            if (member.type == type)
                return member.create;
        }
    }
    return nullptr;
}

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
            creator = SubRuleMemberCreator(member.type);
            type = member.type;
            return true;
        }
    }
    return false;
}

void RegisterAllSubRuleCreators(SubRuleCreatorRegistry& all) {
    for (int32_t type : kRegistrationOrder) {
        if (SubRuleCreatorFn creator = SubRuleMemberCreator(type))
            all.addCreator(creator, type);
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
