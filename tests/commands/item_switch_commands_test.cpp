// Switching the current item and binding an object to another entity, run as
// typed in the real host with the plug-in loaded.
#include "command_host_fixture.h"

#include "platform/db/DnDbObject.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <cstdio>

namespace {

// Two commands that work on an existing path are tested here: one makes another item current, the
// other binds an object to a different entity. Both read their target from a context slot filled
// beforehand, and the tests check the path or the object afterwards. The set-up opens the drawing
// before it makes the outline items.
class ItemSwitchCommandsTest : public PlanSampleTest {
protected:
    void SetUp() override {
        PlanSampleTest::SetUp();
        ASSERT_TRUE(openDrawing(path));
        ASSERT_NO_FATAL_FAILURE(addOutlineItems());
    }
    static std::string HandleText(const DnDbObjectId& id) {
        DnDbObject* object = nullptr;
        EXPECT_EQ(dnOpenObject(object, id, DnDb::kForRead), Dn::eOk);
        char text[32];
        // Lower-case hexadecimal, as typed at the pick prompt.
        std::snprintf(text, sizeof text, "%llx",
                      static_cast<unsigned long long>(object->handle().value()));
        object->close();
        return text;
    }
    VkScoreRule* item(int i) { return sample->scoreRules()[size_t(i)]; }
};

TEST_F(ItemSwitchCommandsTest, SwitchNamesTheChosenItemAndItsFirstObject) {
    // The path starts at the second object of item 0, so both the item and the object have to
    // change.
    FreePathChain(context->currentSamplePath());
    *context->currentSamplePath() =
        MakeObjectPath(sample->getTag(), item(0), item(0)->objectRules()[1]);
    // The list puts the clicked item into the item node.
    static_cast<ScoreRulePathObject*>(
        FindPathNode(*context->currentSamplePath(), PathKind_ScoreRule))
        ->setRule(item(1));
    run("SwitchCurScoreRule");
    EXPECT_EQ(GetPathRule(*context->currentSamplePath()), item(1));
    // An object of the former item must not stay in the path; the new item's first object replaces
    // it.
    EXPECT_EQ(GetPathObjectRule(*context->currentSamplePath()), item(1)->objectRules()[0]);
    EXPECT_EQ(Text(GetPathFirstFileName(*context->currentSamplePath())), path);
}

TEST_F(ItemSwitchCommandsTest, RedefineBindsTheObjectAndMarksTheRuleFile) {
    VkScoreObjectRule* object = item(1)->objectRules()[0];
    sample->unmarkRuleFileModified("R");
    run("RedefineObjRule", {HandleText(ids[0])}); // empty slot: nothing
    // The object's binding before any change, which the empty slot must leave alone.
    EXPECT_EQ(object->objectId(), ids[2]);

    *context->removePath() = MakeObjectPath(sample->getTag(), item(1), object);
    const std::string shown = run("RedefineObjRule", {HandleText(ids[0])});
    EXPECT_NE(shown.find(Message("重定义对象成功！")), std::string::npos) << shown;
    EXPECT_EQ(object->objectId(), ids[0]);
    EXPECT_TRUE(sample->isRuleFileModified("R"));
    // The command empties the slot, so the next run needs a new path.
    EXPECT_EQ(*context->removePath(), nullptr);

    *context->removePath() = MakeObjectPath(sample->getTag(), item(1), object);
    EXPECT_NE(run("RedefineObjRule", {"^C"}).find(Message("用户取消命令！")), std::string::npos);
    // Cancelling keeps the binding made by the successful run.
    EXPECT_EQ(object->objectId(), ids[0]);
}

} // namespace
