// Score objects built on a real sample drawing: details, records, copies, centre lines.
#include "tests/rules/tree_fixture.h"

#include <cmath>

#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace treetest;

namespace {

// Members are destroyed in reverse order, so sample goes before the drawing that the objects' ids
// lead into. Each test gets a new item, which SetUp links to the sample both ways: by parent
// pointer and by list entry.
class TreeObject : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests can rely on an open
    // drawing and a linked item.
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        ASSERT_TRUE(drawing.isOpen());
        item->setParent(&sample);
        sample.scoreRules().push_back(item);
    }

    // An object of the item, made the way the item builders make one.
    VkScoreObjectRule* objectOn(const char* layer, int32_t kind = ObjectKind_Entity) {
        const DnDbObjectId id = drawing.byLayer(layer);
        // ASSERT needs a function returning void, so a missing layer is only reported here and
        // building goes on with the invalid id.
        EXPECT_TRUE(id.isValid()) << layer;
        auto* object = new VkScoreObjectRule();
        object->setKind(kind);
        object->setEntityId(id);
        object->setParent(&item->drawingRule());
        // Details come from the kinds enabled at this moment, filtered by the entity set above.
        // Tests therefore call EnableKinds before objectOn; switching kinds afterwards leaves the
        // details of a built object as they are.
        object->createSubRulesFromEntity();
        object->setEntityClassName(id);
        item->objectRules().push_back(object);
        return object;
    }

    // Keeps the list order, so comparing the result checks the sequence of the details as well as
    // their presence.
    static std::vector<int32_t> kinds(const VkScoreObjectRule* object) {
        std::vector<int32_t> out;
        for (VkScoreCmpSubRule* detail : object->subRules())
            out.push_back(detail->ruleKind());
        return out;
    }

    // The version is set before writing because it decides which fields the record holds: version
    // 1 leaves out the centre-line offset and direction.
    static std::vector<uint8_t> record(VkScoreObjectRule* object, int32_t version) {
        VkScoreRuleFiler writer(false);
        writer.setVersion(version);
        EXPECT_TRUE(object->write(&writer));
        return Written(writer);
    }

    Drawing drawing{DataFile("tree_sample.dxf")};
    VkScoreSampleRule sample;
    VkScoreRule* item = new VkScoreRule();
};

} // namespace

