// Automatic scoring in the real host of papers written again in many orders of their
// entities: three holes with chamfer circles and an outline around them, two related
// items, where a hole drawn again over itself or every entity drawn again a hair off must
// never cost marks.
#include "command_host_fixture.h"

#include "platform/db/DnDb.h"
#include "results/CScoreData.h"
#include "rules/ScoreTopology.h"
#include "tests/rules/entity_orders.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Checks that the order in which a drawing's entities are written does not change its automatic
// score. Each row names a paper, how many orders to ask for and whether the relation is activated.
// The fixture builds a two-item rule file from the sample drawing, then the test writes the paper
// once per order, grades the whole batch in one command run and expects full marks for each copy.
// The rule file has to be current before that run starts.
struct OrdersRow {
    const char* what;
    const char* paper; // in the rules tests' data
    size_t orders;
    bool activeRelation;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of OrdersRow.
void PrintTo(const OrdersRow& row, std::ostream* os) {
    *os << row.what;
}

class AutoScoringOrders : public CommandHostTest, public ::testing::WithParamInterface<OrdersRow> {
protected:
    static fs::path Grade(const char* name) { return fs::path(ORV_GRADE_DATA) / name; }

    // The sample open and current: item 孔组 of its six circles, 外形 of its four lines.
    void makeSample(bool activeRelation) {
        const std::string path = (folder / "样卷/holes.dxf").string();
        fs::create_directories(folder / "样卷");
        fs::copy_file(Grade("choice_holes_sample.dxf"), path);
        ASSERT_TRUE(openDrawing(path));
        VkScoreSampleRule* sample = addSample(path);
        ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
        ASSERT_TRUE(sample->setCurrentRuleFile("R"));
        DnDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(dnOpenObject(space, dnDocManagerPtr()->curDocument()->database()->modelSpaceId(),
                               DnDb::kForRead),
                  Dn::eOk);
        // The ids are copied into a vector of their own, so the block table record can be closed
        // before they are used.
        const std::vector<DnDbObjectId> ids = space->entities();
        space->close();
        // Guards the iterator arithmetic below: ids 0 to 5 go to the first item and 6 to 9 to the
        // second.
        ASSERT_EQ(ids.size(), 10u);
        ASSERT_TRUE(
            sample->appendEntityRuleFromIds({ids.begin(), ids.begin() + 6}, HrString("孔组"), 20));
        ASSERT_TRUE(
            sample->appendEntityRuleFromIds({ids.begin() + 6, ids.end()}, HrString("外形"), 20));
        // The relation is looked up by both item names, so both items must have been appended
        // first.
        ScoreTopoBase* relation =
            sample->keyTopologyMap()->findRelation(HrString("孔组"), HrString("外形"));
        ASSERT_NE(relation, nullptr);
        if (activeRelation)
            relation->updateVector();
        ASSERT_TRUE(sample->saveRuleFile("R", false));
    }
};

TEST_P(AutoScoringOrders, EveryOrderScoresFull) {
    const OrdersRow& row = GetParam();
    makeSample(row.activeRelation);
    const std::string from = Grade(row.paper).string();
    const std::vector<std::vector<size_t>> orders =
        ordertest::Orders(ordertest::EntityCount(from), row.orders);
    fs::create_directories(folder / "class");
    for (size_t n = 0; n < orders.size(); ++n) {
        // Starting at 100 keeps the numbers three digits wide, so 30 orders give order_100 to
        // order_129 and sort by name as written.
        const fs::path paper = folder / "class" / ("order_" + std::to_string(100 + n) + ".dxf");
        ASSERT_TRUE(ordertest::WriteInOrder(from, orders[n], paper.string()));
        context->addExamPaper(HrString(paper.c_str()));
    }
    run("AutoScoreExamToWork");
    CScoreResultData* data = context->resultData();
    ASSERT_NE(data, nullptr);
    // Without this check an empty result would pass, since the loop below would have nothing to
    // compare.
    ASSERT_EQ(data->childCount(), int(orders.size()));
    // Full marks are the two items' 20 + 20. A failed EXPECT does not stop the loop, so every
    // order that loses marks is listed by path.
    for (int i = 0; i < data->childCount(); ++i)
        EXPECT_FLOAT_EQ(data->childAt(i)->score(), 40.0f) << Text(data->childAt(i)->path());
}

INSTANTIATE_TEST_SUITE_P(
    Papers, AutoScoringOrders,
    ::testing::Values(
        OrdersRow{"a hole drawn once more over itself", "choice_holes_over.dxf", 30, false},
        OrdersRow{"the same, the relation active", "choice_holes_over.dxf", 30, true},
        OrdersRow{"every entity drawn again a hair off", "choice_holes_hair.dxf", 20, false},
        OrdersRow{"the same, the relation active", "choice_holes_hair.dxf", 20, true}),
    [](const ::testing::TestParamInfo<OrdersRow>& info) {
        // Dropping the 7 characters of "choice_" and replacing the dot gives, for example,
        // holes_over_dxf_active. The suffix keeps names unique where two rows share a paper.
        std::string name = std::string(info.param.paper).substr(7) + "_" +
                           (info.param.activeRelation ? "active" : "inactive");
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
