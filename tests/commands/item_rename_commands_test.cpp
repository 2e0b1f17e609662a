// Renaming and editing score items, run as typed in the real host with the
// plug-in loaded: the name and score dialogs, and the picks of items placed by
// a reference item.
#include "command_host_fixture.h"

#include "core/ScoreLayout.h"
#include "rules/DbHelp.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"

namespace {

// Score items are renamed and edited here through their dialogs, and the order, identity and
// relations of the sample's items are checked afterwards. The set-up leaves four items in the
// order 甲, 乙, 包含, 中线, with an active relation between the first two. Tests pass the target's name
// in the ruleFilePath slot and queue the dialog's answers in the order they are used. An edit of
// name, score or reference keeps the item object in place, while new picks replace it with a new
// one at the end of the list.
class ItemRenameCommandsTest : public PlanSampleTest {
protected:
    void SetUp() override {
        PlanSampleTest::SetUp();
        ASSERT_TRUE(openDrawing(path));
        // A fatal assertion inside the helper returns only from the helper; the wrapper stops the
        // set-up as well.
        ASSERT_NO_FATAL_FAILURE(addOutlineItems());
        ScoreTopoBase* relation = sample->keyTopologyMap()->findRelation("甲", "乙");
        ASSERT_NE(relation, nullptr);
        relation->updateVector();
        // An included item around the circle, and a centre line: the bottom line.
        SCalExtents range;
        // The reference range is larger than the pick window below, 40 by 40 against 22 by 22, and
        // both are centred on 50,25.
        range.setFromExtents(DnDbExtents(DnGePoint3d(30, 5, 0), DnGePoint3d(70, 45, 0)));
        ASSERT_TRUE(withWindow({39, 14}, {61, 36}, [&](dn_name set) {
            return sample->appendIncludedRule("包含", 4, set, "甲", range);
        }));
        // The window is only 2 units high, from -1 to 1, so it takes what lies along the bottom
        // edge and leaves the circle out.
        ASSERT_TRUE(withWindow({-1, -1}, {101, 1}, [&](dn_name set) {
            return sample->appendMiddleLineRule("中线", 3, set, "乙");
        }));
        ASSERT_TRUE(sample->saveRuleFile("R", false));
        context->setWorkState(WorkStateRuleEditing);
        context->layout()->setIncludedScore(20);
        context->layout()->setCentreLineScore(20);
    }
    // The entities inside a window, as a selection set handed to build.
    template <class Build>
    bool withWindow(std::pair<double, double> low, std::pair<double, double> high, Build build) {
        // The answers are queued before dnedSSGet because the selection reads them as typed input.
        // The last, empty one ends it.
        DnHost::queueAnswers({"W", Point(low), Point(high), ""});
        dn_name set = {0, 0};
        const bool selected = dnedSSGet(nullptr, nullptr, nullptr, nullptr, set) == kDnRtNorm;
        // Cleared whether or not the selection succeeded, so that unused answers do not reach the
        // next command.
        DnHost::clearAnswers();
        // build runs only with a valid set, which is freed right after, whatever build returned.
        // It must therefore not hold on to the set.
        const bool built = selected && build(set);
        if (selected)
            dnedSSFree(set);
        return built;
    }
    static std::string Point(std::pair<double, double> p) {
        // Coordinates are cut to whole numbers: 39 and 14 give "39,14", and a fraction would be
        // lost.
        return std::to_string(int(p.first)) + "," + std::to_string(int(p.second));
    }
    // Names come in list order, so comparing them checks positions too.
    std::vector<std::string> itemNames() const {
        std::vector<std::string> names;
        for (VkScoreRule* item : sample->scoreRules())
            names.push_back(item->name().text());
        return names;
    }
    VkScoreRule* item(const char* name) { return sample->findScoreRule(name); }
    std::string runOn(const char* command, const char* itemName,
                      const std::vector<std::string>& answers) {
        // The slot is named for a rule file, but these commands read the item's name from it.
        putFileName(context->ruleFilePath(), itemName);
        return run(command, answers);
    }
    static int Count(const std::string& text, const std::string& piece) {
        int n = 0;
        // The search moves on by one character after each hit, so overlapping matches count as
        // well.
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ItemRenameCommandsTest, RenameKeepsTheRelationAndAsksAgainForATakenName) {
    // The unchanged name and another item's name open the dialog again.
    const std::string shown =
        runOn("RenameRuleName", "甲",
              {"@set nameEdit 甲", "@ok", "@set nameEdit 乙", "@ok", "@set nameEdit 墙", "@ok"});
    // Three dialogs for three tries: 甲 is unchanged, 乙 is taken, 墙 is accepted. The refusals show
    // no message box, which the next check confirms.
    EXPECT_EQ(Count(shown, "Dialog \"重命名评分项\""), 3) << shown;
    EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"墙", "乙", "包含", "中线"}));
    // The relation moves to the new name, and nothing may remain under the old one.
    EXPECT_TRUE(sample->keyTopologyMap()->isRelationActive("墙", "乙"));
    EXPECT_EQ(sample->keyTopologyMap()->findRelation("甲", "乙"), nullptr);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    EXPECT_EQ(*context->ruleFilePath(), nullptr);

    // Cancel, an unknown item: nothing changes.
    sample->unmarkRuleFileModified("R");
    runOn("RenameRuleName", "墙", {"@cancel"});
    runOn("RenameRuleName", "无此项", {"@set nameEdit 新", "@ok"});
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"墙", "乙", "包含", "中线"}));
    EXPECT_FALSE(sample->isRuleFileModified("R"));
}