// The lookup is exact: another case, a trailing blank or an unlisted class returns the input
// unchanged, so a caller gets a printable name for those too.
TEST(TreeObjectNames, EntityClassDisplayNames) {
    const struct {
        const char* dxf;
        const char* shown;
    } cases[] = {
        {"CIRCLE", "圆"},
        {"LAYER", "图层"},
        {"LWPOLYLINE", "优化多段线"},
        {"STYLE", "文字样式"},
        {"circle", "circle"},
        {"LINE ", "LINE "},
        {"WIPEOUT", "WIPEOUT"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntityClassDisplayName(HrString(c.dxf)), HrString(c.shown)) << c.dxf;
}

// The switch order decides the detail order, and kinds that do not fit the entity drop out. Of the
// seven kinds, the line loses 51 and 52, the circle 45 and 52, the arc 51 and 45.
TEST_F(TreeObject, DetailsFollowTheEnabledOrderAndTheEntityKind) {
    EnableKinds({51, 44, 17, 45, 18, 43, 52});
    VkScoreObjectRule* line = objectOn("Walls");
    EXPECT_EQ(kinds(line), (std::vector<int32_t>{44, 17, 45, 18, 43}));
    EXPECT_EQ(line->getTag(), HrString("直线"));
    EXPECT_EQ(line->className(), HrString("LINE"));
    EXPECT_TRUE(line->isValid());
    // Five details at the default score of 1.0 each.
    EXPECT_DOUBLE_EQ(line->fullScore(), 5.0);
    const DnDbExtents box = line->entityExtents();
    EXPECT_DOUBLE_EQ(box.minPoint().x, 2.0);
    EXPECT_DOUBLE_EQ(box.maxPoint().y, 8.0);
    EXPECT_TRUE(line->isClassOfTag(HrString("LINE")));
    EXPECT_FALSE(line->isClassOfTag(HrString("ARC")));

    EXPECT_EQ(kinds(objectOn("circle")), (std::vector<int32_t>{51, 44, 17, 18, 43}));
    EXPECT_EQ(kinds(objectOn("arc")), (std::vector<int32_t>{44, 17, 18, 43, 52}));
}

// The full score is the sum over the details, so an object without any is worth 0 and cannot earn
// points.
TEST_F(TreeObject, NoEnabledKindsGiveNoDetails) {
    EnableKinds({});
    VkScoreObjectRule* object = objectOn("Walls");
    EXPECT_TRUE(object->subRules().empty());
    EXPECT_DOUBLE_EQ(object->fullScore(), 0.0);
}

// Pins the stored layout byte by byte. A changed field order, or a field added without a version
// check, would make older records unreadable.
TEST_F(TreeObject, RecordBytesOfEachVersion) {
    EnableKinds({});
    VkScoreObjectRule* object = objectOn("circle");
    object->setName("圆圈");
    // The handle is taken from the object, so the expected bytes do not depend on the numbering in
    // the sample file.
    const uint64_t handle = object->handle().value();
    for (int32_t version : {1, 2, 3}) {
        Bytes expected;
        expected.base("圆", 1.0, false)
            .ruleType(5)
            .integer(0)
            .extents(DnDbExtents())
            .extents(object->entityExtents());
        expected.boolean(true).integer(0).str("圆圈").str("CIRCLE").handle(handle);
        // Centre-line offset and horizontal flag, present from version 2 on. The circle was never
        // measured, so both hold their defaults.
        if (version >= 2)
            expected.dbl(0.0).boolean(true);
        // The detail count closes the record. No kind is enabled, so it is 0 and no detail
        // follows.
        expected.integer(0);
        EXPECT_EQ(record(object, version), expected.bytes()) << version;
    }
}

TEST_F(TreeObject, RecordRoundTripKeepsDetailsAndCentreLineOnlyFromVersion2) {
    EnableKinds({17, 18, 43, 44, 45});
    VkScoreObjectRule* object = objectOn("cl_vertical", ObjectKind_CentreLine);
    // Gives the object an offset of 6.0 and a vertical direction, both unlike the defaults;
    // otherwise the loss of these fields in version 1 would go unnoticed.
    ASSERT_TRUE(object->computeCentreLineOffset(DnGePoint3d(4, 7, 0)));
    EnableKinds({}); // reading never consults the switches
    for (int32_t version : {1, 2, 3}) {
        VkScoreRuleFiler writer(false);
        writer.setVersion(version);
        ASSERT_TRUE(object->write(&writer));
        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(Reload(writer, reader));
        VkScoreObjectRule loaded;
        ASSERT_TRUE(loaded.read(&reader)) << version;
        EXPECT_EQ(kinds(&loaded), (std::vector<int32_t>{17, 18, 43, 44, 45}));
        // Details read from a record must point to the new object and carry exactly one compare
        // function: with none they could not score, and a second one would count the same property
        // again.
        for (VkScoreCmpSubRule* detail : loaded.subRules()) {
            EXPECT_EQ(detail->parent(), &loaded);
            EXPECT_EQ(detail->compareFns().size(), 1u);
        }
        EXPECT_EQ(loaded.handle(), object->handle());
        EXPECT_DOUBLE_EQ(loaded.centreLineOffset(), version == 1 ? 0.0 : 6.0);
        EXPECT_EQ(loaded.isCentreLineHorizontal(), version == 1);
        // Writing the loaded object again compares every stored field at once. Version 1 passes
        // too, since both sides leave out the values that were lost.
        EXPECT_EQ(record(&loaded, version), record(object, version));
    }
}

TEST_F(TreeObject, UnknownDetailTypeFailsTheRead) {
    EnableKinds({});
    VkScoreObjectRule* object = objectOn("circle");
    Bytes bytes;
    // Both temporary records live until the end of the statement, so the pointer stays valid while
    // raw copies. The 8 bytes cut off are the count of 0, replaced below by a count of 1 and a
    // detail of type 49, which has no registry entry.
    bytes.raw(record(object, 3).data(), record(object, 3).size() - 8); // drop the count
    bytes.integer(1).ruleType(49).base("x", 1, false);
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(LoadBytes(reader, bytes.bytes(), 3));
    VkScoreObjectRule loaded;
    EXPECT_FALSE(loaded.read(&reader));
    // The failed read must not leave a partly built detail in the list.
    EXPECT_TRUE(loaded.subRules().empty());
}

TEST_F(TreeObject, CopyRecreatesEveryDetailByType) {
    // Layer, colour and line details carry display names that are no item names.
    EnableKinds({17, 18, 43, 44, 45});
    VkScoreObjectRule* object = objectOn("Walls");
    // Scores unlike those of a newly made detail show whether the copy takes over values or merely
    // creates details of the same types.
    object->subRules()[0]->setDefaultScore(2.5);
    object->subRules()[1]->setAchievedScore(1.0);
    VkScoreObjectRule copy;
    copy.copyFrom(object);
    EXPECT_EQ(kinds(&copy), kinds(object));
    for (VkScoreCmpSubRule* detail : copy.subRules()) {
        EXPECT_EQ(detail->parent(), &copy);
        EXPECT_EQ(detail->compareFns().size(), 1u);
    }
    EXPECT_EQ(record(&copy, 3), record(object, 3));
    // Checked apart from the bytes, because the record stores the handle and not the id.
    EXPECT_EQ(copy.objectId(), object->objectId());
}

// Two-point lines and polylines that run exactly vertical or horizontal can be measured. Slanted,
// zero-length, bulged, three-vertex and 3-D ones are refused, as is the circle, and the object
// then keeps offset 0 and the horizontal flag.
TEST_F(TreeObject, CentreLineOffsets) {
    EnableKinds({});
    const struct {
        const char* layer;
        bool ok;
        bool horizontal;
        double offset;
    } cases[] = {
        {"cl_vertical", true, false, 6.0},
        {"cl_horizontal", true, true, 13.0},
        {"cl_diagonal", false, true, 0.0},
        {"cl_point", false, true, 0.0},
        {"cl_lwpoly_vertical", true, false, 11.0},
        {"cl_lwpoly_bulged", false, true, 0.0},
        {"cl_lwpoly_three", false, true, 0.0},
        {"cl_poly2d_horizontal", true, true, 5.0},
        {"cl_poly2d_three", false, true, 0.0},
        {"cl_poly3d", false, true, 0.0},
        {"circle", false, true, 0.0},
    };
    for (const auto& c : cases) {
        VkScoreObjectRule* object = objectOn(c.layer, ObjectKind_CentreLine);
        EXPECT_EQ(object->computeCentreLineOffset(DnGePoint3d(4, 7, 0)), c.ok) << c.layer;
        EXPECT_EQ(object->isCentreLineHorizontal(), c.horizontal) << c.layer;
        EXPECT_NEAR(object->centreLineOffset(), c.offset, 1e-9) << c.layer;
    }
    // Only centre-line objects measure an offset.
    EXPECT_FALSE(
        objectOn("cl_vertical", ObjectKind_Entity)->computeCentreLineOffset(DnGePoint3d()));
}

// Either an id or a handle is enough. An object read from a record has only the handle until it is
// tied to a drawing again, and must still count as valid.
TEST_F(TreeObject, ValidityNeedsAnIdOrAHandle) {
    VkScoreObjectRule bare;
    EXPECT_FALSE(bare.isValid());
    EXPECT_TRUE(bare.entityExtents().isEmpty());

    EnableKinds({});
    VkScoreObjectRule* object = objectOn("circle");
    // Read back: the valid flag and the handle, but no id in any open drawing.
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    ASSERT_TRUE(object->write(&writer));
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(Reload(writer, reader));
    VkScoreObjectRule loaded;
    ASSERT_TRUE(loaded.read(&reader));
    EXPECT_FALSE(loaded.objectId().isValid());
    EXPECT_TRUE(loaded.isValid());
    EXPECT_TRUE(loaded.hasSameHandle(object));
    EXPECT_FALSE(loaded.hasSameHandle(nullptr));
}

TEST_F(TreeObject, ObjectivedScoringWithoutGroupScoresOnlyVariableObjects) {
    EnableKinds({17});
    VkScoreObjectRule* entityObject = objectOn("Walls");
    VkScoreObjectRule* variableObject = objectOn("Walls", ObjectKind_SysVar);
    // 0.5 is neither nothing nor the full score of 1.0, so an object left alone can be told from
    // one that was scored again.
    entityObject->subRules()[0]->setAchievedScore(0.5);
    variableObject->subRules()[0]->setAchievedScore(0.5);
    item->drawingRule().scoreObjects(UnusedDrawing(), nullptr, true);
    EXPECT_DOUBLE_EQ(entityObject->achievedScore(), 0.5);
    // With no exam entity the layer detail cannot match.
    EXPECT_DOUBLE_EQ(variableObject->achievedScore(), 0.0);
    EXPECT_FALSE(variableObject->matchedId().isValid());
}

// All five kinds are built on the same circle entity, so the refusal must come from the object's
// kind and not from what the entity is.
TEST_F(TreeObject, RepairLeavesRecordAndVariableObjectsAlone) {
    EnableKinds({});
    for (int32_t kind : {ObjectKind_Layer, ObjectKind_TextStyle, ObjectKind_DimStyle,
                         ObjectKind_Linetype, ObjectKind_SysVar}) {
        VkScoreObjectRule* object = objectOn("circle", kind);
        const DnDbHandle before = object->handle();
        EXPECT_FALSE(object->rebindHandleByBox(UnusedDrawing())) << kind;
        EXPECT_EQ(object->handle(), before) << kind;
    }
    EXPECT_FALSE(item->refreshObjects(nullptr));
}

TEST_F(TreeObject, RemovingTheLastObjectRemovesTheItem) {
    EnableKinds({});
    VkScoreObjectRule* first = objectOn("circle");
    VkScoreObjectRule* second = objectOn("arc");
    first->removeFromParent();
    // The item must still be in the sample here, as the next line reads it. After the second
    // removal only the sample is looked at.
    ASSERT_EQ(sample.scoreRules().size(), 1u);
    EXPECT_EQ(item->objectRules().size(), 1u);
    second->removeFromParent();
    EXPECT_TRUE(sample.scoreRules().empty());
}
