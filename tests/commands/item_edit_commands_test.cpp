// Score changes, highlights and the diagnostic command, run as typed in the real
// host with the plug-in loaded.
#include "command_host_fixture.h"

#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbObject.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <cmath>

namespace {

// Scores, highlights, removals, relations and the diagnostic command are tested here by running
// real commands and reading the rule tree afterwards. A test puts items into the sample, either
// built by hand or made from the drawing's outline layer, and then leaves a path in one of the
// context's slots to name the target. The command takes its target from that slot, so the slot has
// to be filled before run(). Results are read from weights, achieved scores, the log, the printed
// text and the slots themselves, several of which a command is expected to leave null.
class ItemEditCommandsTest : public PlanSampleTest {
protected:
    // An item of full score S whose objects hold one detail item each per weight given.
    VkScoreRule* addItem(double score, std::vector<std::vector<double>> objects) {
        // The numbers in objects are weights, not points. With score 10 and {{1}, {1}} the weights
        // total 2, so each detail is worth 10 * 1 / 2 = 5 points. The item goes into the sample's
        // list as a raw pointer, so a test that takes it out again has to delete it.
        auto* item = new VkScoreRule;
        item->setName("图形");
        item->setDefaultScore(score);
        for (const auto& weights : objects) {
            auto* object = new VkScoreObjectRule;
            object->setParent(item);
            for (double w : weights) {
                auto* detail = new VkScoreCmpSubRule;
                detail->setDefaultScore(w);
                detail->setParent(object);
                object->subRules().push_back(detail);
            }
            item->objectRules().push_back(object);
        }
        sample->scoreRules().push_back(item);
        return item;
    }
    // Neither index is checked, so both the object and the detail must exist.
    static VkScoreCmpSubRule* Detail(VkScoreRule* item, int object, int index) {
        return item->objectRules()[size_t(object)]->subRules()[size_t(index)];
    }
    void askScore(VkScoreRule* item, int object, int detail, float points) {
        // The slot holds a raw chain, so the old one is freed before the pointer is overwritten.
        // This only states the request; scores change when a command is run.
        FreePathChain(context->scorePath());
        *context->scorePath() = MakeScorePath(sample->getTag(), item,
                                              item->objectRules()[size_t(object)], detail, points);
    }
    // Entity items on the drawing's layer, the drawing open and active.
    VkScoreRule* addEntityItem() {
        // attachCurrentDocument works on the active drawing, so the drawing is opened first. The
        // item gets the layer's name, which lets tests find it again with findScoreRule.
        EXPECT_TRUE(openDrawing(path));
        DbSampleHelp drawing;
        EXPECT_TRUE(drawing.attachCurrentDocument());
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(drawing.collectByLayer("轮廓", ids));
        EXPECT_TRUE(sample->appendEntityRuleFromIds(ids, "轮廓", 20));
        return sample->scoreRules().back();
    }
};

TEST_F(ItemEditCommandsTest, DetailWeightsFollowTheAskedPoints) {
    // The asked points become a weight while the total weight stays 2. Asking 7.5 of 10 gives 7.5
    // / 10 * 2 = 1.5, and the other detail keeps the remaining 0.5.
    const struct {
        float asked;
        double first, second; // weights afterwards
    } kCases[] = {
        {7.5f, 1.5, 0.5}, // worked example: worth 7.5 and 2.5 points
        {2.5f, 0.5, 1.5},
        {10.1f, 1, 1}, // above the item's full score: refused
        {-1, 1, 1},
    };
    // Each round builds a fresh item, so the weights start at 1 and 1 whatever the round before
    // did.
    for (const auto& c : kCases) {
        VkScoreRule* item = addItem(10, {{1}, {1}});
        askScore(item, 0, 0, c.asked);
        run("ModifiedDefSubCmpScore");
        EXPECT_NEAR(Detail(item, 0, 0)->defaultScore(), c.first, 1e-5) << c.asked;
        EXPECT_NEAR(Detail(item, 1, 0)->defaultScore(), c.second, 1e-5) << c.asked;
        // The slot is emptied after a refusal too, so no path is left pointing at the item deleted
        // below.
        EXPECT_EQ(*context->scorePath(), nullptr);
        sample->scoreRules().pop_back();
        delete item;
    }
    // An item whose weights hold no points changes nothing.
    VkScoreRule* empty = addItem(0, {{1}, {1}});
    // Zero points is neither negative nor above a full score of 0, so this request differs from
    // the refused ones above: here there are no points to share out by weight.
    askScore(empty, 0, 0, 0);
    run("ModifiedDefSubCmpScore");
    EXPECT_EQ(Detail(empty, 0, 0)->defaultScore(), 1);
}

TEST_F(ItemEditCommandsTest, AchievedScoresMoveWithinTheObjectOrTheItem) {
    // One object of two details, 5 points each; the first scored 2.5, the second 5.
    VkScoreRule* item = addItem(10, {{1, 1}});
    // Achieved scores use the same unit as weights. One unit is 10 / 2 = 5 points here, so 0.5
    // stands for 2.5 points.
    Detail(item, 0, 0)->setAchievedScore(0.5);
    Detail(item, 0, 1)->setAchievedScore(1);
    askScore(item, 0, 0, 5.1f); // above the detail's 5 points
    run("ModifiedCmpSubCmpScore");
    EXPECT_EQ(Detail(item, 0, 0)->achievedScore(), 0.5);
    // The first detail rises from 2.5 to 5 points and the second pays for it, falling from 5 to
    // 2.5, which is 0.5 in weight units. The object's sum stays 7.5 points.
    askScore(item, 0, 0, 5);
    run("ModifiedCmpSubCmpScore");
    EXPECT_NEAR(Detail(item, 0, 0)->achievedScore(), 1, 1e-5);
    EXPECT_NEAR(Detail(item, 0, 1)->achievedScore(), 0.5, 1e-5);

    // Two objects of 5 points each, both full: the first asked 7 takes 2 from the other.
    VkScoreRule* two = addItem(10, {{1}, {1}});
    // Detail index -1 in the path below addresses the object as a whole. Its 7 points exceed its
    // own share of 5, yet are accepted because the item's total of 10 still holds: 7 / 5 = 1.4
    // units here and 0.6 units, or 3 points, in the other object.
    Detail(two, 0, 0)->setAchievedScore(1);
    Detail(two, 1, 0)->setAchievedScore(1);
    FreePathChain(context->scorePath());
    *context->scorePath() = MakeScorePath(sample->getTag(), two, two->objectRules()[0], -1, 7.0f);
    run("ModifiedObjCmpScore");
    EXPECT_NEAR(Detail(two, 0, 0)->achievedScore() * 5, 7, 1e-4);
    EXPECT_NEAR(Detail(two, 1, 0)->achievedScore() * 5, 3, 1e-4);
}

TEST_F(ItemEditCommandsTest, HighlightThenAnotherSampleThenAnyCommand) {
    addEntityItem();
    run("HighlightAllScoreRule");
    // A filled slot shows that a highlight is on record; without it the switch below would prove
    // nothing.
    ASSERT_NE(*context->unhighlightPath(), nullptr);
    // The rules go with the switch; the highlight record must not reach them.
    const std::string other = copySample("other.dxf");
    addSample(other, false);
    putFileName(context->currentSamplePath(), other);
    run("SetCurSample");
    EXPECT_STREQ(context->rules()->currentSample()->getTag().text(), other.c_str());
    run("DebugView", {"B"});
    // The first run filled the record; this one, with the other sample current, must leave it
    // empty.
    run("HighlightAllScoreRule");
    EXPECT_EQ(*context->unhighlightPath(), nullptr);
}

// Leaving rule editing and every answer of a removal take the highlight away first, and
// each says so in the log.
TEST_F(ItemEditCommandsTest, LeavingEditingAndRemovalsTakeTheHighlightAway) {
    // The checks below compare positions of log entries, so the level is set before any command
    // runs.
    context->setLogLevel(1);
    enum Target { None, Item, Object };
    const struct {
        const char* command;
        Target target;
        const char* answer;
        const char* first; // logged before the highlight goes; null: after it
        const char* after;
        bool removed;
    } kCases[] = {
        {"ExitEditScoreRule", None, nullptr, nullptr, "退出编辑评分规则", false},
        {"RemoveFrom", Item, "@no", "移除评分大项", nullptr, false},
        {"RemoveFrom", Item, "@yes", "移除评分大项", nullptr, true},
        {"RemoveFrom", Object, "@yes", "移除评分对象", nullptr, true},
    };
    // The cases share one sample. An item is made only when an earlier case removed it: the one
    // kept by "@no" is used again for "@yes", and the object case then starts with a new one.
    for (const auto& c : kCases) {
        VkScoreRule* item = sample->findScoreRule("轮廓");
        if (!item)
            item = addEntityItem();
        // Set in every round because the first case ends in WorkStateIdle.
        context->setWorkState(WorkStateRuleEditing);
        // As the score-item list names an item: the sample, the item, a plain step.
        auto namePath = [&](PathObjectBase** slot, VkScoreObjectRule* object) {
            // The file node heads the chain and carries the sample's tag; the item, an optional
            // object and the plain step are appended in that order.
            FreePathChain(slot);
            auto* file = new FileNamePathObject;
            file->setFileName(sample->getTag());
            AppendRuleToPath(file, item);
            if (object)
                AppendObjectRuleToPath(file, object);
            file->appendPlainStep();
            *slot = file;
        };
        namePath(context->highlightPath(), nullptr);
        run("HighlightScoreRule");
        // Something has to be highlighted first, or the emptiness checked after the command would
        // mean nothing.
        ASSERT_FALSE(DnHost::display().highlighted.empty()) << c.command;
        if (c.target != None)
            namePath(context->removePath(), c.target == Object ? item->objectRules()[0] : nullptr);
        // Counted before the command, as the loss of a single object shows only as a smaller
        // count.
        const size_t objects = item->objectRules().size();
        // The result is dropped on purpose: the later newLog() then holds just what this command
        // wrote.
        newLog();
        run(c.command, c.answer ? std::vector<std::string>{c.answer} : std::vector<std::string>{});
        EXPECT_TRUE(DnHost::display().highlighted.empty()) << c.command << c.answer;
        EXPECT_EQ(*context->unhighlightPath(), nullptr);
        const std::string log = newLog();
        // This entry is the pivot for the order: c.first has to come before it and c.after has to
        // follow it.
        const size_t cleared = log.find("非高亮对象");
        ASSERT_NE(cleared, std::string::npos) << log;
        if (c.first) {
            EXPECT_LT(log.find(c.first), cleared) << log;
        }
        if (c.after) {
            EXPECT_NE(log.find(c.after, cleared), std::string::npos) << log;
            EXPECT_EQ(context->workState(), WorkStateIdle);
        }
        VkScoreRule* left = sample->findScoreRule("轮廓");
        // Removing an object may take the whole item along, so a missing item counts as removed as
        // well. It is tested first because left is null then.
        const bool removed =
            c.target == Object ? !left || left->objectRules().size() < objects : !left;
        EXPECT_EQ(removed, c.removed) << c.command << c.answer;
    }
}

TEST_F(ItemEditCommandsTest, DebugViewOptions) {
    addEntityItem();
    DbHelp drawing;
    ASSERT_TRUE(drawing.attachCurrentDocument());
    std::vector<DnDbObjectId> ids;
    ASSERT_TRUE(drawing.collectByLayer("轮廓", ids));
    char handle[32];
    DnDbEntity* entity = nullptr;
    ASSERT_EQ(dnOpenObject(entity, ids[0], DnDb::kForRead), Dn::eOk);
    // Handles are typed as hexadecimal text. The first outline entity supplies one that exists,
    // and it is closed before any command looks it up.
    std::snprintf(handle, sizeof handle, "%llX",
                  static_cast<unsigned long long>(entity->handle().value()));
    entity->close();

    const struct {
        std::vector<std::string> answers;
        const char* printed; // "" nothing to look for
    } kCases[] = {
        {{"", "^C"}, "DebugView option"},
        {{"S"}, path.c_str()},
        {{"B"}, "当前HalvekTessarion版本为： "},
        {{"F", "xyz", "^C"}, "句柄无效！"},
        {{"F", "FFFFFF", "^C"}, "没有找到对应的实体！"},
        {{"F", handle, "^C"}, "实体名："},
        {{"V", "轮廓", "^C"}, "实体包围盒\n     中心点:("},
        {{"V", "无此项", "^C"}, "要查看的评分项不存在！"},
    };
    // The first answer picks the option, the next ones feed its prompts, and "^C" leaves a prompt
    // that would ask again. "xyz" is no handle at all, while "FFFFFF" is well formed but matches
    // no entity, hence two different messages.
    for (const auto& c : kCases) {
        const std::string shown = run("DebugView", c.answers);
        EXPECT_NE(shown.find(c.printed), std::string::npos) << c.answers[0] << shown;
    }

    run("DebugView", {"L", "3"});
    EXPECT_EQ(context->logLevel(), 3);
    // Cancelling the prompt keeps the level set just before.
    run("DebugView", {"L", "^C"});
    EXPECT_EQ(context->logLevel(), 3);

    // "FI" is the repair, not "F"; the repair of every item keeps the items.
    const std::string repaired = run("DebugView", {"FI", "*", "^C"});
    EXPECT_NE(repaired.find("请输入要修复的评分项名称："), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find("请输入实体句柄："), std::string::npos);
    // addEntityItem made one item, so a count of 1 shows that the repair neither dropped nor
    // doubled it.
    EXPECT_EQ(sample->scoreRules().size(), 1u);

    // Index -1 leaves no sample current. This comes last because the cases above need one.
    context->rules()->setCurrentSampleIndex(-1);
    EXPECT_NE(run("DebugView", {"S"}).find("不存在当前样卷!"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ItemEditCommandsTest, SystemVariableItemCappedAndMadeCurrentInAnyState) {
    ASSERT_TRUE(openDrawing(path));
    context->setWorkState(WorkStateIdle);
    const std::vector<std::string> answers = {"@set comboLabels 长度单位", "@set editScore 150",
                                              "@ok"};
    run("CreateSysVarScoreRule", answers);
    ASSERT_EQ(sample->scoreRules().size(), 1u);
    VkScoreRule* item = sample->scoreRules()[0];
    EXPECT_EQ(Text(item->name()), "长度单位");
    // The typed 150 is cut to 100 rather than refused.
    EXPECT_EQ(item->score(), 100);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), item);

    // The same variable is chosen again, so the command reports it and the list stays at one item.
    const std::string again = run("CreateSysVarScoreRule", answers);
    EXPECT_NE(again.find(Message("指定系统变量评分项已经创建！")), std::string::npos) << again;
    EXPECT_EQ(sample->scoreRules().size(), 1u);
    // A cancelled dialog ends quietly, without a message box.
    EXPECT_EQ(run("CreateSysVarScoreRule", {"@cancel"}).find("Message"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ItemEditCommandsTest, RelationsAreSwitchedOffNotDeleted) {
    ASSERT_TRUE(openDrawing(path));
    DbSampleHelp drawing;
    ASSERT_TRUE(drawing.attachCurrentDocument());
    std::vector<DnDbObjectId> ids;
    ASSERT_TRUE(drawing.collectByLayer("轮廓", ids));
    // Each of the three items below takes one entity of its own.
    ASSERT_GE(ids.size(), 3u);
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ids[0]}, "甲", 10));
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ids[1]}, "乙", 10));
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ids[2]}, "丙", 10));
    ScoreKeyTopologyMap* relations = sample->keyTopologyMap();
    ASSERT_NE(relations, nullptr);
    for (auto [a, b] : {std::pair{"甲", "乙"}, {"甲", "丙"}}) {
        // findRelation returns null for an unknown pair, so this is asserted before the call
        // through its result.
        ASSERT_NE(relations->findRelation(a, b), nullptr);
        relations->findRelation(a, b)->updateVector();
    }
    // Cleared so that the mark found after the command is the command's own.
    sample->unmarkRuleFileModified("R");

    // Named the other way round: the pair is found all the same.
    auto* first = new FileNamePathObject;
    // The file-name nodes carry item names here, one for each side of the relation.
    first->setFileName("乙");
    auto* second = new FileNamePathObject;
    second->setFileName("甲");
    first->append(second);
    first->appendPlainStep();
    FreePathChain(context->topoRemovePath());
    *context->topoRemovePath() = first;
    run("RemoveRuleTopo");
    // Switched off means inactive but still found in the map. The pair 甲 and 丙 shows that only the
    // named relation was touched.
    EXPECT_FALSE(relations->isRelationActive("甲", "乙"));
    EXPECT_NE(relations->findRelation("甲", "乙"), nullptr);
    EXPECT_TRUE(relations->isRelationActive("甲", "丙"));
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    EXPECT_EQ(*context->topoRemovePath(), nullptr);

    // This command gets no path; it has to reach the pair the first one left active.
    run("RemoveAllRuleTopos");
    EXPECT_FALSE(relations->isRelationActive("甲", "丙"));
    EXPECT_NE(relations->findRelation("甲", "丙"), nullptr);
}

} // namespace
