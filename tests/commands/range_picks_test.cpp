// The rectangle and selection picks, answered as a script answers them.
#include "command_host_fixture.h"

#include "commands/RangePicks.h"
#include "core/SCalExtents.h"

namespace {

class RangePicksTest : public CommandHostTest {};

TEST_F(RangePicksTest, ARangePickedEitherWayRoundIsTheSame) {
    const struct {
        std::vector<std::string> answers;
        int result;
    } kCases[] = {
        {{"10,5", "30,20"}, kDnRtNorm},
        {{"30,20", "10,5"}, kDnRtNorm},
        {{"30,5", "10,20"}, kDnRtNorm},
        {{"10,20", "30,5"}, kDnRtNorm},
        {{"^C"}, kDnRtCancel},
        {{"10,5", ""}, DnEdJig::kNull},
        {{"10,5", "^C"}, DnEdJig::kCancel},
    };
    for (const auto& c : kCases) {
        DnHost::queueAnswers(c.answers);
        SCalExtents range;
        ASSERT_EQ(PickWindowRect(range), c.result) << c.answers[0];
        DnHost::clearAnswers();
        if (c.result != kDnRtNorm) {
            EXPECT_FALSE(range.isValid());
            continue;
        }
        EXPECT_TRUE(range.isValid());
        EXPECT_EQ(range.mMin, DnGePoint3d(10, 5, 0)) << c.answers[0];
        EXPECT_EQ(range.mMax, DnGePoint3d(30, 20, 0)) << c.answers[0];
        EXPECT_EQ(range.mWidth, 20);
        EXPECT_EQ(range.mHeight, 15);
    }
}

TEST_F(RangePicksTest, EmptySelectionsAskAgainAndTheSetStaysTheCallers) {
    const std::string path = copySample("plan.dxf");
    ASSERT_TRUE(openDrawing(path));
    dn_name set = {0, 0};
    bool holds = false;
    // A window around nothing, then one around everything.
    DnHost::queueAnswers(
        {"W", "-1000,-1000", "-999,-999", "", "W", "-1000,-1000", "1000,1000", ""});
    EXPECT_EQ(SelectIncludedEntities(set, holds), kDnRtNorm);
    EXPECT_TRUE(holds);
    int32_t length = 0;
    EXPECT_EQ(dnedSSLength(set, &length), kDnRtNorm);
    EXPECT_GE(length, 3);
    EXPECT_NE(DnHost::transcript().find("用户选择零个对象，请重新选择！"), std::string::npos);
    DnHost::queueAnswers({"^C"});
    EXPECT_EQ(SelectCentreLines(set, holds), kDnRtCancel);
    EXPECT_FALSE(holds);
    DnHost::clearAnswers();
}

} // namespace