TEST_F(ItemRenameCommandsTest, EditingAGraphicItemTakesNameAndScore) {
    const struct {
        const char* what;
        std::vector<std::string> answers;
        const char* name;
        double score;
        bool told; // "重命名大项已存在，请重新命名！"
    } kCases[] = {
        {"zero score, own name", {"@set scoreEdit 0", "@ok"}, "甲", 0, false},
        {"another item's name: asked again with the item's own name and the typed score",
         {"@set nameEdit 乙", "@set scoreEdit 6", "@ok", "@ok", "@ok"},
         "甲",
         6,
         true},
        {"a new name", {"@set nameEdit 外框", "@set scoreEdit 8", "@ok"}, "外框", 8, false},
        {"cancel", {"@set nameEdit 丁", "@cancel"}, "外框", 8, false},
    };
    // The cases build on each other. The third renames the item to 外框, so the fourth has to ask
    // for it by that name.
    const char* current = "甲";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string shown = runOn("ModifyAndRenameScoreRule", current, c.answers);
        // Only the second case may show the message. There the typed name 乙 is dropped, but the
        // typed score 6 survives into the second dialog.
        EXPECT_EQ(shown.find(Message("重命名大项已存在，请重新命名！")) != std::string::npos,
                  c.told)
            << shown;
        // Read by position rather than by name, which also shows that the edit left the item first
        // in the list.
        VkScoreRule* edited = sample->scoreRules()[0];
        EXPECT_STREQ(edited->name().text(), c.name);
        EXPECT_DOUBLE_EQ(edited->score(), c.score);
        current = c.name;
    }
    EXPECT_TRUE(sample->keyTopologyMap()->isRelationActive("外框", "乙"));
}

TEST_F(ItemRenameCommandsTest, IncludedItemKeepsItsPlaceWithoutANewPick) {
    VkScoreRule* included = item("包含");
    const size_t objects = included->objectRules().size();
    // A copy taken before the command, so the comparison below is with the old range and not with
    // the item's present one.
    const SCalExtents range = included->referencedExtents();
    const std::string shown =
        runOn("ModifyAndRenameScoreRule", "包含",
              {"@set nameEdit 圆内", "@set scoreEdit 5", "@select referenceCombo 乙", "@ok"});
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"甲", "乙", "圆内", "中线"})) << shown;
    // The same pointer in the same place means the item was changed, not made again.
    EXPECT_EQ(sample->scoreRules()[2], included);
    EXPECT_DOUBLE_EQ(included->score(), 5);
    EXPECT_STREQ(included->referencedName().text(), "乙");
    EXPECT_EQ(included->objectRules().size(), objects);
    EXPECT_EQ(included->referencedExtents().mMin, range.mMin);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
}

TEST_F(ItemRenameCommandsTest, NewPicksMakeANewItemAtTheEnd) {
    // A new range asks for the entities again; the item is made anew, last.
    const std::string shown =
        runOn("ModifyAndRenameScoreRule", "包含",
              {"@click rangeButton", "@result 3", "0,0", "101,51", "@ok", "@ok",
               "@click entitiesButton", "@result 4", "W", "-1,-1", "101,51", "", "@ok"});
    // The first "@ok" follows the new range but no new entities, so the dialog asks for them
    // before it accepts the second.
    EXPECT_NE(shown.find(Message("请选择图形实体！")), std::string::npos) << shown;
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"甲", "乙", "中线", "包含"}));
    // Fetched after the command, because the item is a new object and an earlier pointer would not
    // lead to it.
    VkScoreRule* made = sample->scoreRules().back();
    EXPECT_EQ(made->itemType(), ItemType_Included);
    // The second window spans the outline as well as the circle, hence several objects.
    EXPECT_GE(made->objectRules().size(), 3u);
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), made);
    EXPECT_TRUE(sample->keyTopologyMap()->isRelationActive("甲", "乙"));
}

// A re-creation that fails leaves the item where it was with its objects; the
// user is told and the current path names the sample.
TEST_F(ItemRenameCommandsTest, AFailedRecreationKeepsTheOldItem) {
    VkScoreRule* line = item("中线");
    // The pointer and the object count are kept to show that the failure left the very same item
    // untouched.
    const size_t objects = line->objectRules().size();
    // The circle alone holds no centre line.
    const std::string shown =
        runOn("ModifyAndRenameScoreRule", "中线",
              {"@click linesButton", "@result 5", "W", "39,14", "61,36", "", "@ok"});
    EXPECT_NE(shown.find(Message("修改失败！")), std::string::npos) << shown;
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"甲", "乙", "包含", "中线"}));
    EXPECT_EQ(item("中线"), line);
    EXPECT_EQ(line->objectRules().size(), objects);
    EXPECT_TRUE(sample->keyTopologyMap()->isRelationActive("甲", "乙"));
    // The current path leads to the first item, not to the line whose edit failed.
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), sample->scoreRules()[0]);

    // A cancelled pick ends the edit, telling why.
    EXPECT_NE(runOn("ModifyAndRenameScoreRule", "中线", {"@click linesButton", "@result 5", "^C"})
                  .find(Message("用户取消命令！")),
              std::string::npos);
    // A cancel during the pick leaves the same item object in the list too.
    EXPECT_EQ(item("中线"), line);
}

} // namespace
