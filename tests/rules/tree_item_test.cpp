// Score items: names, records of each item type and version, removal.
#include "tests/rules/tree_fixture.h"

#include "core/SCalExtents.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace treetest;

namespace {

// The tests check an item's name rules, its record, its copy and its removal from a sample. Record
// gives the written bytes for comparison with bytes built by hand or with another item's, while
// RoundTrip passes the item through a scratch file into a new one. The version is set before
// writing because it decides which values the record holds. A failed write is reported but does
// not stop Record, which still returns whatever the writer holds.
std::vector<uint8_t> Record(VkScoreRule& item, int32_t version) {
    VkScoreRuleFiler writer(false);
    writer.setVersion(version);
    EXPECT_TRUE(item.write(&writer));
    return Written(writer);
}

// Writes the item at a version and reads it into a new item.
bool RoundTrip(VkScoreRule& item, int32_t version, VkScoreRule& loaded) {
    VkScoreRuleFiler writer(false);
    writer.setVersion(version);
    VkScoreRuleFiler reader(true);
    // Each step runs only if the one before it succeeded. Reload also gives the reader the
    // writer's version, which the read depends on.
    return item.write(&writer) && Reload(writer, reader) && loaded.read(&reader);
}

} // namespace

TEST(TreeItem, NamesAreNeverEmpty) {
    VkScoreRule item;
    EXPECT_TRUE(item.setName("墙体"));
    EXPECT_FALSE(item.setName(""));
    // The refused empty name leaves the earlier name in place.
    EXPECT_EQ(item.name(), HrString("墙体"));
    EXPECT_TRUE(item.hasName(HrString("墙体")));
    // The whole name has to match; a leading part of it is not enough.
    EXPECT_FALSE(item.hasName(HrString("墙")));
    // Renaming needs the sample that keeps the item's relations.
    EXPECT_FALSE(item.rename(HrString("门窗")));

    VkScoreSampleRule sample;
    auto* owned = new VkScoreRule();
    owned->setName("墙体");
    // Both links are made by hand: the parent, without which a rename is refused, and the entry in
    // the sample's list.
    owned->setParent(&sample);
    sample.scoreRules().push_back(owned);
    // The item has its sample now, so this refusal is due to the empty name alone.
    EXPECT_FALSE(owned->rename(HrString("")));
    EXPECT_TRUE(owned->rename(HrString("门窗")));
    EXPECT_EQ(sample.findScoreRule(HrString("门窗")), owned);
    EXPECT_EQ(sample.findScoreRule(HrString("墙体")), nullptr);
}

TEST(TreeItem, SubjectiveItemBytes) {
    VkScoreRule item;
    item.setName("主观");
    item.setDefaultScore(5.0);
    item.setItemType(ItemType_Subjective);
    Bytes expected;
    expected.base("", 5.0, false).ruleType(7).boolean(false);
    // The item's name is stored as the tag of its visual part; the tag in the item's own base
    // record above stays empty.
    expected.base("主观", 0.0, false).ruleType(3).integer(0);
    // The drawing part ends with its object count, zero here.
    expected.base("", 0.0, false).ruleType(6).integer(0);
    expected.integer(104);
    expected.integer(5).boolean(false).integer(0); // no object relations
    EXPECT_EQ(Record(item, 3), expected.bytes());
}

