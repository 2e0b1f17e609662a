// Sub-rule registries: entries by type code, item names, switching kinds.
#include "tests/rules/tree_fixture.h"

#include "subrules/EntityPropertySubRules.h"
#include "subrules/LineArcCircleSubRules.h"
#include "subrules/SubRuleFamily.h"

using namespace treetest;

namespace {

// A valid creator that yields no detail. It also serves as a recognisable start value, to show
// whether a lookup has written to its output.
VkScoreCmpSubRule* MakeNothing(DnDbObject*) {
    return nullptr;
}
VkScoreCmpSubRule* MakeLayerName(DnDbObject*) {
    return new LayerNameSubRule();
}

} // namespace

// A null creator or type code 0 is refused. Adding a code a second time reports success but keeps
// the first entry, so the result does not tell whether anything was added.
TEST(TreeRegistry, AddCreatorRefusesNullAndKeepsFirst) {
    SubRuleCreatorRegistry registry;
    EXPECT_FALSE(registry.addCreator(nullptr, 17));
    EXPECT_FALSE(registry.addCreator(&MakeLayerName, 0));
    EXPECT_TRUE(registry.entries().empty());

    EXPECT_TRUE(registry.addCreator(&MakeLayerName, 17));
    EXPECT_TRUE(registry.addCreator(&MakeNothing, 17));
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.findCreator(17)->creator(), &MakeLayerName);

    // Removing a code that is not registered changes nothing.
    registry.removeCreator(18);
    EXPECT_EQ(registry.entries().size(), 1u);
    registry.removeCreator(17);
    EXPECT_EQ(registry.findCreator(17), nullptr);
}

// Names must match exactly; display names, trailing blanks and empty names fail. A failed lookup
// leaves both outputs as the caller set them, hence the start values -1 and MakeNothing.
TEST(TreeRegistry, ItemNameLeadsToTypeCode) {
    const struct {
        const char* name;
        bool found;
        int32_t type;
        SubRuleCreatorFn creator;
    } cases[] = {
        {"直线点", true, 45, &LineScoreCmpSubRule::create},
        {"对象图层", true, 17, &LayerNameSubRule::create},
        {"圆弧角度", true, 53, &ArcAngleDataSubRule::create},
        {"填充标高", true, 72, SubRuleMemberCreator(72)},
        {"层名", false, -1, &MakeNothing}, // a display name, not an item name
        {"对象图层 ", false, -1, &MakeNothing},
        {"", false, -1, &MakeNothing},
    };
    for (const auto& c : cases) {
        SubRuleCreatorFn creator = &MakeNothing;
        int32_t type = -1;
        EXPECT_EQ(FindSubRuleCreatorByItemName(HrString(c.name), creator, type), c.found) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(creator, c.creator) << c.name;
    }
    int count = 0;
    const SubRuleMemberInfo* members = SubRuleMembers(count);
    EXPECT_EQ(count, 82);
    // Every option item names a built class, so no detail kind can be switched on in vain.
    for (int i = 0; i < count; ++i) {
        SubRuleCreatorFn creator = &MakeNothing;
        int32_t type = -1;
        EXPECT_TRUE(FindSubRuleCreatorByItemName(HrString(members[i].itemName), creator, type))
            << members[i].itemName;
        EXPECT_EQ(type, members[i].type) << members[i].itemName;
        EXPECT_NE(creator, nullptr) << members[i].itemName;
        // The way by name and the way by type code must end at the same creator, or a kind
        // switched on by name would build a different detail than a record read by type.
        EXPECT_EQ(creator, SubRuleMemberCreator(members[i].type)) << members[i].itemName;
    }
}

