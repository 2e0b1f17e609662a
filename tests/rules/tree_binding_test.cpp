// Score items and objects against drawings opened by the drawing access: binding,
// the repair that looks entities up again by their box, and object topology.
#include "tests/rules/tree_fixture.h"

#include "rules/DbHelp.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace treetest;

namespace {

// The tests build score items by hand over an opened drawing and check what the items do with
// handles, entity boxes and relations. SetUp opens two drawings; newItem hangs an item in the
// shared sample and objectOn gives that item an object on the one entity of a layer, so the item
// has to come first. The tests then pair objects, rename or remove items, or write an item and
// read it back before binding it to the second drawing.
class TreeBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed fatal assertion here keeps the test body from running, so no test works on a
        // drawing that did not open.
        ASSERT_NE(Context(), nullptr);
        // The registry belongs to the process-wide context. An empty list clears the kinds an
        // earlier test switched on, so objectOn always starts from the same state.
        EnableKinds({});
        ASSERT_TRUE(drawing.readDrawing(HrString(DataFile("tree_sample.dxf").c_str())));
        ASSERT_TRUE(moved.readDrawing(HrString(DataFile("tree_sample_moved.dxf").c_str())));
    }

    VkScoreRule* newItem(const char* name) {
        auto* item = new VkScoreRule();
        item->setName(name);
        item->setGraphic(true);
        item->setParent(&sample);
        sample.scoreRules().push_back(item);
        return item;
    }

    VkScoreObjectRule* objectOn(VkScoreRule* item, const char* layer) {
        std::vector<DnDbObjectId> ids;
        // This method returns a value, so only the non-fatal EXPECT forms can be used. It runs on
        // after a failure, which is why the empty list is handled below.
        EXPECT_TRUE(drawing.collectByLayer(HrString(layer), ids));
        EXPECT_EQ(ids.size(), 1u) << layer;
        auto* object = new VkScoreObjectRule();
        object->setEntityId(ids.empty() ? DnDbObjectId() : ids[0]);
        // An object's parent is the item's drawing rule, not the item itself.
        object->setParent(&item->drawingRule());
        object->createSubRulesFromEntity();
        object->setEntityClassName(object->objectId());
        item->objectRules().push_back(object);
        return object;
    }

    // Relations are looked up by the low 32 bits of a handle. Handles that differ only above them
    // give the same key: 0x10000002A and 0x2A both become 0x2A.
    static uint32_t key(const VkScoreObjectRule* object) {
        return static_cast<uint32_t>(object->handle().value() & 0xFFFFFFFFu);
    }

    DbHelp drawing;
    DbHelp moved;
    // Declared last and so destroyed first, while the drawings that its objects' ids come from
    // still exist.
    VkScoreSampleRule sample;
};

} // namespace

TEST_F(TreeBinding, ObjectTopologyPairsValidObjectsInListOrder) {
    VkScoreRule* item = newItem("墙体");
    VkScoreObjectRule* circle = objectOn(item, "circle");
    // Placed between valid objects to show that it is passed over: four paired objects would give
    // 6 relations, the three valid ones give 3.
    item->objectRules().push_back(new VkScoreObjectRule()); // neither id nor handle
    VkScoreObjectRule* arc = objectOn(item, "arc");
    VkScoreObjectRule* line = objectOn(item, "Walls");
    item->buildTopology();

    ScoreTopologyMap* topology = item->objectTopology();
    ASSERT_NE(topology, nullptr);
    size_t relations = 0;
    // The outer map is keyed by the first object of a pair and the inner one by the second, so the
    // total is the sum over the inner maps.
    for (const auto& [first, inner] : topology->entries())
        relations += inner->entries().size();
    EXPECT_EQ(relations, 3u);
    const struct {
        const VkScoreObjectRule* first;
        const VkScoreObjectRule* second;
    } pairs[] = {{circle, arc}, {circle, line}, {arc, line}};
    // A pair is stored under the object that comes earlier in the list; the order of the lookup
    // keys therefore matters.
    for (const auto& p : pairs) {
        auto inner = topology->entries().find(key(p.first));
        ASSERT_NE(inner, topology->entries().end());
        EXPECT_EQ(inner->second->entries().count(key(p.second)), 1u);
    }
    ScoreTopoBase* circleToLine = topology->findRelation(key(circle), key(line));
    ASSERT_NE(circleToLine, nullptr);
    EXPECT_TRUE(circleToLine->firstPoint() == DnGePoint3d(20, 20, 0));
    EXPECT_TRUE(circleToLine->secondPoint() == DnGePoint3d(6, 6.5, 0));

    // The relations travel with the item's record.
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    ASSERT_TRUE(item->write(&writer));
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(Reload(writer, reader));
    VkScoreRule loaded;
    ASSERT_TRUE(loaded.read(&reader));
    // The keys come from handles, so the relation is found although the loaded item has not been
    // bound to a drawing.
    EXPECT_NE(loaded.objectTopology()->findRelation(key(arc), key(line)), nullptr);
}