TEST(TreeItem, ReferencedItemValuesByTypeAndVersion) {
    Context();
    SCalExtents region;
    region.setFromExtents(DnGePoint3d(-5, -2, 0), DnGePoint3d(5, 2, 0));
    const struct {
        int32_t type;
        int32_t version;
        bool keepsName;
        bool keepsPoint;
    } cases[] = {
        {ItemType_Included, 1, true, false},  {ItemType_Included, 2, true, false},
        {ItemType_Included, 3, true, false},  {ItemType_CentreLine, 1, false, false},
        {ItemType_CentreLine, 2, true, true}, {ItemType_CentreLine, 3, true, true},
        {ItemType_Entity, 3, false, false},
    };
    for (const auto& c : cases) {
        VkScoreRule item;
        item.setName("参照");
        item.setGraphic(true);
        item.setItemType(c.type);
        // Every referenced value is set whatever the type, so one that is missing after loading
        // was dropped because of the type or version.
        item.setReferencedName("墙体");
        item.setReferencedExtents(region);
        item.setReferencePoint(DnGePoint3d(4, 7, 0));
        VkScoreRule loaded;
        ASSERT_TRUE(RoundTrip(item, c.version, loaded)) << c.type << "/" << c.version;
        EXPECT_EQ(loaded.itemType(), c.type);
        EXPECT_TRUE(loaded.isGraphic());
        EXPECT_EQ(loaded.name(), HrString("参照"));
        // Comparing two truth values checks both directions: a row with false fails if the name
        // does come back. A centre-line item loses it at version 1 and keeps it from version 2.
        EXPECT_EQ(loaded.referencedName() == HrString("墙体"), c.keepsName)
            << c.type << "/" << c.version;
        EXPECT_EQ(loaded.referencePoint().x == 4.0, c.keepsPoint) << c.type << "/" << c.version;
        const bool keepsRegion = c.type == ItemType_Included;
        // The region survives for included items at each of the three versions, and for the other
        // two types at none of those tried.
        EXPECT_EQ(loaded.referencedExtents().isValid(), keepsRegion) << c.type << "/" << c.version;
        if (keepsRegion) {
            EXPECT_DOUBLE_EQ(loaded.referencedExtents().mMax.x, 5.0);
        }
        // The parts have to point at the loaded item itself, or a walk up from them would end at
        // the wrong owner.
        EXPECT_EQ(loaded.visualRule().parent(), &loaded);
        EXPECT_EQ(loaded.drawingRule().parent(), &loaded);
    }
}

TEST(TreeItem, DamagedRecordsFail) {
    VkScoreRule item;
    item.setName("墙体");
    const std::vector<uint8_t> good = Record(item, 3);
    const struct {
        const char* what;
        size_t keep;
        int32_t version;
    } cases[] = {
        {"cut in the visual part", 40, 3},
        {"cut before the topology", good.size() - 4, 3},
        {"read at version 5", good.size(), 5},
    };
    for (const auto& c : cases) {
        VkScoreRuleFiler reader(true);
        // Loading a shortened file has to succeed, so that the failure below comes from reading
        // the record and not from opening the file.
        ASSERT_TRUE(LoadBytes(reader, std::vector<uint8_t>(good.begin(), good.begin() + c.keep),
                              c.version));
        VkScoreRule loaded;
        EXPECT_FALSE(loaded.read(&reader)) << c.what;
    }
}

TEST(TreeItem, RemoveFromParentTakesItOutOfTheSample) {
    VkScoreSampleRule sample;
    auto* kept = new VkScoreRule();
    kept->setName("甲");
    auto* removed = new VkScoreRule();
    removed->setName("乙");
    for (VkScoreRule* item : {kept, removed}) {
        item->setParent(&sample);
        sample.scoreRules().push_back(item);
    }
    removed->removeFromParent();
    ASSERT_EQ(sample.scoreRules().size(), 1u);
    // The remaining item is the same object as before; the list only closes up.
    EXPECT_EQ(sample.scoreRules()[0], kept);

    VkScoreRule detached;
    detached.removeFromParent(); // nothing to leave
}

TEST(TreeItem, CopyKeepsPartsAndParents) {
    Context();
    VkScoreRule item;
    item.setName("墙体");
    item.setDefaultScore(3.0);
    item.setItemType(ItemType_CentreLine);
    item.setReferencePoint(DnGePoint3d(1, 2, 0));
    auto* object = new VkScoreObjectRule();
    object->setParent(&item.drawingRule());
    item.objectRules().push_back(object);
    VkScoreRule copy;
    copy.copyFrom(&item);
    EXPECT_EQ(copy.name(), HrString("墙体"));
    EXPECT_DOUBLE_EQ(copy.score(), 3.0);
    // The parent links must lead to the copy. If they were copied as they are, the copy's parts
    // would still belong to the source item.
    EXPECT_EQ(copy.visualRule().parent(), &copy);
    ASSERT_EQ(copy.objectRules().size(), 1u);
    // The list holds pointers, so the copy needs an object of its own; a shared one could have
    // only one of the two items above it.
    EXPECT_NE(copy.objectRules()[0], object);
    EXPECT_EQ(copy.objectRules()[0]->parent(), &copy.drawingRule());
    // Equal bytes cover all the values a version 3 record holds for this type, including those not
    // compared one by one above.
    EXPECT_EQ(Record(copy, 3), Record(item, 3));
}