TEST(TreeRegistry, AllClassesCreatedByTypeCode) {
    ScoreAppContext* context = Context();
    ASSERT_NE(context, nullptr);
    const SubRuleCreatorRegistry* all = context->subRuleCreators();
    const struct {
        int32_t type;
        const char* tag;
    } members[] = {
        {17, "层名"},   {18, "颜色"},   {43, "对象线宽"}, {44, "对象线型"},
        {45, "直线点"}, {51, "圆半径"}, {52, "圆弧半径"}, {53, "圆弧角度"},
    };
    // Entries stand in start-up order, all 82 classes once, 49 never.
    const std::vector<int32_t> startUp = {17, 18, 43, 44, 16, 19, 34, 33, 31, 32, 37, 38,
                                          35, 36, 39, 40, 41, 42, 21, 23, 20, 22, 25, 24,
                                          27, 26, 30, 29, 28, 45, 46, 50, 47, 48, 51, 52,
                                          53, 54, 55, 58, 59, 56, 57, 60, 61, 62, 64, 63};
    std::vector<int32_t> expected;
    for (int32_t type : startUp)
        expected.push_back(type);
    for (int32_t type = 65; type <= 98; ++type)
        expected.push_back(type);
    // Checks the expected list itself: 48 codes in start-up order plus the 34 codes from 65 to 98
    // make 82.
    ASSERT_EQ(expected.size(), 82u);
    for (int32_t type : expected)
        EXPECT_NE(SubRuleMemberCreator(type), nullptr) << type;
    std::vector<int32_t> order;
    for (VkTempRule* entry : all->entries())
        order.push_back(entry->type());
    // Comparing whole lists finds a missing, doubled or misplaced entry alike. The order matters
    // because the details of an object follow the registry.
    EXPECT_EQ(order, expected);
    for (const auto& m : members) {
        VkTempRule* entry = all->findCreator(m.type);
        ASSERT_NE(entry, nullptr) << m.type;
        // Builds a detail without an entity. The caller owns it, so it is deleted at the end of
        // the pass.
        VkScoreCmpSubRule* detail = entry->createEmpty();
        ASSERT_NE(detail, nullptr) << m.type;
        EXPECT_EQ(detail->ruleKind(), m.type);
        EXPECT_EQ(detail->getTag(), HrString(m.tag)) << m.type;
        EXPECT_DOUBLE_EQ(detail->score(), 1.0);
        delete detail;
    }
    EXPECT_EQ(all->findCreator(49), nullptr);
}

// Switching works on item names, not on display names such as the one refused here, and the
// entries keep the order in which they were first switched on.
TEST(TreeRegistry, SwitchingKindsByItemName) {
    SubRuleCreatorRegistry enabled;
    EXPECT_FALSE(RegisterCompareKind(enabled, HrString("")));
    EXPECT_FALSE(RegisterCompareKind(enabled, HrString("层名")));
    EXPECT_TRUE(RegisterCompareKind(enabled, HrString("填充标高")));
    // Takes the hatch kind out again, so that the counts below concern the other two kinds only.
    enabled.removeCreator(72);
    EXPECT_TRUE(RegisterCompareKind(enabled, HrString("对象颜色")));
    EXPECT_TRUE(RegisterCompareKind(enabled, HrString("圆半径")));
    // Switching on a kind twice succeeds without a second entry, and 18 keeps its place before 51.
    EXPECT_TRUE(RegisterCompareKind(enabled, HrString("对象颜色")));
    ASSERT_EQ(enabled.entries().size(), 2u);
    EXPECT_EQ(enabled.entries()[0]->type(), 18);
    EXPECT_EQ(enabled.entries()[1]->type(), 51);

    EXPECT_TRUE(UnregisterCompareKind(enabled, HrString("对象颜色")));
    // The result says that the name is known, not that an entry was removed: the second call finds
    // nothing to remove and still returns true.
    EXPECT_TRUE(UnregisterCompareKind(enabled, HrString("对象颜色")));
    EXPECT_FALSE(UnregisterCompareKind(enabled, HrString("")));
    ASSERT_EQ(enabled.entries().size(), 1u);
    EXPECT_EQ(enabled.entries()[0]->type(), 51);
}