TEST_F(TreeBinding, RenameAndRemovalCarryTheItemRelations) {
    VkScoreRule* walls = newItem("墙体");
    objectOn(walls, "Walls");
    VkScoreRule* circle = newItem("圆");
    objectOn(circle, "circle");
    VkScoreRule* arc = newItem("弧");
    objectOn(arc, "arc");
    ScoreKeyTopologyMap* items = sample.keyTopologyMap();
    ASSERT_NE(items, nullptr);
    // The middle item is second in one relation and first in the other, so a rename has to change
    // both an inner and an outer key.
    for (auto [a, b] : {std::pair{"墙体", "圆"}, std::pair{"圆", "弧"}}) {
        auto* relation = new ScoreTopoBase();
        relation->setFromPoints(DnGePoint3d(), DnGePoint3d(1, 1, 0));
        ASSERT_TRUE(items->addRelation(HrString(a), HrString(b), relation));
    }

    ASSERT_TRUE(circle->rename(HrString("大圆")));
    EXPECT_EQ(items->findRelation(HrString("墙体"), HrString("圆")), nullptr);
    EXPECT_NE(items->findRelation(HrString("墙体"), HrString("大圆")), nullptr);
    EXPECT_NE(items->findRelation(HrString("大圆"), HrString("弧")), nullptr);

    circle->removeFromParent();
    // Removal drops the relations on both sides of the item, so no entry is left under a name that
    // the sample no longer has.
    EXPECT_EQ(items->findRelation(HrString("墙体"), HrString("大圆")), nullptr);
    EXPECT_EQ(items->findRelation(HrString("大圆"), HrString("弧")), nullptr);
    EXPECT_EQ(sample.scoreRules().size(), 2u);
}

TEST_F(TreeBinding, BindingLooksHandlesUpWithoutMakingIds) {
    VkScoreRule* item = newItem("墙体");
    VkScoreObjectRule* line = objectOn(item, "Walls");
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    ASSERT_TRUE(item->write(&writer));
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(Reload(writer, reader));
    VkScoreRule loaded;
    ASSERT_TRUE(loaded.read(&reader));
    VkScoreObjectRule* object = loaded.firstObjectRule();
    ASSERT_NE(object, nullptr);
    // The record brings back the handle but no valid id; the id appears only after binding.
    EXPECT_FALSE(object->objectId().isValid());

    EXPECT_FALSE(loaded.bindToDatabase(nullptr));
    // Bound to the other drawing, not the one the object was made from: the handle alone decides
    // the match.
    ASSERT_TRUE(loaded.bindToDatabase(&moved));
    EXPECT_EQ(object->objectId().handle(), line->handle());

    VkScoreObjectRule unknown;
    unknown.setHandle(DnDbHandle(0xFFFFFF));
    EXPECT_FALSE(unknown.bindObjectId(&drawing));
    DnDbObjectId id;
    // The false argument asks for no new id. The handle is still unknown here, so the failed
    // binding above did not register it.
    EXPECT_NE(drawing.database()->getObjectId(id, false, DnDbHandle(0xFFFFFF)), Dn::eOk);
    VkScoreObjectRule variable;
    variable.setKind(ObjectKind_SysVar);
    // An object of this kind binds successfully without an id or a handle.
    EXPECT_TRUE(variable.bindObjectId(&drawing));
}

TEST_F(TreeBinding, RepairFindsEntitiesByBoxAndKeepsHandlesOtherwise) {
    VkScoreRule* item = newItem("墙体");
    VkScoreObjectRule* line = objectOn(item, "Walls");
    VkScoreObjectRule* circle = objectOn(item, "circle");
    const DnDbHandle lineHandle = line->handle();
    const DnDbHandle circleHandle = circle->handle();

    // Unchanged drawing: nothing to repair.
    EXPECT_FALSE(item->refreshObjects(&drawing));
    EXPECT_EQ(line->handle(), lineHandle);

    // A stale handle is found again by the entity's box; the moved circle matches
    // no box and keeps its handle.
    line->setHandle(DnDbHandle(0xABCDE));
    EXPECT_TRUE(item->refreshObjects(&moved));
    EXPECT_EQ(line->handle(), lineHandle);
    EXPECT_EQ(circle->handle(), circleHandle);
    // The first pass put the line right, so nothing changes now. The circle still matches no box,
    // and that alone does not count as a repair.
    EXPECT_FALSE(item->refreshObjects(&moved));
}
